// Reading OBJ and MTL files: corner formats, polygons, groups, materials, the exits, and
// damaged or hostile files.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "glm/GLMTextReader.h"
#include "glm/GlmTestSupport.h"

using namespace glmtest;
using testsupport::TempDir;

namespace {

const std::string threeVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
// Built from threeVertices, so it must stay below it: constants of one source file are initialised
// in order of definition. An appended line is number 6 here.
const std::string fiveVertices = threeVertices + "v 1 1 0\nv 2 2 0\n";

// One face line and the vertex, texture and normal indices expected for its triangle. OBJ indices
// count from 1, which leaves 0 free to mean that the corner named no such index.
struct CornerCase {
    const char* face;
    Triple v, t, n;
};

TEST(GlmRead, CornerFormatsFillTheirIndices) {
    // Nine texture coordinates and six normals let the cases use separate ranges: 1 to 3 for
    // vertices, 7 to 9 for texture coordinates, 4 to 6 for normals. A reader that swapped two
    // kinds of index would then give visibly wrong numbers.
    const std::string head = threeVertices + "vt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\nvt 0 0\n"
                                             "vt 0 0\nvt 0 0\nvt 0 0\n"
                                             "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
                                             "vn 0 0 1\n";
    // For the negative row the counts matter: with nine texture coordinates read, -9 gives 9 - 9 +
    // 1 = 1, and with six normals -6 gives 6 - 6 + 1 = 1. Adding a vt or vn line to the head would
    // change these results.
    const CornerCase cases[] = {
        {"f 1 2 3", {1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
        {"f 1/7 2/8 3/9", {1, 2, 3}, {7, 8, 9}, {0, 0, 0}},
        {"f 1//4 2//5 3//6", {1, 2, 3}, {0, 0, 0}, {4, 5, 6}},
        {"f 1/7/4 2/8/5 3/9/6", {1, 2, 3}, {7, 8, 9}, {4, 5, 6}},
        // Negative indices count back from the last element read so far.
        {"f -3/-9/-6 -2/-8/-5 -1/-7/-4", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"f +1 +2 +3", {1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
        // A comment ends the corners quietly.
        {"f 3 2 1 # back", {3, 2, 1}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.face);
        TempDir dir;
        ReadResult r = readObj(dir, head + c.face + "\n");
        ASSERT_TRUE(r.model);
        EXPECT_EQ(r.messages, "");
        const Corners got = cornersOf(*r.model);
        // Must be an ASSERT, since the checks below index element 0.
        ASSERT_EQ(got.v.size(), 1u);
        EXPECT_EQ(got.v[0], c.v);
        EXPECT_EQ(got.t[0], c.t);
        EXPECT_EQ(got.n[0], c.n);
    }
}

// A face of n corners yields n - 2 triangles, each made of the first corner, the previous one and
// the current one. "f 5/1 4/1 3/1 2/1" gives 5 4 3 and then 5 3 2, so the winding of the polygon
// is kept.
TEST(GlmRead, PolygonsBecomeFansAroundTheFirstCorner) {
    const struct {
        const char* face;
        std::vector<Triple> triangles;
    } cases[] = {
        {"f 1 2 3", {{1, 2, 3}}},
        {"f 1 2 3 4", {{1, 2, 3}, {1, 3, 4}}},
        {"f 1 2 3 4 5", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}}},
        {"f 5/1 4/1 3/1 2/1", {{5, 4, 3}, {5, 3, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        TempDir dir;
        // The texture coordinate is there for the last case, whose corners refer to it as /1; the
        // other cases leave it unused.
        ReadResult r = readObj(dir, fiveVertices + "vt 0 0\n" + c.face + "\n");
        ASSERT_TRUE(r.model);
        EXPECT_EQ(cornersOf(*r.model).v, c.triangles);
        EXPECT_EQ(r.model->numtriangles, c.triangles.size());
    }
}

TEST(GlmRead, PlainFileHasOnlyTheDefaultGroupAndNoMaterials) {
    TempDir dir;
    ReadResult r = readObj(dir, "# a comment\n" + threeVertices + "f 1 2 3\n");
    ASSERT_TRUE(r.model);
    const GLMModel& m = *r.model;
    EXPECT_EQ(m.pathname, r.path);
    EXPECT_EQ(m.numvertices, 3u);
    // Counts from 1 like the file, so 2 is the line "v 1 0 0".
    EXPECT_EQ(vertex(m, 2), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(m.numnormals, 0u);
    // Normals and texture coordinates that do not occur get no storage at all, not even the unused
    // element 0 that the vertex array has in an empty model.
    EXPECT_TRUE(m.normals.empty());
    EXPECT_TRUE(m.texcoords.empty());
    EXPECT_EQ(m.nummaterials, 0u);
    EXPECT_TRUE(m.materials.empty());
    EXPECT_EQ(m.mtllibname, "");
    // The group exists although the file has no g line; faces before the first g line need
    // somewhere to go.
    EXPECT_EQ(groupNames(m), std::vector<std::string>{"default"});
    EXPECT_EQ(m.position[0], 0.0f);
}

TEST(GlmRead, FacesGoToTheCurrentGroup) {
    TempDir dir;
    // Covers a name seen twice, a name followed by further words, of which the first alone counts,
    // and a g line without a name. The second "g wall" must reopen the group, not add one, so five
    // runs of faces end in three groups.
    ReadResult r = readObj(dir, fiveVertices + "f 1 2 3\n"
                                               "g wall\nf 2 3 4\n"
                                               "g roof extra words\nf 3 4 5\n"
                                               "g wall\nf 1 3 5\n"
                                               "g\nf 5 4 3\n");
    ASSERT_TRUE(r.model);
    const GLMModel& m = *r.model;
    EXPECT_EQ(m.numgroups, 3u);
    // New groups go to the head of the list, so the names come out newest first and "default",
    // created before the others, is last.
    EXPECT_EQ(groupNames(m), (std::vector<std::string>{"roof", "wall", "default"}));
    // A bare group line returns to "default".
    EXPECT_EQ(groupVertices(m, *GLMLib::_glmFindGroup(r.model.get(), "default")),
              (std::vector<Triple>{{1, 2, 3}, {5, 4, 3}}));
    EXPECT_EQ(groupVertices(m, *GLMLib::_glmFindGroup(r.model.get(), "wall")),
              (std::vector<Triple>{{2, 3, 4}, {1, 3, 5}}));
    EXPECT_EQ(groupVertices(m, *GLMLib::_glmFindGroup(r.model.get(), "roof")),
              (std::vector<Triple>{{3, 4, 5}}));
    // Group names are compared with case.
    EXPECT_EQ(GLMLib::_glmFindGroup(r.model.get(), "Wall"), nullptr);
}

// Adding is find-or-create: a known name gives back the same pointer and leaves the count alone, a
// new one becomes the head of the list and takes over the old head as its next. The model owns the
// groups through that chain, so the raw pointers here must not be deleted.
TEST(GlmRead, AddGroupReturnsTheExistingGroup) {
    ModelPtr m(new GLMModel);
    GLMGroup* a = GLMLib::_glmAddGroup(m.get(), "default");
    GLMGroup* b = GLMLib::_glmAddGroup(m.get(), "b");
    EXPECT_EQ(GLMLib::_glmAddGroup(m.get(), "default"), a);
    EXPECT_EQ(m->numgroups, 2u);
    EXPECT_EQ(m->groups.get(), b);
    EXPECT_EQ(b->next.get(), a);
    EXPECT_EQ(b->material, 0u);
    EXPECT_EQ(b->numtriangles, 0u);
}

TEST(GlmRead, DirNameKeepsThePathUpToTheLastSlash) {
    // The slash stays in the result so that a library name can be appended as it is. A backslash
    // is no separator, and a path without a slash gives an empty directory, which leaves the
    // library name relative to the working directory.
    const std::pair<const char*, const char*> cases[] = {
        {"data/cube.obj", "data/"}, {"cube.obj", ""},    {"/a/b/c.obj", "/a/b/"},
        {"dir/", "dir/"},           {"a\\b\\c.obj", ""}, {"", ""},
    };
    for (const auto& [path, dir] : cases) EXPECT_EQ(GLMLib::_glmDirName(path), dir) << path;
}

TEST(GlmRead, MaterialLibraryIsReadFromTheModelsDirectory) {
    TempDir dir;
    // Three newmtl lines plus the built-in "default" at index 0 make the four materials expected
    // below. The second "red" is stored as well, at index 3, with another colour so that the two
    // can be told apart.
    dir.write("data/cube.mtl", "# materials\n"
                               "newmtl red\nKd 1 0 0\nNs 500\nNi 1.45\n"
                               "newmtl grey\nKa 0.5\nKs 0.1 0.2 0.3\nNs 2000\n"
                               "newmtl red\nKd 0 1 0\n");
    // The model is put in data/ beside the library but names it without a directory, so the
    // reading succeeds only if the model's directory is put in front.
    ReadResult r = readObj(dir, "mtllib cube.mtl\n" + threeVertices + "usemtl red\nf 1 2 3\n",
                           "data/cube.obj");
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.messages, "");
    const GLMModel& m = *r.model;
    EXPECT_EQ(m.mtllibname, "cube.mtl");
    ASSERT_EQ(m.nummaterials, 4u);
    ASSERT_EQ(m.materials.size(), 4u);
    EXPECT_EQ(m.materials[0].name, "default");
    EXPECT_EQ(m.materials[0].shininess, 0.0f);
    const GLMMaterial& red = m.materials[1];
    EXPECT_EQ(red.name, "red");
    // Copied into vectors so that all four components are compared and printed together. The
    // fourth is alpha, which stays 1 because Kd gives three numbers.
    EXPECT_EQ(std::vector<float>(red.diffuse, red.diffuse + 4), (std::vector<float>{1, 0, 0, 1}));
    // "red" has no Ka line, so this is the value a new material starts with.
    EXPECT_EQ(std::vector<float>(red.ambient, red.ambient + 4),
              (std::vector<float>{0.2f, 0.2f, 0.2f, 1}));
    // Ns 500 of 1000 is half of OpenGL's 128; Ni is no shininess.
    EXPECT_EQ(red.shininess, 64.0f);
    const GLMMaterial& grey = m.materials[2];
    // A single number after Ka stands for all three colour components.
    EXPECT_EQ(std::vector<float>(grey.ambient, grey.ambient + 4),
              (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(std::vector<float>(grey.specular, grey.specular + 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(std::vector<float>(grey.diffuse, grey.diffuse + 4),
              (std::vector<float>{0.8f, 0.8f, 0.8f, 1}));
    // 2000 would scale to 2000 / 1000 * 128 = 256; the result is capped at 128, the largest
    // shininess OpenGL accepts.
    EXPECT_EQ(grey.shininess, 128.0f);
    // The first of two materials of one name is the one found.
    EXPECT_EQ(GLMLib::_glmFindGroup(r.model.get(), "default")->material, 1u);
}

TEST(GlmRead, ModelWithoutDirectoryReadsItsLibraryFromTheWorkingDirectory) {
    TempDir dir;
    dir.write("here.mtl", "newmtl m\nKd 0 0 1\n");
    // The working directory belongs to the whole process, so it is saved here and put back right
    // after the reading, before an ASSERT can leave the test and while the temporary directory
    // still exists.
    const std::string old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    dir.write("here.obj", "mtllib here.mtl\n");
    GLMModel* m = nullptr;
    const std::string messages = captureStderr([&] { m = GLMLib::_glmReadOBJ("here.obj"); });
    std::filesystem::current_path(old);
    // The reader returns a raw pointer; it is wrapped before the first ASSERT so that a failing
    // check does not leak the model.
    ModelPtr model(m);
    ASSERT_TRUE(model);
    EXPECT_EQ(messages, "");
    ASSERT_EQ(model->nummaterials, 2u);
    EXPECT_EQ(model->materials[1].diffuse[2], 1.0f);
}

TEST(GlmRead, UnknownMaterialFallsBackToTheDefaultWithOneMessagePerName) {
    TempDir dir;
    dir.write("lib.mtl", "newmtl known\n");
    // Both groups select "known" before "missing", so a material of 0 shows that an unknown name
    // resets the choice and does not just leave the last one in place. "missing" occurs in both
    // groups yet is reported once for the reading.
    ReadResult r = readObj(dir, "mtllib lib.mtl\n" + threeVertices +
                                    "g a\nusemtl known\nusemtl missing\nf 1 2 3\n"
                                    "g b\nusemtl known\nusemtl missing\nusemtl other\n");
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.messages, "GLMLib::_glmFindMaterial() -> can't find material [missing].\n"
                          "GLMLib::_glmFindMaterial() -> can't find material [other].\n");
    EXPECT_EQ(GLMLib::_glmFindGroup(r.model.get(), "a")->material, 0u);
    EXPECT_EQ(GLMLib::_glmFindGroup(r.model.get(), "b")->material, 0u);

    // Starts at a value that is no valid result here, so the 0 checked below must come from the
    // call.
    std::uint32_t found = 9;
    const std::string direct =
        captureStderr([&] { found = GLMLib::_glmFindMaterial(r.model.get(), "missing"); });
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(direct, "GLMLib::_glmFindMaterial() -> can't find material [missing].\n");
    EXPECT_EQ(GLMLib::_glmFindMaterial(r.model.get(), "known"), 1u);
}

TEST(GlmRead, LaterLibraryReplacesTheMaterials) {
    TempDir dir;
    dir.write("a.mtl", "newmtl a1\nnewmtl a2\n");
    dir.write("b.mtl", "newmtl b1\n");
    // The second library replaces the first instead of adding to it, which leaves "default" and
    // "b1". Indices are positions in that list, so usemtl b1 gives 1, where an appended list would
    // have given 3.
    ReadResult r = readObj(dir, "mtllib a.mtl\nmtllib b.mtl\nusemtl b1\n");
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.model->mtllibname, "b.mtl");
    ASSERT_EQ(r.model->nummaterials, 2u);
    EXPECT_EQ(r.model->materials[1].name, "b1");
    EXPECT_EQ(GLMLib::_glmFindGroup(r.model.get(), "default")->material, 1u);
}

TEST(GlmRead, DamagedMaterialLinesAreReported) {
    TempDir dir;
    const std::string lib = dir.write("lib.mtl", "Kd 0.1 0.2 0.3\n"
                                                 "newmtl m\nKd 1 x 1\nKs 1 1\nNs high\n"
                                                 "Ka\r\nKd 0.5 0.5 0.5 extra\n");
    ReadResult r = readObj(dir, "mtllib lib.mtl\n");
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.messages, "GLMLib::_glmReadMTL() -> malformed line ignored [" + lib +
                              ":3].\n"
                              "GLMLib::_glmReadMTL() -> malformed line ignored [" +
                              lib +
                              ":4].\n"
                              "GLMLib::_glmReadMTL() -> malformed line ignored [" +
                              lib +
                              ":5].\n"
                              "GLMLib::_glmReadMTL() -> malformed line ignored [" +
                              lib + ":6].\n");
    const GLMModel& m = *r.model;
    // Lines before the first material change "default".
    EXPECT_EQ(m.materials[0].diffuse[1], 0.2f);
    EXPECT_EQ(m.materials[1].diffuse[1], 0.5f);
    EXPECT_EQ(m.materials[1].specular[0], 0.0f);
    EXPECT_EQ(m.materials[1].shininess, 0.0f);
}

// The reader ends the process in these cases, so each call runs in a child process through
// EXPECT_EXIT, which checks the exit code and matches stderr against a pattern. Googletest runs
// suites whose names end in DeathTest before the others.
TEST(GlmReadDeathTest, UnreadableFilesAndUnknownVertexKeywordsEndTheProgram) {
    TempDir dir;
    const std::string missingObj = dir.path() + "/none.obj";
    EXPECT_EXIT(GLMLib::_glmReadOBJ(missingObj), testing::ExitedWithCode(1),
                "^GLMLib::_glmReadOBJ\\(\\) -> can't open data file \\[" + missingObj +
                    "\\]\\.\n$");
    // A directory is refused like a missing file, even where the system would let it be opened for
    // reading.
    EXPECT_EXIT(GLMLib::_glmReadOBJ(dir.path()), testing::ExitedWithCode(1),
                "can't open data file \\[" + dir.path() + "\\]");

    // The message must show the joined path, the model's directory plus the name from the mtllib
    // line.
    const std::string noLib = dir.write("nolib.obj", "v 0 0 0\nmtllib absent.mtl\n");
    EXPECT_EXIT(GLMLib::_glmReadOBJ(noLib), testing::ExitedWithCode(1),
                "^GLMLib::_glmReadMTL\\(\\) -> can't open material file \\[" + dir.path() +
                    "/absent.mtl\\]\\.\n$");

    // "vp" begins like the known vertex keywords but is none of them. The pattern is anchored at
    // both ends, so nothing else may be printed before the exit.
    const std::string vp = dir.write("vp.obj", "v 0 0 0\nvp 0.5 0.5\nf 1 1 1\n");
    EXPECT_EXIT(GLMLib::_glmReadOBJ(vp), testing::ExitedWithCode(1),
                "^GLMLib::_glmFirstPass\\(\\) -> unknown token encountered \\[vp\\]\\.\n$");

    // A terminal escape in a binary file reaches the message as text, not as a command.
    const std::string escape = dir.write("escape.obj", "v 0 0 0\nv\x1b]0;x\x07 1\n");
    EXPECT_EXIT(GLMLib::_glmReadOBJ(escape), testing::ExitedWithCode(1),
                "^GLMLib::_glmFirstPass\\(\\) -> unknown token encountered "
                "\\[v\\\\x1b\\]0;x\\\\x07\\]\\.\n$");
}

// A damaged file with the triangles that should survive and the messages expected. The messages
// are a flat list in which text and line number alternate, so its length must be even.
struct HostileCase {
    const char* name;
    std::string text;
    std::vector<Triple> triangles;
    std::vector<std::string> messages; // each followed by " [<file>:<line>].": {text, line}
};

// Damaged faces and numbers: what survives, and one message a line.
TEST(GlmRead, DamagedLinesAreReportedAndLeftOutAsFarAsNeeded) {
    const std::string fewer = "face with fewer than three corners skipped";
    const std::string outside = "face with vertex indices out of range skipped";
    const std::string leftOut = "face corners with vertex indices out of range left out";
    const std::string otherIndex = "normal or texture indices out of range left out";
    const std::string stray = "face corner of another format, the rest of the line ignored";
    const std::string number = "malformed or missing number taken as 0";
    // Indices are checked in two ways. Positive ones may point forward, as in "f 1 2 3" before its
    // vertices, because they are held against the total. Negative ones count from what has been
    // read: after one vertex, -2 gives 1 - 2 + 1 = 0 and is out of range. A bad corner is removed
    // before the fan is built, so "f 1 2 3 6 4" with five vertices becomes 1 2 3 and 1 3 4, while
    // "f 1 2 6" keeps two corners and is skipped.
    const HostileCase cases[] = {
        {"index 0 is no vertex", fiveVertices + "f 0 1 2 3\n", {{1, 2, 3}}, {leftOut, "6"}},
        {"beyond the count",
         fiveVertices + "f 1 2 6\nf 1 2 3 6 4\n",
         {{1, 2, 3}, {1, 3, 4}},
         {outside, "6", leftOut, "7"}},
        {"back beyond the start",
         "v 0 0 0\nf -2 1 1\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n",
         {{1, 2, 3}},
         {outside, "2"}},
        {"forward reference", "f 1 2 3\n" + threeVertices, {{1, 2, 3}}, {}},
        {"index beyond 64 bits",
         threeVertices + "f 1 2 99999999999999999999999\n",
         {},
         {outside, "4"}},
        {"too few corners",
         threeVertices + "f 1 2\nf\nf 1/1 2/1 3\n",
         {},
         {fewer, "4", fewer, "5", fewer, "6"}},
        {"corner of another format",
         threeVertices + "vt 0 0\nf 1 2 3 2/1 1\n",
         {{1, 2, 3}},
         {stray, "5"}},
        {"no corner at all",
         threeVertices + "f 1 2 3 x\nf 1/ 2 3\nf 1 2 3/\n",
         {{1, 2, 3}},
         {stray, "4", fewer, "5", fewer, "6"}},
        {"normal index outside",
         threeVertices + "vn 0 0 1\nf 1//1 2//2 3//-1\n",
         {{1, 2, 3}},
         {otherIndex, "5"}},
        {"numbers",
         "v 1 x 3\nv 1 2\nv 1e50 0 0\nv nan 0 0\nv 1 2 3.5.6\nv +1 -2. 1e-50\n",
         {},
         {number, "1", number, "2", number, "3", number, "4", number, "5"}},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ReadResult r = readObj(dir, c.text);
        ASSERT_TRUE(r.model);
        std::string expected;
        // Steps over text and line in pairs. Writing i + 1 < size() also copes with an empty list,
        // where size() - 1 would wrap around to a huge unsigned number.
        for (std::size_t i = 0; i + 1 < c.messages.size(); i += 2)
            expected += "GLMLib::_glmSecondPass() -> " + c.messages[i] + " [" + r.path + ":" +
                        c.messages[i + 1] + "].\n";
        // The whole output is compared, so a second message for the same line fails too. "f 1/1
        // 2/1 3", for example, has a corner of another format and too few corners, but reports the
        // latter alone.
        EXPECT_EQ(r.messages, expected);
        EXPECT_EQ(cornersOf(*r.model).v, c.triangles);
        // No case defines more than one normal, so a valid stored index is 0 for none or 1. The
        // bad index 2 of "3 corners, one normal" must not survive in the triangle.
        for (std::uint32_t i = 0; i < r.model->numtriangles; ++i)
            for (std::uint32_t n : r.model->triangles[i].nindices) EXPECT_LE(n, 1u);
    }
}

TEST(GlmRead, MalformedNumbersBecomeZeroAndOthersKeepTheirValue) {
    TempDir dir;
    ReadResult r = readObj(dir, "v 1 x 3\nv 1 2\nv +1 -2. 1e-50\nvt 0.5\nvn 0 0\n");
    ASSERT_TRUE(r.model);
    const GLMModel& m = *r.model;
    // Just the bad number is replaced; 1 and 3 stay in their places and do not move up.
    EXPECT_EQ(vertex(m, 1), (std::array<float, 3>{1, 0, 3}));
    EXPECT_EQ(vertex(m, 2), (std::array<float, 3>{1, 2, 0}));
    EXPECT_EQ(vertex(m, 3), (std::array<float, 3>{1, -2, 0}));
    // "vt u" alone is legal: v is 0.
    EXPECT_EQ(m.texcoords[2], 0.5f);
    EXPECT_EQ(m.texcoords[3], 0.0f);
    EXPECT_EQ(normal(m, 1), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(), '\n'), 3);
}

TEST(GlmRead, AfterTenMessagesTheRestIsCounted) {
    TempDir dir;
    std::string text = threeVertices;
    for (int i = 0; i < 15; ++i) text += "f 1 2\n";
    ReadResult r = readObj(dir, text);
    ASSERT_TRUE(r.model);
    std::string expected;
    for (int line = 4; line < 14; ++line)
        expected += "GLMLib::_glmSecondPass() -> face with fewer than three corners skipped [" +
                    r.path + ":" + std::to_string(line) + "].\n";
    expected += "GLMLib::_glmSecondPass() -> further problems not reported [5].\n";
    EXPECT_EQ(r.messages, expected);
}

TEST(GlmRead, LineEndsOfEveryKindAndAByteOrderMark) {
    // The g line comes first on purpose: a byte order mark left in the text would become part of
    // the first word, "g" would not be recognised and the group "part" would be missing.
    const std::string lf = "g part\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // The "cr" and "blanks" texts also end without a line end, so the last face must be read at
    // the end of the file. Tab, form feed and vertical tab separate words like a blank does.
    const std::pair<const char*, std::string> cases[] = {
        {"crlf", "g part\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n"},
        {"cr", "g part\rv 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3"},
        {"utf-8 mark", "\xef\xbb\xbf" + lf},
        {"blanks", "  g\tpart \f\n\n\t v 0 0 0\nv  1 0 0 \nv 0 1 0\v\nf 1 2 3"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        ReadResult r = readObj(dir, text);
        ASSERT_TRUE(r.model);
        EXPECT_EQ(r.messages, "");
        EXPECT_EQ(r.model->numvertices, 3u);
        EXPECT_EQ(vertex(*r.model, 3), (std::array<float, 3>{0, 1, 0}));
        EXPECT_EQ(groupNames(*r.model), (std::vector<std::string>{"part", "default"}));
        // The head of the list is the newest group, here "part".
        EXPECT_EQ(groupVertices(*r.model, *r.model->groups), (std::vector<Triple>{{1, 2, 3}}));
    }
}

TEST(GlmRead, MessagesNameTheLineAlsoAfterCarriageReturns) {
    TempDir dir;
    // CRLF counts as one line end and a lone CR as one too. The lines are therefore: vertex 1,
    // empty 2, "f 1 1" 3, the good face 4, "f 1" 5.
    ReadResult r = readObj(dir, "v 0 0 0\r\n\r\nf 1 1\rf 1 1 1\r\nf 1\n");
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.messages,
              "GLMLib::_glmSecondPass() -> face with fewer than three corners skipped [" + r.path +
                  ":3].\n" +
                  "GLMLib::_glmSecondPass() -> face with fewer than three corners skipped [" +
                  r.path + ":5].\n");
}

TEST(GlmRead, Utf16TextIsRefused) {
    TempDir dir;
    // The length is passed because the text contains zero bytes, at which a plain C string would
    // end. The literal is split before the last "0" since "\00" would be read as a single octal
    // escape, giving seven bytes instead of eight.
    const std::string text("\xfe\xff\0v\0 \0"
                           "0",
                           8);
    ReadResult r = readObj(dir, text);
    // Unlike a file that can't be opened, this one does not end the program; the caller gets a
    // null model and must check for it.
    EXPECT_FALSE(r.model);
    EXPECT_EQ(r.messages,
              "GLMLib::_glmReadOBJ() -> UTF-16 text is not supported [" + r.path + "].\n");
}

TEST(GlmRead, EmptyFileGivesAnEmptyModel) {
    TempDir dir;
    ReadResult r = readObj(dir, "");
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.model->numvertices, 0u);
    // Three floats for zero vertices: element 0 is kept unused so that the file's indices, which
    // start at 1, can be applied directly. The size is 3 * (numvertices + 1).
    EXPECT_EQ(r.model->vertices.size(), 3u);
    EXPECT_EQ(r.model->numtriangles, 0u);
    EXPECT_EQ(r.model->numgroups, 1u);
}

// Lines and words far beyond any buffer: a long comment, a face of many corners, a long name.
TEST(GlmRead, LongLinesAndWords) {
    TempDir dir;
    std::string text = "#" + std::string(3 << 20, 'c') + "\n" + threeVertices + "g " +
                       std::string(70000, 'n') + "\nf";
    const int corners = 200000;
    // Even positions get 3 and odd ones 2, so the fan's first corner is 3 and the last two corners
    // are 3 and 2, which gives the final triangle 3 3 2.
    for (int i = 0; i < corners; ++i) text += i % 2 ? " 2" : " 3";
    text += "\n";
    ReadResult r = readObj(dir, text);
    ASSERT_TRUE(r.model);
    // The name was cut in both passes alike, so the faces found their group.
    EXPECT_EQ(r.messages, "GLMLib::_glmSecondPass() -> word longer than 65536 characters cut [" +
                              r.path + ":5].\n");
    const std::string cutName(GLMTextReader::MAX_WORD, 'n');
    // The group is stored under the cut name, so a search must use exactly MAX_WORD characters.
    GLMGroup* g = GLMLib::_glmFindGroup(r.model.get(), cutName);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->numtriangles, std::uint32_t(corners - 2));
    EXPECT_EQ(r.model->numtriangles, std::uint32_t(corners - 2));
    EXPECT_EQ(cornersOf(*r.model).v.back(), (Triple{3, 3, 2}));
}

// A comment line of hundreds of megabytes (a sparse file: quick to make) is streamed through.
TEST(GlmRead, HugeCommentLineIsStreamed) {
    TempDir dir;
    // The text ends inside a comment, without a line end, so whatever follows up to the next
    // newline belongs to that comment.
    const std::string path = dir.write("huge.obj", "v 0 0 0\n#");
    const std::string tail = "\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const off_t hole = off_t(256) << 20;
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Writing at 256 MiB leaves a hole before the tail that reads as zero bytes. These must
    // neither end the line nor the file; the newline at the start of the tail closes the comment.
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), hole), ssize_t(tail.size()));
    ::close(fd);
    GLMModel* m = nullptr;
    const std::string messages = captureStderr([&] { m = GLMLib::_glmReadOBJ(path); });
    ModelPtr model(m);
    ASSERT_TRUE(model);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(model->numvertices, 3u);
    EXPECT_EQ(cornersOf(*model).v, (std::vector<Triple>{{1, 2, 3}}));
}

// The group list is long; releasing it must not recurse once per group.
TEST(GlmRead, ManyGroupsAreFoundAndReleased) {
    TempDir dir;
    std::string text = threeVertices;
    const int groups = 300000;
    // One face per group. "g g7" at the end goes back to a group made near the start, which must
    // be found again and gain a second triangle, not be created twice.
    for (int i = 0; i < groups; ++i) text += "g g" + std::to_string(i) + "\nf 1 2 3\n";
    text += "g g7\nf 3 2 1\n";
    ReadResult r = readObj(dir, text);
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.model->numgroups, std::uint32_t(groups + 1));
    EXPECT_EQ(groupVertices(*r.model, *GLMLib::_glmFindGroup(r.model.get(), "g7")),
              (std::vector<Triple>{{1, 2, 3}, {3, 2, 1}}));
    // Releases the model here, not at the end of the scope, so that an overflow of the stack would
    // show up as part of this test's body.
    r.model.reset();
}

// A file that grows between the passes cannot overrun the arrays the first pass sized.
TEST(GlmRead, SecondPassRefusesAFileThatNoLongerFits) {
    TempDir dir;
    // The model is sized from this file, three vertices and one triangle, and the second pass is
    // then given another one. "grown" has more of both, "fewer" has a single vertex, so a change
    // in either direction must be refused.
    const std::string small = dir.write("small.obj", threeVertices + "f 1 2 3\n");
    const std::string grown =
        dir.write("grown.obj", threeVertices + "v 1 1 1\nf 1 2 3\nf 1 2 3 4\n");
    const std::string fewer = dir.write("fewer.obj", "v 0 0 0\nf 1 1 1\n");
    for (const std::string& other : {grown, fewer}) {
        SCOPED_TRACE(other);
        ModelPtr m(new GLMModel);
        m->pathname = small;
        GLMTextReader first, second;
        ASSERT_TRUE(first.open(small));
        ASSERT_TRUE(second.open(other));
        const std::string messages = captureStderr([&] {
            // An ASSERT in a lambda leaves the lambda, not the test, so the checks after the
            // capture still run when this one fails.
            ASSERT_TRUE(GLMLib::_glmFirstPass(m.get(), first));
            // The two arrays the second pass fills must be sized between the passes; vertices need
            // the extra element 0, triangles do not.
            m->vertices.assign(3 * (m->numvertices + 1), 0.0f);
            m->triangles.assign(m->numtriangles, GLMTriangle());
            EXPECT_FALSE(GLMLib::_glmSecondPass(m.get(), second));
        });
        // The path named is the model's pathname, not that of the file the second reader has open.
        EXPECT_EQ(messages,
                  "GLMLib::_glmSecondPass() -> file changed while being read [" + small + "].\n");
        // The count may not pass the single triangle allocated, even after the refusal.
        EXPECT_LE(m->numtriangles, 1u);
    }
}

TEST(GlmRead, MaterialLibraryLineWithoutName) {
    TempDir dir;
    ReadResult r = readObj(dir, "mtllib\nmtllib   \r\n");
    ASSERT_TRUE(r.model);
    EXPECT_EQ(r.messages,
              "GLMLib::_glmFirstPass() -> material library line without a name ignored [" + r.path +
                  ":1].\n" +
                  "GLMLib::_glmFirstPass() -> material library line without a name ignored [" +
                  r.path + ":2].\n");
    // With no library read, not even the "default" material is made; it comes with the first
    // library.
    EXPECT_EQ(r.model->nummaterials, 0u);
}

// EXPECT_DEATH runs the call in a child process and accepts an end by signal, as abort() causes,
// where EXPECT_EXIT above wants a given exit code.
TEST(GlmReadDeathTest, OperationsWithoutAModelAbort) {
    EXPECT_DEATH(GLMLib::_glmFindGroup(nullptr, "x"),
                 "GLMLib::_glmFindGroup\\(\\) -> assertion failed \\[model\\]\\.");
    EXPECT_DEATH(GLMLib::_glmDelete(nullptr),
                 "GLMLib::_glmDelete\\(\\) -> assertion failed \\[model\\]\\.");
}

} // namespace
