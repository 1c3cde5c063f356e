// The mesh statements: what they make and print, the built-in shapes' files, shared geometry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "objects/Mesh.h"
#include "scene/ReadListener.h"
#include "scene/SceneTestSupport.h"

using scenetest::load;
using scenetest::loadingLines;
using scenetest::relativeName;
using testsupport::TempDir;

namespace {

// Gives back object i of the scene as a Mesh. A bad index or an object of another class throws,
// which fails the test instead of reading the wrong type. The reference is good only while the
// scene lives.
const Mesh& meshAt(const Scene& s, std::size_t i) {
    return dynamic_cast<const Mesh&>(*s.objects.at(i));
}

// Builds the lines expected when a mesh file is read. The name goes in exactly as the statement
// wrote it, so the same file reached by two spellings gives two different texts.
std::string reading(const std::string& name, int v, int n, int f) {
    return "Reading mesh from [" + name + "]...\n  -> #vertices(" + std::to_string(v) +
           "), #normals(" + std::to_string(n) + "), #faces(" + std::to_string(f) + ")\n";
}

// Builds the line expected after a mesh is triangulated. A face of n corners gives n - 2
// triangles, so the square gives 2, and the pyramid with its 5 faces gives 4 + 2 = 6.
std::string triangulating(int count) {
    return "Triangulating mesh, done (" + std::to_string(count) + " triangles generated).\n";
}

// One unit square: 4 vertices and 1 face, the vertex coordinates, then the face as its corner
// count 4 followed by indices from 0. It lists no normals, yet reading it reports 1, as many as it
// has faces.
const char* square3dm = "4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n";

} // namespace

TEST(SceneMesh, EachStatementMakesItsMesh) {
    TempDir dir;
    dir.write("sq.3dm", square3dm);
    const std::string sq = relativeName(dir, "sq.3dm");
    struct Case {
        std::string sdl;
        std::string messages;
        // For MESH, smooth follows the number after the file name: 1 is smooth, 0 is flat.
        // Triangulation happens with either number.
        bool triangulated, smooth;
        int vertices;
    } cases[] = {
        {"BUCKYBALL", reading("data/meshes/3vn/buckyball.3vn", 60, 32, 32), false, false, 60},
        {"DIAMOND", reading("data/meshes/3vn/diamond.3vn", 41, 57, 57), false, false, 41},
        {"DODECAHEDRON", reading("data/meshes/3vn/dodecahedron.3vn", 20, 12, 12), false, false, 20},
        {"ICOSAHEDRON", reading("data/meshes/3vn/icosahedron.3vn", 12, 20, 20), false, false, 12},
        {"OCTAHEDRON", reading("data/meshes/3vn/octahedron.3vn", 6, 8, 8), false, false, 6},
        {"TETRAHEDRON", reading("data/meshes/3vn/tetrahedron.3vn", 4, 4, 4), false, false, 4},
        {"PYRAMID", reading("data/meshes/3dm/pyramid.3dm", 5, 5, 5) + triangulating(6), true, false,
         5},
        {"TEAPOT",
         reading("data/meshes/obj/teapot.obj", 18721, 18177, 37016) + triangulating(37016), true,
         true, 18721},
        {"MESH " + sq + " 1", reading(sq, 4, 1, 1) + triangulating(2), true, true, 4},
        {"MESH " + sq + " 0", reading(sq, 4, 1, 1) + triangulating(2), true, false, 4},
        // A file that cannot be read still makes an object, which nothing hits.
        {"MESH no-such.3vn 1",
         "Mesh::readFromFile() -> can't open inputfile no-such.3vn for reading or EOF "
         "detected.\n" +
             triangulating(0),
         true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        // The transformation and colour come before the statement, so each row also checks that
        // the state in force reaches the new mesh.
        auto l = load(dir, "TRANSLATE 1 2 3 DIFFUSE 0.5 0.25 0 " + c.sdl);
        // The count is 1 because TRANSLATE and DIFFUSE make no object.
        EXPECT_EQ(l.output, loadingLines(l.file, 1, c.messages));
        ASSERT_EQ(l.scene->objects.size(), 1u);
        const Mesh& m = meshAt(*l.scene, 0);
        EXPECT_EQ(m.triangulated(), c.triangulated);
        EXPECT_EQ(m.smoothShading, c.smooth);
        EXPECT_EQ(m.vertexCount(), c.vertices);
        EXPECT_EQ(m.material.diffuse, ColorRGB(0.5, 0.25, 0));
        EXPECT_EQ(transformPoint(m.transformation, Point3D(0, 0, 0)), Point3D(1, 2, 3));
        // Holds for the unreadable file too: a mesh with no vertices still has an extent.
        EXPECT_NE(m.extent, nullptr);
    }
}

// Every statement of one read that shows a file shares its geometry, whatever the path it
// names the file by, and prints the messages of reading it as if it had.
TEST(SceneMesh, StatementsShowingOneFileShareItsGeometry) {
    TempDir dir;
    dir.write("sq.3dm", square3dm);
    // The link's target is relative, so it is resolved from the link's own directory and leads to
    // the sq.3dm beside it.
    std::filesystem::create_symlink("sq.3dm", dir.path() + "/link.3dm");
    const std::string sq = relativeName(dir, "sq.3dm");
    const std::string dotted = relativeName(dir, "./sq.3dm");
    const std::string link = relativeName(dir, "link.3dm");
    dir.write("inc.sdl", "MESH " + sq + " 1\n");
    const std::string inc = relativeName(dir, "inc.sdl");

    // DEF alone adds no object and prints nothing; each USE does both. The objects are therefore 0
    // and 1 from m, 2 dotted, 3 link, 4 from the included file, and 5 to 7 the tetrahedra: 8 in
    // all, of which 7 count for the outer file.
    auto l = load(dir, "DEF m { MESH " + sq + " 0 } USE m USE m MESH " + dotted + " 1 MESH " +
                           link + " 0 INCLUDE " + inc +
                           " TETRAHEDRON MESH data/meshes/3vn/tetrahedron.3vn 0 TETRAHEDRON");
    const std::string square = reading(sq, 4, 1, 1) + triangulating(2);
    EXPECT_EQ(
        l.output,
        loadingLines(l.file, 7, // the included file counts its own
                     square + square + reading(dotted, 4, 1, 1) + triangulating(2) +
                         reading(link, 4, 1, 1) + triangulating(2) + loadingLines(inc, 1, square) +
                         reading("data/meshes/3vn/tetrahedron.3vn", 4, 4, 4) +
                         reading("data/meshes/3vn/tetrahedron.3vn", 4, 4, 4) + triangulating(4) +
                         reading("data/meshes/3vn/tetrahedron.3vn", 4, 4, 4)));
    ASSERT_EQ(l.scene->objects.size(), 8u);
    const MeshData* square0 = &meshAt(*l.scene, 0).geometry();
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(&meshAt(*l.scene, i).geometry(), square0) << i;
    // Smoothness belongs to each mesh and not to the shared geometry, so objects 0 and 2 can
    // differ in it.
    EXPECT_FALSE(meshAt(*l.scene, 0).smoothShading);
    EXPECT_TRUE(meshAt(*l.scene, 2).smoothShading);
    // The tetrahedron untriangulated and triangulated are two geometries.
    EXPECT_EQ(&meshAt(*l.scene, 5).geometry(), &meshAt(*l.scene, 7).geometry());
    EXPECT_NE(&meshAt(*l.scene, 5).geometry(), &meshAt(*l.scene, 6).geometry());
    EXPECT_TRUE(meshAt(*l.scene, 6).triangulated());

    // Another read reads the file again.
    auto again = load(dir, "MESH " + sq + " 0", "again.sdl");
    // The first scene is still alive here, so its geometry's address cannot have been reused and
    // differing addresses do mean separate geometries.
    EXPECT_NE(&meshAt(*again.scene, 0).geometry(), square0);
}

// Elsewhere the built-in shapes come from the data directory the program was built with, and so
// does a MESH of the program's own files; the messages name them by their paths as written.
TEST(SceneMesh, BuiltInShapesAreFoundFromAnyWorkingDirectory) {
    TempDir dir;
    dir.write("s.sdl", "BUCKYBALL PYRAMID MESH data/meshes/3vn/tetrahedron.3vn 0\n");
    const std::string here = std::filesystem::current_path().string();
    // The working directory belongs to the whole process, so it is put back right after the read,
    // before the checks that could end the test early.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    Scene s;
    const std::string out = testsupport::captureStdout([&] { s.readFromFile("s.sdl"); });
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_EQ(out, loadingLines(
                       "s.sdl", 3,
                       reading("data/meshes/3vn/buckyball.3vn", 60, 32, 32) +
                           reading("data/meshes/3dm/pyramid.3dm", 5, 5, 5) + triangulating(6) +
                           reading("data/meshes/3vn/tetrahedron.3vn", 4, 4, 4) + triangulating(4)));
    ASSERT_EQ(s.objects.size(), 3u);
    EXPECT_EQ(meshAt(s, 0).vertexCount(), 60);
}

// A MESH file name is found, as other names the scene writes, beside the file that writes it;
// messages name it as written, and a file that cannot be read is the statement's problem.
TEST(SceneMesh, MeshFilesAreFoundBesideTheSceneAndTheirProblemsTold) {
    TempDir dir;
    dir.write("models/sq.3dm", square3dm);
    // The header promises 3 vertices, 1 normal and 1 face, but only one vertex line follows.
    dir.write("models/bad.3vn", "3 1 1\n0 0 0\n");
    dir.write("models/scene.sdl", "MESH sq.3dm 0\nMESH bad.3vn 1\n");
    const std::string file = relativeName(dir, "models/scene.sdl");
    // Keeps copies of what the read reports, in order, so that it can be checked once the read is
    // over.
    struct Listener : ReadListener {
        std::vector<ReadProblem> problems;
        std::vector<std::pair<std::string, std::string>> files;
        void problem(const ReadProblem& p) override { problems.push_back(p); }
        void fileNamed(const std::string& name, const std::string& path) override {
            files.emplace_back(name, path);
        }
    } listener;
    Scene s;
    const std::string out = testsupport::captureStdout([&] { s.readFromFile(file, &listener); });
    const std::string bad =
        "Mesh::readFromFile() -> counts larger than the file holds [bad.3vn] at line #1.";
    EXPECT_EQ(out,
              loadingLines(file, 2,
                           reading("sq.3dm", 4, 1, 1) + triangulating(2) +
                               "Reading mesh from [bad.3vn]...\n" + bad + "\n" + triangulating(0)));
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(meshAt(s, 0).vertexCount(), 4);
    EXPECT_TRUE(meshAt(s, 1).isEmpty());
    ASSERT_EQ(listener.problems.size(), 1u);
    EXPECT_EQ(listener.problems[0].kind, ProblemKind::Error);
    EXPECT_EQ(listener.problems[0].message, bad);
    EXPECT_EQ(listener.problems[0].where.line, 2);
    ASSERT_GE(listener.files.size(), 2u);
    // The two MESH names are the last reported, so the square's is next to last. Counting from the
    // end leaves open what was named before them.
    EXPECT_EQ(listener.files[listener.files.size() - 2],
              std::make_pair(std::string("sq.3dm"), relativeName(dir, "models/sq.3dm")));
}
