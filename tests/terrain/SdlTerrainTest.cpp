// The sdlterrain program end to end: files, reproducible seeds, the preview, refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "image/RGBApixmap.h"
#include "support/TestSupport.h"
#include "terrain/TerrainFixtures.h"

using terraintest::parse3VN;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;

namespace {
// Runs the built terrain program as a child process and judges it by its exit status, its printed
// lines and the files it leaves. Most tests build a command line with generateArgs or an image
// with bmpOf, run it through runCommand, and read the mesh back with parse3VN, which rejects
// malformed text. Output files go to a TempDir per test, so the tests share no files they write.
// The last two tests check the committed example against its script and feed a generated mesh to
// the renderer.
const std::string bin = SDLTERRAIN_BIN;

// Builds a complete generate command except for the output, which callers put in more along with
// any extra options. The rectangle is joined with an equals sign because its default starts with a
// minus, which could otherwise be taken for an option.
std::string generateArgs(const std::string& more, const std::string& rect = "-10,-10,10,10",
                         const std::string& roughness = "0.6", const std::string& size = "20") {
    return " generate --size " + size + " --corners 0,1,2,3 --amplitude 5 --roughness " +
           roughness + " --rect=" + rect + " " + more;
}

// Each byte goes through unsigned char first, or one above 127 would sign-extend and spoil the
// higher bits. Bytes 0, 0, 0, 32 give 32. The caller must make sure that at + 3 is inside the
// string.
std::uint32_t bigEndian32(const std::string& s, std::size_t at) {
    return (std::uint32_t((unsigned char)s[at]) << 24) |
           (std::uint32_t((unsigned char)s[at + 1]) << 16) |
           (std::uint32_t((unsigned char)s[at + 2]) << 8) | std::uint32_t((unsigned char)s[at + 3]);
}

std::string bmpOf(const TempDir& dir, const std::string& name, int cols, int rows) {
    // The constructor takes rows before columns, while setPixel takes the column first. Red varies
    // with the column and green with the row, so the image has slopes both ways.
    RGBApixmap image(rows, cols);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            image.setPixel(c, r, RGBA((unsigned char)(c * 30), (unsigned char)(r * 40), 90));
    const std::string file = dir.path() + "/" + name;
    EXPECT_TRUE(image.writeToBMPFile(file));
    return file;
}
} // namespace

TEST(SdlTerrain, Help) {
    for (const char* args : {" --help", " generate --help", " from-bmp -h"}) {
        const auto r = runCommand(bin + args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.output.find("Usage: sdlterrain"), std::string::npos) << args;
    }
}

// A requested size of 20 is raised to the next power of two, hence 32 x 32 vertices and 2 * 31 *
// 31 = 1922 triangles.
TEST(SdlTerrain, GenerateWritesTheMeshAndReportsIt) {
    TempDir dir;
    const std::string mesh = dir.path() + "/t.3vn", preview = dir.path() + "/t.png";
    const auto r =
        runCommand(bin + generateArgs("--sea-level 1 -o " + mesh + " --preview " + preview));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string grid = "sdlterrain: 32 x 32 grid, heights from ";
    // The heights may contain decimal points, so the end of the sentence is found by a point
    // followed by a newline.
    const std::size_t firstLine = r.output.find(".\n");
    ASSERT_NE(firstLine, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(0, grid.size()), grid) << r.output;
    EXPECT_NE(r.output.substr(grid.size(), firstLine - grid.size()).find(" to "), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.substr(firstLine + 2),
              "sdlterrain: wrote " + mesh + "\nsdlterrain: wrote " + preview + "\n");
    const auto parsed = parse3VN(readFile(mesh));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vertices.size(), 32u * 32);
    EXPECT_EQ(parsed->faces.size(), 2u * 31 * 31);
    // The first vertex lies on the left edge of the rectangle and the last on its bottom edge, so
    // the grid spans the full width and depth asked for.
    EXPECT_EQ(parsed->vertices.front().x, -10);
    EXPECT_EQ(parsed->vertices.back().z, 10);

    // The preview: one pixel per vertex.
    const std::string png = readFile(preview);
    // A PNG starts with 8 signature bytes, then the header chunk's 4-byte length and 4-byte type.
    // Width and height follow at offsets 16 and 20, so 24 bytes must be there before they are
    // read.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bigEndian32(png, 16), 32u);
    EXPECT_EQ(bigEndian32(png, 20), 32u);
}

TEST(SdlTerrain, SameSeedSameBytes) {
    TempDir dir;
    const auto make = [&](const std::string& name, const std::string& seed) {
        const auto r = runCommand(bin + generateArgs(seed + " -o " + dir.path() + "/" + name));
        EXPECT_EQ(r.status, 0) << r.output;
        return readFile(dir.path() + "/" + name);
    };
    const std::string a = make("a.3vn", "--seed 42"), b = make("b.3vn", "--seed 42");
    // Two runs that wrote nothing would also compare equal, so the first file must have content.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, make("c.3vn", "--seed 43"));
    // An empty seed argument leaves the option out altogether.
    EXPECT_EQ(make("d.3vn", ""), make("e.3vn", "--seed 0")) << "the default seed is 0";
}

TEST(SdlTerrain, FromBmp) {
    TempDir dir;
    const std::string image = bmpOf(dir, "h.bmp", 5, 3);
    const std::string mesh = dir.path() + "/h.3vn";
    const auto r =
        runCommand(bin + " from-bmp " + image + " --height-scale 4 --rect 0,0,4,2 -o " + mesh);
    ASSERT_EQ(r.status, 0) << r.output;
    // Just the first line is compared whole; the grid report after it contains computed heights
    // and is searched for its fixed part.
    EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "Loading [" + image + "] -=- done.");
    EXPECT_NE(r.output.find("sdlterrain: 5 x 3 grid, heights from "), std::string::npos);
    const auto parsed = parse3VN(readFile(mesh));
    ASSERT_TRUE(parsed);
    // 5 x 3 pixels give 15 vertices and 4 x 2 squares, each cut into two triangles: 16 faces.
    EXPECT_EQ(parsed->vertices.size(), 15u);
    EXPECT_EQ(parsed->faces.size(), 16u);
}

// Status 2 goes with a command line that is refused, whose message ends in the pointer to the
// help, and status 1 with a well-formed command that fails on its files. Messages are compared in
// full, so any extra line of output fails the case.
TEST(SdlTerrain, Refusals) {
    TempDir dir;
    const std::string out = dir.path() + "/out.3vn";
    const std::string image = bmpOf(dir, "ok.bmp", 3, 3);
    // Both images load properly but have no squares: 1 x 1 pixels has none in either direction,
    // and 1 x 5 has four steps in depth but none in width.
    const std::string one = bmpOf(dir, "one.bmp", 1, 1), column = bmpOf(dir, "column.bmp", 1, 5);
    const std::string fromBmp = " --height-scale 1 --rect 0,0,1,1 -o " + out;
    const std::string usage = " (see --help).\n";
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"", 2, "sdlterrain -> A subcommand is required" + usage},
        {" carve", 2, "sdlterrain -> A subcommand is required" + usage},
        {generateArgs("-o " + out + " -o " + out), 2,
         "sdlterrain -> --output: At Most 1 required but received 2" + usage},
        {generateArgs("-o " + out, "0,0,1,1", "0.6", "0"), 2,
         "sdlterrain -> --size: Value 0 not in range 1 to 4096" + usage},
        {generateArgs("-o " + out, "0,0,1,1", "0.6", "-3"), 2,
         "sdlterrain -> --size: Value -3 not in range 1 to 4096" + usage},
        {generateArgs("-o " + out, "0,0,1,1", "0.6", "4097"), 2,
         "sdlterrain -> --size: Value 4097 not in range 1 to 4096" + usage},
        {generateArgs("-o " + out, "0,0,1,1", "0.6", "99999999999"), 2,
         "sdlterrain -> --size: Value 99999999999 not in range 1 to 4096" + usage},
        {generateArgs("-o " + out, "3,0,3,1"), 2,
         "sdlterrain -> --rect: the rectangle has no width [3,0,3,1]" + usage},
        {generateArgs("-o " + out, "0,2,1,2"), 2,
         "sdlterrain -> --rect: the rectangle has no depth [0,2,1,2]" + usage},
        {generateArgs("-o " + out, "0,0,nan,1"), 2,
         "sdlterrain -> --rect: Value nan is not a finite number" + usage},
        {generateArgs("-o " + out, "0,0,1"), 2,
         "sdlterrain -> --rect: At least 4 required but received 3" + usage},
        {generateArgs("-o " + out, "0,0,1,1", "3"), 2,
         "sdlterrain -> --roughness: Value 3 not in range 0 to 2" + usage},
        {generateArgs("--sea-level inf -o " + out), 2,
         "sdlterrain -> --sea-level: Value inf is not a finite number" + usage},
        {generateArgs(""), 2, "sdlterrain -> --output is required" + usage},
        {generateArgs("-o " + out + " --preview " + out), 2,
         "sdlterrain -> the mesh and the preview would be the same file [" + out + "]" + usage},
        {" from-bmp " + image + " --height-scale 1 --rect 0,0,1,1 -o " + image, 2,
         "sdlterrain -> the output would replace the image [" + image + "]" + usage},
        {" from-bmp --height-scale 1 --rect 0,0,1,1 -o " + out, 2,
         "sdlterrain -> image is required" + usage},
        {generateArgs("-o " + dir.path() + "/no/such/t.3vn"), 1,
         "sdlterrain -> no such directory [" + dir.path() + "/no/such].\n"},
        {generateArgs("-o " + dir.path()), 1,
         "sdlterrain -> the output is a directory [" + dir.path() + "].\n"},
        {generateArgs("-o " + out + " --preview " + dir.path() + "/p.bmp"), 1,
         "sdlterrain -> the preview must be a .png file [" + dir.path() + "/p.bmp].\n"},
        {
            generateArgs("-o /dev/full"),
            1,
            "",
        }, // checked below: the writer's own line
        {" from-bmp " + dir.path() + "/missing.bmp" + fromBmp, 1,
         "RGBApixmap::loadFromBMPFile() -> can't open file [" + dir.path() + "/missing.bmp].\n"},
        {" from-bmp tests/data/image/hostile/bits8.bmp" + fromBmp, 1,
         "RGBApixmap::loadFromBMPFile() -> incorrect #bits per pixel [8] in file "
         "[tests/data/image/hostile/bits8.bmp], should be 24.\n"},
        {" from-bmp tests/data/image/hostile/zero-width.bmp" + fromBmp, 1,
         "RGBApixmap::loadFromBMPFile() -> unsupported image size [0 x 2] in file "
         "[tests/data/image/hostile/zero-width.bmp], width and height must be positive.\n"},
        {" from-bmp tests/data/image/hostile/huge-both.bmp" + fromBmp, 1,
         "RGBApixmap::loadFromBMPFile() -> image too large [2147483647 x 2147483647] in file "
         "[tests/data/image/hostile/huge-both.bmp], at most 67108864 pixels.\n"},
        {" from-bmp " + one + fromBmp, 1,
         "Loading [" + one +
             "] - done.\nsdlterrain -> the image has no squares [1 x 1], a "
             "terrain needs at least 2 x 2 pixels [" +
             one + "].\n"},
        {" from-bmp " + column + fromBmp, 1,
         "Loading [" + column +
             "] -=-=- done.\nsdlterrain -> the image has no squares [1 x 5], "
             "a terrain needs at least 2 x 2 pixels [" +
             column + "].\n"},
    };
    for (const auto& c : cases) {
        // The child changes directory first because some cases name their images by relative
        // paths, and the expected messages repeat those paths exactly as given.
        const auto r = runCommand("cd " TEST_WORKDIR " && " + bin + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        // This device opens normally but fails writes for lack of space, so the error comes after
        // work has begun. The output is therefore searched for the writer's line, and must not
        // claim that anything was written.
        if (c.args.find("/dev/full") != std::string::npos) {
            EXPECT_NE(r.output.find("TerrainMap::writeTo3VNMeshFile() -> can't write outputfile "
                                    "[/dev/full].\n"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(r.output.find("wrote"), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.output, c.message) << c.args;
        }
        // The cases share one output path, so this also proves that no earlier case left a file
        // behind.
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written: " << c.args;
    }
}

// The committed example is what its script makes, and a mesh a strict reader accepts.
TEST(SdlTerrain, ExampleTerrainIsWhatItsScriptMakes) {
    TempDir dir;
    const std::string made = dir.path() + "/terrain.3vn";
    const auto r =
        runCommand(std::string(TEST_SOURCE_DIR "/tools/make-terrain -b ") + bin + " -o " + made);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string committed = readFile("scenes/terrain/terrain.3vn");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both meshes, of 16384 vertices
    // each, into the test log.
    EXPECT_TRUE(readFile(made) == committed) << "run tools/make-terrain and commit the file";
    const auto mesh = parse3VN(committed);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertices.size(), 128u * 128);
    EXPECT_EQ(mesh->faces.size(), 2u * 127 * 127);
}

// What sdlterrain writes is a mesh the scene language reads: a generated terrain under MESH,
// traced by sdlrender, shows land in front of the background.
TEST(SdlTerrain, AGeneratedTerrainRendersAsAMeshOfTheScene) {
    TempDir dir;
    const std::string mesh = dir.path() + "/land.3vn";
    // Size 16 is already a power of two and stays as it is: 256 vertices and 2 * 15 * 15 = 450
    // triangles.
    const auto made =
        runCommand(bin + generateArgs("--seed 4 -o " + mesh, "-5,-5,5,5", "0.5", "16"));
    ASSERT_EQ(made.status, 0) << made.output;
    // The scene names the mesh without a directory, so the renderer is started from inside the
    // temporary directory.
    dir.write("land.sdl", "EYEPOINT 0 12 14 VIEWPOINT 0 0 0 BACKGROUND 0 0 1 LIGHT 5 20 5 1 1 1\n"
                          "DIFFUSE 0 1 0 MESH land.3vn 1\n");
    const auto r =
        runCommand("cd '" + dir.path() +
                   "' && '" SDLRENDER_BIN "' land.sdl --width 64 --height 48 --quiet -o land.bmp");
    ASSERT_EQ(r.status, 0) << r.output;
    // 16 x 16 vertices and normals, two triangles per square.
    EXPECT_NE(r.output.find("  -> #vertices(256), #normals(256), #faces(450)"), std::string::npos)
        << r.output;
    RGBApixmap picture;
    testsupport::captureStdout(
        [&] { ASSERT_TRUE(picture.loadFromBMPFile(dir.path() + "/land.bmp")); });
    int land = 0, sky = 0;
    for (int row = 0; row < 48; ++row)
        for (int col = 0; col < 64; ++col) {
            // The ground is pure green and the background pure blue, so the two channels tell them
            // apart at any brightness. An unlit black pixel counts as neither.
            const RGBA p = picture.getPixel(col, row);
            land += p.g > p.b;
            sky += p.b == 255 && p.g == 0;
        }
    // A quarter of the 3072 pixels is 768, a loose bound that doesn't depend on the exact outline
    // of the land.
    EXPECT_GT(land, 64 * 48 / 4) << "the terrain fills the middle of the picture";
    EXPECT_GT(sky, 0) << "and the background shows above it";
}
