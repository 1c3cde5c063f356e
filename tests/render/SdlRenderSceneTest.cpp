// sdlrender on scene files with random numbers: seeds, worker threads.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;

// Soft shadows and jittered anti-aliasing draw random numbers.
const char* const randomScene = "scenes/materials.sdl";

// The extension in the name picks the image type, and the options stand last and unquoted so that
// the shell splits them into arguments. A failed run is reported without ending the test, so
// callers check that the bytes they compare are not empty.
std::string render(const TempDir& dir, const std::string& name, const std::string& options,
                   const std::string& scene = randomScene) {
    const std::string out = dir.path() + "/" + name;
    const auto r = runCommand("'" SDLRENDER_BIN "' " + scene +
                              " --width 96 --height 72 --block 2 --aa 1 --jitter --shadows 2 "
                              "--quiet -o " +
                              out + " " + options);
    EXPECT_EQ(r.status, 0) << r.output;
    return readFile(out);
}

} // namespace

TEST(SdlRenderScene, SeedMakesThePictureReproducible) {
    TempDir dir;
    const std::string a = render(dir, "a.png", "--seed 5");
    const std::string b = render(dir, "b.png", "--seed 5");
    const std::string c = render(dir, "c.png", "--seed 6");
    // Two runs that wrote nothing would compare equal, so an empty picture has to stop the test
    // here.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(SdlRenderScene, AnyNumberOfThreadsGivesTheSameBytes) {
    // Soft shadows and jitter, the solid textures' noise tables, and moving objects.
    for (const std::string scene : {randomScene, "scenes/textures.sdl", "scenes/motionblur.sdl"}) {
        TempDir dir;
        const std::string one = render(dir, "t1.bmp", "--seed 9 --threads 1", scene);
        ASSERT_FALSE(one.empty()) << scene;
        EXPECT_EQ(render(dir, "t2.bmp", "--seed 9 --threads 2", scene), one) << scene;
        EXPECT_EQ(render(dir, "t7.bmp", "--seed 9 --threads 7", scene), one) << scene;
        EXPECT_EQ(render(dir, "t15.bmp", "--seed 9 --threads 15", scene), one) << scene;
        // Another seed has to change the picture. If it did not, the scene would draw no random
        // numbers and the equalities above would say nothing about how the threads share them.
        EXPECT_NE(render(dir, "t8.bmp", "--seed 10 --threads 7", scene), one) << scene;
    }
}

TEST(SdlRenderScene, ThreadsPrintTheViewersMessagesOnce) {
    TempDir dir;
    const std::string out = dir.path() + "/m.png";
    const auto r = runCommand("'" SDLRENDER_BIN "' " + std::string(randomScene) +
                              " --width 32 --height 24 --threads 3 --quiet -o " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    // The first and the last occurrence are at the same place when the line appears once; one line
    // from each of the three threads would set them apart.
    EXPECT_EQ(r.output.find("Loading SDL-file"), r.output.rfind("Loading SDL-file")) << r.output;
    EXPECT_NE(r.output.find("Render-time ("), std::string::npos);
}

TEST(SdlRenderScene, FacingMirrorsAskingForAHugeDepth) {
    TempDir dir;
    const auto r = runCommand("'" SDLRENDER_BIN
                              "' tests/data/render/mirrors.sdl --width 64 --height 48 --block 8 "
                              "--viewer-frame --quiet -o " +
                              dir.path() + "/m.png");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Scene::getGeometricObject() -> recursion depth lowered to 1000 "
                            "[100000] at line #3.\n"),
              std::string::npos)
        << r.output;
    // 6 x 4 blocks, each ray reflected until the thousandth level, one feeler at every hit.
    EXPECT_NE(r.output.find("#rays shot : 48000\n"), std::string::npos) << r.output;
}
