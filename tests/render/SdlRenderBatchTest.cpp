// sdlrender as a batch tool: exit statuses and last lines, context lines for reading problems,
// whole pictures, files found from any directory, camera options, regions and crops, PFM
// output, and the progress bar on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"
#include "support/TestSupport.h"
#include "trace/TraceCanvas.h"

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;

namespace {

const std::string bin = SDLRENDER_BIN;

struct Batch {
    int status = -1;
    std::string out, err;
    // The last line of standard error, without its line end.
    std::string lastLine() const {
        std::string e = err;
        if (!e.empty() && e.back() == '\n') e.pop_back();
        return e.substr(e.rfind('\n') == std::string::npos ? 0 : e.rfind('\n') + 1);
    }
};

// Runs sdlrender in the working directory given, with standard output and standard error
// apart.
Batch sdlrender(const std::string& args, const std::string& where = ".") {
    TempDir logs;
    const auto r = runCommand("cd '" + where + "' && '" + bin + "' " + args + " >'" + logs.path() +
                              "/out' 2>'" + logs.path() + "/err'");
    Batch b;
    b.status = r.status;
    b.out = readFile(logs.path() + "/out");
    b.err = readFile(logs.path() + "/err");
    return b;
}

RGBApixmap readBMP(const std::string& name) {
    RGBApixmap p;
    testsupport::captureStdout([&] { EXPECT_TRUE(p.loadFromBMPFile(name)) << name; });
    return p;
}

bool samePixels(const RGBApixmap& a, const RGBApixmap& b) {
    if (a.getNumCols() != b.getNumCols() || a.getNumRows() != b.getNumRows()) return false;
    for (int y = 0; y < a.getNumRows(); ++y)
        for (int x = 0; x < a.getNumCols(); ++x)
            if (!(a.getPixel(x, y) == b.getPixel(x, y))) return false;
    return true;
}

struct Pfm {
    int width = 0, height = 0;
    std::vector<float> values; // r g b per pixel, bottom row first
};

// Reads a little-endian PFM file as sdlrender writes it.
bool readPFM(const std::string& name, Pfm& p) {
    const std::string bytes = readFile(name);
    std::istringstream in(bytes);
    std::string magic;
    double scale = 0;
    if (!(in >> magic >> p.width >> p.height >> scale) || magic != "PF" || scale >= 0) return false;
    in.get(); // the one line end after the scale
    const std::size_t start = std::size_t(in.tellg());
    const std::size_t count = std::size_t(p.width) * std::size_t(p.height) * 3;
    if (bytes.size() != start + 4 * count) return false;
    p.values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= std::uint32_t(static_cast<unsigned char>(bytes[start + 4 * i + k])) << (8 * k);
        std::memcpy(&p.values[i], &bits, 4);
    }
    return true;
}

} // namespace

TEST(SdlRenderBatch, ExitStatusesAndTheirLastLines) {
    TempDir dir;
    std::filesystem::copy_file("tests/data/image/hostile/bits32.bmp", dir.path() + "/bits32.bmp");
    std::filesystem::copy_file("tests/data/image/hostile/bits8.bmp", dir.path() + "/bits8.bmp");
    const std::string out = dir.path() + "/out.png";
    struct Case {
        std::string sdl, options;
        int status;
        std::string lastLine; // F: the scene file
    } cases[] = {
        {"SPHERE", "", 0, "sdlrender: wrote " + out},
        // Where the viewer ends the program with status 0.
        {"IMAGETEXTURE nothere.bmp 1 1 1\nSPHERE", "", 1,
         "sdlrender: no image written: the scene's reading ended at F line 1"},
        {"SPHERE\nIMAGETEXTURE bits32.bmp 1 1 1", "", 1,
         "sdlrender: no image written: the scene's reading ended at F line 2"},
        {"IMAGETEXTURE bits8.bmp 1 1 1", "", 1,
         "sdlrender: no image written: the scene's reading ended at F line 1"},
        {"SPHERE\nINCLUDE 123", "", 1,
         "sdlrender: no image written: the scene's reading ended at F line 2"},
        {"INCLUDE my_part.sdl", "", 1,
         "sdlrender: no image written: the scene's reading ended at F line 1"},
        {"\nIMAGETEXTURE ../up.bmp 1 1 1", "", 1,
         "sdlrender: no image written: the scene's reading ended at F line 2"},
        // Where the viewer ends it with status 1.
        {"SPHERE\n\nTRANSLATE 1 1.5x 0", "", 1,
         "sdlrender: no image written: the scene's reading ended at F line 3"},
        // Reading problems: the picture shows what was read, unless --strict.
        {"SPHERE frog CUBE", "", 0, "sdlrender: wrote " + out},
        {"SPHERE frog CUBE", "--strict", 1,
         "sdlrender: no image written: 1 problem while reading: unknown keyword at F:1:8 "
         "(--strict)"},
        {"POP MOTIONBLUR 1 1000000000 SPHERE", "--strict", 1,
         "sdlrender: no image written: 1 problem and 1 warning while reading: POP without PUSH "
         "at F:1:1; motion-blur samples lowered to 1000 at F:1:18 (--strict)"},
        {"MOTIONBLUR 1 1000000000 SPHERE", "", 0, "sdlrender: wrote " + out},
        // Usage.
        {"SPHERE", "--width 0", 2,
         "sdlrender -> --width: Value 0 not in range 1 to 16384 (see --help)."},
        {"SPHERE", "--region 0,0,9,2", 2,
         "sdlrender -> --region: 0 <= x0 < x1 <= 8 and 0 <= y0 < y1 <= 6 expected [0,0,9,2] "
         "(see --help)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl + " " + c.options);
        std::filesystem::remove(out);
        const std::string scene = dir.write("scene.sdl", c.sdl + "\n");
        const Batch b = sdlrender(scene + " --width 8 --height 6 -o " + out + " " + c.options);
        EXPECT_EQ(b.status, c.status) << b.err;
        std::string expected = c.lastLine;
        for (std::size_t at; (at = expected.find("at F")) != std::string::npos;)
            expected.replace(at + 3, 1, scene);
        EXPECT_EQ(b.lastLine(), expected) << b.err;
        EXPECT_EQ(std::filesystem::exists(out), c.status == 0);
    }
    // A scene file that cannot be read; an output that cannot be written.
    const Batch missing = sdlrender(dir.path() + "/none.sdl -o " + out);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.lastLine(), "sdlrender: no image written: the scene file can't be read [" +
                                      dir.path() + "/none.sdl]");
    const Batch nowhere = sdlrender(dir.path() + "/scene.sdl -o " + dir.path() + "/no/x.png");
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.lastLine(),
              "sdlrender: no image written: no such directory [" + dir.path() + "/no]");
}

TEST(SdlRenderBatch, ContextLinesNameFileLineColumnAndToken) {
    TempDir dir;
    dir.write("parts/lamp.sdl", "SPHERE\nTRANSLATE 1 1.5x 0\n");
    dir.write("parts/defs.sdl", "DEF stand {\n  CYLINDER 1\n  frog }\n");
    const std::string quick = " --width 4 --height 3 --quiet -o out.png";

    // The reader's messages stay on standard output as they are, the token escaped there and
    // in the context line; the reading stops, the picture shows what was read.
    dir.write("a.sdl", "INCLUDE parts/defs.sdl\nSPHERE \x1b[2Jwipe\nCUBE\n");
    const Batch a = sdlrender("a.sdl" + quick, dir.path());
    EXPECT_EQ(a.status, 0);
    EXPECT_NE(a.out.find("Scene::getGeometricObject() -> unknown keyword [\\x1b[2Jwipe] at line "
                         "#2.\n"),
              std::string::npos)
        << a.out;
    EXPECT_EQ(a.out.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
    EXPECT_EQ(a.err, "a.sdl:2:8: unknown keyword \"\\x1b[2Jwipe\"\n"
                     "sdlrender: 1 problem while reading: unknown keyword at a.sdl:2:8\n");

    // A warning, and a token of a definition's body: its place in the file of the DEF, and
    // where it was used.
    dir.write("b.sdl", "INCLUDE parts/defs.sdl\nSPHERE\nMAXRECURSIONDEPTH 5000\n  USE stand\n");
    const Batch b = sdlrender("b.sdl" + quick, dir.path());
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.err, "b.sdl:3:19: warning: recursion depth lowered to 1000 \"5000\"\n"
                     "parts/defs.sdl:3:3: unknown keyword \"frog\"\n"
                     "b.sdl:4:3: note: in DEF stand used here\n"
                     "sdlrender: 1 problem and 1 warning while reading: recursion depth lowered "
                     "to 1000 at b.sdl:3:19; unknown keyword at parts/defs.sdl:3:3\n");

    // Inside an INCLUDEd file found beside the scene: the path it was found at.
    const std::string c = dir.write("c.sdl", "SPHERE\nINCLUDE parts/lamp.sdl\nCUBE\n");
    const Batch fatal = sdlrender(c + quick);
    EXPECT_EQ(fatal.status, 1);
    EXPECT_EQ(fatal.err, dir.path() +
                             "/parts/lamp.sdl:2:13: bad number \"1.5x\"\n"
                             "sdlrender: no image written: the scene's reading ended "
                             "at " +
                             dir.path() + "/parts/lamp.sdl line 2\n");
    EXPECT_NE(fatal.out.find("Loading SDL-file [parts/lamp.sdl]..."), std::string::npos);
}

TEST(SdlRenderBatch, EveryPixelIsTracedUnlessTheViewersFrameIsAsked) {
    TempDir dir;
    // A plain background: every traced pixel has its colour, the frame is black.
    const std::string scene = dir.write("plain.sdl", "BACKGROUND 0.2 0.4 0.6\n");
    for (int block : {1, 8}) {
        SCOPED_TRACE("block " + std::to_string(block));
        const std::string b = std::to_string(block);
        ASSERT_EQ(sdlrender(scene + " --width 100 --height 50 --block " + b + " --quiet -o " +
                            dir.path() + "/full.bmp")
                      .status,
                  0);
        ASSERT_EQ(sdlrender(scene + " --width 100 --height 50 --block " + b +
                            " --viewer-frame --quiet -o " + dir.path() + "/framed.bmp")
                      .status,
                  0);
        const RGBApixmap full = readBMP(dir.path() + "/full.bmp");
        const RGBApixmap framed = readBMP(dir.path() + "/framed.bmp");
        ASSERT_EQ(full.getNumCols(), 100);
        ASSERT_EQ(full.getNumRows(), 50);
        const RGBA sky = full.getPixel(50, 25);
        EXPECT_EQ(sky, RGBA(51, 102, 153));
        // The viewer's layout: columns from block on while they start before 100 - block,
        // rows from 50 - 2 block - 1 down while they start above 0.
        int columnsEnd = 0, lowest = 0;
        for (int x = block; x < 100 - block; x += block) columnsEnd = x + block;
        for (int y = 50 - 2 * block - 1; y > 0; y -= block) lowest = y;
        const int rowsEnd = 50 - block - 1;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) {
                ASSERT_EQ(full.getPixel(x, y), sky) << x << "," << y;
                const bool inside = x >= block && x < columnsEnd && y >= lowest && y < rowsEnd;
                ASSERT_EQ(framed.getPixel(x, y), inside ? sky : RGBA(0, 0, 0)) << x << "," << y;
            }
    }
    // At block 8 the blocks of the whole picture start at the lower-left corner; the last
    // column is 4 pixels wide, the top row 2 high: each block one colour.
    ASSERT_EQ(sdlrender("scenes/showcase.sdl --width 100 --height 50 --block 8 --quiet -o " +
                        dir.path() + "/show.bmp")
                  .status,
              0);
    const RGBApixmap show = readBMP(dir.path() + "/show.bmp");
    int distinct = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const RGBA corner = show.getPixel(x / 8 * 8, y / 8 * 8);
            ASSERT_EQ(show.getPixel(x, y), corner) << x << "," << y;
            if (x % 8 == 0 && y % 8 == 0 && !(corner == show.getPixel(0, 0))) ++distinct;
        }
    EXPECT_GT(distinct, 20);
}

TEST(SdlRenderBatch, FilesAreFoundFromAnyDirectory) {
    // The showcase names its image and its included lamp beside itself.
    const std::string root = std::filesystem::current_path().string();
    TempDir dir;
    const Batch fromRoot =
        sdlrender("scenes/showcase.sdl --width 48 --height 36 -o " + dir.path() + "/root.bmp");
    const Batch inside = sdlrender(
        "showcase.sdl --width 48 --height 36 -o " + dir.path() + "/inside.bmp", root + "/scenes");
    const Batch elsewhere = sdlrender(root + "/scenes/showcase.sdl --width 48 --height 36 -o " +
                                          dir.path() + "/elsewhere.bmp",
                                      dir.path());
    for (const Batch* b : {&fromRoot, &inside, &elsewhere}) {
        EXPECT_EQ(b->status, 0) << b->out << b->err;
        EXPECT_EQ(b->out.find("can't"), std::string::npos) << b->out;
        // Every message names the files as the scene wrote them.
        EXPECT_NE(b->out.find("Loading [tile.bmp]"), std::string::npos) << b->out;
        EXPECT_NE(b->out.find("Loading SDL-file [parts/lamp.sdl]..."), std::string::npos);
    }
    const RGBApixmap a = readBMP(dir.path() + "/root.bmp");
    EXPECT_TRUE(samePixels(a, readBMP(dir.path() + "/inside.bmp")));
    EXPECT_TRUE(samePixels(a, readBMP(dir.path() + "/elsewhere.bmp")));
}

TEST(SdlRenderBatch, CameraOptionsOverrideTheScenes) {
    TempDir dir;
    const std::string objects = "LIGHT 3 4 5 1 1 1 DIFFUSE 0.8 0.3 0.2 SPHERE "
                                "TRANSLATE 1.5 0 0 CUBE\n";
    const std::string withCamera =
        dir.write("camera.sdl",
                  "EYEPOINT 1 2 6 VIEWPOINT 0.5 0 0 VIEWANGLE 30 UPDIRECTION 0.2 1 0\n" + objects);
    const std::string without = dir.write("plain.sdl", "EYEPOINT 9 9 9 VIEWANGLE 80\n" + objects);
    const std::string common = " --width 40 --height 30 --quiet -o " + dir.path();
    ASSERT_EQ(sdlrender(withCamera + common + "/a.bmp").status, 0);
    ASSERT_EQ(
        sdlrender(without + common + "/b.bmp --eye 1,2,6 --look 0.5,0,0 --angle 30 --up 0.2,1,0")
            .status,
        0);
    ASSERT_EQ(sdlrender(withCamera + common + "/c.bmp --eye 1,2,7").status, 0);
    const RGBApixmap a = readBMP(dir.path() + "/a.bmp");
    EXPECT_TRUE(samePixels(a, readBMP(dir.path() + "/b.bmp")));
    EXPECT_FALSE(samePixels(a, readBMP(dir.path() + "/c.bmp")));
}

TEST(SdlRenderBatch, SeedZeroUnlessTheClockIsAsked) {
    TempDir dir;
    const std::string common = "scenes/materials.sdl --width 24 --height 18 --aa 1 --jitter "
                               "--shadows 2 --quiet -o " +
                               dir.path();
    ASSERT_EQ(sdlrender(common + "/default.bmp").status, 0);
    ASSERT_EQ(sdlrender(common + "/zero.bmp --seed 0").status, 0);
    ASSERT_EQ(sdlrender(common + "/clock.bmp --seed clock").status, 0);
    const RGBApixmap d = readBMP(dir.path() + "/default.bmp");
    EXPECT_TRUE(samePixels(d, readBMP(dir.path() + "/zero.bmp")));
    EXPECT_FALSE(samePixels(d, readBMP(dir.path() + "/clock.bmp")));
}

TEST(SdlRenderBatch, RegionsAndCrops) {
    // With threads every block has its own random sequence, whatever part is traced.
    TempDir dir;
    const std::string common =
        "scenes/showcase.sdl --width 64 --height 48 --threads 3 --quiet -o " + dir.path();
    ASSERT_EQ(sdlrender(common + "/whole.bmp").status, 0);
    const Batch part = sdlrender(common + "/part.bmp --region 10,5,40,30");
    ASSERT_EQ(part.status, 0);
    ASSERT_EQ(sdlrender(common + "/crop.bmp --region 10,5,40,30 --crop").status, 0);
    const RGBApixmap whole = readBMP(dir.path() + "/whole.bmp");
    const RGBApixmap region = readBMP(dir.path() + "/part.bmp");
    const RGBApixmap crop = readBMP(dir.path() + "/crop.bmp");
    ASSERT_EQ(region.getNumCols(), 64);
    ASSERT_EQ(crop.getNumCols(), 30);
    ASSERT_EQ(crop.getNumRows(), 25);
    // Counted from the top-left corner: rows 5 to 29 from the top are 18 to 42 from the bottom.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 40 && y >= 18 && y < 43;
            ASSERT_EQ(region.getPixel(x, y), inside ? whole.getPixel(x, y) : RGBA(0, 0, 0))
                << x << "," << y;
            if (inside) {
                ASSERT_EQ(crop.getPixel(x - 10, y - 18), whole.getPixel(x, y));
            }
        }
    // Only the region's rays are shot.
    const std::string rays = part.out.substr(part.out.find("#rays shot : ") + 13);
    const Batch wholeRun = sdlrender(common + "/whole2.bmp");
    const std::string allRays = wholeRun.out.substr(wholeRun.out.find("#rays shot : ") + 13);
    EXPECT_LT(std::stoull(rays), std::stoull(allRays));
}

TEST(SdlRenderBatch, PfmHoldsTheLinearColoursBeforeTheirEightBitForm) {
    TempDir dir;
    // An over-bright ball: its colour exceeds 1 before the 8-bit picture clamps it.
    const std::string scene =
        dir.write("bright.sdl", "BACKGROUND 0.25 0.5 0.125 EMISSIVE 2 1.5 0.5 SPHERE\n");
    const std::string common = scene + " --width 32 --height 24 --quiet -o " + dir.path();
    ASSERT_EQ(sdlrender(common + "/a.pfm").status, 0);
    ASSERT_EQ(sdlrender(common + "/a.bmp").status, 0);
    Pfm pfm;
    ASSERT_TRUE(readPFM(dir.path() + "/a.pfm", pfm));
    ASSERT_EQ(pfm.width, 32);
    ASSERT_EQ(pfm.height, 24);
    const RGBApixmap bmp = readBMP(dir.path() + "/a.bmp");
    float brightest = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const float* v = &pfm.values[std::size_t(y * 32 + x) * 3];
            const RGBA p = bmp.getPixel(x, y);
            ASSERT_EQ(colourByte(v[0]), p.r) << x << "," << y;
            ASSERT_EQ(colourByte(v[1]), p.g) << x << "," << y;
            ASSERT_EQ(colourByte(v[2]), p.b) << x << "," << y;
            brightest = std::max(brightest, v[0]);
        }
    EXPECT_EQ(pfm.values[0], 0.25f) << "the background, bottom-left pixel first";
    EXPECT_EQ(pfm.values[2], 0.125f);
    EXPECT_GT(brightest, 1.5f);
    // Cropped like the other formats.
    ASSERT_EQ(sdlrender(common + "/c.pfm --region 4,2,12,22 --crop").status, 0);
    Pfm cut;
    ASSERT_TRUE(readPFM(dir.path() + "/c.pfm", cut));
    ASSERT_EQ(cut.width, 8);
    ASSERT_EQ(cut.height, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(cut.values[std::size_t(y * 8 + x) * 3 + k],
                          pfm.values[std::size_t((y + 2) * 32 + x + 4) * 3 + k]);
}

TEST(SdlRenderBatch, ProgressBarOnATerminal) {
    // sdlrender's standard error is a pseudo-terminal; standard output goes elsewhere.
    TempDir dir;
    const std::string out = dir.path() + "/stdout";
    auto onTerminal = [&](const std::string& extra) {
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            const std::string command = "'" + bin +
                                        "' scenes/materials.sdl --width 320 --height 240 "
                                        "--shadows 2 --bundle 40 -o '" +
                                        dir.path() + "/t.png' " + extra;
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        char buffer[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) break;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break; // EIO once the child has gone
            seen.append(buffer, std::size_t(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
        return seen;
    };
    const std::string bar = onTerminal("");
    // Redrawn in place, then one line end before the closing line (the terminal turns each
    // line end into a carriage return and a line feed).
    EXPECT_EQ(bar.rfind("\rsdlrender: [", 0), 0u) << bar;
    // A render of about a second is drawn more than once, a few times a second.
    int redraws = 0;
    for (std::size_t at = 0; (at = bar.find("\rsdlrender: [", at)) != std::string::npos; ++at)
        ++redraws;
    EXPECT_GE(redraws, 2) << bar;
    EXPECT_NE(bar.find("] 100 %  "), std::string::npos) << bar;
    EXPECT_NE(bar.find(" elapsed  "), std::string::npos) << bar;
    EXPECT_NE(bar.find(" rays/s  "), std::string::npos) << bar;
    EXPECT_NE(bar.find(" left"), std::string::npos) << bar;
    EXPECT_NE(bar.find("00:00:00 left"), std::string::npos) << bar;
    EXPECT_NE(bar.find("\r\nsdlrender: wrote "), std::string::npos) << bar;
    EXPECT_EQ(bar.find("sdlrender: 10 %"), std::string::npos) << "no lines on a terminal";
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\n'), 2) << bar;
    EXPECT_NE(readFile(out).find("Render-time"), std::string::npos);

    EXPECT_EQ(onTerminal("--quiet"), "") << "nothing with --quiet";
}
