// sdlcheck end to end: help and usage errors, and good and hostile scenes, mesh files, OBJ
// models, BMP images, camera paths and polyline files, each with what was read, the reader's
// messages and the status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

using testsupport::runCommand;
using testsupport::TempDir;

namespace {

// The build passes in the program's path as SDLCHECK_BIN. The data paths below are relative, such
// as tests/data and scenes, so the tests must start in the directory that holds both.
const std::string bin = SDLCHECK_BIN;

// One run of the program: what follows its name on the command line, the exit status, and the
// complete text it prints. The text is compared whole, so one extra or reworded line fails the
// case.
struct Case {
    std::string args;
    int status;
    std::string output;
};

// Runs one case and compares status and output exactly. The expected texts include what the OBJ
// library writes on standard error, so runCommand has to deliver both streams.
void expectRuns(const Case& c) {
    // A hang would be killed after the time allowed and show as status -1.
    const auto r = runCommand(bin + " " + c.args, 30);
    // EXPECT rather than ASSERT lets the output be compared even when the status is wrong, and
    // lets the remaining cases of a table run. The arguments in the message tell which case
    // failed.
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.output, c.output) << c.args;
}

// The BMP of the tests: 2 x 2 pixels, red 10 to 40, green 0, blue 200 to 230.
std::string smallBmp() {
    // Builds the file in memory: 14 bytes of file header, 40 of image header and 16 of pixels, 70
    // in all.
    std::string s = "BM";
    // Appends a 32-bit number low byte first, as BMP stores it: 70 becomes the bytes 70, 0, 0, 0.
    // Each byte is added as a char, so zero bytes are kept; text added as a C string would end at
    // the first zero.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    // These three numbers complete the file header: the total length, a reserved zero, and the
    // offset 54 at which the pixels start. A change to the header or to the rows has to be carried
    // into 70 and 54.
    put32(70);
    put32(0);
    put32(54);
    // The image header starts here with its own length, followed by width and height. Its 40 bytes
    // are three numbers of 4 bytes, two of 2 bytes and the 24 zero bytes appended last.
    put32(40);
    put32(2);
    put32(2);
    // The two 16-bit fields, 1 plane and 24 bits a pixel, are written byte by byte because put32
    // would write four bytes for each.
    s += '\1';
    s += '\0';
    s += char(24);
    s += '\0';
    // Six 32-bit fields left at zero; the first of them is the compression, where zero means plain
    // pixels.
    s.append(24, '\0');
    // Pixels are stored blue, green, red, so {200, 0, 10} has red 10 and blue 200. Two pixels take
    // 6 bytes, and the two zeros at the end fill the row to 8, since BMP rows have a length
    // divisible by four.
    const unsigned char rows[2][8] = {{200, 0, 10, 210, 0, 20, 0, 0},
                                      {220, 0, 30, 230, 0, 40, 0, 0}};
    // The length 8 is given because the rows contain zero bytes, at which a plain C string append
    // would stop.
    for (const auto& row : rows) s.append(reinterpret_cast<const char*>(row), 8);
    return s;
}

} // namespace

// Help texts are searched for the parts that matter, so their wording and layout may change, while
// usage errors are compared exactly. A usage error gives status 2, which keeps it apart from
// status 1 for a file with problems.
TEST(SdlCheck, HelpAndUsageErrors) {
    const auto help = runCommand(bin + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: sdlcheck"), std::string::npos) << help.output;
    for (const char* command : {"scene", "mesh", "obj", "bmp", "camera-path", "polyline"})
        EXPECT_NE(help.output.find(command), std::string::npos) << command;
    const auto sub = runCommand(bin + " polyline --help");
    EXPECT_EQ(sub.status, 0);
    EXPECT_NE(sub.output.find("Usage: sdlcheck polyline"), std::string::npos) << sub.output;
    const auto scene = runCommand(bin + " scene --help");
    EXPECT_EQ(scene.status, 0);
    for (const char* option : {"--strict", "--verbose", "files"})
        EXPECT_NE(scene.output.find(option), std::string::npos) << option << scene.output;

    // The files named here need not exist: the arguments are refused before anything is read. An
    // unknown subcommand gets the same message as none at all, --strict is refused after mesh
    // though scene takes it, and bmp takes one file where scene takes several.
    const Case cases[] = {
        {"", 2, "sdlcheck -> A subcommand is required (see --help).\n"},
        {"bmp", 2, "sdlcheck -> file is required (see --help).\n"},
        {"scene", 2, "sdlcheck -> files is required (see --help).\n"},
        {"mesh a.3vn --strict", 2,
         "sdlcheck -> The following argument was not expected: --strict (see --help).\n"},
        {"mp3 x.mp3", 2, "sdlcheck -> A subcommand is required (see --help).\n"},
        {"bmp a.bmp b.bmp", 2,
         "sdlcheck -> The following argument was not expected: b.bmp (see --help).\n"},
    };
    for (const Case& c : cases) expectRuns(c);
}

// Messages carry two positions. The one in front is file, line and column; the "at line #" inside
// is the reader's own count. They differ for a token from a DEF body: 3:3 in part.sdl is the
// reader's line #6, because the body is read again where USE stands, at 5:1.
TEST(SdlCheck, Scenes) {
    const std::string d = "tests/data/scene/check/";
    // The first run checks problems.sdl, which brings in part.sdl, then fatal.sdl and a good
    // scene. Its 4 problems are the POP, the two unknown keywords and the missing file. The
    // missing file is not among the 2 files read, and the status stays 1 although the last scene
    // has no problem.
    const std::string problems = d + "problems.sdl", part = d + "part.sdl", fatal = d + "fatal.sdl",
                      lowered = d + "lowered.sdl";
    const std::string pre = "Scene::getGeometricObject() -> ";
    // A problem of every kind, the included file's in its own name and lines, a body's token
    // at its line in the body with the USE it came through; the fatal error of one file ends
    // its reading, not the check of the next.
    expectRuns(
        {"scene " + problems + " " + fatal + " scenes/csg.sdl", 1,
         problems + ":2:19: warning: " + pre +
             "recursion depth lowered to 1000 [5000] at line #2.\n" + problems +
             ":3:8: error: " + pre + "POP without PUSH at line #3.\n" + part +
             ":3:3: error: " + pre + "unknown keyword [what] at line #6.\n" + part +
             ":3:3: note: in DEF lamp used at " + part + ":5:1\n" + part +
             ":3:3: note: the reading of " + part + " stops here\n" + problems +
             ":5:9: error: Scene::readFromFile() -> can't find or open file [missing.sdl].\n" +
             problems + ":7:1: error: " + pre + "unknown keyword [ball] at line #7.\n" + problems +
             ":7:1: note: the reading of " + problems + " stops here\n" + problems +
             ": 3 objects, 1 light, 1 definition, 2 files read; 4 problems, 1 warning.\n" + fatal +
             ":1:22: error: Scene::getDouble() -> bum chars in double at line #4.\n" + fatal +
             ":1:22: note: in DEF size used at " + fatal + ":3:1\n" + fatal +
             ":1:22: note: the program ends here (status 1); nothing after it is read\n" + fatal +
             ": 1 object, 0 lights, 1 definition, 1 file read; 1 problem, 0 warnings.\n"
             "scenes/csg.sdl: 4 objects, 2 lights, 0 definitions, 1 file read; 0 problems, 0 "
             "warnings.\n"});

    // A chain of definitions read from an INCLUDEd file: each note leads one USE further out,
    // to the including file's own line; a skipped statement does not stop the reading.
    const std::string nested = d + "nested.sdl", defs = d + "defs.sdl";
    // Two notes follow the error, yet the summary counts 1 problem: notes explain a problem and
    // are not counted themselves.
    expectRuns({"scene " + nested, 1,
                defs + ":3:8: error: " + pre + "POP without PUSH at line #5.\n" + defs +
                    ":3:8: note: in DEF leg used at " + defs + ":4:25\n" + defs +
                    ":4:25: note: in DEF table used at " + nested + ":4:3\n" + nested +
                    ": 2 objects, 0 lights, 2 definitions, 2 files read; 1 problem, 0 "
                    "warnings.\n"});

    // A lowered value is a warning; --strict counts it; --verbose shows the reader's lines.
    const std::string warning = lowered + ":2:14: warning: " + pre +
                                "motion-blur samples lowered to 1000 [5000] at line #2.\n";
    // The final full stop is left off because --strict puts its remark between the summary and the
    // stop.
    const std::string summary =
        lowered + ": 1 object, 0 lights, 0 definitions, 1 file read; 0 problems, 1 warning";
    // A warning alone leaves the status at 0; the next run differs only in --strict, which turns
    // the same warning into status 1.
    expectRuns({"scene " + lowered, 0, warning + summary + ".\n"});
    expectRuns({"scene --strict " + lowered, 1,
                warning + summary + " (counted as problems: --strict).\n"});
    // With --verbose the lowered value is reported twice: once in the reader's own words, without
    // a position, and once as the checker's warning with file, line and column.
    expectRuns({"scene --verbose " + lowered, 0,
                "Loading SDL-file [" + lowered + "]...\n" + pre +
                    "motion-blur samples lowered to 1000 [5000] at line #2.\n" + warning +
                    "  -> 1 geometric objects loaded for [" + lowered + "].\n" + summary + ".\n"});

    // Every example scene reads without a problem.
    for (const auto& entry : std::filesystem::directory_iterator("scenes")) {
        if (entry.path().extension() != ".sdl") continue;
        // Each scene gets a run of its own, so a failure prints the output of that scene only.
        const auto r = runCommand(bin + " scene " + entry.path().string(), 30);
        EXPECT_EQ(r.status, 0) << r.output;
        // Status 0 is not enough here, since warnings leave it at 0. The semicolon in front
        // matters too: without it, "10 problems" would contain the text looked for.
        EXPECT_NE(r.output.find("; 0 problems, 0 warnings.\n"), std::string::npos) << r.output;
    }
}

TEST(SdlCheck, HostileScenes) {
    TempDir dir;
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // here ever does. A reader that does not look at the file type first would therefore hang.
    const std::string fifo = dir.path() + "/fifo.sdl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string d = "tests/data/scene/";
    // Only the first line and the summary are compared, because the notes between them are not
    // what this test is about. No status is stored, since each of these scenes must give 1. The
    // summary stops before ", 0 warnings.", which the search adds.
    struct Hostile {
        std::string file;
        std::string problem; // the first line
        std::string summary;
    } cases[] = {
        {fifo, fifo + ": error: Scene::readFromFile() -> not a regular file [" + fifo + "].",
         "0 objects, 0 lights, 0 definitions, 0 files read; 1 problem"},
        {d + "csg-include/u00.sdl",
         d + "csg-include/u01.sdl:3:1: error: Scene::getGeometricObject() -> CSG objects nested "
             "deeper than 200 levels at line #3.",
         "1 object, 0 lights, 0 definitions, 2 files read; 1 problem"},
        {d + "push-bomb.sdl",
         d + "push-bomb.sdl:2:10: error: Scene::getGeometricObject() -> PUSH nested deeper than "
             "10000 levels at line #43.",
         "0 objects, 0 lights, 40 definitions, 1 file read; 1 problem"},
        {d + "include-fanout/f00.sdl",
         d + "include-fanout/f20.sdl:3:9: error: Scene::getGeometricObject() -> more than 10000 "
             "INCLUDE statements [f21.sdl] at line #3.",
         "4992 objects, 0 lights, 0 definitions, 29 files read; 1 problem"},
        {d + "include-bomb/main.sdl",
         d + "include-bomb/bomb.sdl:5:14: error: Scene::getGeometricObject() -> definition [d2] "
             "expands too often at line #24.",
         "0 objects, 0 lights, 42 definitions, 2 files read; 1 problem"},
        {d + "light-bomb.sdl",
         d + "light-bomb.sdl:2:10: error: Scene::getGeometricObject() -> more than 10000 lights "
             "at line #24.",
         "0 objects, 10000 lights, 21 definitions, 1 file read; 1 problem"},
    };
    // A good scene checked after each: what the hostile one spent is not charged to it.
    const std::string good =
        "scenes/csg.sdl: 4 objects, 2 lights, 0 definitions, 1 file read; 0 problems, 0 "
        "warnings.\n";
    // The good scene follows in the same process, so a limit counted over the whole run instead of
    // per file would show up as a problem in scenes/csg.sdl.
    for (const Hostile& c : cases) {
        // A hang would be killed after the time allowed and show as status -1.
        const auto r = runCommand(bin + " scene " + c.file + " scenes/csg.sdl", 60);
        EXPECT_EQ(r.status, 1) << c.file;
        // Cuts the output at its first newline. If there is none, find returns npos and substr
        // gives the whole output, so the comparison still works.
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')), c.problem) << r.output;
        // The newline in front ties the summary to the start of a line, and the good scene's line
        // must follow it directly, with no message between the two.
        EXPECT_NE(r.output.find("\n" + c.file + ": " + c.summary + ", 0 warnings.\n" + good),
                  std::string::npos)
            << r.output;
    }
}

// Where the viewer would end, the check of that file ends with the viewer's status in a note,
// and the next file is still checked: also for an exit taken inside the OBJ library, which
// prints its own message on standard error.
TEST(SdlCheck, ScenesWhereTheViewerWouldEnd) {
    // Each scene has one object before the statement that ends the reading. The summaries count
    // just 1 object, which shows that the CUBE or SPHERE after that statement was not read.
    TempDir dir;
    const std::string image = dir.write("image.sdl", "SPHERE\nIMAGETEXTURE nothere.bmp\nCUBE\n");
    // INCLUDE is the last word of the file, so its missing name is noticed at the end of the file:
    // position 3:1 of a file with two lines, while the reader's own count still says line #2.
    const std::string include = dir.write("include.sdl", "CUBE\nINCLUDE\n");
    // The scene names model.obj without a directory and the test runs elsewhere, so the mesh is
    // found only if the name is taken relative to the scene file. The same goes for none.mtl,
    // whose message shows the temporary directory.
    dir.write("model.obj", "mtllib none.mtl\nv 0 0 0\n");
    const std::string mesh = dir.write("mesh.sdl", "SPHERE\nMESH model.obj 0\nSPHERE\n");
    const std::string good = "scenes/csg.sdl";
    const std::string goodSummary =
        good + ": 4 objects, 2 lights, 0 definitions, 1 file read; 0 problems, 0 warnings.\n";
    const std::string ends = ": note: the program ends here (status ";
    // The status in the note is the one the viewer would end with: 0 for the texture and the
    // INCLUDE, 1 for the OBJ library. The checker itself returns 1 in all three cases. In the last
    // one the library's message comes twice, first as printed by the library, then with its
    // position in the scene.
    const Case cases[] = {
        {"scene " + image + " " + good, 1,
         image + ":2:14: error: RGBApixmap::loadFromBMPFile() -> can't open file [nothere.bmp].\n" +
             image + ":2:14" + ends + "0); nothing after it is read\n" + image +
             ": 1 object, 0 lights, 0 definitions, 1 file read; 1 problem, 0 warnings.\n" +
             goodSummary},
        {"scene " + include + " " + good, 1,
         include + ":3:1: error: Scene::getGeometricObject() -> filename expected at line #2.\n" +
             include + ":3:1" + ends + "0); nothing after it is read\n" + include +
             ": 1 object, 0 lights, 0 definitions, 1 file read; 1 problem, 0 warnings.\n" +
             goodSummary},
        {"scene " + mesh + " " + good, 1,
         "GLMLib::_glmReadMTL() -> can't open material file [" + dir.path() + "/none.mtl].\n" +
             mesh + ":2:6: error: GLMLib::_glmReadMTL() -> can't open material file [" +
             dir.path() + "/none.mtl].\n" + mesh + ":2:6" + ends +
             "1); nothing after it is read\n" + mesh +
             ": 1 object, 0 lights, 0 definitions, 1 file read; 1 problem, 0 warnings.\n" +
             goodSummary},
    };
    for (const Case& c : cases) expectRuns(c);
}

// A scene far larger than the memory allowed: the reader says so and nothing is kept.
TEST(SdlCheck, ASceneThatRunsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // GTEST_SKIP returns from the test, so nothing below runs in such a build.
    GTEST_SKIP() << "the address sanitizer needs more address space than the test allows";
#endif
    const std::string f = "tests/data/scene/sphere-doubling.sdl";
    // ulimit -v counts in units of 1024 bytes, so 300000 is about 293 MiB. It holds for the shell
    // that runs the command and for what that shell starts, not for the test program.
    const auto r = runCommand("ulimit -v 300000; " + bin + " scene " + f, 60);
    EXPECT_EQ(r.status, 1) << r.output;
    // Searching backwards from position 0 can match only at position 0, so this demands that the
    // output begins with the message.
    EXPECT_EQ(r.output.rfind(f +
                                 ":2:10: error: Scene::readFromFile() -> not enough memory to "
                                 "read the scene [" +
                                 f + "].\n",
                             0),
              0u)
        << r.output;
    EXPECT_NE(r.output.find(f + ":2:10: note: the reading of every file stops here\n" + f +
                            ": 0 objects, 0 lights, 0 definitions, 1 file read; 1 problem, 0 "
                            "warnings.\n"),
              std::string::npos)
        << r.output;
    // The batch renderer gets the same scene and limit. With 4 x 3 pixels the picture needs next
    // to no memory, so the scene is what exhausts it, and the message must appear in spite of
    // --quiet.
    const auto render = runCommand("ulimit -v 300000; " + std::string(SDLRENDER_BIN) + " " + f +
                                       " --width 4 --height 3 --quiet -o /dev/null.png",
                                   60);
    EXPECT_EQ(render.status, 1);
    EXPECT_NE(render.output.find("sdlrender: no image written: not enough memory to read the "
                                 "scene [" +
                                 f + "]\n"),
              std::string::npos)
        << render.output;
}

TEST(SdlCheck, MeshFiles) {
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo.3vn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A face of n corners is cut into n - 2 triangles. The pyramid's 5 faces of 3 to 4 corners
    // give 6 triangles, so four are triangles and one has four corners: 4 x 1 + 2 = 6.
    const std::string pyramid = "data/meshes/3dm/pyramid.3dm";
    // The obj command reports this model unscaled, with x from -3 to 3.43315, y from -2 to 2 and z
    // from 0 to 3.15. The widest side, 6.43315, is scaled to 2, a factor of 0.31089, which turns
    // half the height, 2, into 0.62178 and half the depth, 1.575, into 0.48965.
    const std::string teapot = "data/meshes/obj/teapot.obj";
    const std::string empty = "tests/data/mesh/no-elements.3vn";
    // An empty mesh is accepted with status 0. A refused one still prints the triangulation line
    // with 0 triangles, so that line is no sign of success. The .stl file is refused by its name
    // alone, before any "Reading mesh" line, and need not exist.
    const Case cases[] = {
        {"mesh " + pyramid, 0,
         "Reading mesh from [" + pyramid +
             "]...\n  -> #vertices(5), #normals(5), #faces(5)\nTriangulating mesh, done (6 "
             "triangles generated).\n" +
             pyramid +
             ": 3DM mesh of 5 vertices, 5 normals, 5 faces of 3 to 4 corners, cut into 6 "
             "triangles; x from -0.684653 to 0.684653, y from -0.684653 to 0.684653, z from "
             "-0.25 to 1.\n"},
        // An OBJ model as MESH shows it: centred and scaled into the cube from -1 to 1.
        {"mesh " + teapot, 0,
         "Reading mesh from [" + teapot +
             "]...\n  -> #vertices(18721), #normals(18177), #faces(37016)\nTriangulating "
             "mesh, done (37016 triangles generated).\n" +
             teapot +
             ": OBJ mesh of 18721 vertices, 18177 normals, 37016 faces of 3 corners, cut into "
             "37016 triangles; x from -1 to 1, y from -0.621779 to 0.621779, z from -0.489651 "
             "to 0.489651.\n"},
        {"mesh " + empty, 0,
         "Reading mesh from [" + empty +
             "]...\n  -> #vertices(0), #normals(0), #faces(0)\nTriangulating mesh, done (0 "
             "triangles generated).\n" +
             empty +
             ": 3VN mesh of 0 vertices, 0 normals, 0 faces, cut into 0 triangles; an empty "
             "mesh, which nothing hits or shows.\n"},
        {"mesh " + fifo, 1,
         "Mesh::readFromFile() -> not a regular file [" + fifo +
             "].\nTriangulating mesh, done (0 triangles generated).\n" + fifo +
             ": not accepted by the mesh reader.\n"},
        {"mesh model.stl", 1,
         "model.stl: unknown mesh file type; the name must end in 3vn, 3dv, 3dm or obj (or the "
         "same in upper case).\n"},
    };
    for (const Case& c : cases) expectRuns(c);

    // Every hostile mesh of the reader's tests but the one with no elements at all: refused
    // with the reader's message, never a crash.
    for (const auto& entry : std::filesystem::directory_iterator("tests/data/mesh")) {
        const std::string name = entry.path().string();
        // The iterator builds its paths from the directory as written above, so the plain string
        // comparison finds this file.
        if (name == empty) continue;
        const auto r = runCommand(bin + " mesh " + name, 30);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.output.find("Mesh::readFromFile() -> "), std::string::npos) << r.output;
        // The refusal must stand on a line of its own, after the reader's message.
        EXPECT_NE(r.output.find("\n" + name + ": not accepted by the mesh reader.\n"),
                  std::string::npos)
            << r.output;
    }
}

TEST(SdlCheck, ObjModels) {
    TempDir dir;
    const std::string teapot = "data/meshes/obj/teapot.obj";
    // Its material library is missing, which ends the viewer.
    const std::string noLibrary = dir.write("cube.obj", "mtllib none.mtl\nv 0 0 0\n");
    // The token vp is one the library does not know, and it ends the program for it instead of
    // skipping the line.
    const std::string parameter = dir.write("curve.obj", "v 0 0 0\nvp 0.5\n");
    // Neither the model nor its material library may wait for a FIFO's writer.
    const std::string fifo = dir.path() + "/fifo.obj", fifoMtl = dir.path() + "/fifo.mtl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifoMtl.c_str(), 0600), 0);
    const std::string fifoLibrary = dir.write("fifo-library.obj", "mtllib fifo.mtl\nv 0 0 0\n");
    // The second vertex lacks its z and is read as (4, 5, 0), which gives x from 0 to 4, y from 0
    // to 5 and z from 0 to 3. The face 1 2 9 names a vertex beyond the three there are and is
    // skipped, leaving 1 triangle. With the unknown material x that makes 3 messages, and these
    // alone give status 1 although the model was read.
    const std::string damaged =
        dir.write("damaged.obj", "v 1 2 3\nv 4 5\nv 0 0 1\nf 1 2 3\nf 1 2 9\nusemtl x\n");
    const std::string lib = "GLMLib::";
    const Case cases[] = {
        {"obj " + teapot, 0,
         teapot +
             ": OBJ model of 18721 vertices, 18177 normals, 0 texture coordinates, 37016 "
             "triangles in 7 groups, no material library; x from -3 to 3.43315, y from -2 to 2, "
             "z from 0 to 3.15.\n"},
        {"obj " + noLibrary, 1,
         lib + "_glmReadMTL() -> can't open material file [" + dir.path() + "/none.mtl].\n" +
             noLibrary + ": the OBJ library would end the program here (status 1).\n"},
        {"obj " + parameter, 1,
         lib + "_glmFirstPass() -> unknown token encountered [vp].\n" + parameter +
             ": the OBJ library would end the program here (status 1).\n"},
        {"obj " + dir.path() + "/missing.obj", 1,
         lib + "_glmReadOBJ() -> can't open data file [" + dir.path() + "/missing.obj].\n" +
             dir.path() + "/missing.obj: the OBJ library would end the program here (status 1).\n"},
        {"obj " + fifo, 1,
         lib + "_glmReadOBJ() -> can't open data file [" + fifo + "].\n" + fifo +
             ": the OBJ library would end the program here (status 1).\n"},
        {"obj " + fifoLibrary, 1,
         lib + "_glmReadMTL() -> can't open material file [" + fifoMtl + "].\n" + fifoLibrary +
             ": the OBJ library would end the program here (status 1).\n"},
        {"obj " + damaged, 1,
         lib + "_glmSecondPass() -> malformed or missing number taken as 0 [" + damaged + ":2].\n" +
             lib + "_glmSecondPass() -> face with vertex indices out of range skipped [" + damaged +
             ":5].\n" + lib + "_glmFindMaterial() -> can't find material [x].\n" + damaged +
             ": OBJ model of 3 vertices, 0 normals, 0 texture coordinates, 1 triangle in 1 group, "
             "no material library; x from 0 to 4, y from 0 to 5, z from 0 to 3.\n" +
             damaged + ": read with 3 messages of the OBJ library.\n"},
    };
    for (const Case& c : cases) expectRuns(c);

    // Through the mesh reader, a library that would end the program does not end sdlcheck.
    expectRuns({"mesh " + noLibrary, 1,
                "Reading mesh from [" + noLibrary + "]...\n" + lib +
                    "_glmReadMTL() -> can't open material file [" + dir.path() + "/none.mtl].\n" +
                    noLibrary + ": the OBJ library would end the program here (status 1).\n"});
}

TEST(SdlCheck, BmpImages) {
    TempDir dir;
    const std::string good = dir.write("small.bmp", smallBmp());
    // The ranges follow from the pixel rows of smallBmp; swapped colour channels would exchange
    // the red and blue ranges.
    expectRuns({"bmp " + good, 0,
                "Loading [" + good + "] -= done.\n" + good +
                    ": BMP image of 2 x 2 pixels, 24 bits each; red 10 to 40, green 0 to 0, "
                    "blue 200 to 230.\n"});

    // A header asking for 8.6 GB in a file of that length that takes no space on the disk.
    const std::string sparse =
        dir.write("sparse.bmp", testsupport::readFile("tests/data/image/hostile/"
                                                      "too-many-pixels.bmp"));
    // 54 bytes of header and 46340 rows of 46340 x 3 = 139020 bytes, which is divisible by four
    // and needs no filling. The file is thus long enough for what its header claims, and the pixel
    // limit has to refuse it. ULL is needed because the product, 6442186800, does not fit in 32
    // bits.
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
        // The reader's message must come first, with no "Loading" line before it as for a good
        // image.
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
    // A path cut short is still described as far as it was read, but with status 1. In the
    // unmeasurable one the first segment is already too long, so one point is left, which makes no
    // path. A directory gets a single line, without the "no camera path" that follows an unusable
    // regular file.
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
    // This file keeps its promise of one point, so only the rule that a path needs two points can
    // refuse it.
    const std::string one = dir.write("one.txt", "1\n1 2 3\n");
    expectRuns({"camera-path " + one, 1,
                one + ": a point count of 1 gives no path; a path needs at least 2 points.\n" +
                    one + ": no camera path.\n"});
}

TEST(SdlCheck, PolylineFiles) {
    TempDir dir;
    const std::string d = "tests/data/trace/";
    // Zero polylines is a valid file with status 0, unlike a camera path with too few points. The
    // summary then leaves out the x and y ranges, as there are no points to take them from.
    const std::string empty = dir.write("none.txt", "0\n");
    // /dev/zero never reaches an end, so it has to be refused by its type before reading. The
    // scene file is a regular file whose text does not begin with a number.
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
    // readelf -d lists the shared libraries the program itself asks for, one NEEDED entry each.
    const auto r = runCommand("readelf -d '" + bin + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    // Without this check, empty or unexpected output would pass the loop below, which only looks
    // for names that must be absent.
    ASSERT_NE(r.output.find("(NEEDED)"), std::string::npos) << r.output;
    // readelf prints each name in square brackets, so the bracket ties the search to the start of
    // the name, and leaving the end open matches any version: "[libGL" finds [libGL.so.1].
    for (const char* lib : {"libGL", "libGLU", "libglut", "libX11", "libOpenGL", "libGLX"})
        EXPECT_EQ(r.output.find(std::string("[") + lib), std::string::npos) << lib << "\n"
                                                                            << r.output;
}
