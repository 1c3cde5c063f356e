// The built viewer draws a scene file in a real window, and a real T key press saves it.
#include <gtest/gtest.h>

#include <string>

#include "image/RGBApixmap.h"
#include "support/TestSupport.h"

namespace {

using testsupport::runViewer;
using testsupport::TempDir;

} // namespace

TEST(ViewerSnapshot, RedSphereInFrontOfAGreenBackground) {
    TempDir dir;
    // Emission alone gives the sphere its colour, whatever the lights.
    dir.write("scene.sdl", "BACKGROUND 0 1 0\n"
                           "EYEPOINT 0 0 4 VIEWPOINT 0 0 0\n"
                           "AMBIENT 0 0 0 DIFFUSE 0 0 0 EMISSIVE 1 0 0\n"
                           "SPHERE\n");
    const auto result = runViewer(dir, "scene.sdl", "T T Escape");
    ASSERT_NE(result.output.find("status=0"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("  -> 1 geometric objects loaded for [scene.sdl]."),
              std::string::npos)
        << result.output;

    RGBApixmap snapshot;
    ASSERT_TRUE(snapshot.loadFromBMPFile(dir.path() + "/snapshot1.bmp")) << result.output;
    ASSERT_EQ(snapshot.getNumCols(), 320);
    ASSERT_EQ(snapshot.getNumRows(), 240);
    const RGBA centre = snapshot.getPixel(160, 120);
    const RGBA corner = snapshot.getPixel(3, 3); // bottom left, away from the eye text
    EXPECT_GE(centre.r, 250);
    EXPECT_LE(centre.g, 5);
    EXPECT_LE(centre.b, 5);
    EXPECT_LE(corner.r, 5);
    EXPECT_GE(corner.g, 250);
    EXPECT_LE(corner.b, 5);
}
