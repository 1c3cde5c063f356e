// Real OBJ and MTL files of Debian's assimp-testmodels package, each read in a child process:
// a model the mesh reader can use, or a refusal with its message (the specified exits too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "glm/GlmTestSupport.h"

using namespace glmtest;
using testsupport::TempDir;

namespace {

// Runs the OBJ and MTL reader over an installed set of model files and holds each outcome against
// a fixed expectation. The first test pairs each OBJ file with an exit status and a pattern for
// standard error, then checks that the directories hold no OBJ file the table lacks. The second
// reads the material libraries in the test's own process through a one-line OBJ. Both build their
// paths from this prefix, which has to keep its trailing slash.
const std::string models = "/usr/share/assimp/models/";

struct RealFile {
    const char* name;
    // LOADED, NO_MODEL or the reader's own exit 1. BROKEN is expected of no row, so a model that
    // loads but fails the wholeness checks fails its row.
    int status;
    // "^$" demands silence, and a closing "$" rules out further output. Patterns without it, such
    // as the one for multiple_spaces.obj, accept more messages after the first.
    std::string messages; // a pattern of what standard error holds
};

TEST(GlmRealFilesDeathTest, EveryObjFileLoadsOrIsRefusedWithAMessage) {
    if (!std::filesystem::is_directory(models + "OBJ")) {
        const char* ci = std::getenv("CI");
        // Only the exact value "true" turns the missing package into a failure; elsewhere the test
        // is skipped.
        if (ci && std::strcmp(ci, "true") == 0) FAIL() << "assimp-testmodels is not installed";
        GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    // The doubled backslashes make brackets and parentheses literal in the pattern. The text stops
    // after the opening bracket so that a row can add its own name, as in "Default\\]\\.\n$".
    const std::string material = "GLMLib::_glmFindMaterial\\(\\) -> can't find material \\[";
    const std::string lonely = "GLMLib::_glmVertexNormal\\(\\) -> vertex without a triangle";
    const std::string number = "GLMLib::_glmSecondPass\\(\\) -> malformed or missing number "
                               "taken as 0 \\[";
    const RealFile files[] = {
        {"OBJ/WusonOBJ.obj", LOADED, "^$"},
        {"OBJ/box.obj", LOADED, "^" + material + "Default\\]\\.\n$"},
        {"OBJ/box_UTF16BE.obj", NO_MODEL,
         "^GLMLib::_glmReadOBJ\\(\\) -> UTF-16 text is not supported "
         "\\[.*box_UTF16BE.obj\\]\\.\n$"},
        {"OBJ/box_longline.obj", LOADED, "^" + material + "Defauli\\]\\.\n$"},
        {"OBJ/box_mat_with_spaces.obj", LOADED, "^$"},
        {"OBJ/box_without_lineending.obj", LOADED, "^" + material + "Default\\]\\.\n$"},
        {"OBJ/concave_polygon.obj", LOADED, "^$"},
        // The library it names is cube_mtllib_after_g.mat, which does not exist.
        {"OBJ/cube_mtllib_after_g.obj", 1,
         "^GLMLib::_glmReadMTL\\(\\) -> can't open material file \\[" + models +
             "OBJ/cube_mtllib_after_g.mat\\]\\.\n$"},
        {"OBJ/cube_usemtl.obj", LOADED, "^" + material + "mtl3\\]\\.\n$"},
        {"OBJ/cube_with_vertexcolors.obj", LOADED, "^$"},
        {"OBJ/cube_with_vertexcolors_uni.obj", LOADED, "^$"},
        {"OBJ/empty_mat.obj", LOADED, "^$"},
        {"OBJ/multiple_spaces.obj", LOADED, "^" + lonely},
        // "3.1+e2" and the like are no numbers.
        {"OBJ/number_formats.obj", LOADED, "^" + number + ".*number_formats.obj:11\\]"},
        {"OBJ/point_cloud.obj", LOADED, "^$"},
        {"OBJ/regr01.obj", LOADED, "^$"},
        {"OBJ/regr_3429812.obj", LOADED, "^$"},
        {"OBJ/space_in_material_name.obj", LOADED, "^$"},
        {"OBJ/spider.obj", LOADED, "^$"},
        {"OBJ/testline.obj", LOADED, "^" + material + "Default\\]\\.\n" + lonely},
        {"OBJ/testmixed.obj", LOADED, "^" + material + "Default\\]\\.\n$"},
        {"OBJ/testpoints.obj", LOADED, "^" + material + "Default\\]\\.\n" + lonely},
        {"invalid/empty.obj", LOADED, "^$"},
        {"invalid/malformed.obj", LOADED,
         "^" + material +
             "Default\\]\\.\nGLMLib::_glmSecondPass\\(\\) -> face corners with vertex indices "
             "out of range left out \\[.*malformed.obj:23\\]\\.\n"},
        {"invalid/malformed2.obj", LOADED,
         "^" + material +
             "DefaultDoesNotExist\\]\\.\nGLMLib::_glmSecondPass\\(\\) -> face with fewer than "
             "three corners skipped \\[.*malformed2.obj:23\\]\\.\n$"},
    };
    std::vector<std::string> listed;
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.name);
        listed.push_back(models + f.name);
        // The child process lets the reader call exit without ending the test run. A mismatch is
        // recorded and the loop goes on to the next file.
        EXPECT_EXIT(readAsTheMeshReaderDoes(models + f.name), testing::ExitedWithCode(f.status),
                    f.messages);
    }
    // A newer package with more files is noticed here.
    for (const char* dir : {"OBJ", "invalid"})
        for (const auto& entry : std::filesystem::directory_iterator(models + dir)) {
            if (entry.path().extension() != ".obj") continue;
            // The strings match because both sides are the prefix, the directory and the file
            // name, as in models + "OBJ/box.obj".
            EXPECT_NE(std::find(listed.begin(), listed.end(), entry.path().string()), listed.end())
                << entry.path() << " is not in the table";
        }
}

// Every library of the package, also the one no model of it finds, read on its own.
TEST(GlmRealFiles, EveryMtlFileReads) {
    if (!std::filesystem::is_directory(models + "OBJ")) GTEST_SKIP() << "no assimp-testmodels";
    int libraries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(models + "OBJ")) {
        if (entry.path().extension() != ".mtl") continue;
        SCOPED_TRACE(entry.path());
        ++libraries;
        // A new directory for each library keeps the name lib.mtl free, since copy_file fails on
        // an existing target.
        TempDir dir;
        std::filesystem::copy_file(entry.path(), dir.path() + "/lib.mtl");
        ReadResult r = readObj(dir, "mtllib lib.mtl\n");
        ASSERT_TRUE(r.model);
        EXPECT_EQ(r.messages, "");
        EXPECT_GE(r.model->nummaterials, 2u);
        for (const GLMMaterial& m : r.model->materials) {
            // A NaN fails these bounds too, because its comparisons are false.
            EXPECT_GE(m.shininess, 0.0f);
            EXPECT_LE(m.shininess, 128.0f);
        }
    }
    // An exact count also catches a directory in which no library was found.
    EXPECT_EQ(libraries, 9);
}

} // namespace
