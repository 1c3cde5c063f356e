// The built viewer in a real window, driven by real key presses through the X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/RGBApixmap.h"

#include "support/TestSupport.h"

namespace {

using testsupport::runViewer;
using testsupport::TempDir;

TEST(ViewerEndToEnd, EscapeEndsTheViewerWithStatusZero) {
    struct Case {
        const char* name;
        std::string arguments;
        std::string readFile; // the scene file the viewer tried
    };
    const Case cases[] = {
        {"no arguments", "", "scene.sdl"},
        {"two arguments", "a.sdl b.sdl", "a.sdl"},
    };
    for (const Case& k : cases) {
        TempDir dir; // holds no scene file: the viewer reports the one it tried
        const auto result = runViewer(dir, k.arguments, "Escape");
        EXPECT_EQ(result.status, 0) << k.name << "\n" << result.output;
        EXPECT_NE(result.output.find("status=0"), std::string::npos) << k.name << "\n"
                                                                     << result.output;
        EXPECT_NE(result.output.find("Scene::readFromFile() -> can't find or open file [" +
                                     k.readFile + "]."),
                  std::string::npos)
            << k.name << "\n"
            << result.output;
    }
}

// The yellow pixels of a snapshot, as (column, row) with row 0 at the bottom.
std::vector<std::pair<int, int>> yellowPixels(const std::string& bmp) {
    RGBApixmap pixmap;
    testsupport::captureStdout([&] { EXPECT_TRUE(pixmap.loadFromBMPFile(bmp)) << bmp; });
    std::vector<std::pair<int, int>> yellow;
    for (int row = 0; row < pixmap.getNumRows(); ++row)
        for (int col = 0; col < pixmap.getNumCols(); ++col) {
            const RGBA p = pixmap.getPixel(col, row);
            if (p.r > 200 && p.g > 200 && p.b < 60) yellow.emplace_back(col, row);
        }
    return yellow;
}

TEST(ViewerEndToEnd, ACameraKeyChangesWhatTheWindowShows) {
    // The eye text (K) makes the camera visible even in an empty scene; F2 moves the eye.
    TempDir dir;
    const auto result = runViewer(dir, "", "T K T T F2 T T Escape");
    ASSERT_NE(result.output.find("status=0"), std::string::npos) << result.output;
    const auto before = yellowPixels(dir.path() + "/snapshot2.bmp");
    const auto after = yellowPixels(dir.path() + "/snapshot4.bmp");
    EXPECT_GT(before.size(), 50u);
    EXPECT_GT(after.size(), before.size()); // "eye = (0.1,2,3)" is two characters longer
    EXPECT_NE(before, after);
    for (const auto& [col, row] : after) {
        EXPECT_GE(col, 10);
        EXPECT_GT(row, 240 - 15 - 5); // the text hangs from a baseline 15 pixels below the top
    }
}

} // namespace
