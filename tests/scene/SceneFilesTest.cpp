// Scene files: inclusion, files that cannot be read, image textures and the program's exits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"
#include "objects/Cube.h"
#include "objects/Sphere.h"
#include "scene/ReadListener.h"
#include "scene/SceneTestSupport.h"

using scenetest::load;
using scenetest::loadingLines;
using scenetest::parserMessage;
using scenetest::relativeName;
using testsupport::captureStdout;
using testsupport::TempDir;

namespace {

// Runs the reader on real files in a temporary directory and compares its complete output, or its
// exit status, with what is expected, then looks at the objects, lights and materials left in the
// scene. Most tests write their files with write(), put the names it returns into INCLUDE or
// IMAGETEXTURE lines, and read the main file with readInto(). Input that ends the program is
// tested under the name SceneExits, in a child process.
class SceneFiles : public testing::Test {
protected:
    TempDir dir;

    // Returns the name as seen from the working directory, not from the temporary one, so the same
    // string serves in scene texts, as the file to read and in expected messages.
    std::string write(const std::string& name, const std::string& sdl) {
        dir.write(name, sdl + "\n");
        return relativeName(dir, name);
    }
};

// The scene belongs to the caller, who can still inspect it after the output has been returned.
std::string readInto(Scene& s, const std::string& file) {
    return captureStdout([&] { s.readFromFile(file); });
}

// A 24-bit BMP of width x height with the given pixels, bottom row first, as (r, g, b).
std::string bmp(int width, int height, const std::vector<RGBA>& pixels) {
    // BMP rows are padded to a multiple of four bytes: width 2 has 6 bytes of pixels and gives (6
    // + 3) / 4 * 4 = 8, width 1 gives 4.
    const int rowSize = (3 * width + 3) / 4 * 4;
    const std::uint32_t dataSize = std::uint32_t(rowSize * height);
    std::string b;
    // Low byte first, as BMP requires whatever the machine's own byte order; put32 keeps to it by
    // writing the low half first.
    auto put16 = [&](std::uint32_t v) {
        b += char(v & 255);
        b += char((v >> 8) & 255);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    b += "BM";
    // The headers take 14 + 40 = 54 bytes, so a 2 x 2 image makes a file of 54 + 16 = 70 bytes.
    // The same 54 is the offset of the pixels below.
    put32(54 + dataSize);
    put32(0);
    put32(54);
    put32(40);
    put32(std::uint32_t(width));
    // A positive height tells the reader that the bottom row comes first, which is the order the
    // caller's pixels are in.
    put32(std::uint32_t(height));
    put16(1);
    put16(24);
    put32(0);
    put32(dataSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const RGBA& p = pixels[std::size_t(row * width + col)];
            // Blue goes first: a 24-bit BMP stores its colours in the reverse of the order in
            // RGBA.
            b += char(p.b);
            b += char(p.g);
            b += char(p.r);
        }
        for (int i = 3 * width; i < rowSize; ++i) b += char(0);
    }
    return b;
}

} // namespace

TEST_F(SceneFiles, IncludeOfAMissingFileGoesOn) {
    // The missing file stands between two objects: the count of 2 shows that CUBE was still read
    // after the message.
    const std::string main = write("main.sdl", "SPHERE\nINCLUDE no-such-file.sdl\nCUBE");
    Scene s;
    const std::string out = readInto(s, main);
    EXPECT_EQ(out, loadingLines(main, 2,
                                "Scene::readFromFile() -> can't find or open file "
                                "[no-such-file.sdl].\n"));
    EXPECT_EQ(s.objects.size(), 2u);
}

TEST_F(SceneFiles, IncludeHandsOverLightsObjectsAndDefinitionsButNotSettings) {
    const std::string inc = write("inc.sdl", "BACKGROUND 1 1 1 EYEPOINT 9 9 9 DIFFUSE 0 1 0 "
                                             "LIGHT 1 2 3 1 1 1 DEF box { CUBE } DEF ball { CUBE } "
                                             "SPHERE UNION CUBE CUBE");
    const std::string main =
        write("main.sdl", "DEF ball { SPHERE }\nTRANSLATE 5 0 0 DIFFUSE 1 0 0\nLIGHT 0 0 0 1 1 1\n"
                          "INCLUDE " +
                              inc + "\nUSE box USE ball");
    Scene s;
    // Each file counts 2: in inc.sdl the sphere and the whole union, in main.sdl the two USE
    // lines. Bodies of DEF count only when used.
    const std::string out = readInto(s, main);
    // Objects that came through INCLUDE are not counted for the including file.
    EXPECT_EQ(out, loadingLines(main, 2, loadingLines(inc, 2)));
    ASSERT_EQ(s.objects.size(), 4u);
    // The included objects: made with the included file's own state.
    const auto& sphere = dynamic_cast<const Sphere&>(*s.objects[0]);
    // Green and at the origin: neither the DIFFUSE nor the TRANSLATE that main.sdl had set before
    // the INCLUDE reaches the included file.
    EXPECT_EQ(sphere.material.diffuse, ColorRGB(0, 1, 0));
    EXPECT_EQ(transformPoint(sphere.transformation, Point3D(0, 0, 0)), Point3D(0, 0, 0));
    // Definitions arrive too; a name in both now means the included body.
    for (std::size_t i : {2u, 3u}) {
        // The cast to a reference throws if the object is no Cube, so USE ball must have given the
        // included body and not the sphere main.sdl defined first.
        const auto& cube = dynamic_cast<const Cube&>(*s.objects[i]);
        // The bodies take the state in force at USE, which is main.sdl's red and its shift by 5.
        EXPECT_EQ(cube.material.diffuse, ColorRGB(1, 0, 0));
        EXPECT_EQ(transformPoint(cube.transformation, Point3D(0, 0, 0)), Point3D(5, 0, 0));
    }
    ASSERT_EQ(s.lights.size(), 2u);
    EXPECT_EQ(s.lights[1].position, Point3D(1, 2, 3));
    // main.sdl sets neither background nor eye point, so any trace of inc.sdl's settings would
    // show here.
    EXPECT_EQ(s.background, ColorRGB(0, 0, 0.3));
    EXPECT_FALSE(s.eyePointSet);
}

TEST_F(SceneFiles, IncludeOfAFileBeingReadIsRefused) {
    // The name is needed before the file is written, because the text includes itself.
    const std::string self = relativeName(dir, "self.sdl");
    write("self.sdl", "SPHERE\nINCLUDE " + self + "\nCUBE");
    Scene s;
    EXPECT_EQ(readInto(s, self),
              loadingLines(self, 2, parserMessage("circular inclusion of file [" + self + "]", 2)));

    // The same file under another spelling, and a cycle through a second file.
    const std::string a = relativeName(dir, "a.sdl");
    const std::string b = relativeName(dir, "b.sdl");
    // The extra "./" makes the names differ as text, so comparing strings would miss the cycle.
    // The message still has to quote this spelling.
    const std::string aAgain = relativeName(dir, "./a.sdl");
    write("a.sdl", "SPHERE INCLUDE " + b);
    write("b.sdl", "CUBE\nINCLUDE " + aAgain + "\nCUBE");
    Scene t;
    EXPECT_EQ(
        readInto(t, a),
        loadingLines(
            a, 1,
            loadingLines(b, 2, parserMessage("circular inclusion of file [" + aAgain + "]", 2))));
    // One sphere from a.sdl and both cubes from b.sdl: the refused INCLUDE does not end the file
    // it stands in.
    EXPECT_EQ(t.objects.size(), 3u);
}

TEST_F(SceneFiles, IncludingTheSameFileTwiceInARowIsNoCycle) {
    const std::string ball = write("ball.sdl", "SPHERE");
    const std::string main = write("main.sdl", "INCLUDE " + ball + " INCLUDE " + ball);
    Scene s;
    // The first reading is over when the second begins, so only files still open count as a cycle.
    // The main file's own count is 0, as both spheres came through INCLUDE.
    EXPECT_EQ(readInto(s, main),
              loadingLines(main, 0, loadingLines(ball, 1) + loadingLines(ball, 1)));
    EXPECT_EQ(s.objects.size(), 2u);
}

TEST_F(SceneFiles, LongChainsOfIncludedFilesAreBounded) {
    // Enough files to pass the limit of 64. The last one names f70.sdl, which is never written,
    // but the chain is cut long before that.
    const int files = 70;
    auto fileName = [](int i) {
        std::string name = std::to_string(i);
        // Inserts a single 'f' at the front, so 3 becomes f3.sdl.
        name.insert(0, 1, 'f');
        return name.append(".sdl");
    };
    for (int i = 0; i < files; ++i)
        write(fileName(i), "SPHERE INCLUDE " + relativeName(dir, fileName(i + 1)));
    Scene s;
    const std::string out = readInto(s, relativeName(dir, "f0.sdl"));
    const std::string refused = parserMessage(
        "files included deeper than 64 levels [" + relativeName(dir, "f64.sdl") + "]", 1);
    EXPECT_NE(out.find(refused), std::string::npos) << out;
    EXPECT_EQ(out.find("Loading SDL-file [" + relativeName(dir, "f64.sdl")), std::string::npos);
    // One sphere each from f0.sdl to f63.sdl; f64.sdl is the first file refused.
    EXPECT_EQ(s.objects.size(), 64u);
}

TEST_F(SceneFiles, FilesThatCannotBeReadAreRefused) {
    struct Case {
        std::string name;
        std::string message;
    };
    std::vector<Case> cases;
    // A directory, not a file.
    cases.push_back({dir.path(), "can't find or open file"});
    cases.push_back({"/dev/null", "not a regular file"});
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "not a regular file"}); // no writer: reading it would never end

    // The inner block closes the stream, so that the file exists before truncate() sets its
    // length.
    const std::string big = dir.path() + "/big.sdl";
    { std::ofstream out(big, std::ios::binary); }
    // 300 << 20 is 314572800 bytes, above the 268435456 of 256 MB.
    ASSERT_EQ(truncate(big.c_str(), off_t(300) << 20), 0); // sparse: nothing is written
    cases.push_back({big, "file larger than 256 MB"});

    if (geteuid() != 0) { // permissions do not stop the superuser
        const std::string locked = dir.write("locked.sdl", "SPHERE\n");
        chmod(locked.c_str(), 0);
        cases.push_back({locked, "can't find or open file"});
    }
    for (const Case& c : cases) {
        Scene s;
        // The message is the whole output: no loading lines may appear for a file that was
        // refused.
        EXPECT_EQ(readInto(s, c.name),
                  "Scene::readFromFile() -> " + c.message + " [" + c.name + "].\n");
        EXPECT_FALSE(s.isLoaded()) << c.name;
    }
}

TEST_F(SceneFiles, ImageTextureIsSharedByEveryObjectMadeWithIt) {
    const std::vector<RGBA> pixels = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    dir.write("img.bmp", bmp(2, 2, pixels));
    const std::string image = relativeName(dir, "img.bmp");
    // DEFAULTMATERIALS stands before the last SPHERE, so that one must come out without the
    // texture the first two share.
    auto l = load(dir, "IMAGETEXTURE " + image + " 1 2 3 SPHERE CUBE DEFAULTMATERIALS SPHERE");
    // The image's loading line appears once although two objects use it. This is an ASSERT because
    // the lines below index the objects.
    ASSERT_EQ(l.output, loadingLines(l.file, 3, "Loading [" + image + "] -= done.\n"));
    const Material& a = l.scene->objects[0]->material;
    const Material& b = l.scene->objects[1]->material;
    ASSERT_TRUE(a.hasImageTexture && a.image);
    // Comparing the pointers proves one shared image; equal pixels would also pass with two
    // copies.
    EXPECT_EQ(a.image.get(), b.image.get());
    EXPECT_TRUE(a.textureModulates);
    EXPECT_EQ(a.textureScaleU, 2);
    EXPECT_EQ(a.textureScaleV, 3);
    EXPECT_FALSE(l.scene->objects[2]->material.hasImageTexture);
    EXPECT_FALSE(l.scene->objects[2]->material.image);

    // Releasing one object leaves the other's image intact.
    l.scene->objects.erase(l.scene->objects.begin());
    // The cube has moved to index 0 and is looked up afresh; reference a belonged to the erased
    // sphere and must not be used from here on.
    const RGBApixmap& kept = *l.scene->objects[0]->material.image;
    ASSERT_EQ(kept.getNumCols(), 2);
    // Column 1 of the bottom row is the second pixel given, green; (1, 1) is the fourth, white.
    EXPECT_EQ(kept.getPixel(1, 0).g, 255);
    EXPECT_EQ(kept.getPixel(1, 1).b, 255);
}

// Names that are not in the working directory are looked up beside the file that wrote them.
TEST_F(SceneFiles, NamesAreFoundBesideTheFileThatWritesThem) {
    const std::vector<RGBA> pixels = {{255, 0, 0}};
    dir.write("d/parts/tex.bmp", bmp(1, 1, pixels));
    write("d/parts/lamp.sdl", "SPHERE INCLUDE lit.sdl"); // beside lamp.sdl
    write("d/parts/lit.sdl", "LIGHT 1 2 3 1 1 1");
    // The image is loaded at USE and not at DEF, so its line comes after those of defs.sdl in the
    // output. By then d/main.sdl is being read, and no tex.bmp lies beside that.
    write("d/parts/defs.sdl", "DEF textured { IMAGETEXTURE tex.bmp 0 1 1 }");
    const std::string main = write("d/main.sdl", "INCLUDE parts/lamp.sdl INCLUDE parts/defs.sdl\n"
                                                 "USE textured CUBE INCLUDE parts/gone.sdl\n");
    Scene s;
    const std::string out = readInto(s, main);
    // Every message names the file as the scene wrote it.
    EXPECT_EQ(out, loadingLines(main, 1,
                                loadingLines("parts/lamp.sdl", 1, loadingLines("lit.sdl", 0)) +
                                    loadingLines("parts/defs.sdl", 0) +
                                    // The body was written in parts/defs.sdl: beside it.
                                    "Loading [tex.bmp] - done.\n"
                                    "Scene::readFromFile() -> can't find or open file "
                                    "[parts/gone.sdl].\n"));
    // The sphere of lamp.sdl and then the textured cube; lit.sdl, two levels down, adds only the
    // light.
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.lights.size(), 1u);
    ASSERT_TRUE(s.objects[1]->material.image);
    EXPECT_EQ(s.objects[1]->material.image->getPixel(0, 0).r, 255);
}

TEST_F(SceneFiles, AFileInTheWorkingDirectoryComesFirst) {
    // The working directory's copy wins, and it is read exactly as before: from there.
    const std::string here = relativeName(dir, "x.sdl");
    write("x.sdl", "SPHERE");
    // A decoy at the same relative name beside main.sdl. Its two cubes would change the counts if
    // it were read instead of the sphere.
    write("d/" + here, "CUBE CUBE");
    const std::string main = write("d/main.sdl", "INCLUDE " + here);
    Scene s;
    EXPECT_EQ(readInto(s, main), loadingLines(main, 0, loadingLines(here, 1)));
    EXPECT_EQ(s.objects.size(), 1u);
    // An absolute scene path: its directory is absolute too.
    const std::string absolute = dir.path() + "/e/main.sdl";
    write("e/main.sdl", "INCLUDE near.sdl");
    write("e/near.sdl", "CUBE CUBE");
    Scene t;
    EXPECT_EQ(readInto(t, absolute), loadingLines(absolute, 0, loadingLines("near.sdl", 2)));
}

TEST_F(SceneFiles, TheListenerHearsOfEveryFileNamed) {
    class Files : public ReadListener {
    public:
        std::string heard;
        void problem(const ReadProblem&) override {}
        // Gets the name as the scene wrote it and the path it was resolved to; a file that is not
        // found arrives with its plain name as the path.
        void fileNamed(const std::string& name, const std::string& path) override {
            heard += name + " -> " + path + "\n";
        }
    } files;
    dir.write("f/a.bmp", bmp(1, 1, {RGBA(1, 2, 3)}));
    write("f/inc.sdl", "");
    const std::string main = write("f/main.sdl", "INCLUDE inc.sdl IMAGETEXTURE a.bmp 1 1 1 "
                                                 "INCLUDE missing.sdl");
    Scene s;
    // The output is captured only to keep it out of the test log.
    captureStdout([&] { s.readFromFile(main, &files); });
    const std::string d = relativeName(dir, "f/");
    EXPECT_EQ(files.heard,
              "inc.sdl -> " + d + "inc.sdl\na.bmp -> " + d + "a.bmp\nmissing.sdl -> missing.sdl\n");
}

using SceneExits = SceneFiles;

// An image that is a FIFO ends the read like any image that cannot be loaded, at once: the
// open does not wait for a writer.
TEST_F(SceneExits, AnImageTextureThatIsAFifoIsRefusedWithoutWaiting) {
    const std::string fifo = dir.path() + "/texture.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string name = relativeName(dir, "texture.bmp");
    const std::string file = write("fifo.sdl", "IMAGETEXTURE " + name + " 1 1 1 SPHERE");
    // The block runs in a child process, whose error stream is matched against the pattern. The
    // reader's messages go to standard output, hence the dup2. Status 99 would show that reading
    // returned instead of ending the program.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Scene s;
            s.readFromFile(file);
            std::exit(99); // not reached
        },
        testing::ExitedWithCode(0),
        "RGBApixmap::loadFromBMPFile\\(\\) -> not a regular file \\[" + name + "\\]\\.");
}

TEST_F(SceneExits, FatalInputEndsTheProgram) {
    struct Case {
        const char* sdl;
        // Bad file names and images end the program with status 0, bad numbers with status 1.
        int status;
        // A regular expression, so the brackets and full stops of the message are escaped.
        const char* pattern;
    } cases[] = {
        {"INCLUDE ../x.sdl", 0,
         "Scene::getGeometricObject\\(\\) -> filename expected at line #1\\."},
        {"SPHERE\nIMAGETEXTURE 2.bmp 1 1 1", 0,
         "Scene::getGeometricObject\\(\\) -> filename expected at line #2\\."},
        {"IMAGETEXTURE no-such-image.bmp 1 1 1", 0, "RGBApixmap::loadFromBMPFile\\(\\)"},
        {"TRANSLATE 1 x 0", 1, "Scene::getDouble\\(\\) -> error getting double at line #1\\."},
        {"\nDIFFUSE 1 0.5x 0", 1, "Scene::getDouble\\(\\) -> bum chars in double at line #2\\."},
        {"LIGHT 1 2 3", 1, "Scene::getDouble\\(\\) -> error getting double at line #1\\."},
    };
    for (const Case& c : cases) {
        // Each row overwrites the same file; that works because the child process of the row
        // before has already ended.
        const std::string file = write("fatal.sdl", c.sdl);
        EXPECT_EXIT(
            {
                dup2(2, 1);
                Scene s;
                s.readFromFile(file);
                std::exit(99); // not reached
            },
            testing::ExitedWithCode(c.status), c.pattern)
            << c.sdl;
    }
}
