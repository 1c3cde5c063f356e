// The built viewer driven by real key presses and mouse events: threads, coarse-to-fine
// tracing, the printed camera, reading the scene again, the camera reset, picking, orbiting.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"
#include "math/ScalarFunctions.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::runViewer;
using testsupport::TempDir;

// The path is made absolute against the test's own working directory, because commands such as the
// one in batchRays first change into a temporary directory, where the relative path would name
// nothing.
const std::string twin() {
    return std::filesystem::absolute("tests/data/render/twin.sdl").string();
}

std::uint64_t reportedRays(const std::string& output) {
    // The last report counts when a run printed several. The label is 13 characters long, so at +
    // 13 is the first digit, and stoull stops at the first character that is no digit. Output
    // without a report gives 0.
    const std::size_t at = output.rfind("#rays shot : ");
    return at == std::string::npos ? 0 : std::stoull(output.substr(at + 13));
}

// The search goes on one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The rays sdlrender shoots for the twin scene at a block size.
std::uint64_t batchRays(const TempDir& dir, int block) {
    const auto r = runCommand("cd '" + dir.path() + "' && '" SDLRENDER_BIN "' '" + twin() +
                              "' --quiet --viewer-frame --width 320 --height 240 --block " +
                              std::to_string(block) + " -o b.png");
    // ASSERT_EQ would not compile here, since it returns without a value. A failed run is
    // therefore only recorded, and the count goes on to the caller.
    EXPECT_EQ(r.status, 0) << r.output;
    return reportedRays(r.output);
}

// Numbers start at 0 and follow the T presses of one run, so "T T Q T T" leaves 0 to 3. The raw
// bytes come back, so comparing two snapshots compares the headers as well as the pixels.
std::string snapshot(const TempDir& dir, int n) {
    return readFile(dir.path() + "/snapshot" + std::to_string(n) + ".bmp");
}

// The numbers after a statement keyword in the last camera the viewer printed.
std::vector<double> printed(const std::string& output, const std::string& keyword) {
    // The newline in front accepts the keyword only at the start of a line. It and the blank after
    // the keyword are the 2 added below. To read an earlier camera, pass output that is cut off
    // behind it.
    const std::size_t at = output.rfind("\n" + keyword + " ");
    std::vector<double> v;
    if (at == std::string::npos) return v;
    std::istringstream in(output.substr(at + keyword.size() + 2));
    double x;
    // VIEWANGLE has one number, the other keywords have three. Reading stops early at anything
    // that is no number, so callers check the size before they index.
    for (int i = 0; i < (keyword == "VIEWANGLE" ? 1 : 3) && in >> x; ++i) v.push_back(x);
    return v;
}

} // namespace

TEST(ViewerSession, WorkersShootTheRaysAndPaintThePictureOfOneThread) {
    // One directory per run: both save a snapshot0.bmp, and in a shared directory the second would
    // replace the first.
    TempDir one, four;
    const std::string keys = "minus R wait:Render-time T Escape";
    const auto a = runViewer(one, "--threads 1 '" + twin() + "'", keys);
    const auto b = runViewer(four, "--threads 4 '" + twin() + "'", keys);
    ASSERT_NE(a.output.find("status=0"), std::string::npos) << a.output;
    ASSERT_NE(b.output.find("status=0"), std::string::npos) << b.output;
    // Keeps the next comparison from passing as 0 == 0 when neither run reported. Three minus
    // presses take the block from 8 to 1 in the next test, so one press makes it 4: 80 x 60 = 4800
    // blocks in the window.
    EXPECT_GT(reportedRays(a.output), 4000u);
    EXPECT_EQ(reportedRays(b.output), reportedRays(a.output)) << a.output << b.output;
    EXPECT_EQ(snapshot(four, 0), snapshot(one, 0));
}

TEST(ViewerSession, CoarseToFineEndsInTheDirectPictureWithOneReport) {
    TempDir direct, refined, off;
    const std::string args = "--threads 4 '" + twin() + "'";
    const auto d = runViewer(direct, args, "minus minus minus R wait:Render-time T Escape", 240);
    const auto r = runViewer(refined, args, "o minus minus minus R wait:Render-time T Escape", 240);
    // The lower case o switches the refinement on and the capital O switches it off again, so this
    // run has to match the direct one in both picture and ray count.
    const auto o = runViewer(off, args, "o O minus minus minus R wait:Render-time T Escape", 240);
    for (const auto* run : {&d, &r, &o}) {
        ASSERT_NE(run->output.find("status=0"), std::string::npos) << run->output;
        EXPECT_EQ(count(run->output, "Render-time ("), 1) << run->output;
    }
    EXPECT_EQ(snapshot(refined, 0), snapshot(direct, 0));
    EXPECT_EQ(snapshot(off, 0), snapshot(direct, 0));
    // The report counts the rays of the passes at blocks 16, 8, 4, 2 and 1.
    std::uint64_t passes = 0;
    // Every call traces the whole frame at one fixed block size, so the sum is what separate runs
    // cost. The picture b.png is overwritten each time; only the reports matter here.
    for (int block : {16, 8, 4, 2, 1}) passes += batchRays(direct, block);
    EXPECT_EQ(reportedRays(r.output), passes) << r.output;
    EXPECT_EQ(reportedRays(o.output), reportedRays(d.output)) << o.output;
    EXPECT_EQ(reportedRays(d.output), batchRays(direct, 1));
}

TEST(ViewerSession, ThePrintedCameraPastedIntoTheSceneGivesTheWindowsPicture) {
    // Flown by keys and mouse, printed with q, traced with R and saved with T; the statements
    // appended to the scene, sdlrender writes the same bytes.
    TempDir dir;
    // The order matters: q prints the camera after the last movement, and R traces from that same
    // camera before T saves. The block size stays at 8, which the batch run below has to repeat.
    const auto v = runViewer(dir, "--threads 1 '" + twin() + "'",
                             "F2 Left Up Prior drag:1:150,100:170,90 q R wait:Render-time T "
                             "Escape");
    ASSERT_NE(v.output.find("status=0"), std::string::npos) << v.output;
    const std::size_t at = v.output.find("! the viewer's camera, window 320 x 240, block 8\n");
    ASSERT_NE(at, std::string::npos) << v.output;
    const std::size_t end = v.output.find("VIEWANGLE", at);
    // Takes the text from the camera's heading through the newline that ends its VIEWANGLE line.
    // That makes five lines, the heading and four statements, and the heading is pasted into the
    // scene with them.
    const std::string statements = v.output.substr(at, v.output.find('\n', end) + 1 - at);
    EXPECT_EQ(count(statements, "\n"), 5) << statements;
    EXPECT_NE(statements.find("\nEYEPOINT "), std::string::npos);
    EXPECT_NE(statements.find("\nUPDIRECTION "), std::string::npos);

    // The statements go behind the scene's own so that they have the last word on the camera. The
    // extra newline keeps the heading off the scene's last line, should that line end without one.
    dir.write("pasted.sdl", readFile(twin()) + "\n" + statements);
    const auto batch = runCommand(
        "cd '" + dir.path() +
        "' && '" SDLRENDER_BIN
        "' pasted.sdl --quiet --viewer-frame --width 320 --height 240 --block 8 -o batch.bmp");
    ASSERT_EQ(batch.status, 0) << batch.output;
    const std::string shown = snapshot(dir, 0), written = readFile(dir.path() + "/batch.bmp");
    // A BMP of 24 bits per pixel has 54 bytes of headers, and rows of 960 bytes need no padding.
    // Checking the size first keeps two empty reads from counting as equal pictures.
    ASSERT_EQ(shown.size(), 54u + 320u * 240u * 3u);
    EXPECT_TRUE(shown == written) << "the window's snapshot and the batch picture differ";
    // And the camera was flown: the start camera gives another picture.
    const auto start =
        runCommand("cd '" + dir.path() + "' && '" SDLRENDER_BIN "' '" + twin() +
                   "' --quiet --viewer-frame --width 320 --height 240 --block 8 -o start.bmp");
    ASSERT_EQ(start.status, 0);
    EXPECT_FALSE(readFile(dir.path() + "/start.bmp") == written);
}

TEST(ViewerSession, QReadsTheSceneAgainAndAFileThatDoesNotReadKeepsIt) {
    TempDir dir;
    dir.write("scene.sdl", "BACKGROUND 0 1 0\n");
    dir.write("red.sh", "printf 'BACKGROUND 1 0 0\\nSPHERE\\n' > scene.sdl\n");
    // The doubled backslashes leave \n in the script for printf to expand. The bad number stands
    // on the third line of the scene written, which is the line the error message below must name.
    dir.write("broken.sh", "printf 'BACKGROUND 0 0 1\\nSPHERE\\nTRANSLATE 1 x 0\\n' > scene.sdl\n");
    // Snapshot 0 shows the green scene, 1 and 2 follow the edit, 3 and 4 the first Q, 5 and 6 the
    // refused reading. The second of each pair is the one compared.
    const auto v = runViewer(dir, "scene.sdl",
                             "T exec:red.sh T T Q T T exec:broken.sh Q wait:kept T T Escape");
    ASSERT_NE(v.output.find("status=0"), std::string::npos) << v.output;
    const std::string green = snapshot(dir, 0);
    EXPECT_EQ(snapshot(dir, 2), green) << "an edit alone changes nothing";
    EXPECT_NE(snapshot(dir, 4), green) << "Q shows the scene as it is now";
    EXPECT_EQ(snapshot(dir, 6), snapshot(dir, 4)) << "the broken file leaves the scene on show";
    EXPECT_NE(v.output.find("  -> 1 geometric objects loaded for [scene.sdl]."), std::string::npos);
    EXPECT_NE(v.output.find("Scene::getDouble() -> error getting double at line #3."),
              std::string::npos)
        << v.output;
    EXPECT_NE(v.output.find("SceneViewerApp::reloadScene() -> the scene on show is kept, its "
                            "file was not read cleanly [scene.sdl]."),
              std::string::npos)
        << v.output;
    RGBApixmap red;
    ASSERT_TRUE(red.loadFromBMPFile(dir.path() + "/snapshot4.bmp"));
    EXPECT_EQ(red.getPixel(5, 5).r, 255);
    EXPECT_EQ(red.getPixel(5, 5).g, 0);
}

TEST(ViewerSession, WatchingReadsTheSceneWhenItsIncludedFileChanges) {
    TempDir dir;
    dir.write("scene.sdl", "BACKGROUND 0 1 0\nINCLUDE part.sdl\n");
    dir.write("part.sdl", "SPHERE\n");
    dir.write("more.sh", "printf 'SPHERE\\nCUBE\\nCUBE\\n' > part.sdl\n");
    // Blanks separate the steps, so the awaited text has dots where the viewer's line has blanks.
    // Waiting for the new object count holds the snapshots back until the changed file has been
    // read.
    const auto v = runViewer(dir, "--watch scene.sdl",
                             "T exec:more.sh wait:3.geometric.objects.loaded T T Escape");
    ASSERT_NE(v.output.find("status=0"), std::string::npos) << v.output;
    EXPECT_NE(v.output.find("  -> 3 geometric objects loaded for [part.sdl]."), std::string::npos)
        << v.output;
    // Once at the start and once for the change: a change in the included file reads the scene
    // again from its main file, and a single edit must not set off further readings.
    EXPECT_EQ(count(v.output, "Loading SDL-file [scene.sdl]..."), 2) << v.output;
    EXPECT_NE(snapshot(dir, 2), snapshot(dir, 0)) << "the cubes are drawn";
}

TEST(ViewerSession, ZeroPutsTheCameraBack) {
    TempDir dir;
    // K comes before the first snapshot and so applies to the three compared pictures alike. Only
    // the camera differs between them: untouched in 1, moved by F2 in 3, put back in 5.
    const auto v = runViewer(dir, "", "K T T F2 F2 T T 0 T T Escape");
    ASSERT_NE(v.output.find("status=0"), std::string::npos) << v.output;
    EXPECT_NE(snapshot(dir, 3), snapshot(dir, 1));
    EXPECT_EQ(snapshot(dir, 5), snapshot(dir, 1));
}

TEST(ViewerSession, AClickPrintsTheTreeSdlrenderPrintsAndDrawsItUntilSpace) {
    TempDir dir;
    const auto v = runViewer(dir, "'" + twin() + "'",
                             "R wait:Render-time T T click:100,150 wait:Ray.tree T T space T T "
                             "Escape");
    ASSERT_NE(v.output.find("status=0"), std::string::npos) << v.output;
    std::smatch seed;
    // The tree depends on random numbers, so the seed the viewer printed is handed to sdlrender,
    // which can then shoot the same rays through pixel 100,150.
    ASSERT_TRUE(std::regex_search(v.output, seed, std::regex(", seed ([0-9]+), "))) << v.output;
    const auto batch =
        runCommand("cd '" + dir.path() + "' && '" SDLRENDER_BIN "' '" + twin() +
                   "' --viewer-frame --width 320 --height 240 --block 8 --pick 100,150 --seed " +
                   seed[1].str());
    ASSERT_EQ(batch.status, 0) << batch.output;
    const std::size_t tree = batch.output.find("Ray tree of pixel (100, 150): ");
    // Must stop the test here, because substr throws when it is given npos. From this position to
    // its end the batch output has to appear unbroken in the viewer's.
    ASSERT_NE(tree, std::string::npos) << batch.output;
    EXPECT_NE(v.output.find(batch.output.substr(tree)), std::string::npos) << v.output << "\n---\n"
                                                                           << batch.output;
    EXPECT_NE(batch.output.find("hits SPHERE (" + twin() + ":10)"), std::string::npos);
    // Drawn over the picture, gone after space.
    EXPECT_NE(snapshot(dir, 3), snapshot(dir, 1));
    EXPECT_EQ(snapshot(dir, 5), snapshot(dir, 1));
}

TEST(ViewerSession, DragsOrbitAndMoveTheCamera) {
    // Left: 60 pixels to the right turn the eye 30 degrees about the up vector; right: 50
    // pixels down take it e^0.5 times as far from the look point.
    TempDir dir;
    const auto v = runViewer(dir, "", "drag:1:100,100:160,100 q drag:3:100,100:100,150 q Escape");
    ASSERT_NE(v.output.find("status=0"), std::string::npos) << v.output;
    ASSERT_EQ(count(v.output, "\nEYEPOINT "), 2) << v.output;
    // Cutting at the first VIEWANGLE leaves only the first printed camera, since printed looks for
    // the last one in its text.
    const std::string first = v.output.substr(0, v.output.find("\nVIEWANGLE"));
    const std::vector<double> orbited = printed(first, "EYEPOINT");
    ASSERT_EQ(orbited.size(), 3u) << first;
    // The expected values put the starting eye at (0, 2, 3). Turning by -30 degrees about y gives
    // (-1.5, 2, 2.598), with the height unchanged.
    EXPECT_NEAR(orbited[0], 3 * std::sin(degToRad(-30)), 1e-9);
    EXPECT_NEAR(orbited[1], 2, 1e-9);
    EXPECT_NEAR(orbited[2], 3 * std::cos(degToRad(30)), 1e-9);
    const std::vector<double> moved = printed(v.output, "EYEPOINT");
    ASSERT_EQ(moved.size(), 3u);
    // The look point is the origin, as checked below, so scaling the distance scales each
    // coordinate: e^0.5 = 1.6487 takes (-1.5, 2, 2.598) to about (-2.473, 3.297, 4.283).
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(moved[i], orbited[i] * std::exp(0.5), 1e-9);
    EXPECT_EQ(printed(v.output, "VIEWPOINT"), (std::vector<double>{0, 0, 0}));
}

TEST(ViewerSession, HelpAndUnusableArguments) {
    const auto help = runCommand("'" SDLVIEW_BIN "' --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: sdlview [--threads N] [--watch] [scene.sdl]"),
              std::string::npos)
        << help.output;
    EXPECT_NE(help.output.find("left click"), std::string::npos);
    const auto bad = runCommand("'" SDLVIEW_BIN "' --threads 0 a.sdl");
    EXPECT_EQ(bad.status, 2);
    // Comparing the whole output also shows that nothing else is printed before the viewer gives
    // up.
    EXPECT_EQ(bad.output, "sdlview -> --threads takes a whole number from 1 to 256 [0].\n");
}
