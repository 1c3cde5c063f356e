// The built viewer in a real window, driven by real key presses through the X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/RGBApixmap.h"

#include "support/TestSupport.h"

namespace {

using testsupport::runCommand;
using testsupport::TempDir;

// Starts the viewer in dir with the arguments, waits for its window, types the keys into it
// (xdotool key syntax, one press per word) and waits for the viewer to end. Prints "status=N"
// after the viewer's own output. A busy viewer handles keys that queued up during a slow frame
// together, and a snapshot then saves the picture from before them, as it should; so after each
// T the session waits until its file exists, and the tests read the second snapshot after a
// key, which is taken after that key's frame. Sessions take turns (a lock in the working
// directory): key presses go to the one window that has the focus.
std::string session(const TempDir& dir, const std::string& arguments, const std::string& keys) {
    return "exec 9> viewer-keyboard.lock && flock 9 && cd '" + dir.path() +
           "' && { '" SDLVIEW_BIN "' " + arguments +
           " > viewer.txt 2>&1 & pid=$!; "
           // Searching dies on a window that other tests close meanwhile: search again.
           "for try in 1 2 3 4 5 6 7 8 9 10; do "
           "wid=$(timeout 30 xdotool search --sync --pid $pid --name 'Viewing an SDL-scene' "
           "2>/dev/null | head -n 1); "
           "[ -n \"$wid\" ] && break; sleep 0.2; done; "
           "if [ -z \"$wid\" ]; then kill $pid; echo 'no window'; exit 90; fi; "
           "xdotool windowfocus --sync $wid; n=0; "
           "for k in " +
           keys +
           "; do sleep 0.5; xdotool key $k; "
           "if [ $k = T ]; then i=0; while [ ! -s snapshot$n.bmp ] && [ $i -lt 600 ]; do "
           "sleep 0.1; i=$((i+1)); done; n=$((n+1)); fi; done; "
           "wait $pid; echo \"status=$?\"; cat viewer.txt; }";
}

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
        const auto result = runCommand(session(dir, k.arguments, "Escape"), 120);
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
    const auto result = runCommand(session(dir, "", "T K T T F2 T T Escape"), 180);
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
