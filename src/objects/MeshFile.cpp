// Mesh files: the 3VN, 3DV and 3DM text formats read and written, OBJ read through GLMLib.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "glm/GLMLib.h"
#include "objects/Mesh.h"
#include "objects/MeshTextReader.h"

namespace {

// Bounds on what a file may ask for, so that a count is never trusted further than memory
// goes: some 1.5 GB of vertices, normals or faces each, 2 GB of corners.
constexpr std::int64_t MAX_LIST = std::int64_t(1) << 26;
// 2^28 also fits a 32-bit int, so firstCorner and the count given to addFace can hold each value
// this limit lets through.
constexpr std::int64_t MAX_CORNERS = std::int64_t(1) << 28;
// Coordinates beyond this are no geometry; below it, the products of triangulation and of the
// hit tests stay finite.
constexpr double MAX_COORDINATE = 1e100;

// Prints the one message of a file that cannot be read, and keeps it for the caller.
struct Problems {
    // Not owned; null when the caller wants no report.
    std::string* kept = nullptr;
    // Returns false in each case, so that a failing function can print and return in one
    // statement. Only the first line is kept, though later ones would still be printed.
    bool print(const std::string& line) {
        std::cout << line << std::endl;
        if (kept && kept->empty()) *kept = line;
        return false;
    }
};

// Reads one text format into g, checking every count against the file and every index
// against its list; the first problem ends the read with its message.
class TextMeshReader {
public:
    // Keeps references only: the input, the name, the mesh and the problems must outlive the
    // reader.
    TextMeshReader(MeshTextReader& in, const std::string& name, MeshData& g, Problems& problems)
        : in(in), name(name), g(g), problems(problems) {}

    // Reads the counts, checks them against the bytes left, then reads vertices, normals and faces
    // in file order. On false g may be half filled; readMeshFile throws it away. Whatever follows
    // the last face is not looked at.
    bool read(MeshFileType type) {
        std::int64_t vertices = 0, normals = 0, faces = 0;
        if (!count(vertices)) return false;
        if (type == MESH_3VN && !count(normals)) return false;
        if (!count(faces)) return false;
        // These two formats state no normal count: 3DV gives one normal with each vertex, and for
        // 3DM one is computed per face.
        if (type != MESH_3VN) normals = type == MESH_3DV ? vertices : faces;

        // Every number takes a character and a separator: the counts must leave room for
        // their numbers (faces at least three corners each) before anything is allocated.
        const double v = double(vertices), n = double(normals), f = double(faces);
        // A face has its corner count and at least three vertex indices, so 4 numbers, and in 3VN
        // three normal indices more, so 7. A 3DM file of one triangle needs 3 * 3 + 4 = 13
        // numbers, at least 25 characters, the last one needing no separator. The sums are in
        // double because huge counts would overflow 64-bit integers.
        const double numbers = type == MESH_3VN   ? 3 * v + 3 * n + 7 * f
                               : type == MESH_3DV ? 6 * v + 4 * f
                                                  : 3 * v + 4 * f;
        if (numbers > double((in.bytesLeft() + 1) / 2))
            return fail("counts larger than the file holds");
        if (vertices > MAX_LIST || normals > MAX_LIST || faces > MAX_LIST)
            return fail("more elements than a mesh can hold");

        g.vertexList.reserve(std::size_t(vertices));
        g.normalList.reserve(std::size_t(normals));
        g.faceList.reserve(std::size_t(faces));
        for (std::int64_t i = 0; i < vertices; ++i) {
            Point3D p;
            if (!point(p.x, p.y, p.z)) return false;
            g.vertexList.push_back(p);
            // In 3DV the normal follows its vertex directly, so both lists grow in step and share
            // their indices.
            if (type == MESH_3DV) {
                Vector3D n;
                if (!point(n.x, n.y, n.z)) return false;
                g.normalList.push_back(n);
            }
        }
        if (type == MESH_3VN)
            for (std::int64_t i = 0; i < normals; ++i) {
                Vector3D n;
                if (!point(n.x, n.y, n.z)) return false;
                g.normalList.push_back(n);
            }

        for (std::int64_t f = 0; f < faces; ++f) {
            std::int64_t n = 0;
            if (!integer(n)) return false;
            if (n < 3) return fail("face with fewer than 3 corners");
            // A corner takes two numbers in 3VN, a vertex and a normal index, and one in the other
            // formats.
            const std::int64_t perCorner = type == MESH_3VN ? 2 : 1;
            // Dividing the space left, rather than multiplying n, cannot overflow. With 11 bytes
            // left there is room for 6 numbers, which is 3 corners in 3VN or 6 in the others.
            if (std::uint64_t(n) > (in.bytesLeft() + 1) / 2 / std::uint64_t(perCorner))
                return fail("more corners than the file holds");
            if (std::int64_t(g.cornerList.size()) + n > MAX_CORNERS)
                return fail("more elements than a mesh can hold");
            // c points into cornerList and stays good for this face, since nothing else extends
            // that list before the next round.
            FaceCorner* c = g.addFace(int(n));
            for (std::int64_t k = 0; k < n; ++k)
                if (!index(c[k].vertexIndex, vertices, "vertex index out of range")) return false;
            // 3VN lists a face's vertex indices first and its normal indices after them, not in
            // pairs, hence a second pass.
            if (type == MESH_3VN) {
                for (std::int64_t k = 0; k < n; ++k)
                    if (!index(c[k].normalIndex, normals, "normal index out of range"))
                        return false;
            } else if (type == MESH_3DV) {
                for (std::int64_t k = 0; k < n; ++k) c[k].normalIndex = c[k].vertexIndex;
            } else {
                // The face's own Newell normal, as triangulation computes it, not normalised.
                Vector3D normal(0, 0, 0);
                // Needs the whole face's vertex indices, so it cannot join the loop that reads
                // them. The triangle (0,0,0), (2,0,0), (0,1,0) gets z = (2 - 0) * (0 + 1) = 2,
                // twice its area.
                for (std::int64_t k = 0; k < n; ++k) {
                    const Point3D& p = g.vertexList[std::size_t(c[k].vertexIndex)];
                    const Point3D& q = g.vertexList[std::size_t(c[(k + 1) % n].vertexIndex)];
                    normal.x += (p.y - q.y) * (p.z + q.z);
                    normal.y += (p.z - q.z) * (p.x + q.x);
                    normal.z += (p.x - q.x) * (p.y + q.y);
                }
                g.normalList.push_back(normal);
                // One normal is pushed per face, so face f's normal has index f.
                for (std::int64_t k = 0; k < n; ++k) c[k].normalIndex = std::int32_t(f);
            }
        }
        return true;
    }

private:
    MeshTextReader& in;
    const std::string& name;
    MeshData& g;
    Problems& problems;

    // Adds the file name and the reader's current line to the message, and returns false for the
    // caller to pass on.
    bool fail(const std::string& text) {
        return problems.print("Mesh::readFromFile() -> " + text + " [" + name + "] at line #" +
                              std::to_string(in.line()) + ".");
    }
    // Call this only after a read has failed: it turns the reason the input recorded into a
    // message. The default case stands for text that is no number.
    bool failedRead() {
        switch (in.failure()) {
        case MeshTextReader::Failure::EndOfFile:
            return fail("unexpected end of file");
        case MeshTextReader::Failure::NotAnInteger:
            return fail("integer expected");
        case MeshTextReader::Failure::OutOfRange:
            return fail("number out of range");
        case MeshTextReader::Failure::ReadError:
            return fail("read error");
        default:
            return fail("number expected");
        }
    }
    bool integer(std::int64_t& v) { return in.readInteger(v) || failedRead(); }
    // Zero is accepted; a file may declare empty lists.
    bool count(std::int64_t& v) {
        if (!integer(v)) return false;
        return v >= 0 || fail("negative count");
    }
    // Indices count from 0: with size 8, 0 to 7 pass. out is written only on success, and the cast
    // cannot cut the value off because read has limited size to MAX_LIST.
    bool index(std::int32_t& out, std::int64_t size, const char* problem) {
        std::int64_t v;
        if (!integer(v)) return false;
        if (v < 0 || v >= size) return fail(problem);
        out = std::int32_t(v);
        return true;
    }
    // The comparison is false for NaN, so an undefined value is refused along with those too
    // large. Normals go through this check as well.
    bool coordinate(double& v) {
        if (!in.readNumber(v)) return failedRead();
        return std::fabs(v) <= MAX_COORDINATE || fail("number out of range");
    }
    // Stops at the first coordinate that fails, so one bad point prints one message.
    bool point(double& x, double& y, double& z) {
        return coordinate(x) && coordinate(y) && coordinate(z);
    }
};

// The model of an OBJ file as a mesh: unitized, with facet and 35-degree vertex normals when
// the file has none, triangle by triangle in the order of the group list. A triangle whose
// corners have no normals (a file that gives normals to some faces only) gets its own facet
// normal. False, after its message, for a model the mesh cannot hold.
bool convertModel(GLMModel& model, const std::string& name, MeshData& g, Problems& problems) {
    // The facet normals come first because the vertex normals are averaged from them.
    if (model.numnormals == 0) {
        GLMLib::_glmFacetNormals(&model);
        GLMLib::_glmVertexNormal(&model, 35.0f);
    }
    GLMLib::_glmUnitize(&model);

    // Summed in 64 bits and checked before anything is reserved: the number of groups is not
    // limited here, so a 32-bit sum could wrap.
    std::int64_t faces = 0;
    for (const GLMGroup* group = model.groups.get(); group; group = group->next.get())
        faces += group->numtriangles;
    if (model.numvertices > MAX_LIST || model.numnormals > MAX_LIST || faces > MAX_LIST) {
        return problems.print("Mesh::readFromFile() -> more elements than a mesh can hold [" +
                              name + "].");
    }
    // Read only now, since generating normals above changes their number.
    const std::uint32_t vertices = model.numvertices, normals = model.numnormals;
    // The library's arrays count from 1 and leave entry 0 unused, so 8 vertices need 3 * 9 = 27
    // values. With no normals the second requirement drops to 0.
    if (model.vertices.size() < 3 * (std::size_t(vertices) + 1) ||
        model.normals.size() < 3 * (std::size_t(normals) + 1) * (normals > 0)) {
        return problems.print(
            "Mesh::readFromFile() -> error while parsing Wavefront Object file [" + name + "].");
    }
    g.vertexList.reserve(vertices);
    // Entry i of the model becomes element i - 1 of the mesh, the shift that the corner indices
    // below repeat.
    for (std::uint32_t i = 1; i <= vertices; ++i)
        g.vertexList.emplace_back(model.vertices[3 * i], model.vertices[3 * i + 1],
                                  model.vertices[3 * i + 2]);
    g.normalList.reserve(normals);
    for (std::uint32_t i = 1; i <= normals; ++i)
        g.normalList.emplace_back(model.normals[3 * i], model.normals[3 * i + 1],
                                  model.normals[3 * i + 2]);

    g.faceList.reserve(std::size_t(faces));
    g.cornerList.reserve(3 * std::size_t(faces));
    for (const GLMGroup* group = model.groups.get(); group; group = group->next.get()) {
        // The smaller of the stated count and the list's real length keeps the loop inside the
        // list should the two disagree.
        const std::size_t count =
            std::min<std::size_t>(group->numtriangles, group->triangles.size());
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t index = group->triangles[k];
            if (index >= model.triangles.size()) {
                return problems.print(
                    "Mesh::readFromFile() -> error while parsing Wavefront Object file [" + name +
                    "].");
            }
            const GLMTriangle& t = model.triangles[index];
            FaceCorner* c = g.addFace(3);
            bool withNormals = true;
            for (int j = 0; j < 3; ++j) {
                if (t.vindices[j] < 1 || t.vindices[j] > vertices) {
                    return problems.print("Mesh::readFromFile() -> vertex index out of range [" +
                                          name + "].");
                }
                c[j].vertexIndex = std::int32_t(t.vindices[j]) - 1;
                // Once one corner lacks a usable normal, withNormals stays false for the rest of
                // the triangle. The -1 stored then is only a placeholder: the block below
                // overwrites the normal index of all three corners.
                withNormals = withNormals && t.nindices[j] >= 1 && t.nindices[j] <= normals;
                c[j].normalIndex = withNormals ? std::int32_t(t.nindices[j]) - 1 : -1;
            }
            if (!withNormals) {
                const Point3D& a = g.vertexList[std::size_t(c[0].vertexIndex)];
                const Point3D& b = g.vertexList[std::size_t(c[1].vertexIndex)];
                const Point3D& d = g.vertexList[std::size_t(c[2].vertexIndex)];
                // Appended behind the model's own normals, so indices given out earlier stay
                // valid. The cross product follows the corner order: counter-clockwise corners
                // give a normal towards the viewer.
                g.normalList.push_back(normalized((b - a).cross(d - a)));
                for (int j = 0; j < 3; ++j)
                    c[j].normalIndex = std::int32_t(g.normalList.size()) - 1;
            }
        }
    }
    return true;
}

// Used both after reading and by printLoadMessages, so the two print the same line.
void printCounts(const MeshData& g) {
    std::cout << "  -> #vertices(" << g.vertexCount() << "), #normals(" << g.normalCount()
              << "), #faces(" << g.faceCount() << ")" << std::endl;
}

// Reads the file at path into g (left empty when it cannot be read), with the messages of
// reading, which name it shown.
void readMeshFile(const std::string& path, const std::string& shown, MeshFileType type, MeshData& g,
                  Mesh::LoadReport* report) {
    g = MeshData();
    Problems problems{report ? &report->problem : nullptr};
    MeshTextReader in;
    // The open tells a path that is no regular file from one that cannot be opened; an empty file
    // is reported like the latter.
    const InputFile::Status opened = in.open(path);
    if (opened == InputFile::Status::NotRegular) {
        problems.print("Mesh::readFromFile() -> not a regular file [" + shown + "].");
        return;
    }
    if (opened != InputFile::Status::Open || in.atEnd()) {
        problems.print("Mesh::readFromFile() -> can't open inputfile " + shown +
                       " for reading or EOF detected.");
        return;
    }
    std::cout << "Reading mesh from [" << shown << "]..." << std::endl;
    // Taken while the file is still open, as the OBJ branch closes it before parsing.
    const FileIdentity identity = in.file().identity();
    bool read = false;
    if (type == MESH_OBJ) {
        in.close(); // the model library reads the file itself
        // Owns the model, so it is deleted on leaving the branch, whether the conversion succeeds
        // or not.
        std::unique_ptr<GLMModel, void (*)(GLMModel*)> model(GLMLib::_glmReadOBJ(path),
                                                             GLMLib::_glmDelete);
        if (!model)
            problems.print("Mesh::readFromFile() -> error while parsing Wavefront Object file [" +
                           shown + "].");
        else
            read = convertModel(*model, shown, g, problems);
    } else {
        read = TextMeshReader(in, shown, g, problems).read(type);
    }
    // Drops what was read before the problem, so that callers see either a whole mesh or an empty
    // one.
    if (!read) {
        g = MeshData();
        return;
    }
    // Set only after success; a failed read leaves the caller's identity as it was.
    if (report) report->identity = identity;
    printCounts(g);
}

} // namespace

// Reads into new geometry and then swaps the pointer, so other meshes sharing the old geometry
// keep it. The new geometry is not triangulated, even if the old one was: hit uses the convex test
// until triangulate is called again. fileName changes even when the read fails.
void Mesh::readFromFile(const std::string& name, MeshFileType type) {
    fileName = name;
    auto g = std::make_shared<MeshData>();
    readMeshFile(name, name, type, *g, nullptr);
    g->prepare();
    geometryData = std::move(g);
}

// The result is not null even for an unreadable file, and such an empty mesh still counts as
// triangulated when that was asked for. Callers learn of the failure from the report or from
// isEmpty.
std::shared_ptr<const MeshData> Mesh::loadGeometry(const std::string& path,
                                                   const std::string& shownName, MeshFileType type,
                                                   bool triangulate, LoadReport* report) {
    auto g = std::make_shared<MeshData>();
    readMeshFile(path, shownName, type, *g, report);
    // Has to come before prepare, which builds the edges and the hierarchy from the triangles.
    if (triangulate) g->triangulate();
    g->prepare();
    return g;
}

// Repeats the output of a successful load without touching the file. The last line joins the two
// pieces that MeshData::triangulate prints, so a change to the wording there belongs here too.
void Mesh::printLoadMessages(const std::string& shownName, const MeshData& g) {
    std::cout << "Reading mesh from [" << shownName << "]..." << std::endl;
    printCounts(g);
    if (g.triangulated)
        std::cout << "Triangulating mesh, done (" << g.triangleCount() << " triangles generated)."
                  << std::endl;
}

// Returns before opening when the mesh is empty, because opening truncates a file that already
// exists. Failures are only printed; the caller gets no result to test.
void Mesh::writeToFile(const std::string& name, MeshFileType type) const {
    if (isEmpty()) return;
    std::ofstream out(name, std::ios::out | std::ios::trunc);
    if (!out) {
        std::cout << "Mesh::writeToFile() -> can't open outputfile [" << name << "] for writing."
                  << std::endl;
        return;
    }
    const MeshData& g = *geometryData;
    auto point = [&](double x, double y, double z) { out << x << " " << y << " " << z; };
    if (type == MESH_OBJ) {
        out << "Mesh::writeToFile() -> saving to Wavefront Object File (OBJ) not yet supported."
            << "\n";
    } else if (type == MESH_3VN) {
        // The same order as TextMeshReader::read expects: three counts, vertices, normals, then
        // for each face its corner count, vertex indices and normal indices, counted from 0.
        out << g.vertexCount() << "\n" << g.normalCount() << "\n" << g.faceCount() << "\n";
        for (const Point3D& p : g.vertexList) point(p.x, p.y, p.z), out << "\n";
        for (const Vector3D& n : g.normalList) point(n.x, n.y, n.z), out << "\n";
        for (const MeshFace& f : g.faceList) {
            const FaceCorner* c = g.corners(f);
            out << f.cornerCount << "\n";
            for (int k = 0; k < f.cornerCount; ++k) out << c[k].vertexIndex << " ";
            out << "\n";
            for (int k = 0; k < f.cornerCount; ++k) out << c[k].normalIndex << " ";
            out << "\n";
        }
    } else {
        // These two formats have no normal count; 3DM leaves out normals altogether, and reading
        // it back computes one per face.
        out << g.vertexCount() << "\n" << g.faceCount() << "\n";
        for (int i = 0; i < g.vertexCount(); ++i) {
            const Point3D& p = g.vertexList[std::size_t(i)];
            point(p.x, p.y, p.z);
            if (type == MESH_3DV) {
                // Vertex i's normal is normal i in this format; a mesh with fewer normals than
                // vertices has none for the rest.
                const Vector3D n =
                    i < g.normalCount() ? g.normalList[std::size_t(i)] : Vector3D(0, 0, 0);
                out << " ";
                point(n.x, n.y, n.z);
            }
            out << "\n";
        }
        // Only vertex indices are written: the reader takes the normal index from the vertex in
        // 3DV and from the face in 3DM.
        for (const MeshFace& f : g.faceList) {
            const FaceCorner* c = g.corners(f);
            out << f.cornerCount << "\n";
            for (int k = 0; k < f.cornerCount; ++k) out << c[k].vertexIndex << " ";
            out << "\n";
        }
    }
    // Closing flushes what is still buffered, so a write that fails only then, on a full disk for
    // instance, shows in the test that follows.
    out.close();
    if (!out)
        std::cout << "Mesh::writeToFile() -> error while writing [" << name << "]." << std::endl;
}
