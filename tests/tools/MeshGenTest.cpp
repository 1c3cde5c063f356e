// Tests of sdlmeshgen: the committed built-in meshes are its output, and their geometry holds.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "math/Vector3D.h"
#include "support/TestSupport.h"

using testsupport::CommandResult;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;

namespace {

// Paths are relative and serve twice, below the committed mesh directory and below the generator's
// output directory. The byte-for-byte test also spells out the number 8 in the message it expects,
// so a new mesh means a change there too.
const char* const meshFiles[] = {
    "3vn/buckyball.3vn",  "3vn/diamond.3vn",     "3vn/dodecahedron.3vn", "3vn/icosahedron.3vn",
    "3vn/octahedron.3vn", "3vn/tetrahedron.3vn", "3dm/pyramid.3dm",      "obj/teapot.obj"};

std::string committed(const std::string& name) {
    return std::string(TEST_SOURCE_DIR) + "/data/meshes/" + name;
}

// An empty patchFile leaves out the second argument altogether, so the generator runs on its
// default patches. The quotes keep a path with spaces in one argument.
CommandResult runGenerator(const std::string& outDir, const std::string& patchFile = "") {
    return runCommand(std::string(SDLMESHGEN_BIN) + " '" + outDir + "'" +
                      (patchFile.empty() ? "" : " '" + patchFile + "'"));
}

// ---- strict readers ----

// Whitespace-separated numbers of a 3VN or 3DM file; any other text fails.
class NumberReader {
public:
    explicit NumberReader(const std::string& text) {
        std::istringstream in(text);
        std::string w;
        while (in >> w) words.push_back(w);
    }
    // The word is consumed even when the call fails, so a reader is of no use after a false
    // result. from_chars must stop exactly at the end of the word: "12x" and "1.5" both fail, as
    // does a number too large for long.
    bool integer(long& value, long low, long high) {
        if (next >= words.size()) return false;
        const std::string& w = words[next++];
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        return ec == std::errc() && end == w.data() + w.size() && value >= low && value <= high;
    }
    bool real(double& value) {
        if (next >= words.size()) return false;
        const std::string& w = words[next++];
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        // from_chars accepts "inf" and "nan" as numbers, so finiteness is a check of its own.
        return ec == std::errc() && end == w.data() + w.size() && std::isfinite(value);
    }
    bool vector(Vector3D& v) { return real(v.x) && real(v.y) && real(v.z); }
    bool atEnd() const { return next == words.size(); }

private:
    std::vector<std::string> words;
    size_t next = 0;
};

// faces[f] and faceNormals[f] describe the same face and have equal lengths. After parse3DM the
// normals are empty and faceNormals holds only zeros, which must not be used as indices.
struct Solid {
    std::vector<Vector3D> vertices, normals;
    std::vector<std::vector<long>> faces, faceNormals; // vertex and normal indices per corner
};

// Counts are bounded before they reach resize, so a corrupt header fails as a parse error instead
// of asking for huge amounts of memory.
const long countLimit = 100000;

// The vertices, and the normals if used, must be filled in before this call, because their sizes
// are the upper limits for the indices.
bool readFaces(NumberReader& in, Solid& s, long faceCount, bool withNormals) {
    for (long f = 0; f < faceCount; ++f) {
        long n = 0;
        // Fewer than three corners make no face, and the upper limit bounds the two vectors
        // allocated next.
        if (!in.integer(n, 3, 1000)) return false;
        std::vector<long> v(n), m(n);
        for (long& i : v)
            if (!in.integer(i, 0, long(s.vertices.size()) - 1)) return false;
        // All vertex indices of a face come first, then all its normal indices: "3 0 1 2 5 5 5" is
        // a triangle on vertices 0, 1 and 2 with normal 5 at each corner.
        if (withNormals)
            for (long& i : m)
                if (!in.integer(i, 0, long(s.normals.size()) - 1)) return false;
        s.faces.push_back(v);
        s.faceNormals.push_back(m);
    }
    // Leftover words mean that the counts and the contents disagree, so they fail too.
    return in.atEnd();
}

// The layout is three counts, then the vertices, the normals and the faces. The || chain reads the
// counts in exactly that order.
bool parse3VN(const std::string& text, Solid& s) {
    NumberReader in(text);
    long vc, nc, fc;
    if (!in.integer(vc, 1, countLimit) || !in.integer(nc, 1, countLimit) ||
        !in.integer(fc, 1, countLimit))
        return false;
    s.vertices.resize(vc);
    s.normals.resize(nc);
    for (auto& v : s.vertices)
        if (!in.vector(v)) return false;
    for (auto& n : s.normals)
        if (!in.vector(n)) return false;
    return readFaces(in, s, fc, true);
}

bool parse3DM(const std::string& text, Solid& s) {
    NumberReader in(text);
    long vc, fc;
    if (!in.integer(vc, 1, countLimit) || !in.integer(fc, 1, countLimit)) return false;
    s.vertices.resize(vc);
    for (auto& v : s.vertices)
        if (!in.vector(v)) return false;
    return readFaces(in, s, fc, false);
}

struct Triangle {
    // Zero-based indices into ObjMesh, already converted from the one-based numbers in the file.
    int v[3], n[3];
    std::string group;
};
struct ObjMesh {
    std::vector<Vector3D> vertices, normals;
    std::vector<Triangle> triangles;
};

// The OBJ subset the generator writes: "#" comments, v, vn, g and triangles "f v//n v//n v//n".
bool parseOBJ(const std::string& text, ObjMesh& m, std::string& problem) {
    std::istringstream lines(text);
    std::string line, group;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Set before the line is examined, so that each early return leaves the offending line in
        // problem; it is cleared only once the whole text has passed.
        problem = "line " + std::to_string(lineNumber) + ": " + line;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string key, rest;
        in >> key;
        if (key == "v" || key == "vn") {
            // Cutting off key.size() characters presumes that the key starts in the first column;
            // an indented "v" line leaves the letter in the text and is refused.
            NumberReader numbers(line.substr(key.size()));
            Vector3D v;
            if (!numbers.vector(v) || !numbers.atEnd()) return false;
            (key == "v" ? m.vertices : m.normals).push_back(v);
        } else if (key == "g") {
            // The name stays in force for the faces that follow until the next "g"; faces before
            // the first one get an empty group.
            if (!(in >> group) || (in >> rest)) return false;
        } else if (key == "f") {
            Triangle t{{}, {}, group};
            for (int k = 0; k < 3; ++k) {
                std::string corner;
                if (!(in >> corner)) return false;
                size_t slash = corner.find("//");
                if (slash == std::string::npos) return false;
                // "12//7" becomes "12 7" and goes through the strict integer reader. Something
                // like "1//2//3" leaves "2//3" as the second word and fails.
                NumberReader pair(corner.substr(0, slash) + " " + corner.substr(slash + 2));
                long vi, ni;
                // The limits are the counts read so far, so a face may refer only to vertices and
                // normals that stand above it in the file. Zero and negative indices are refused.
                if (!pair.integer(vi, 1, long(m.vertices.size())) ||
                    !pair.integer(ni, 1, long(m.normals.size())) || !pair.atEnd())
                    return false;
                t.v[k] = int(vi) - 1;
                t.n[k] = int(ni) - 1;
            }
            // A fourth corner is an error, not a polygon to be split.
            if (in >> rest) return false;
            m.triangles.push_back(t);
        } else {
            return false;
        }
    }
    problem.clear();
    return true;
}

// ---- geometry ----

Vector3D newell(const std::vector<Vector3D>& vertices, const std::vector<long>& corners) {
    // Newell's sum gives a normal for any number of corners, twice the area long and pointing to
    // the side from which they run counterclockwise. For the square (0,0,0), (1,0,0), (1,1,0),
    // (0,1,0) only the third edge contributes: n.z = (1 - 0) * (1 + 1) = 2. The sums rely on a new
    // Vector3D being zero.
    Vector3D n;
    for (size_t k = 0; k < corners.size(); ++k) {
        const Vector3D& p = vertices[corners[k]];
        const Vector3D& q = vertices[corners[(k + 1) % corners.size()]];
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.z - q.z) * (p.x + q.x);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    return n;
}

const double tolerance = 1e-9; // the files hold 12 decimals

// Every property a built-in convex solid must have; faceSizes maps corner counts to face
// counts, and equalEdges asks for a regular or semi-regular solid.
void checkSolid(const Solid& s, const std::map<size_t, int>& faceSizes, bool equalEdges,
                bool withNormals) {
    Vector3D centroid;
    double radius = 0;
    for (const auto& v : s.vertices) {
        centroid += v;
        radius = std::max(radius, v.length());
    }
    // The parsers demand at least one vertex, so the divisor is never zero.
    centroid /= double(s.vertices.size());
    EXPECT_NEAR(centroid.length(), 0, tolerance) << "centroid";
    EXPECT_NEAR(radius, 1, tolerance) << "circumradius";

    std::map<size_t, int> sizes;
    std::map<std::pair<long, long>, int> directedEdges;
    std::set<long> used;
    for (size_t f = 0; f < s.faces.size(); ++f) {
        const auto& face = s.faces[f];
        ++sizes[face.size()];
        Vector3D n = newell(s.vertices, face);
        // A zero vector can't be normalised and every check below needs n, so this ends the
        // function instead of going on.
        ASSERT_GT(n.length(), tolerance) << "face " << f << " has no area";
        n.normalize();
        double d = n.dot(s.vertices[face[0]]);
        Vector3D faceCentre;
        for (size_t k = 0; k < face.size(); ++k) {
            EXPECT_NEAR(n.dot(s.vertices[face[k]]), d, tolerance) << "face " << f << " planar";
            // The modulo closes the loop: face 4-7-9 adds the edges (4,7), (7,9) and (9,4).
            ++directedEdges[{face[k], face[(k + 1) % face.size()]}];
            used.insert(face[k]);
            faceCentre += s.vertices[face[k]];
        }
        // faceCentre is the sum of the corners, not their mean; only the sign matters here. The
        // test works because the origin, as the centroid, lies inside a convex solid.
        EXPECT_GT(n.dot(faceCentre), 0) << "face " << f << " wound outward";
        // Convexity: no vertex of the whole solid may lie in front of the plane of this face.
        for (size_t v = 0; v < s.vertices.size(); ++v)
            EXPECT_LE(n.dot(s.vertices[v]) - d, tolerance) << "vertex " << v << ", face " << f;
        // Each corner must carry the flat normal of its face, so direction and length are compared
        // at once.
        if (withNormals)
            for (long m : s.faceNormals[f]) {
                const Vector3D& stored = s.normals[m];
                EXPECT_NEAR((stored - n).length(), 0, tolerance)
                    << "face " << f << " normal " << m << " (" << stored.x << ", " << stored.y
                    << ", " << stored.z << ")";
            }
    }
    EXPECT_EQ(sizes, faceSizes);
    EXPECT_EQ(used.size(), s.vertices.size()) << "every vertex is a corner";
    // A closed, consistently wound surface has every edge once in each direction.
    std::set<double> edgeLengths;
    for (const auto& [edge, count] : directedEdges) {
        // A count of 2 means that two faces run along the edge in the same direction, as happens
        // when one of them is wound the wrong way.
        EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second;
        auto back = directedEdges.find({edge.second, edge.first});
        EXPECT_TRUE(back != directedEdges.end() && back->second == 1)
            << "edge " << edge.first << "-" << edge.second << " has no opposite";
        edgeLengths.insert((s.vertices[edge.first] - s.vertices[edge.second]).length());
    }
    // Each edge was counted once per direction. A tetrahedron has 12 directed edges, hence 6
    // edges, and 4 - 6 + 4 = 2.
    long edges = long(directedEdges.size()) / 2;
    EXPECT_EQ(long(s.vertices.size()) - edges + long(s.faces.size()), 2) << "Euler";
    if (equalEdges) {
        // The set is ordered, so its ends are the longest and the shortest edge.
        EXPECT_NEAR(*edgeLengths.rbegin() - *edgeLengths.begin(), 0, tolerance) << "edges";
    }
}

// ---- the teapot ----

struct TriangleGeometry {
    Vector3D a, b, c;
    // Not normalised: its length is twice the area, which lets checkTeapot recognise degenerate
    // triangles.
    Vector3D normal() const { return cross(b - a, c - a); }
};

TriangleGeometry geometry(const ObjMesh& m, const Triangle& t) {
    return {m.vertices[t.v[0]], m.vertices[t.v[1]], m.vertices[t.v[2]]};
}

// The generalised winding number of the triangles around p: the sum of their signed solid
// angles (van Oosterom and Strackee) over 4 pi. For outward solids it counts the solids that
// contain p, and it degrades gracefully at the teapot's openings.
double windingNumber(const ObjMesh& m, const Vector3D& p) {
    double sum = 0;
    for (const Triangle& t : m.triangles) {
        TriangleGeometry g = geometry(m, t);
        Vector3D a = g.a - p, b = g.b - p, c = g.c - p;
        double la = a.length(), lb = b.length(), lc = c.length();
        double numerator = a.dot(cross(b, c));
        double denominator = la * lb * lc + a.dot(b) * lc + a.dot(c) * lb + b.dot(c) * la;
        // atan2 keeps the right angle when the denominator is zero or negative, where a plain
        // arctangent of the quotient would not. With p at the origin and unit corners on the three
        // axes, both terms are 1, the angle is 2 * pi/4 = pi/2, and the triangle contributes 1/8.
        sum += 2 * std::atan2(numerator, denominator);
    }
    return sum / (4 * M_PI);
}

// The expected message in the byte-for-byte test repeats this number as text; the two must change
// together.
const int teapotTriangles = 37016;

// Outward faces and normals: body faces away from the z axis, every corner normal on its
// triangle's side, and behind sample faces of every part lies the inside (winding number).
void checkTeapot(const ObjMesh& m) {
    EXPECT_EQ(int(m.triangles.size()), teapotTriangles);
    for (size_t k = 0; k < m.normals.size(); ++k)
        EXPECT_NEAR(m.normals[k].length(), 1, 1e-5) << "vn " << k + 1;
    std::set<std::string> groups;
    // Faults are counted and compared once after the loop, so a flipped part gives one failure and
    // not thousands.
    int bodyTriangles = 0, wrongBody = 0, wrongCorners = 0, degenerate = 0;
    for (const Triangle& t : m.triangles) {
        groups.insert(t.group);
        TriangleGeometry g = geometry(m, t);
        Vector3D n = g.normal();
        // Without an area there is no side to test, so the triangle skips the checks below; the
        // count must still end at zero.
        if (n.length() < 1e-10) {
            ++degenerate;
            continue;
        }
        if (t.group == "body") {
            ++bodyTriangles;
            Vector3D centre = (g.a + g.b + g.c) / 3;
            // With z set to 0 the vector points straight from the axis to the triangle's centre,
            // so the height of the triangle has no influence.
            if (n.dot(Vector3D(centre.x, centre.y, 0)) <= 0) ++wrongBody;
        }
        for (int k = 0; k < 3; ++k)
            if (m.normals[t.n[k]].dot(n) <= 0) ++wrongCorners;
    }
    EXPECT_EQ(groups, (std::set<std::string>{"rim", "body", "handle", "spout", "lid", "bottom"}));
    EXPECT_GT(bodyTriangles, 0);
    EXPECT_EQ(wrongBody, 0);
    EXPECT_EQ(wrongCorners, 0);
    EXPECT_EQ(degenerate, 0);

    // A point just behind a face lies inside the teapot: a part turned inside out would give
    // it a winding number of 0 or -1 (or 0 or 1 where parts overlap, hence samples of all).
    std::map<std::string, int> inward;
    // Each sample runs through all triangles again, so only every 97th is taken: 382 samples for
    // 37016 triangles.
    for (size_t k = 0; k < m.triangles.size(); k += 97) {
        const Triangle& t = m.triangles[k];
        TriangleGeometry g = geometry(m, t);
        Vector3D behind = (g.a + g.b + g.c) / 3 - normalized(g.normal()) * 1e-4;
        double w = windingNumber(m, behind);
        // The threshold lies halfway between 0 for outside and 1 for inside, which leaves room for
        // the fractions that the openings cause.
        if (w < 0.5) ++inward[t.group];
    }
    std::string parts;
    for (const auto& [part, count] : inward) parts += " " + part + ":" + std::to_string(count);
    EXPECT_TRUE(inward.empty()) << "sample triangles facing inward by part:" << parts;
}

// ---- tests ----

TEST(MeshGen, OutputEqualsTheCommittedFilesByteForByte) {
    TempDir out;
    CommandResult result = runGenerator(out.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "sdlmeshgen: wrote 8 mesh files into [" + out.path() +
                                 "]; teapot 37016 triangles, patches turned over: none.\n");
    for (const char* name : meshFiles) {
        std::string want = readFile(committed(name));
        // Stops an empty file from passing as equal to an equally empty output.
        ASSERT_FALSE(want.empty()) << name << " is not committed";
        // Comparing inside EXPECT_TRUE keeps whole mesh files out of the failure message.
        EXPECT_TRUE(readFile(out.path() + "/" + name) == want) << name << " differs";
    }
}

struct SolidCase {
    const char* file;
    std::map<size_t, int> faceSizes;
    bool equalEdges;
};

// GoogleTest finds this overload by argument type and names a failing case by its file instead of
// dumping its bytes.
void PrintTo(const SolidCase& c, std::ostream* out) {
    *out << c.file;
}

class CommittedSolid : public ::testing::TestWithParam<SolidCase> {};

TEST_P(CommittedSolid, IsAConvexOutwardSolidOfCircumradiusOneAroundTheOrigin) {
    const SolidCase& c = GetParam();
    std::string text = readFile(committed(c.file));
    // The extension selects the parser and also whether normals are checked, since 3DM files carry
    // none.
    bool is3VN = std::string(c.file).ends_with(".3vn");
    Solid s;
    ASSERT_TRUE(is3VN ? parse3VN(text, s) : parse3DM(text, s)) << c.file << " does not parse";
    if (is3VN) {
        // One normal per face; checkSolid then compares each with the face that refers to it.
        EXPECT_EQ(s.normals.size(), s.faces.size());
        for (const auto& n : s.normals) EXPECT_NEAR(n.length(), 1, tolerance);
    }
    checkSolid(s, c.faceSizes, c.equalEdges, is3VN);
}

// The face counts also fix the number of vertices through Euler's formula. The diamond has 40 + 16
// + 1 = 57 faces and (120 + 64 + 8) / 2 = 96 edges, so it must have 41 vertices.
INSTANTIATE_TEST_SUITE_P(
    MeshGen, CommittedSolid,
    ::testing::Values(SolidCase{"3vn/tetrahedron.3vn", {{3, 4}}, true},
                      SolidCase{"3vn/octahedron.3vn", {{3, 8}}, true},
                      SolidCase{"3vn/icosahedron.3vn", {{3, 20}}, true},
                      SolidCase{"3vn/dodecahedron.3vn", {{5, 12}}, true},
                      SolidCase{"3vn/buckyball.3vn", {{5, 12}, {6, 20}}, true},
                      SolidCase{"3vn/diamond.3vn", {{3, 40}, {4, 16}, {8, 1}}, false},
                      SolidCase{"3dm/pyramid.3dm", {{3, 4}, {4, 1}}, false}),
    [](const auto& info) {
        std::string name = info.param.file;
        // Drops the four-character directory and the extension: in "3vn/octahedron.3vn" the dot is
        // at 14, so 10 characters remain. Test names must be unique and may not contain slashes or
        // dots.
        return name.substr(4, name.find('.') - 4);
    });

TEST(MeshGenTeapot, CommittedTeapotIsOutwardWithUnitVertexNormals) {
    ObjMesh m;
    std::string problem;
    ASSERT_TRUE(parseOBJ(readFile(committed("obj/teapot.obj")), m, problem)) << problem;
    checkTeapot(m);
}

// The patch file with the rows of some patches in reverse order: their du x dv turns inward.
std::string reversePatches(const std::string& text, const std::set<int>& reversed) {
    std::istringstream in(text);
    std::string line, out;
    int dataLine = 0; // the counts, then one line per patch
    while (std::getline(in, line)) {
        // The counts line gives -1, which is in no set, and the next data line is patch 0. Because
        // && stops early, comments and blank lines don't advance the numbering.
        if (!line.empty() && line[0] != '#' && reversed.count(dataLine++ - 1)) {
            std::istringstream words(line);
            std::vector<std::string> index(16);
            for (auto& w : index) words >> w;
            line.clear();
            // Rows are swapped whole and keep their inner order: 1 to 16 becomes 13 14 15 16, 9 10
            // 11 12, 5 6 7 8, 1 2 3 4. Reversing just one of the two directions is what flips the
            // normal; reversing both would restore it.
            for (int row = 3; row >= 0; --row)
                for (int k = 0; k < 4; ++k) line += index[4 * row + k] + " ";
        }
        out += line + "\n";
    }
    return out;
}

TEST(MeshGenTeapot, TurnsOverPatchesWhoseFileOrderFacesInward) {
    TempDir dir;
    std::string source =
        readFile(std::string(TEST_SOURCE_DIR) + "/tools/meshgen/teapot-bezier.txt");
    // A body patch, the spout's lip, the lid's knob (pole moved to the other edge), the bottom.
    std::string patches = dir.write("reversed.txt", reversePatches(source, {5, 18, 20, 28}));
    // Guards against a reversal that changed nothing, which would leave the test without a
    // subject.
    ASSERT_NE(readFile(patches), source);
    CommandResult r = runGenerator(dir.path() + "/out", patches);
    ASSERT_EQ(r.status, 0) << r.output;
    // The full stop after 28 makes sure that no further patches are listed.
    EXPECT_NE(r.output.find("patches turned over: 5 18 20 28."), std::string::npos) << r.output;
    ObjMesh m;
    std::string problem;
    ASSERT_TRUE(parseOBJ(readFile(dir.path() + "/out/obj/teapot.obj"), m, problem)) << problem;
    // The repaired mesh must meet the same demands as the committed one, down to the triangle
    // count.
    checkTeapot(m);
}

TEST(MeshGenTeapot, MalformedPatchFileIsRefused) {
    TempDir dir;
    // In turn: counts followed by a row of only three numbers, a patch with indices up to 16 where
    // the second count is 4, and a file without even the counts.
    const std::string cases[] = {"32 306\n1 2 3\n", "1 4\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
                                 ""};
    for (const std::string& text : cases) {
        std::string patches = dir.write("bad.txt", text);
        CommandResult r = runGenerator(dir.path() + "/out", patches);
        EXPECT_EQ(r.status, 1) << text;
        EXPECT_EQ(r.output, "sdlmeshgen: malformed patch file [" + patches + "].\n") << text;
    }
    // A file that can't be opened has the same exit status as a malformed one, so only the message
    // tells them apart.
    CommandResult missing = runGenerator(dir.path() + "/out", dir.path() + "/none.txt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "sdlmeshgen: can't open patch file [" + dir.path() + "/none.txt].\n");
}

} // namespace
