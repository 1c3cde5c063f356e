// The built viewer draws a scene file in a real window, and a real T key press saves it.
#include <gtest/gtest.h>

#include <string>

#include "image/RGBApixmap.h"
#include "support/TestSupport.h"

namespace {

using testsupport::runCommand;
using testsupport::TempDir;

// Starts the viewer on scene.sdl in dir, waits for its window, presses the keys into it (one
// xdotool key name per word) and waits for the viewer to end. After each T it waits for the
// snapshot file: a T that arrives before the first frame is drawn saves an empty picture, so
// the test reads the second snapshot. The session has an X server of
// its own: keys typed into a shared server could reach another test's window.
std::string session(const TempDir& dir, const std::string& keys) {
    dir.write(
        "session.sh",
        "cd '" + dir.path() +
            "' || exit 91\n"
            "'" SDLVIEW_BIN "' scene.sdl > viewer.txt 2>&1 &\n"
            "pid=$!\n"
            "wid=$(timeout 60 xdotool search --sync --pid $pid --name 'Viewing an SDL-scene' |"
            " head -n 1)\n"
            "if [ -z \"$wid\" ]; then kill $pid; echo 'no window'; exit 90; fi\n"
            "xdotool windowfocus --sync $wid\n"
            "n=0\n"
            "for k in " +
            keys +
            "; do sleep 0.5; xdotool key $k\n"
            "  if [ $k = T ]; then i=0\n"
            "    while [ ! -s snapshot$n.bmp ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
            "    n=$((n+1))\n"
            "  fi\n"
            "done\n"
            "wait $pid\n"
            "echo \"status=$?\"\n"
            "cat viewer.txt\n");
    return "xvfb-run -a -s '-screen 0 640x480x24' sh '" + dir.path() + "/session.sh'";
}

} // namespace

TEST(ViewerSnapshot, RedSphereInFrontOfAGreenBackground) {
    TempDir dir;
    // Emission alone gives the sphere its colour, whatever the lights.
    dir.write("scene.sdl", "BACKGROUND 0 1 0\n"
                           "EYEPOINT 0 0 4 VIEWPOINT 0 0 0\n"
                           "AMBIENT 0 0 0 DIFFUSE 0 0 0 EMISSIVE 1 0 0\n"
                           "SPHERE\n");
    const auto result = runCommand(session(dir, "T T Escape"), 180);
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
