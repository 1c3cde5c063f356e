// sdlcheck end to end: help and usage errors, and good and hostile BMP images, camera paths
// and polyline files, each with what was read, the reader's messages and the status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

using testsupport::runCommand;
using testsupport::TempDir;

namespace {

const std::string bin = SDLCHECK_BIN;

struct Case {
    std::string args;
    int status;
    std::string output;
};

void expectRuns(const Case& c) {
    // A hang would be killed after the time allowed and show as status -1.
    const auto r = runCommand(bin + " " + c.args, 30);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.output, c.output) << c.args;
}

// The BMP of the tests: 2 x 2 pixels, red 10 to 40, green 0, blue 200 to 230.
std::string smallBmp() {
    std::string s = "BM";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    put32(70);
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    put32(2);
    s += '\1';
    s += '\0';
    s += char(24);
    s += '\0';
    s.append(24, '\0');
    const unsigned char rows[2][8] = {{200, 0, 10, 210, 0, 20, 0, 0},
                                      {220, 0, 30, 230, 0, 40, 0, 0}};
    for (const auto& row : rows) s.append(reinterpret_cast<const char*>(row), 8);
    return s;
}

} // namespace

TEST(SdlCheck, HelpAndUsageErrors) {
    const auto help = runCommand(bin + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: sdlcheck"), std::string::npos) << help.output;
    for (const char* command : {"bmp", "camera-path", "polyline"})
        EXPECT_NE(help.output.find(command), std::string::npos) << command;
    const auto sub = runCommand(bin + " polyline --help");
    EXPECT_EQ(sub.status, 0);
    EXPECT_NE(sub.output.find("Usage: sdlcheck polyline"), std::string::npos) << sub.output;

    const Case cases[] = {
        {"", 2, "sdlcheck -> A subcommand is required (see --help).\n"},
        {"bmp", 2, "sdlcheck -> file is required (see --help).\n"},
        {"mp3 x.mp3", 2, "sdlcheck -> A subcommand is required (see --help).\n"},
        {"bmp a.bmp b.bmp", 2,
         "sdlcheck -> The following argument was not expected: b.bmp (see --help).\n"},
    };
    for (const Case& c : cases) expectRuns(c);
}

TEST(SdlCheck, BmpImages) {
    TempDir dir;
    const std::string good = dir.write("small.bmp", smallBmp());
    expectRuns({"bmp " + good, 0,
                "Loading [" + good + "] -= done.\n" + good +
                    ": BMP image of 2 x 2 pixels, 24 bits each; red 10 to 40, green 0 to 0, "
                    "blue 200 to 230.\n"});

    // A header asking for 8.6 GB in a file of that length that takes no space on the disk.
    const std::string sparse =
        dir.write("sparse.bmp", testsupport::readFile("tests/data/image/hostile/"
                                                      "too-many-pixels.bmp"));
    std::filesystem::resize_file(sparse, 54 + 139020ULL * 46340ULL);
    const std::string fifo = dir.path() + "/fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string pre = "RGBApixmap::loadFromBMPFile() -> ";
    const Case cases[] = {
        {"bmp " + sparse, 1,
         pre + "image too large [46340 x 46340] in file [" + sparse +
             "], at most 67108864 pixels.\n" + sparse + ": not accepted by the BMP reader.\n"},
        {"bmp " + fifo, 1,
         pre + "not a regular file [" + fifo + "].\n" + fifo +
             ": not accepted by the BMP reader.\n"},
        {"bmp " + dir.path() + "/missing.bmp", 1,
         pre + "can't open file [" + dir.path() + "/missing.bmp].\n" + dir.path() +
             "/missing.bmp: not accepted by the BMP reader.\n"},
    };
    for (const Case& c : cases) expectRuns(c);

    // Every hostile image of the reader's tests: refused with one message, never a crash.
    for (const auto& entry : std::filesystem::directory_iterator("tests/data/image/hostile")) {
        const std::string name = entry.path().string();
        const auto r = runCommand(bin + " bmp " + name, 30);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.output.rfind(pre, 0), 0u) << name << ": " << r.output;
        EXPECT_NE(r.output.find("\n" + name + ": not accepted by the BMP reader.\n"),
                  std::string::npos)
            << name << ": " << r.output;
    }
}

TEST(SdlCheck, CameraPaths) {
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string d = "tests/data/trace/";
    const Case cases[] = {
        {"camera-path " + d + "path.txt", 0,
         d + "path.txt: camera path of 3 points, 2 segments, 20.198 long; x from 0 to 10, y from "
             "0 to 10, z from -2 to 0.\n"},
        // Its squared length overflows; its length does not.
        {"camera-path " + d + "far-path.txt", 0,
         d + "far-path.txt: camera path of 2 points, 1 segment, 1e+300 long; x from 0 to 1e+300, "
             "y from 0 to 0, z from 0 to 0.\n"},
        {"camera-path " + d + "truncated-path.txt", 1,
         d +
             "truncated-path.txt: the file promises 5 points but a point is missing or "
             "malformed after 2 points.\n" +
             d +
             "truncated-path.txt: camera path of 2 points, 1 segment, 1 long; x from 0 to 1, "
             "y from 0 to 0, z from 0 to 0.\n"},
        {"camera-path " + d + "unmeasurable-path.txt", 1,
         d +
             "unmeasurable-path.txt: the segment from point 1 to point 2 is too long for its "
             "length to be a number; the path ends before it.\n" +
             d + "unmeasurable-path.txt: no camera path.\n"},
        {"camera-path tests/data/gl/empty.sdl", 1,
         "tests/data/gl/empty.sdl: the file does not start with a point count.\n"
         "tests/data/gl/empty.sdl: no camera path.\n"},
        {"camera-path " + fifo, 1,
         fifo + ": not a regular file (a FIFO, a device or a socket); not read.\n"},
        {"camera-path " + dir.path(), 1, dir.path() + ": can't find or open the file.\n"},
    };
    for (const Case& c : cases) expectRuns(c);
    const std::string one = dir.write("one.txt", "1\n1 2 3\n");
    expectRuns({"camera-path " + one, 1,
                one + ": a point count of 1 gives no path; a path needs at least 2 points.\n" +
                    one + ": no camera path.\n"});
}

TEST(SdlCheck, PolylineFiles) {
    TempDir dir;
    const std::string d = "tests/data/trace/";
    const std::string empty = dir.write("none.txt", "0\n");
    const Case cases[] = {
        {"polyline " + d + "polylines.txt", 0,
         d + "polylines.txt: 2 polylines, 5 points; x from 0 to 30, y from -5 to 30.\n"},
        // Counts are promises, not sizes: reading stops where the numbers do.
        {"polyline " + d + "truncated-polylines.txt", 1,
         d +
             "truncated-polylines.txt: the file promises 3 polylines but a count or a number is "
             "missing or malformed after 2 polylines and 3 points; reading stopped there.\n" +
             d + "truncated-polylines.txt: 2 polylines, 3 points; x from 0 to 5, y from 0 to 5.\n"},
        {"polyline " + empty, 0, empty + ": 0 polylines, 0 points.\n"},
        {"polyline /dev/zero", 1,
         "/dev/zero: not a regular file (a FIFO, a device or a socket); not read.\n"},
        {"polyline scenes/csg.sdl", 1,
         "scenes/csg.sdl: the file does not start with a polyline count.\n"},
    };
    for (const Case& c : cases) expectRuns(c);
}

// Like the batch renderer, the checker runs where no window system is installed.
TEST(SdlCheck, NeedsNoWindowLibrary) {
    const auto r = runCommand("readelf -d '" + bin + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_NE(r.output.find("(NEEDED)"), std::string::npos) << r.output;
    for (const char* lib : {"libGL", "libGLU", "libglut", "libX11", "libOpenGL", "libGLX"})
        EXPECT_EQ(r.output.find(std::string("[") + lib), std::string::npos) << lib << "\n"
                                                                            << r.output;
}
