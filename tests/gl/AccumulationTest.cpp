// Accumulation-buffer anti-aliasing: table sizes by level, the passes of a frame and their slides.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gl/GlTestApp.h"
#include "support/TestSupport.h"

namespace {

// Renders frames through one shared application object and checks how many passes a frame makes,
// where the camera stands in each pass and what colour the passes average to. A test begins with a
// restart, switches anti-aliasing on by call or by key and then calls renderFrame. The eye
// positions gathered in displayedEyes, one per pass, are what the tests count and measure.
class Accumulation : public testing::Test {
protected:
    void SetUp() override { app.restart(); }
    GlTestApp& app = glTestApp();
};

TEST_F(Accumulation, LevelsChooseThePassCount) {
    struct Case {
        int level, passes;
    };
    // Levels outside 1 to 6 fall back to the two-entry table, as the rows for 0, 7 and -1 show.
    const Case cases[] = {{1, 3},  {2, 4}, {3, 8}, {4, 15}, {5, 24},
                          {6, 66}, {0, 2}, {7, 2}, {-1, 2}};
    for (const Case& k : cases) {
        app.setAntiAliasing(0.25, k.level);
        EXPECT_TRUE(app.accumAntiAliasing);
        EXPECT_EQ(app.jitterCount, k.passes) << "level " << k.level;
        EXPECT_EQ(app.jitterScale, 0.25);
        // Emptied before the frame, so that its size afterwards counts the passes of this frame
        // alone.
        app.displayedEyes.clear();
        app.renderFrame();
        EXPECT_EQ(app.displayedEyes.size(), std::size_t(k.passes)) << "level " << k.level;
    }
    app.antiAliasingOff();
    app.displayedEyes.clear();
    app.renderFrame();
    EXPECT_EQ(app.displayedEyes.size(), 1u);
}

TEST_F(Accumulation, EachPassSlidesTheCameraByItsScaledOffset) {
    app.setAntiAliasing(0.4, 0); // the two-entry table
    const Point3D start = app.getEye();
    const Vector3D u = app.getCamera().u, v = app.getCamera().v;
    app.renderFrame();
    ASSERT_EQ(app.displayedEyes.size(), 2u);
    // Taking the dot product with u and v splits the slide into camera axes. Divided by the scale
    // 0.4, the expected values are table offsets of 0.24649 and 0.249999.
    const Vector3D first = app.displayedEyes[0] - start;
    EXPECT_NEAR(first.dot(u), 0.098596, 1e-9);
    EXPECT_NEAR(first.dot(v), 0.0999996, 1e-9);
    const Vector3D second = app.displayedEyes[1] - start;
    EXPECT_NEAR(second.dot(u), 0, 1e-12);
    EXPECT_NEAR(second.dot(v), 0, 1e-12);
    EXPECT_NEAR((app.getEye() - start).length(), 0, 1e-12);
}

TEST_F(Accumulation, FourPassFrameEndsPracticallyWhereItStarted) {
    const Point3D start = app.getEye();
    const Camera before = app.getCamera();
    app.keyboard('E', 0, 0);
    app.renderFrame();
    ASSERT_EQ(app.displayedEyes.size(), 4u);
    const Vector3D moved = app.getEye() - start;
    // The bound is 1e-6 here, against 1e-12 for the two-entry table: four slides need to cancel
    // only nearly.
    EXPECT_LT(std::abs(moved.dot(before.u)), 1e-6);
    EXPECT_LT(std::abs(moved.dot(before.v)), 1e-6);
    EXPECT_LT(std::abs(moved.dot(before.n)), 1e-6);
    // The passes really were displaced, by up to the scale times half a unit.
    double largest = 0;
    for (const Point3D& e : app.displayedEyes) largest = std::max(largest, (e - start).length());
    EXPECT_GT(largest, 0.05);
    EXPECT_LT(largest, 0.4);
}

TEST_F(Accumulation, TheAveragedPictureReachesTheColourBuffer) {
    // A plain background: every pass draws the same, so the average is that colour.
    app.scene.background = ColorRGB(0.2, 0.6, 1.0);
    app.setAntiAliasing(0.4, 2);
    app.renderFrame();
    // The frame is presented; the accumulation buffer still holds the average of its passes.
    glAccum(GL_RETURN, 1.0f);
    glReadBuffer(GL_BACK);
    unsigned char pixel[4];
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The background times 255: 0.2 gives 51, 0.6 gives 153 and 1.0 gives 255. The margin of 3
    // leaves room for rounding while passes are scaled and summed.
    EXPECT_NEAR(pixel[0], 51, 3);
    EXPECT_NEAR(pixel[1], 153, 3);
    EXPECT_NEAR(pixel[2], 255, 3);
}

TEST_F(Accumulation, RayTracingIsRefusedOncePerPass) {
    app.keyboard('R', 0, 0);
    app.keyboard('E', 0, 0);
    const std::string out = testsupport::captureStdout([&] { app.renderFrame(); });
    const std::string line =
        "TOpenGLApp::rayTraceScene() -> OpenGL's own anti-aliasing must be disabled.\n";
    // The key E selects four passes and the refusal is printed in each, hence four copies of the
    // line.
    EXPECT_EQ(out, line + line + line + line);
}

} // namespace
