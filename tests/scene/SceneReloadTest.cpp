// Reading a scene again: only a clean read counts, a fatal error no longer ends the program,
// and every message still reaches the console.
#include <gtest/gtest.h>

#include <string>

#include "image/RGBApixmap.h"
#include "scene/SceneReload.h"
#include "scene/SceneTestSupport.h"

using scenetest::relativeName;
using testsupport::captureStdout;
using testsupport::TempDir;

// Checks scene reading through readSceneCleanly, which reports failure as a false result, against
// a direct readFromFile, where the same kind of error exits the process. Small scene, mesh and
// image files are written to a temporary directory first, since the scene texts name them. The
// first test runs a table of scenes with output captured; the second reads one malformed file both
// ways.
TEST(SceneReload, OnlyACleanReadCounts) {
    TempDir dir;
    RGBApixmap(2, 2).writeToBMPFile(dir.path() + "/img.bmp");
    dir.write("part.sdl", "CUBE\n");
    // Four vertices and one face, whose last line gives its corner count, 4, and then the vertex
    // indices 0 to 3.
    dir.write("quad.3dm", "4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n");
    const std::string image = relativeName(dir, "img.bmp"), part = relativeName(dir, "part.sdl"),
                      quad = relativeName(dir, "quad.3dm");
    const struct {
        const char* name;
        std::string sdl; // empty: no file at all
        bool clean;
        std::string message; // printed by the read, whatever its outcome
    } cases[] = {
        {"objects, an image, an include",
         "SPHERE IMAGETEXTURE " + image + " 1 1 1 CUBE INCLUDE " + part + "\n", true,
         "Loading [" + image + "]"},
        {"meshes from a file and built in, read and triangulated",
         "MESH " + quad + " 0 TETRAHEDRON TEAPOT\n", true, "Triangulating mesh, done"},
        {"no file", "", false, "can't find or open file"},
        {"an unknown keyword stops the read", "SPHERE\nBOGUS\nCUBE\n", false,
         "unknown keyword [BOGUS]"},
        {"a malformed number", "SPHERE TRANSLATE 1 x 0\n", false, "error getting double"},
        {"an image that cannot be read", "IMAGETEXTURE no-such.bmp 1 1 1 SPHERE\n", false,
         "RGBApixmap::loadFromBMPFile() -> "},
        {"an included file missing", "INCLUDE no-such.sdl SPHERE\n", false,
         "can't find or open file [no-such.sdl]"},
        {"a statement that is refused", "POP SPHERE\n", false, "POP without PUSH"},
        {"a mesh file that cannot be read", "MESH no-such.3vn 0 SPHERE\n", false,
         "can't open inputfile no-such.3vn"},
    };
    for (const auto& c : cases) {
        // An empty text selects a name that is never written, so the read meets a missing file;
        // the other cases overwrite the same scene.sdl.
        const std::string name = c.sdl.empty() ? "missing.sdl" : "scene.sdl";
        if (!c.sdl.empty()) dir.write(name, c.sdl);
        Scene scene;
        // Starts as the opposite of the expected result, so the check fails unless the call
        // assigns it.
        bool clean = !c.clean;
        const std::string out =
            captureStdout([&] { clean = readSceneCleanly(scene, relativeName(dir, name)); });
        EXPECT_EQ(clean, c.clean) << c.name << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        if (c.clean) {
            // Both clean scenes hold three objects: sphere, cube and included cube, or quad,
            // tetrahedron and teapot.
            EXPECT_EQ(scene.objects.size(), 3u) << c.name;
        }
    }
    // Standard output is the console's again.
    EXPECT_EQ(captureStdout([] { std::cout << "after\n"; }), "after\n");
}

TEST(SceneReload, AFatalErrorOutsideAReloadStillEndsTheProgram) {
    TempDir dir;
    const std::string file = dir.write("fatal.sdl", "TRANSLATE 1 x 0\n");
    Scene caught;
    // Reading through the reload first also shows that its error handling does not linger into the
    // direct read below.
    captureStdout([&] { EXPECT_FALSE(readSceneCleanly(caught, file)); });
    // Status 99 is reached only if readFromFile returns, which tells that apart from the expected
    // exit with 1.
    EXPECT_EXIT(
        {
            Scene s;
            s.readFromFile(file);
            std::exit(99);
        },
        testing::ExitedWithCode(1), "");
}
