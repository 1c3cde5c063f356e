// Mesh files: the text formats read and written, OBJ files, and damaged files refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "objects/Mesh.h"
#include "support/TestSupport.h"

using testsupport::captureStdout;
using testsupport::TempDir;

namespace {

// The exact text printed after a successful read. The counts are those of the finished mesh, not
// of the file's header: a 3DM file lists no normals, yet its test expects one per face.
std::string reading(const std::string& name, int v, int n, int f) {
    return "Reading mesh from [" + name + "]...\n  -> #vertices(" + std::to_string(v) +
           "), #normals(" + std::to_string(n) + "), #faces(" + std::to_string(f) + ")\n";
}

// The tetrahedron of the built-in shapes' kind: four faces, one normal each.
const char* tetrahedron3vn = "4 4 4\n"
                             "1 1 1  1 -1 -1  -1 1 -1  -1 -1 1\n"
                             "1 1 1  1 -1 -1  -1 1 -1  -1 -1 1\n"
                             "3 0 1 2 0 0 0\n"
                             "3 3 1 0 1 1 1\n"
                             "3 0 2 3 2 2 2\n"
                             "3 3 2 1 3 3 3\n";

// Writes a face as (vertex,normal) pairs in corner order, so that one string comparison covers the
// number of corners, their order and both indices.
std::string corners(const Mesh& m, int face) {
    const MeshData& g = m.geometry();
    const MeshFace& f = g.faceList[std::size_t(face)];
    std::ostringstream s;
    for (int k = 0; k < f.cornerCount; ++k)
        s << "(" << g.corners(f)[k].vertexIndex << "," << g.corners(f)[k].normalIndex << ")";
    return s.str();
}

} // namespace

TEST(MeshFile, Reads3VNWithItsOwnNormalIndices) {
    TempDir dir;
    const std::string name = dir.write("tetra.3vn", tetrahedron3vn);
    Mesh* m = nullptr;
    // The constructor itself prints, so it has to run inside the capture. The raw pointer carries
    // the mesh out of the lambda, and owner takes it over right after.
    const std::string out = captureStdout([&] { m = new Mesh(name, MESH_3VN); });
    const std::unique_ptr<Mesh> owner(m);
    EXPECT_EQ(out, reading(name, 4, 4, 4));
    EXPECT_EQ(m->fileName, name);
    EXPECT_FALSE(m->isEmpty());
    EXPECT_FALSE(m->triangulated());
    EXPECT_EQ(corners(*m, 0), "(0,0)(1,0)(2,0)");
    // The file's last line, 3 3 2 1 3 3 3, is the corner count, then three vertex indices, then
    // three normal indices: vertices 3, 2, 1, each with normal 3.
    EXPECT_EQ(corners(*m, 3), "(3,3)(2,3)(1,3)");
    EXPECT_EQ(m->geometry().vertexList[2], Point3D(-1, 1, -1));
    EXPECT_EQ(m->geometry().normalList[3], Vector3D(-1, -1, 1));
}

TEST(MeshFile, Reads3DVWithANormalPerVertex) {
    TempDir dir;
    // The header gives vertices and faces only. Each vertex line holds a position and then its
    // normal, so three vertices bring three normals, and a face line needs no normal indices.
    const std::string name = dir.write("t.3dv", "3 1\n0 0 0 0 0 1\n1 0 0 0 1 0\n0 1 0 1 0 0\n"
                                                "3 0 1 2\n");
    Mesh m;
    EXPECT_EQ(captureStdout([&] { m.readFromFile(name, MESH_3DV); }), reading(name, 3, 3, 1));
    EXPECT_EQ(corners(m, 0), "(0,0)(1,1)(2,2)");
    EXPECT_EQ(m.geometry().normalList[1], Vector3D(0, 1, 0));
}

TEST(MeshFile, Reads3DMWithTheNewellNormalOfEachFace) {
    TempDir dir;
    // The header counts five vertices and two faces. The file holds no normals; the two that are
    // expected come from the faces.
    const std::string name = dir.write("sq.3dm", "5 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n"
                                                 "4 0 1 2 3\n3 0 4 1\n");
    Mesh m;
    EXPECT_EQ(captureStdout([&] { m.readFromFile(name, MESH_3DM); }), reading(name, 5, 2, 2));
    EXPECT_EQ(corners(m, 0), "(0,0)(1,0)(2,0)(3,0)");
    EXPECT_EQ(corners(m, 1), "(0,1)(4,1)(1,1)");
    EXPECT_EQ(m.geometry().normalList[0], Vector3D(0, 0, 2)); // twice the area, not unit
    // The corners (0,0,0), (0,0,1), (1,0,0) span a triangle of area 0.5, so twice the area happens
    // to give length 1 here. Their order decides the sign: the reverse order would give (0,-1,0).
    EXPECT_EQ(m.geometry().normalList[1], Vector3D(0, 1, 0));
}

TEST(MeshFile, WritesTheTextFormatsLineByLine) {
    TempDir dir;
    // 1.23456789 and 1e-7 are there to pin down the number format: six significant digits, so
    // 1.23457, and an exponent with two digits, 1e-07. Two normals for four vertices leave
    // vertices 2 and 3 without one in the 3DV case.
    const std::string in = dir.write("sq.3vn", "4 2 1\n0 0 0\n1.23456789 0 0\n1 1 0\n0 1e-7 0\n"
                                               "0 0 1\n0 0 -1\n4 0 1 2 3 0 1 0 1\n");
    Mesh m;
    captureStdout([&] { m.readFromFile(in, MESH_3VN); });
    struct Case {
        MeshFileType type;
        const char* text;
    } cases[] = {
        {MESH_3VN, "4\n2\n1\n0 0 0\n1.23457 0 0\n1 1 0\n0 1e-07 0\n0 0 1\n0 0 -1\n4\n0 1 2 3 \n"
                   "0 1 0 1 \n"},
        // Vertex i's normal is normal i; the two vertices beyond the normals have none.
        {MESH_3DV, "4\n1\n0 0 0 0 0 1\n1.23457 0 0 0 0 -1\n1 1 0 0 0 0\n0 1e-07 0 0 0 0\n4\n"
                   "0 1 2 3 \n"},
        {MESH_3DM, "4\n1\n0 0 0\n1.23457 0 0\n1 1 0\n0 1e-07 0\n4\n0 1 2 3 \n"},
        {MESH_OBJ, "Mesh::writeToFile() -> saving to Wavefront Object File (OBJ) not yet "
                   "supported.\n"},
    };
    for (const Case& c : cases) {
        const std::string out = dir.path() + "/out" + std::to_string(c.type);
        // Nothing is printed for any type. For MESH_OBJ the notice is the whole content of the
        // output file, which is why it stands among the expected texts.
        EXPECT_EQ(captureStdout([&] { m.writeToFile(out, c.type); }), "");
        EXPECT_EQ(testsupport::readFile(out), c.text) << c.type;
    }
}

TEST(MeshFile, A3VNWrittenAndReadAgainIsTheSameMesh) {
    TempDir dir;
    const std::string first = dir.write("tetra.3vn", tetrahedron3vn);
    Mesh a;
    // The path is relative, so the test has to run from the directory that contains data/.
    captureStdout([&] { a.readFromFile("data/meshes/3vn/buckyball.3vn", MESH_3VN); });
    ASSERT_FALSE(a.isEmpty());
    const std::string second = dir.path() + "/again.3vn";
    a.writeToFile(second, MESH_3VN);
    Mesh b;
    captureStdout([&] { b.readFromFile(second, MESH_3VN); });
    // The loops below index both meshes with a's counts, so a difference in size has to end the
    // test here.
    ASSERT_EQ(b.vertexCount(), a.vertexCount());
    ASSERT_EQ(b.normalCount(), a.normalCount());
    ASSERT_EQ(b.faceCount(), a.faceCount());
    const MeshData &g = a.geometry(), &h = b.geometry();
    for (int i = 0; i < a.vertexCount(); ++i) {
        const Point3D &p = g.vertexList[std::size_t(i)], &q = h.vertexList[std::size_t(i)];
        // Writing keeps six significant digits. For a value between 1 and 10 that rounds by at
        // most half a unit of the fifth decimal, 5e-6, and smaller values lose less. A mesh with
        // coordinates beyond 10 would need a wider tolerance.
        for (double d : {p.x - q.x, p.y - q.y, p.z - q.z}) EXPECT_LE(std::fabs(d), 5e-6) << i;
    }
    for (int i = 0; i < a.normalCount(); ++i) {
        const Vector3D &p = g.normalList[std::size_t(i)], &q = h.normalList[std::size_t(i)];
        for (double d : {p.x - q.x, p.y - q.y, p.z - q.z}) EXPECT_LE(std::fabs(d), 5e-6) << i;
    }
    // Indices are written as whole numbers and lose nothing, so they must match exactly.
    for (int f = 0; f < a.faceCount(); ++f) EXPECT_EQ(corners(b, f), corners(a, f)) << f;
}

TEST(MeshFile, AnEmptyMeshWritesNoFileAndAnUnwritablePathSaysSo) {
    TempDir dir;
    Mesh empty;
    // The directory exists and can be written to, so only the empty mesh keeps the file from
    // appearing.
    empty.writeToFile(dir.path() + "/none.3vn", MESH_3VN);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/none.3vn"));

    Mesh m;
    captureStdout([&] { m.readFromFile(dir.write("t.3vn", tetrahedron3vn), MESH_3VN); });
    // The parent directories do not exist, which makes the open fail whatever rights the user
    // running the test has.
    const std::string bad = dir.path() + "/no/such/dir/t.3vn";
    EXPECT_EQ(captureStdout([&] { m.writeToFile(bad, MESH_3VN); }),
              "Mesh::writeToFile() -> can't open outputfile [" + bad + "] for writing.\n");
}

TEST(MeshFile, FilesThatCannotBeReadLeaveTheMeshEmpty) {
    TempDir dir;
    const std::string fifo = dir.path() + "/pipe.3vn";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The shared end of the message for the first four cases; the FIFO is told apart and gets a
    // message of its own.
    const std::string cannot = " for reading or EOF detected.\n";
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"no-such-file.3vn",
         "Mesh::readFromFile() -> can't open inputfile no-such-file.3vn" + cannot},
        {dir.path(), "Mesh::readFromFile() -> can't open inputfile " + dir.path() + cannot},
        {"tests/data/mesh/empty.3vn",
         "Mesh::readFromFile() -> can't open inputfile tests/data/mesh/empty.3vn" + cannot},
        {"tests/data/mesh/blank.3dv",
         "Mesh::readFromFile() -> can't open inputfile tests/data/mesh/blank.3dv" + cannot},
        // A FIFO without a writer would block an ordinary open for ever.
        {fifo, "Mesh::readFromFile() -> not a regular file [" + fifo + "].\n"},
    };
    for (const Case& c : cases) {
        Mesh m;
        // The mesh is filled first, so the checks below show that a failed read also throws away
        // the old geometry instead of leaving it in place.
        captureStdout([&] { m.readFromFile(dir.write("t.3vn", tetrahedron3vn), MESH_3VN); });
        EXPECT_EQ(captureStdout([&] { m.readFromFile(c.name, MESH_3VN); }), c.message);
        EXPECT_TRUE(m.isEmpty()) << c.name;
        EXPECT_EQ(m.vertexCount() + m.normalCount() + m.faceCount(), 0) << c.name;
    }
}

TEST(MeshFile, DamagedFilesAreRefusedWithOneMessage) {
    struct Case {
        const char* file;
        MeshFileType type;
        const char* problem;
        // The line the message must name, counted from 1.
        int line;
    } cases[] = {
        {"negative-count.3vn", MESH_3VN, "negative count", 2},
        {"huge-count.3dm", MESH_3DM, "counts larger than the file holds", 1},
        {"counts-beyond-file.3dm", MESH_3DM, "counts larger than the file holds", 1},
        {"corners-beyond-file.3dm", MESH_3DM, "more corners than the file holds", 5},
        {"vertex-index.3dm", MESH_3DM, "vertex index out of range", 6},
        {"normal-index.3vn", MESH_3VN, "normal index out of range", 8},
        {"index-overflow.3dm", MESH_3DM, "number out of range", 5},
        {"early-end.3dv", MESH_3DV, "unexpected end of file", 7},
        {"text.3dm", MESH_3DM, "number expected", 3},
        {"fractional-count.3dm", MESH_3DM, "integer expected", 1},
        {"overflow.3dm", MESH_3DM, "number out of range", 3},
        {"not-a-number.3dm", MESH_3DM, "number expected", 3},
        {"far-out.3dm", MESH_3DM, "number out of range", 3},
        {"two-corners.3dm", MESH_3DM, "face with fewer than 3 corners", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = std::string("tests/data/mesh/") + c.file;
        Mesh m;
        const std::string out = captureStdout([&] { m.readFromFile(name, c.type); });
        // The opening line is printed before parsing, so it appears for damaged files too. The
        // line with the counts must not follow; the one problem message takes its place.
        EXPECT_EQ(out, "Reading mesh from [" + name + "]...\nMesh::readFromFile() -> " + c.problem +
                           " [" + name + "] at line #" + std::to_string(c.line) + ".\n");
        EXPECT_TRUE(m.isEmpty());
        EXPECT_EQ(m.vertexCount() + m.normalCount() + m.faceCount(), 0);
        // A refused mesh may still be used like any other object: computing its extent and
        // shooting a ray at it must work without geometry and give no hit.
        m.makeExtent();
        HitList h;
        EXPECT_FALSE(m.hit(Ray(Point3D(0.2, 0.2, 1), Vector3D(0, 0, -1)), h));
    }
}

TEST(MeshFile, AFileWithoutElementsIsAnEmptyMesh) {
    Mesh m;
    const std::string name = "tests/data/mesh/no-elements.3vn";
    // Zero counts are valid input, not damage: the read reports success with three zeros, and only
    // isEmpty() tells the caller that there is nothing to draw.
    EXPECT_EQ(captureStdout([&] { m.readFromFile(name, MESH_3VN); }), reading(name, 0, 0, 0));
    EXPECT_TRUE(m.isEmpty());
}

// An OBJ file through the model library: unitized, 0-based, normals made when it has none.
TEST(MeshFile, ReadsOBJWithoutNormalsUnitizedAndWithNormalsMade) {
    TempDir dir;
    // A tent of two faces meeting at 90 degrees, 10 units wide, away from the origin.
    const std::string name = dir.write("tent.obj", "v 10 0 0\nv 20 0 0\nv 20 10 10\nv 10 10 10\n"
                                                   "v 10 0 20\nv 20 0 20\n"
                                                   "f 1 4 3 2\nf 4 5 6 3\n");
    Mesh m;
    const std::string out = captureStdout([&] { m.readFromFile(name, MESH_OBJ); });
    // The two quads come out as four triangles. The number of normals is taken from the mesh
    // itself, because how many the library makes is not fixed here; the next line only asks that
    // there are some.
    EXPECT_EQ(out, reading(name, 6, m.normalCount(), 4));
    EXPECT_GT(m.normalCount(), 0);
    const MeshData& g = m.geometry();
    // Centred and scaled to fit the cube of edge 2: x from 10 to 20 becomes -0.5 to 0.5.
    EXPECT_EQ(g.vertexList[0], Point3D(-0.5, -0.5, -1));
    // The longest side is z, 20 units, so the scale is 2 / 20 = 0.1 about the centre (15, 5, 10).
    // Vertex (20, 0, 20) becomes (0.5, -0.5, 1).
    EXPECT_EQ(g.vertexList[5], Point3D(0.5, -0.5, 1));
    ASSERT_EQ(g.faceCount(), 4);
    for (const MeshFace& f : g.faceList) EXPECT_EQ(f.cornerCount, 3);
    // The faces meet at 90 degrees, more than 35: each corner keeps its face's normal.
    for (const FaceCorner& c : g.cornerList) {
        // Has to be an ASSERT: a negative index, converted to size_t, would read far outside
        // normalList on the next line.
        ASSERT_GE(c.normalIndex, 0);
        const Vector3D& n = g.normalList[std::size_t(c.normalIndex)];
        EXPECT_NEAR(n.length(), 1, 1e-6);
        // Both faces slope at 45 degrees, so a face's own unit normal has |y| = sqrt(0.5), about
        // 0.707. A normal averaged across the ridge would point straight along y and give 1.
        EXPECT_NEAR(std::fabs(n.y), std::sqrt(0.5), 1e-6);
    }
    EXPECT_EQ(g.corners(g.faceList[0])[0].vertexIndex, 0);
}

TEST(MeshFile, OBJTrianglesWithoutNormalsGetTheirFacetNormal) {
    TempDir dir;
    // The first triangle names the file's only normal, the second names none.
    const std::string name = dir.write("mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                                    "vn 0 0 1\n"
                                                    "f 1//1 2//1 3//1\nf 1 4 2\n");
    Mesh m;
    // Two normals: the one from the file and one made for the second triangle, added after it as
    // index 1.
    EXPECT_EQ(captureStdout([&] { m.readFromFile(name, MESH_OBJ); }), reading(name, 4, 2, 2));
    const MeshData& g = m.geometry();
    EXPECT_EQ(corners(m, 0), "(0,0)(1,0)(2,0)");
    EXPECT_EQ(corners(m, 1), "(0,1)(3,1)(1,1)");
    // The corners (0,0,0), (0,0,1), (1,0,0) give (0,0,1) x (1,0,0) = (0,1,0).
    const Vector3D& n = g.normalList[1];
    EXPECT_NEAR(n.x, 0, 1e-12);
    EXPECT_NEAR(n.y, 1, 1e-12);
    EXPECT_NEAR(n.z, 0, 1e-12);
}

// Faces come group by group in the order of the model's list: the newest group first, the
// default group (made first) last.
TEST(MeshFile, OBJFacesComeInTheOrderOfTheGroupList) {
    TempDir dir;
    const std::string name = dir.write("groups.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                                                     "f 1 2 3\ng a\nf 2 4 3\ng b\nf 4 1 2\n");
    Mesh m;
    captureStdout([&] { m.readFromFile(name, MESH_OBJ); });
    ASSERT_EQ(m.faceCount(), 3);
    // Joins a face's three vertex indices into one string, which is unambiguous only while every
    // index has a single digit.
    auto vertices = [&](int f) {
        const FaceCorner* c = m.geometry().corners(m.geometry().faceList[std::size_t(f)]);
        return std::to_string(c[0].vertexIndex) + std::to_string(c[1].vertexIndex) +
               std::to_string(c[2].vertexIndex);
    };
    // Group b was made last and comes first: its line f 4 1 2 gives 3, 0, 1 counted from 0. Group
    // a follows with 132, then the face that stands before any g line with 012.
    EXPECT_EQ(vertices(0), "301");
    EXPECT_EQ(vertices(1), "132");
    EXPECT_EQ(vertices(2), "012");
}

TEST(MeshFile, AnOBJFileTheLibraryRefusesLeavesTheMeshEmpty) {
    TempDir dir;
    // The text contains zero bytes, so its length of 8 is passed explicitly; otherwise the string
    // would end at the first of them. The literal is split before the 1 because \01 would be read
    // as a single octal escape.
    const std::string name = dir.write("utf16.obj", std::string("\xff\xfev\0 \0"
                                                                "1\0",
                                                                8));
    Mesh m;
    // The library complains on stderr while Mesh reports on stdout, so each stream is captured and
    // checked on its own.
    testing::internal::CaptureStderr();
    const std::string out = captureStdout([&] { m.readFromFile(name, MESH_OBJ); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Reading mesh from [" + name +
                       "]...\n"
                       "Mesh::readFromFile() -> error while parsing Wavefront Object file [" +
                       name + "].\n");
    // Only the library's prefix is checked, which leaves the rest of its wording free to change.
    EXPECT_NE(err.find("GLMLib::_glmReadOBJ() -> "), std::string::npos) << err;
    EXPECT_TRUE(m.isEmpty());
}
