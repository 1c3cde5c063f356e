// Helpers of the GLMLib tests: models read from OBJ text, their triangles, captured messages.
#pragma once

#include <gtest/gtest.h>

#include <array>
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

} // namespace glmtest
