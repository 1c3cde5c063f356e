// libFuzzer target of the OBJ and MTL readers and of the processing the mesh reader applies.
//
// scripts/fuzz builds and runs it (scripts/fuzz 300 obj_fuzz for five minutes); an input that
// fails is kept under build/fuzz/fuzz-runs/obj_fuzz/ and belongs under
// tests/data/glm/ as a regression fixture with a test.
//
// Every input is written as in.obj and also as m.mtl next to it, so "mtllib m.mtl" reads the
// same bytes as a material library. A model that comes back must be whole (every index in
// range, the groups sharing out the triangles) and stay whole through facet and vertex
// normals, unitizing and welding (which must equal the literal rule); written as OBJ and read
// again it must give the same triangles. Every message is one "GLMLib::" line.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "glm/GLMLib.h"
#include "util/ProgramExit.h"

namespace {

// Set once at start-up and then reused: each input overwrites the same files, so nothing of the
// previous input remains in them.
std::string dir, objPath, mtlPath, outPath;
// Holds whatever goes to std::cerr once start-up has redirected it. Steps that need to know which
// messages are new rely on it having been emptied beforehand.
std::ostringstream printed;

void check(bool condition, const char* what) {
    if (!condition) {
        // std::cerr writes into the captured buffer by now, and abort would discard that text, so
        // the reason is sent through standard output's buffer instead.
        std::cerr.rdbuf(std::cout.rdbuf());
        std::cerr << "obj_fuzz: " << what << std::endl;
        std::abort();
    }
}

// Consumes the messages it checks. A caller that still needs the text must copy it first, and a
// later call sees only what was printed since.
void checkMessages() {
    const std::string out = printed.str();
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        check(end != std::string::npos, "a message without its line end");
        check(out.compare(start, 8, "GLMLib::") == 0, "a message without its prefix");
        start = end + 1;
    }
    printed.str("");
}

// Indices count from 1, and 0 means that a corner has none. With a count of 4, {1, 4, 0} passes
// only if zeros are allowed, and {1, 4, 5} never does. With a count of 0, only three zeros can
// pass.
bool inRange(const std::uint32_t* indices, std::uint32_t count, bool zeroAllowed) {
    for (int k = 0; k < 3; ++k)
        if ((indices[k] == 0 && !zeroAllowed) || indices[k] > count) return false;
    return true;
}

// Called again after each processing step. allNormals is set once vertex normals have been
// generated, from when a corner without a normal is an error.
void checkWhole(const GLMModel* m, bool allNormals) {
    // Slot 0 of the array is unused, so 8 vertices take 27 floats. Widening before adding 1 keeps
    // the largest 32-bit count from wrapping to 0.
    check(m->vertices.size() == 3 * (std::size_t(m->numvertices) + 1), "vertex array size");
    check(m->numnormals == 0 || m->normals.size() == 3 * (std::size_t(m->numnormals) + 1),
          "normal array size");
    check(m->numtexcoords == 0 || m->texcoords.size() == 2 * (std::size_t(m->numtexcoords) + 1),
          "texture coordinate array size");
    check(m->triangles.size() == m->numtriangles, "triangle array size");
    check(m->nummaterials == m->materials.size(), "material count");
    for (const GLMTriangle& t : m->triangles) {
        check(inRange(t.vindices, m->numvertices, false), "a vertex index out of range");
        check(inRange(t.nindices, m->numnormals, !allNormals), "a normal index out of range");
        check(inRange(t.tindices, m->numtexcoords, true), "a texture index out of range");
    }
    std::vector<int> owners(m->numtriangles, 0);
    std::uint32_t groups = 0;
    for (const GLMGroup* g = m->groups.get(); g; g = g->next.get(), ++groups) {
        check(g->triangles.size() == g->numtriangles, "group triangle count");
        check(m->nummaterials == 0 || g->material < m->nummaterials, "group material");
        for (std::uint32_t t : g->triangles) {
            // Triangle numbers count from 0, unlike vertex indices. This check must stay ahead of
            // the increment, which would otherwise write outside owners.
            check(t < m->numtriangles, "a group's triangle out of range");
            ++owners[t];
        }
    }
    check(groups == m->numgroups, "group count");
    for (int o : owners) check(o == 1, "a triangle not in exactly one group");
    for (const std::vector<float>* a : {&m->vertices, &m->normals, &m->facetnorms, &m->texcoords})
        for (float x : *a) check(std::isfinite(x), "a number that is not finite");
}

// Tells two kinds of null apart: exitStatus stays -1 if the reader itself returned no model, and
// holds the requested status if it asked to exit. A model returned here has to be released with
// _glmDelete.
GLMModel* read(const std::string& path, int& exitStatus) {
    exitStatus = -1;
    try {
        return GLMLib::_glmReadOBJ(path);
    } catch (const ProgramExitRequest& e) { // a documented exit: the fuzz build throws it
        exitStatus = e.status;
        return nullptr;
    }
}

// Recomputes the weld the slow way, comparing each vertex with those already kept and never with
// merged ones. If B matches A, and C matches B but not A, then B maps to 1 and C is kept as 2. The
// model is left welded.
void checkWeld(GLMModel* m, float epsilon) {
    // Starts with the three zeros of the unused slot 0, so that the whole array can be compared
    // with the model's and kept vertices number from 1. That also frees 0 to mean "not found"
    // below.
    std::vector<float> unique(3, 0.0f);
    std::vector<std::uint32_t> newIndex(m->numvertices + 1);
    for (std::uint32_t i = 1; i <= m->numvertices; ++i) {
        const float* v = &m->vertices[3 * i];
        std::uint32_t found = 0;
        for (std::uint32_t u = 1; u < unique.size() / 3 && !found; ++u)
            if (GLMLib::_glmEqual(&unique[3 * u], v, epsilon)) found = u;
        if (!found) {
            found = std::uint32_t(unique.size() / 3);
            unique.insert(unique.end(), v, v + 3);
        }
        newIndex[i] = found;
    }
    // Copied before the weld, because the old indices are needed to look up the expected new ones.
    std::vector<GLMTriangle> triangles = m->triangles;
    GLMLib::_glmWeld(m, epsilon);
    check(m->vertices == unique, "weld differs from the literal rule in its vertices");
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            check(m->triangles[t].vindices[k] == newIndex[triangles[t].vindices[k]],
                  "weld differs from the literal rule in its triangles");
}

void checkRoundTrip(GLMModel* m) {
    printed.str("");
    GLMLib::_glmWriteOBJ(m, outPath, GLMLib::MODE_SMOOTH | GLMLib::MODE_TEXTURE);
    checkMessages();
    int status;
    GLMModel* back = read(outPath, status);
    check(back, "a written model cannot be read");
    check(printed.str().empty(), "reading a written model gave messages");
    check(back->numvertices == m->numvertices && back->numtriangles == m->numtriangles &&
              back->numnormals == m->numnormals && back->numtexcoords == m->numtexcoords,
          "a written model reads back with other counts");
    for (const GLMGroup* g = m->groups.get(); g; g = g->next.get()) {
        // Groups are paired by name and triangles by their place within the group, so a triangle
        // may have another number in the model read back.
        const GLMGroup* h = GLMLib::_glmFindGroup(back, g->name);
        check(h && h->numtriangles == g->numtriangles, "a group changed in writing");
        for (std::uint32_t j = 0; j < g->numtriangles; ++j) {
            const GLMTriangle& s = m->triangles[g->triangles[j]];
            const GLMTriangle& t = back->triangles[h->triangles[j]];
            // A triangle keeps its normals only if all three corners have one: {4, 0, 6} is
            // expected back as {0, 0, 0}. Texture indices follow the same rule.
            const bool withN = inRange(s.nindices, m->numnormals, false);
            const bool withT = inRange(s.tindices, m->numtexcoords, false);
            for (int k = 0; k < 3; ++k) {
                check(t.vindices[k] == s.vindices[k], "a vertex index changed in writing");
                check(t.nindices[k] == (withN ? s.nindices[k] : 0),
                      "a normal index changed in writing");
                check(t.tindices[k] == (withT ? s.tindices[k] : 0),
                      "a texture index changed in writing");
            }
        }
    }
    GLMLib::_glmDelete(back);
    std::remove(outPath.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The process number keeps fuzzers running side by side out of each other's files.
    dir = "/tmp/obj_fuzz." + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    objPath = dir + "/in.obj";
    mtlPath = dir + "/m.mtl";
    outPath = dir + "/out.obj";
    std::cerr.rdbuf(printed.rdbuf());
    // The files go first, since rmdir removes only an empty directory.
    std::atexit([] {
        std::remove(objPath.c_str());
        std::remove(mtlPath.c_str());
        std::remove(outPath.c_str());
        rmdir(dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::string& path : {objPath, mtlPath}) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    printed.str("");
    int status;
    GLMModel* m = read(objPath, status);
    // Copied here because checkMessages empties the buffer, and the text is needed again if no
    // model came back.
    const std::string out = printed.str();
    checkMessages();
    if (!m) {
        // An exit is status 1 after its message; no model comes with a message too.
        check(status == -1 || status == 1, "an exit status other than 1");
        check(!out.empty(), "no model and no message");
        return 0;
    }
    check(m->pathname == objPath, "the path name");
    checkWhole(m, false);
    // Taken before normals are generated, as that can change the count. It selects the angle, so
    // models with and without their own normals take different values.
    const bool hadNormals = m->numnormals > 0;
    GLMLib::_glmFacetNormals(m);
    GLMLib::_glmVertexNormal(m, hadNormals ? 100.0f : 35.0f);
    checkWhole(m, true);
    GLMLib::_glmUnitize(m);
    checkWhole(m, true);
    // Starts at 3 to pass over the unused slot 0. Coordinates may run from -1 to 1, with a little
    // room for rounding.
    for (std::size_t i = 3; i < m->vertices.size(); ++i)
        check(std::fabs(m->vertices[i]) <= 1.0001f, "a vertex outside the unit cube");
    // The literal weld is quadratic: 400 distinct vertices already need 79,800 comparisons. The
    // tolerance depends on the input's length, so a kept input repeats the same run.
    if (m->numvertices <= 400) {
        checkWeld(m, size % 2 ? 0.001f : 0.3f);
        checkWhole(m, true);
    }
    checkMessages();
    // Runs last, so what is written is the processed model, with generated normals and, for small
    // models, welded vertices.
    checkRoundTrip(m);
    GLMLib::_glmDelete(m);
    return 0;
}
