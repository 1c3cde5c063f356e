// Helpers of the GLMLib tests: models read from OBJ text, their triangles, captured messages.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "glm/GLMLib.h"
#include "support/TestSupport.h"

namespace glmtest {

struct ModelDeleter {
    void operator()(GLMModel* m) const {
        if (m) GLMLib::_glmDelete(m);
    }
};
using ModelPtr = std::unique_ptr<GLMModel, ModelDeleter>;

// Runs fn while standard error goes to a buffer; returns what it printed.
template <class F> std::string captureStderr(F&& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

struct ReadResult {
    ModelPtr model;
    std::string messages; // standard error of the reading
    std::string path;
};

// Writes text into dir as name and reads it with _glmReadOBJ.
inline ReadResult readObj(const testsupport::TempDir& dir, const std::string& text,
                          const std::string& name = "model.obj") {
    ReadResult r;
    r.path = dir.write(name, text);
    r.messages = captureStderr([&] { r.model.reset(GLMLib::_glmReadOBJ(r.path)); });
    return r;
}

using Triple = std::array<std::uint32_t, 3>;

struct Corners {
    std::vector<Triple> v, t, n;
};

// The index triples of the model's triangles, in the model's order.
inline Corners cornersOf(const GLMModel& m) {
    Corners c;
    for (std::uint32_t i = 0; i < m.numtriangles; ++i) {
        const GLMTriangle& t = m.triangles[i];
        c.v.push_back({t.vindices[0], t.vindices[1], t.vindices[2]});
        c.t.push_back({t.tindices[0], t.tindices[1], t.tindices[2]});
        c.n.push_back({t.nindices[0], t.nindices[1], t.nindices[2]});
    }
    return c;
}

// The vertex triples of one group's triangles, in its list order.
inline std::vector<Triple> groupVertices(const GLMModel& m, const GLMGroup& g) {
    std::vector<Triple> v;
    for (std::uint32_t j = 0; j < g.numtriangles; ++j) {
        const GLMTriangle& t = m.triangles[g.triangles[j]];
        v.push_back({t.vindices[0], t.vindices[1], t.vindices[2]});
    }
    return v;
}

// Group names in list order (newest first).
inline std::vector<std::string> groupNames(const GLMModel& m) {
    std::vector<std::string> names;
    for (const GLMGroup* g = m.groups.get(); g; g = g->next.get()) names.push_back(g->name);
    return names;
}

inline std::array<float, 3> vertex(const GLMModel& m, std::uint32_t i) {
    return {m.vertices[3 * i], m.vertices[3 * i + 1], m.vertices[3 * i + 2]};
}
inline std::array<float, 3> normal(const GLMModel& m, std::uint32_t i) {
    return {m.normals[3 * i], m.normals[3 * i + 1], m.normals[3 * i + 2]};
}

// A model made in memory: vertices 1 ... n and triangles in the group "default".
inline ModelPtr makeModel(const std::vector<std::array<float, 3>>& vertices,
                          const std::vector<Triple>& triangles) {
    ModelPtr m(new GLMModel);
    m->numvertices = std::uint32_t(vertices.size());
    m->vertices.assign(3, 0.0f);
    for (const auto& v : vertices) m->vertices.insert(m->vertices.end(), v.begin(), v.end());
    GLMGroup* g = GLMLib::_glmAddGroup(m.get(), "default");
    for (const Triple& t : triangles) {
        GLMTriangle tri;
        for (int k = 0; k < 3; ++k) tri.vindices[k] = t[k];
        g->triangles.push_back(m->numtriangles++);
        m->triangles.push_back(tri);
    }
    g->numtriangles = std::uint32_t(g->triangles.size());
    return m;
}

inline bool indicesIn(const std::uint32_t* indices, std::uint32_t count, bool zeroAllowed) {
    for (int k = 0; k < 3; ++k)
        if ((indices[k] == 0 && !zeroAllowed) || indices[k] > count) return false;
    return true;
}

// Whether the model can be used as it is: arrays of their sizes, every index in range (normal
// indices may be 0 unless allNormals), the groups sharing out the triangles, finite numbers.
inline bool isWhole(const GLMModel& m, bool allNormals) {
    bool whole =
        m.triangles.size() == m.numtriangles &&
        m.vertices.size() == 3 * (std::size_t(m.numvertices) + 1) &&
        (m.numnormals == 0 || m.normals.size() == 3 * (std::size_t(m.numnormals) + 1)) &&
        (m.numtexcoords == 0 || m.texcoords.size() == 2 * (std::size_t(m.numtexcoords) + 1)) &&
        m.materials.size() == m.nummaterials;
    std::vector<int> owners(m.numtriangles, 0);
    std::uint32_t groups = 0;
    for (const GLMGroup* g = m.groups.get(); g; g = g->next.get(), ++groups) {
        whole = whole && g->triangles.size() == g->numtriangles &&
                (m.nummaterials == 0 || g->material < m.nummaterials);
        for (std::uint32_t t : g->triangles)
            if (t < m.numtriangles) ++owners[t];
    }
    whole = whole && groups == m.numgroups;
    for (int o : owners) whole = whole && o == 1;
    for (const GLMTriangle& t : m.triangles)
        whole = whole && indicesIn(t.vindices, m.numvertices, false) &&
                indicesIn(t.nindices, m.numnormals, !allNormals) &&
                indicesIn(t.tindices, m.numtexcoords, true);
    for (const std::vector<float>* a : {&m.vertices, &m.normals, &m.facetnorms, &m.texcoords})
        for (float x : *a) whole = whole && std::isfinite(x);
    return whole;
}

// The statuses of readAsTheMeshReaderDoes beside the reader's own exit 1.
constexpr int LOADED = 0, NO_MODEL = 3, BROKEN = 4;

// For a child process: does with the file what the mesh reader does (normals at 35 degrees
// when it has none, unitizing) and exits LOADED when the model is whole and in the unit cube.
[[noreturn]] inline void readAsTheMeshReaderDoes(const std::string& path) {
    GLMModel* m = GLMLib::_glmReadOBJ(path);
    if (!m) std::exit(NO_MODEL);
    bool whole = isWhole(*m, false);
    if (m->numnormals == 0) {
        GLMLib::_glmFacetNormals(m);
        GLMLib::_glmVertexNormal(m, 35.0f);
        whole = whole && isWhole(*m, true);
    }
    GLMLib::_glmUnitize(m);
    whole = whole && isWhole(*m, false);
    for (std::size_t i = 3; i < m->vertices.size(); ++i)
        whole = whole && std::fabs(m->vertices[i]) <= 1.0001f;
    GLMLib::_glmDelete(m);
    std::exit(whole ? LOADED : BROKEN);
}

} // namespace glmtest
