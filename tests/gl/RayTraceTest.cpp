// The viewer's ray-trace run in the real window: refusal, picture in the back buffer, state
// left behind, rescaling, recorded paths drawn over the picture.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <memory>
#include <vector>

#include "gl/GlTestApp.h"
#include "objects/Sphere.h"
#include "support/TestSupport.h"
#include "trace/BlockTracer.h"
#include "trace/TraceCanvas.h"

namespace {

using Matrix = GlMatrix;

// Pixel (x, y) is at index y * width + x, bottom row first. GL writes four bytes a pixel straight
// into the vector, so RGBA must stay four bytes in the order r, g, b, a. The read buffer and pack
// alignment stay changed afterwards.
std::vector<RGBA> backBuffer(int width, int height) {
    std::vector<RGBA> p(std::size_t(width) * std::size_t(height));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// Alpha is left out, since a window's buffer need not store it.
bool sameColour(const RGBA& a, const RGBA& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class RayTrace : public testing::Test {
protected:
    // The application is shared by the tests, so each starts by resetting it.
    void SetUp() override { app.restart(); }

    // The viewer's defaults, with the given block size and rescaling.
    std::string trace(int blockSize, bool normalize = false, bool recordNormals = false,
                      double normalProbability = 0.001) {
        // Runs the trace in the window and returns what it printed, which is how the tests see a
        // refusal or the report.
        TraceOptions o;
        o.blockSize = blockSize;
        o.normalizeIntensity = normalize;
        o.recordNormals = recordNormals;
        o.normalProbability = normalProbability;
        return testsupport::captureStdout([&] { app.rayTraceScene(o); });
    }

    GlTestApp& app = glTestApp();
};

} // namespace

TEST_F(RayTrace, RefusedUnderAccumulationAntiAliasing) {
    app.setAntiAliasing(0.4, 2);
    // A plain grey gives a known picture, so anything drawn by the refused run would show.
    glClearColor(0.5, 0.5, 0.5, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<RGBA> before = backBuffer(320, 240);
    const Matrix projection = glMatrix(GL_PROJECTION_MATRIX);
    EXPECT_EQ(trace(8),
              "TOpenGLApp::rayTraceScene() -> OpenGL's own anti-aliasing must be disabled.\n");
    EXPECT_EQ(app.getRayCount(), 0u) << "no run";
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), projection);
    const std::vector<RGBA> after = backBuffer(320, 240);
    for (std::size_t i = 0; i < after.size(); ++i) ASSERT_TRUE(sameColour(after[i], before[i]));

    // With ray tracing on, every accumulation pass asks in vain.
    app.rayTracing = true;
    const std::string out = testsupport::captureStdout([&] { app.renderFrame(); });
    std::string expected;
    // The setting 2 above makes four accumulation passes, and each one prints the refusal once.
    for (int i = 0; i < 4; ++i)
        expected += "TOpenGLApp::rayTraceScene() -> OpenGL's own anti-aliasing must be disabled.\n";
    EXPECT_EQ(out, expected);
}

TEST_F(RayTrace, PictureInTheBackBufferIsTheBatchRenderersAndStateIsRestored) {
    app.scene.background = ColorRGB(0.2, 0.4, 0.6);
    // Red occurs in neither the background nor the black frame, so a pixel the run failed to paint
    // would stand out.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    const Matrix modelView = glMatrix(GL_MODELVIEW_MATRIX);
    const Matrix projection = glMatrix(GL_PROJECTION_MATRIX);
    // Switched on beforehand, so that finding it off after the run means something.
    glEnable(GL_LIGHTING);

    // The clock may pass a full second during the run.
    const std::string report = trace(8);
    // The first 19 characters end just before the two digits of the seconds, which are skipped;
    // the rest starts at 21. The ray count fits 40 x 30 blocks of 8 pixels less a frame one block
    // wide: 38 * 28 = 1064.
    EXPECT_EQ(report.substr(0, 19), "Render-time (00:00:");
    EXPECT_EQ(report.substr(21), "), #rays shot : 1064\n");

    // The same run without a window.
    TraceCanvas canvas(320, 240);
    std::array<Ray, 9> rays;
    BlockTracer(app.scene, app.getCamera(), rays).run(320, 240, TraceOptions(), canvas);
    const std::vector<RGBA> shown = backBuffer(320, 240);
    const RGBA* expected = canvas.getImage().getPixels();
    for (std::size_t i = 0; i < shown.size(); ++i)
        ASSERT_TRUE(sameColour(shown[i], expected[i])) << "pixel " << i;
    // Pixel (100, 100) is well inside the frame and shows the background: 0.2, 0.4 and 0.6 times
    // 255 are 51, 102 and 153.
    EXPECT_TRUE(sameColour(shown[100 * 320 + 100], RGBA(51, 102, 153)));
    EXPECT_TRUE(sameColour(shown[0], RGBA(0, 0, 0))) << "the frame is black";

    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), modelView);
    EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), projection);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(app.getWorldWindow(), Rect2D(0, 240, 320, 0));
    // Starts at a value the check rejects, so a query that fails cannot pass for 0.
    GLfloat linear = -1;
    glGetLightfv(GL_LIGHT3, GL_LINEAR_ATTENUATION, &linear);
    EXPECT_EQ(linear, 0);
}

TEST_F(RayTrace, RescaledPictureIsShown) {
    // The brightest channel, 2, is brought down to 1.1 and the others by the same factor of 0.55.
    // In 8 bits 1.1 is cut off at 255, 0.55 gives 140 and 0.275 gives 70.
    app.scene.background = ColorRGB(2, 1, 0.5);
    trace(8, true);
    const std::vector<RGBA> shown = backBuffer(320, 240);
    // (1.1, 0.55, 0.275) in 8 bits
    EXPECT_TRUE(sameColour(shown[100 * 320 + 100], RGBA(255, 140, 70)));
}

TEST_F(RayTrace, RecordedNormalsAreDrawnOverThePicture) {
    auto ball = std::make_unique<Sphere>();
    // A purely red ball under white ambient light has no blue of its own, so blue pixels can be
    // put down to the normals.
    ball->material.ambient = ColorRGB(1, 0, 0);
    app.scene.addObject(std::move(ball));
    app.scene.globalAmbient = ColorRGB(1, 1, 1);
    auto bluePixels = [&] {
        int n = 0;
        // Each match adds 1, as a bool converts to 0 or 1.
        for (const RGBA& p : backBuffer(320, 240)) n += sameColour(p, RGBA(0, 0, 255));
        return n;
    };
    // Depths left from an earlier frame could hide lines drawn with the depth test on.
    glClear(GL_DEPTH_BUFFER_BIT);
    // The run without recording is the baseline: no blue and no paths.
    trace(4, false, false);
    EXPECT_EQ(bluePixels(), 0);
    EXPECT_TRUE(app.getTracedPaths().empty());

    glClear(GL_DEPTH_BUFFER_BIT);
    // Probability 1 takes chance out of which normals are recorded.
    trace(4, false, true, 1.0);
    EXPECT_FALSE(app.getTracedPaths().empty());
    // Only a low bound, as the exact number of pixels depends on how the lines are rasterised.
    EXPECT_GT(bluePixels(), 20) << "a blue line for every recorded normal";
}
