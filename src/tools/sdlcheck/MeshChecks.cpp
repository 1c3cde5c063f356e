// sdlcheck's checks of mesh files and OBJ models.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>

#include "glm/GLMLib.h"
#include "objects/Mesh.h"
#include "tools/sdlcheck/FileChecks.h"
#include "util/LineTap.h"
#include "util/ProgramExit.h"
#include "util/ShownText.h"

namespace {

// The type the MESH statement gives a file name: its last three characters, either case.
bool meshTypeOf(const std::string& name, MeshFileType& type, const char*& label) {
    // For a shorter name size() - 3 would wrap round to a huge position and substr would throw
    // std::out_of_range.
    if (name.size() < 3) return false;
    const std::string end = name.substr(name.size() - 3);
    // Each type is listed in all lower and all upper case, so "a.obj" and "a.OBJ" match but
    // "a.Obj" does not. No dot is asked for: "myobj" counts as OBJ too.
    static const struct {
        const char *lower, *upper, *label;
        MeshFileType type;
    } types[] = {{"3vn", "3VN", "3VN", MESH_3VN},
                 {"3dv", "3DV", "3DV", MESH_3DV},
                 {"3dm", "3DM", "3DM", MESH_3DM},
                 {"obj", "OBJ", "OBJ", MESH_OBJ}};
    for (const auto& t : types)
        if (end == t.lower || end == t.upper) {
            type = t.type;
            label = t.label;
            return true;
        }
    // type and label are left as they were, so the caller may use them only after true.
    return false;
}

} // namespace

bool checkMeshFile(const std::string& file, std::ostream& out) {
    // This form is for the messages only; the type test and the loading take the name as given.
    const std::string shown = shownFileName(file);
    // Has no value until meshTypeOf returns true; the false branch returns before type is used.
    MeshFileType type;
    const char* label = nullptr;
    if (!meshTypeOf(file, type, label)) {
        out << shown
            << ": unknown mesh file type; the name must end in 3vn, 3dv, 3dm or obj (or the "
               "same in upper case)."
            << std::endl;
        return false;
    }
    std::shared_ptr<const MeshData> g;
    Mesh::LoadReport report;
    try {
        // While this object lives, a fatal exit inside the reader arrives as a ProgramExitRequest,
        // so the check can report it and return. It needs a name: an unnamed temporary would be
        // gone before loadGeometry runs.
        const FatalExitsThrow fatalErrorsReturn;
        g = Mesh::loadGeometry(file, file, type, true, &report);
    } catch (const ProgramExitRequest& e) {
        out << shown << ": the OBJ library would end the program here (status " << e.status << ")."
            << std::endl;
        return false;
    } catch (const std::bad_alloc&) {
        out << shown << ": not enough memory to read the mesh." << std::endl;
        return false;
    }
    // Tested before anything is read from g, so that no summary is printed for a mesh the reader
    // refused.
    if (!report.problem.empty()) { // the reader has said why
        out << shown << ": not accepted by the mesh reader." << std::endl;
        return false;
    }
    // Here 0 means that no face has been seen yet. Faces of 4, 3 and 4 corners take fewest from 0
    // to 4 to 3 and leave most at 4, printed as "of 3 to 4 corners"; if all have 3 it reads "of 3
    // corners".
    int fewest = 0, most = 0;
    for (const MeshFace& f : g->faceList) {
        fewest = fewest == 0 ? f.cornerCount : std::min(fewest, f.cornerCount);
        most = std::max(most, f.cornerCount);
    }
    out << shown << ": " << label << " mesh of " << counted(g->vertexCount(), "vertex", "vertices")
        << ", " << counted(g->normalCount(), "normal", "normals") << ", "
        << counted(g->faceCount(), "face", "faces");
    if (g->faceCount() > 0)
        out << " of " << fewest << (fewest == most ? "" : " to " + std::to_string(most))
            << (most == 1 ? " corner" : " corners");
    out << ", cut into " << counted(g->triangleCount(), "triangle", "triangles");
    // A mesh without vertices has no extent to show, so the bounds are left out.
    if (g->vertexCount() > 0) out << "; " << boundsText(g->vertexBounds.lo, g->vertexBounds.hi);
    if (g->isEmpty()) out << "; an empty mesh, which nothing hits or shows";
    out << "." << std::endl;
    // An empty mesh passes as well: the summary mentions it, but the reader accepted the file.
    return true;
}

bool checkObjFile(const std::string& file, std::ostream& out) {
    const std::string shown = shownFileName(file);
    // Every line of the OBJ library on standard error is a problem.
    int libraryLines = 0;
    // Must be in place before the model is read, or early messages would be missed. Only lines
    // that begin with "GLMLib::" are counted. The callback holds libraryLines by reference, so
    // that variable is declared first and outlives the tap.
    const LineTap messages(std::cerr, [&](const std::string& line) {
        if (line.starts_with("GLMLib::")) ++libraryLines;
    });
    // Starts out null and frees the model through the library's own delete function on every way
    // out, including the early returns; the deleter is not called for a null pointer.
    std::unique_ptr<GLMModel, void (*)(GLMModel*)> model(nullptr, GLMLib::_glmDelete);
    try {
        const FatalExitsThrow fatalErrorsReturn;
        model.reset(GLMLib::_glmReadOBJ(file));
    } catch (const ProgramExitRequest& e) {
        out << shown << ": the OBJ library would end the program here (status " << e.status << ")."
            << std::endl;
        return false;
    } catch (const std::bad_alloc&) {
        out << shown << ": not enough memory to read the model." << std::endl;
        return false;
    }
    // The library can return no model without asking for an exit, so this is a separate case from
    // the two handlers above.
    if (!model) {
        out << shown << ": not accepted by the OBJ library." << std::endl;
        return false;
    }
    const GLMModel& m = *model;
    out << shown << ": OBJ model of " << counted(m.numvertices, "vertex", "vertices") << ", "
        << counted(m.numnormals, "normal", "normals") << ", "
        << counted(m.numtexcoords, "texture coordinate", "texture coordinates") << ", "
        << counted(m.numtriangles, "triangle", "triangles") << " in "
        << counted(m.numgroups, "group", "groups") << ", ";
    // Material 0 is the library's default, not one of the file's.
    if (m.mtllibname.empty())
        out << "no material library";
    else
        out << counted(m.nummaterials > 0 ? m.nummaterials - 1 : 0, "material", "materials")
            << " from " << shownFileName(m.mtllibname);
    // Vertices count from 1 and the first three values are not a vertex, so 8 vertices need 3 * 9
    // = 27 values. The size is tested before indexing, and the cast comes before the + 1 so that
    // the sum cannot wrap in a narrower type.
    if (m.numvertices > 0 && m.vertices.size() >= 3 * (std::size_t(m.numvertices) + 1)) {
        double low[3], high[3];
        // Vertex 1, at indices 3 to 5, gives the starting bounds; the loop then runs from vertex
        // 2, at 6 to 8, up to and including numvertices.
        for (int k = 0; k < 3; ++k) low[k] = high[k] = m.vertices[3 + std::size_t(k)];
        for (std::size_t i = 2; i <= m.numvertices; ++i)
            for (int k = 0; k < 3; ++k) {
                const double v = m.vertices[3 * i + std::size_t(k)];
                low[k] = std::min(low[k], v);
                high[k] = std::max(high[k], v);
            }
        out << "; " << boundsText(low, high);
    }
    out << "." << std::endl;
    // The model could be read and has been described, yet one counted message is enough to fail
    // the file.
    if (libraryLines > 0) {
        out << shown << ": read with "
            << counted(std::uint64_t(libraryLines), "message", "messages") << " of the OBJ library."
            << std::endl;
        return false;
    }
    return true;
}
