// The camera as scene statements: read back, they give exactly the camera the viewer takes on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "scene/SceneTestSupport.h"
#include "trace/Camera.h"
#include "trace/CameraStatements.h"

using testsupport::TempDir;

namespace {

// Turns a camera into scene statements, loads that text as a scene and checks that the resulting
// camera matches bit for bit. cameraAsStatements returns both the text and the numbers behind it;
// readBack applies the text over a start camera, while the test feeds the numbers straight into a
// second camera. Those two are compared with ==, but the camera as flown only within 1e-12. The
// remaining tests pin the text itself, the remarks about settings no statement holds, and the
// number format on which the exact comparison rests.
bool same(const Vector3D& a, const Vector3D& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The camera a batch run builds from a scene file holding only the statements.
Camera readBack(const std::string& statements, int width, int height) {
    // Declared before the loaded scene, so it is destroyed after it.
    TempDir dir;
    const auto l = scenetest::load(dir, statements);
    // The text holds no aspect ratio or near distance, so these stay as startCamera sets them;
    // width and height must be those the text was made for.
    Camera c = startCamera(width, height);
    applySceneCamera(c, *l.scene);
    return c;
}

} // namespace

TEST(CameraStatements, ReadBackTheyGiveTheSameCameraExactly) {
    const struct {
        const char* name;
        std::function<void(Camera&)> fly;
    } cases[] = {
        {"the start camera", [](Camera&) {}},
        {"eye moved, same look point",
         [](Camera& c) { c.setCamera(Point3D(0.1, 2.3, 3), c.look, c.up); }},
        {"slid", [](Camera& c) { c.slide(0.3, -0.2, 0.7); }},
        {"turned every way",
         [](Camera& c) {
             // Rotations turn the axes but leave look and up as they were, so writing out c.look
             // and c.up would lose these turns.
             c.yaw(17);
             c.roll(5);
             c.pitch(-33);
             c.yaw(-2.5);
         }},
        {"wide angle", [](Camera& c) { c.setShape(95, c.aspectRatio, c.nearDist, c.farDist); }},
        {"looking straight down",
         [](Camera& c) { c.setCamera(Point3D(0, 5, 0), Point3D(0, 0, 0), Vector3D(0, 0, -1)); }},
    };
    for (const auto& k : cases) {
        Camera viewer = startCamera(320, 240);
        k.fly(viewer);
        const CameraStatements s = cameraAsStatements(viewer, 320, 240, 4);
        // What the viewer becomes when it prints them.
        Camera taken = viewer;
        // The axes are computed anew from the same numbers the text holds, not copied from the
        // viewer; that is why == can hold below.
        taken.setCamera(s.eye, s.viewPoint, s.up);
        // No case changes aspect, near or far, so the viewer's values equal those of the start
        // camera in readBack.
        taken.setShape(s.viewAngle, viewer.aspectRatio, viewer.nearDist, viewer.farDist);

        const Camera batch = readBack(s.text, 320, 240);
        EXPECT_EQ(batch.eye.x, taken.eye.x) << k.name;
        EXPECT_EQ(batch.eye.y, taken.eye.y) << k.name;
        EXPECT_EQ(batch.eye.z, taken.eye.z) << k.name;
        EXPECT_TRUE(same(batch.u, taken.u) && same(batch.v, taken.v) && same(batch.n, taken.n))
            << k.name << "\n"
            << s.text;
        EXPECT_EQ(batch.viewAngle, taken.viewAngle) << k.name;
        // The window follows from angle, aspect and near distance together, so this also covers
        // the values the text leaves out.
        EXPECT_EQ(batch.shapeWindow.left, taken.shapeWindow.left) << k.name;
        EXPECT_EQ(batch.shapeWindow.top, taken.shapeWindow.top) << k.name;
        // And that camera is the one flown, up to rounding.
        for (const auto& [a, b] : {std::pair{taken.u, viewer.u}, std::pair{taken.v, viewer.v},
                                   std::pair{taken.n, viewer.n}}) {
            EXPECT_NEAR(a.x, b.x, 1e-12) << k.name;
            EXPECT_NEAR(a.y, b.y, 1e-12) << k.name;
            EXPECT_NEAR(a.z, b.z, 1e-12) << k.name;
        }
        EXPECT_EQ(s.text.find("!"), 0u);
        EXPECT_EQ(s.text.find("aspect"), std::string::npos) << "the window's aspect: no remark";
    }
}

TEST(CameraStatements, TheStartCameraInPlainWords) {
    EXPECT_EQ(cameraAsStatements(startCamera(320, 240), 320, 240, 8).text,
              "! the viewer's camera, window 320 x 240, block 8\n"
              "EYEPOINT 0 2 3\n"
              "VIEWPOINT 0 0 0\n"
              "UPDIRECTION 0 1 0\n"
              "VIEWANGLE 45\n");
    // Slid, it looks ahead at the same distance, in the same direction.
    Camera c = startCamera(320, 240);
    // The eye goes to (1, 2, 3) while c.look stays at the origin; with the axes unturned, the view
    // point has to become (1, 0, 0).
    c.slide(1, 0, 0);
    const CameraStatements s = cameraAsStatements(c, 320, 240, 8);
    EXPECT_NEAR(s.viewPoint.x, 1, 1e-12);
    EXPECT_NEAR(s.viewPoint.y, 0, 1e-12);
    EXPECT_NEAR(s.viewPoint.z, 0, 1e-12);
    EXPECT_TRUE(same(s.up, Vector3D(0, 1, 0)));
}

TEST(CameraStatements, WhatNoStatementCarriesIsSaid) {
    Camera c = startCamera(320, 240);
    // The window's own aspect is 320 / 240 = 1.333, so 1.5 calls for a remark.
    c.setShape(45, 1.5, 0.25, 1000);
    const std::string text = cameraAsStatements(c, 320, 240, 2).text;
    EXPECT_NE(text.find("! aspect ratio 1.5, not that of the window: no statement gives it\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("! near plane at 0.25: no statement gives it\n"), std::string::npos)
        << text;
}

TEST(CameraStatements, NumbersReadBackExactly) {
    const double values[] = {0.1,
                             1.0 / 3,
                             -0.0,
                             1e-300,
                             2.5,
                             1e21,
                             -123456.789012345678,
                             std::numeric_limits<double>::max()};
    for (double v : values) {
        const std::string t = exactNumber(v);
        EXPECT_EQ(std::stod(t), v) << t;
        // -0.0 == 0.0 is true, so the comparison above cannot notice a lost minus sign.
        EXPECT_EQ(std::signbit(std::stod(t)), std::signbit(v)) << t;
    }
    // Reading back exactly is not enough: 0.10000000000000001 would pass the loop too, but the
    // text should stay short.
    EXPECT_EQ(exactNumber(0.1), "0.1");
    EXPECT_EQ(exactNumber(3), "3");
}
