// The sdlrender program end to end: help, refusals, image types, output names, messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/TestSupport.h"

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;

namespace {
const std::string bin = SDLRENDER_BIN;

// Without geometry no ray is reflected or sends feelers, so a run is quick and its ray count is
// the number of pixels. The path returned works from the test's own working directory.
std::string emptyScene(const TempDir& dir) {
    return dir.write("empty.sdl", "! nothing\n");
}
} // namespace

TEST(SdlRender, HelpAndRefusals) {
    const auto help = runCommand(bin + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: sdlrender"), std::string::npos);

    TempDir dir;
    const std::string scene = emptyScene(dir);
    // Status 2 stands for a command line that can't be accepted, status 1 for a run that was
    // understood but produced no image.
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"", 2, "sdlrender -> scene is required (see --help).\n"},
        {scene + " --aa 5", 2, "sdlrender -> --aa: Value 5 not in range 0 to 2 (see --help).\n"},
        {scene + " -o " + dir.path() + "/no/such/dir/x.png", 1,
         "sdlrender: no image written: no such directory [" + dir.path() + "/no/such/dir]\n"},
        {scene + " -o " + dir.path() + "/x.tiff", 1,
         "sdlrender: no image written: unknown image type (use .png, .bmp or .pfm) [" + dir.path() +
             "/x.tiff]\n"},
        {dir.path() + "/missing.sdl -o " + dir.path() + "/m.png", 1,
         "Scene::readFromFile() -> can't find or open file [" + dir.path() +
             "/missing.sdl].\nsdlrender: no image written: the scene file can't be read [" +
             dir.path() + "/missing.sdl]\n"},
    };
    for (const Case& c : cases) {
        const auto r = runCommand(bin + " " + c.args + " --quiet");
        EXPECT_EQ(r.status, c.status) << c.args;
        // The whole output is compared, not searched, so an extra line such as a loading message
        // before the refusal fails the case too.
        EXPECT_EQ(r.output, c.message) << c.args;
    }
    EXPECT_TRUE(readFile(dir.path() + "/m.png").empty()) << "nothing written on a failure";
}

TEST(SdlRender, ImageTypeFollowsTheExtension) {
    TempDir dir;
    const std::string scene = emptyScene(dir);
    const auto png = runCommand(bin + " " + scene + " --quiet --width 40 --height 30 -o " +
                                dir.path() + "/a.PNG");
    ASSERT_EQ(png.status, 0) << png.output;
    // The eight bytes of the PNG signature. The upper-case extension in the file name shows that
    // the type is chosen without regard to case.
    EXPECT_EQ(readFile(dir.path() + "/a.PNG").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto bmp = runCommand(bin + " " + scene + " --quiet --width 40 --height 30 -o " +
                                dir.path() + "/a.bmp");
    ASSERT_EQ(bmp.status, 0) << bmp.output;
    const std::string b = readFile(dir.path() + "/a.bmp");
    ASSERT_GE(b.size(), 26u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    // A header of 54 bytes, then 30 rows of 40 x 3 = 120 bytes, 3654 in all. BMP pads rows to a
    // multiple of four bytes; 120 is one already, so no padding enters the sum.
    EXPECT_EQ(b.size(), 54u + 40 * 3 * 30);
}

TEST(SdlRender, DefaultOutputInTheWorkingDirectoryAndTheViewersMessages) {
    TempDir dir;
    const std::string scene = dir.write("in/blank.sdl", "");
    // With no -o the image goes to the working directory, so the run has to start inside the
    // temporary one. The picture takes the scene's name without its folder: in/blank.sdl gives
    // blank.png.
    const auto r = runCommand("cd " + dir.path() + " && " + bin + " in/blank.sdl --quiet");
    ASSERT_EQ(r.status, 0) << r.output;
    // The clock may pass a full second during the run.
    std::string output = r.output;
    const std::size_t at = output.find("Render-time (00:00:0");
    ASSERT_NE(at, std::string::npos) << output;
    // The text searched for is 20 characters long, so this is the last digit of the seconds.
    // Overwriting it lets the whole output be compared exactly; a run of ten seconds or more
    // already fails at the search above.
    output[at + 20] = 'S';
    // 640 x 480 pixels, one ray each.
    EXPECT_EQ(output, "Loading SDL-file [in/blank.sdl]...\n"
                      "  -> 0 geometric objects loaded for [in/blank.sdl].\n"
                      "Render-time (00:00:0S), #rays shot : 307200\n");
    // Starts at 1 to skip the signature's first byte, which is not a letter.
    EXPECT_EQ(readFile(dir.path() + "/blank.png").substr(1, 3), "PNG");
}

TEST(SdlRender, ProgressAndStatsOnStandardError) {
    TempDir dir;
    const std::string scene = emptyScene(dir);
    // The order of the redirections matters: standard error first goes where standard output went,
    // and only then is standard output dropped. The output checked below is therefore standard
    // error alone.
    const auto r =
        runCommand(bin + " " + scene + " --stats -o " + dir.path() + "/p.png 2>&1 >/dev/null");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("sdlrender: 10 %\n"), std::string::npos);
    EXPECT_NE(r.output.find("sdlrender: 100 %\n"), std::string::npos);
    const std::size_t at = r.output.find("sdlrender: wall time ");
    ASSERT_NE(at, std::string::npos) << r.output;
    double seconds = -1;
    unsigned long long rays = 0, rate = 0;
    // sscanf returns how many values it converted, so 3 means that the line had its wording up to
    // the last number. It reads from the place found above, past the progress lines.
    ASSERT_EQ(std::sscanf(r.output.c_str() + at,
                          "sdlrender: wall time %lf s, %llu rays, %llu rays/s", &seconds, &rays,
                          &rate),
              3)
        << r.output;
    EXPECT_GE(seconds, 0);
    EXPECT_EQ(rays, 307200u);
    // Milliseconds: three decimals.
    char millis[8] = {};
    // The whole seconds are skipped by %*d, which does not count as a conversion. Up to seven
    // digits of the fraction are kept, which with the closing zero fill the array, so a longer
    // fraction shows up as a size above 3.
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "sdlrender: wall time %*d.%7[0-9]", millis), 1);
    EXPECT_EQ(std::string(millis).size(), 3u);
    // The time of each phase, in milliseconds too.
    const std::size_t phases = r.output.find("sdlrender: reading ");
    ASSERT_NE(phases, std::string::npos) << r.output;
    double reading = -1, hierarchy = -1, tracing = -1, writing = -1, during = -1;
    char end = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + phases,
                          "sdlrender: reading %lf s, hierarchy %lf s, tracing %lf s, writing "
                          "%lf s (%lf s of it while tracing)%c",
                          &reading, &hierarchy, &tracing, &writing, &during, &end),
              6)
        << r.output;
    // The character read after the closing bracket is the sixth conversion; a newline there shows
    // that nothing follows on the line.
    EXPECT_EQ(end, '\n');
    EXPECT_GE(reading, 0);
    EXPECT_GE(hierarchy, 0);
    // Exact equality of doubles works because both were parsed from printed decimals: the same
    // text gives the same value.
    EXPECT_EQ(tracing, seconds) << "the wall time is the tracing's";
    EXPECT_GT(writing, 0);
    // A PNG of the whole picture is written as its rows are finished.
    EXPECT_GT(during, 0);
    // The part of the writing done while tracing is contained in the writing time, so the phases
    // can't simply be added up to the run's length.
    EXPECT_LE(during, writing);
    EXPECT_NE(r.output.find("sdlrender: wrote " + dir.path() + "/p.png\n"), std::string::npos);
}

TEST(SdlRender, OutputThatFailsWhileWriting) {
    // A full device accepts the open and fails the write, whoever runs the test.
    TempDir dir;
    const std::string scene = emptyScene(dir);
    for (const char* name : {"/full.png", "/full.bmp"}) {
        const std::string target = dir.path() + name;
        // The image type follows the extension, and /dev/full has none, so a link with a proper
        // name leads to it.
        ASSERT_EQ(symlink("/dev/full", target.c_str()), 0);
        // The last line of standard output is the writer's message. The pipe's status would be
        // that of tail, so the program's own status is taken from a second run without the pipe.
        const auto r = runCommand(bin + " " + scene + " --quiet -o " + target + " | tail -n 1");
        EXPECT_NE(r.output.find("can't write file [" + target + "]."), std::string::npos)
            << r.output;
        const auto status = runCommand(bin + " " + scene + " --quiet -o " + target);
        EXPECT_EQ(status.status, 1);
    }
}

TEST(SdlRender, PictureTooLargeForTheMemoryGivesOneLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than the limit";
#endif
    // The largest picture the command line accepts (its 8-bit picture alone takes 256 MB), in
    // a process with 200 MB of address space.
    TempDir dir;
    const std::string scene = emptyScene(dir);
    // ulimit counts in units of 1024 bytes and holds for the shell started here and its children,
    // not for the test program. Blocks of 4096 cut the picture into just 4 x 1, so there is next
    // to nothing to trace and memory is what decides the outcome.
    const auto r = runCommand("ulimit -v 200000 && " + bin + " " + scene +
                              " --width 16384 --height 4096 --block 4096 --quiet -o " + dir.path() +
                              "/big.png 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "sdlrender: no image written: not enough memory to render a picture of "
                        "16384 x 4096 pixels [" +
                            scene + "]\n");
    EXPECT_TRUE(readFile(dir.path() + "/big.png").empty());
}

// The batch programs must run where no window system is installed: nothing of OpenGL, GLU,
// GLUT or X may be among the libraries they need (sdlrender, linked statically in a release
// build, needs none at all).
TEST(SdlRender, BatchProgramsNeedNoWindowLibrary) {
    for (const std::string& program : {bin, std::string(SDLTERRAIN_BIN)}) {
        const auto r = runCommand("readelf -d '" + program + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        // Shows that readelf listed the needed libraries; without the listing, the searches below
        // would find nothing and pass for the wrong reason.
        ASSERT_NE(r.output.find("Dynamic section"), std::string::npos) << r.output;
        for (const char* lib : {"libGL", "libGLU", "libglut", "libX11", "libOpenGL", "libGLX"})
            EXPECT_EQ(r.output.find(std::string("[") + lib), std::string::npos)
                << program << ": " << lib << "\n"
                << r.output;
    }
}

// Installed elsewhere and started from anywhere, the renderer finds the built-in shapes under
// its own share/sdlview: the installed buckyball, replaced by a tetrahedron here, is the one
// it reads. Messages name the shapes by their fixed paths.
TEST(SdlRender, AnInstalledRendererFindsTheBuiltInShapes) {
    TempDir dir;
    const std::string prefix = dir.path() + "/prefix";
    // The install is made from the build directory, taken to be the parent of the tests' working
    // directory, into a prefix inside the temporary one, so nothing outside it is changed.
    const auto install =
        runCommand("cmake --install '" TEST_WORKDIR "/..' --prefix '" + prefix + "'");
    ASSERT_EQ(install.status, 0) << install.output;
    const std::string meshes = prefix + "/share/sdlview/data/meshes/";
    // The replacement is recognised by its counts: a tetrahedron has 4 vertices and 4 faces, so a
    // buckyball read from another place would print larger numbers below.
    std::filesystem::copy_file(meshes + "3vn/tetrahedron.3vn", meshes + "3vn/buckyball.3vn",
                               std::filesystem::copy_options::overwrite_existing);
    dir.write("elsewhere/s.sdl", "BUCKYBALL TEAPOT\n");
    // Started from a folder without a data directory, so the shapes can't be found relative to the
    // working directory.
    const auto r = runCommand("cd '" + dir.path() + "/elsewhere' && '" + prefix +
                              "/bin/sdlrender' s.sdl --quiet --width 32 --height 24 -o s.png");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Reading mesh from [data/meshes/3vn/buckyball.3vn]...\n"
                            "  -> #vertices(4), #normals(4), #faces(4)\n"
                            "Reading mesh from [data/meshes/obj/teapot.obj]...\n"
                            "  -> #vertices(18721), #normals(18177), #faces(37016)\n"),
              std::string::npos)
        << r.output;
}

TEST(SdlRender, PickPrintsTheRayTreeAndWritesNoImage) {
    TempDir dir;
    // The program is started in the temporary directory, where the relative path would lead
    // nowhere.
    const std::string scene = std::filesystem::absolute("tests/data/render/twin.sdl").string();
    const auto r =
        runCommand("cd " + dir.path() + " && " + bin + " '" + scene +
                   "' --pick 100,150 --block 1 --seed 3 --width 320 --height 240 --quiet");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  -> 4 geometric objects loaded for [" + scene +
                            "].\n"
                            "Ray tree of pixel (100, 150): block of 1 x 1 pixels from (100, 150) "
                            "to (100, 150), seed 3, 3 rays, colour ("),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("  hits SPHERE (" + scene + ":10) at t "), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Render-time"), std::string::npos) << "no run, no report";
    // The run started in this directory, where an image without -o would have landed. The scene
    // lies elsewhere, so the directory has to be completely empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no image";
}
