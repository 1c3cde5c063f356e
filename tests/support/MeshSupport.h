// Mesh geometry for tests: made from lists in place of files, and a few generated shapes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "objects/Mesh.h"
#include "objects/MeshData.h"

namespace meshtest {

// A face as its (vertex, normal) corners.
using Face = std::vector<std::pair<int, int>>;

// Geometry from lists, triangulated when asked (its messages swallowed), ready for hits.
inline std::shared_ptr<const MeshData> geometry(const std::vector<Point3D>& vertices,
                                                const std::vector<Vector3D>& normals,
                                                const std::vector<Face>& faces, bool triangulate) {
    auto g = std::make_shared<MeshData>();
    g->vertexList = vertices;
    g->normalList = normals;
    for (const Face& f : faces) {
        FaceCorner* c = g->addFace(int(f.size()));
        for (std::size_t k = 0; k < f.size(); ++k) c[k] = {f[k].first, f[k].second};
    }
    if (triangulate) {
        testing::internal::CaptureStdout();
        g->triangulate();
        testing::internal::GetCapturedStdout();
    }
    g->prepare();
    return g;
}

// A mesh object at the identity placement, with its extent.
inline std::unique_ptr<Mesh> meshOf(std::shared_ptr<const MeshData> g, bool smooth = false) {
    auto m = std::make_unique<Mesh>(std::move(g), "test");
    m->smoothShading = smooth;
    m->makeExtent();
    return m;
}

// The cube [-1, 1]^3 with one outward normal per face at every corner, counter-clockwise from
// outside: faces +x, -x, +y, -y, +z, -z.
inline std::shared_ptr<const MeshData> cube(bool triangulate) {
    std::vector<Point3D> v;
    for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    const std::vector<Vector3D> n = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                     {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    const int quads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                             {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    std::vector<Face> faces;
    for (int f = 0; f < 6; ++f) {
        Face face;
        for (int k = 0; k < 4; ++k) face.emplace_back(quads[f][k], f);
        faces.push_back(face);
    }
    return geometry(v, n, faces, triangulate);
}

// A sphere of radius 1 from an octahedron whose faces are split `levels` times, with a unit
// normal per vertex; triangulated.
inline std::shared_ptr<const MeshData> sphere(int levels) {
    std::vector<Point3D> v = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<std::array<int, 3>> tris = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                            {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    auto mid = [&](int a, int b) {
        Vector3D m = (Vector3D(v[std::size_t(a)]) + Vector3D(v[std::size_t(b)])) * 0.5;
        m.normalize();
        v.emplace_back(m.x, m.y, m.z);
        return int(v.size()) - 1;
    };
    for (int l = 0; l < levels; ++l) {
        std::vector<std::array<int, 3>> next;
        for (const auto& t : tris) {
            const int a = mid(t[0], t[1]), b = mid(t[1], t[2]), c = mid(t[2], t[0]);
            next.push_back({t[0], a, c});
            next.push_back({a, t[1], b});
            next.push_back({c, b, t[2]});
            next.push_back({a, b, c});
        }
        tris = next;
    }
    std::vector<Vector3D> n;
    for (const Point3D& p : v) n.emplace_back(p.x, p.y, p.z);
    std::vector<Face> faces;
    for (const auto& t : tris) faces.push_back({{t[0], t[0]}, {t[1], t[1]}, {t[2], t[2]}});
    return geometry(v, n, faces, true);
}

// count square faces of edge 2 parallel to z = 0 at z = 0, 1, 2 ..., each given `copies` times
// (coincident copies tie with each other); triangulated.
inline std::shared_ptr<const MeshData> quadStack(int count, int copies) {
    std::vector<Point3D> v;
    std::vector<Face> faces;
    for (int i = 0; i < count; ++i) {
        const double z = i;
        const int b = int(v.size());
        v.insert(v.end(), {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}});
        for (int c = 0; c < copies; ++c)
            faces.push_back({{b, 0}, {b + 1, 0}, {b + 2, 0}, {b + 3, 0}});
    }
    return geometry(v, {{0, 0, 1}}, faces, true);
}

// A plane of n x n unit squares in z = 0 around the origin, sharing edges and vertices.
inline std::shared_ptr<const MeshData> grid(int n) {
    std::vector<Point3D> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) v.emplace_back(i - n / 2.0, j - n / 2.0, 0);
    std::vector<Face> faces;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            faces.push_back({{a, 0}, {a + 1, 0}, {a + n + 2, 0}, {a + n + 1, 0}});
        }
    return geometry(v, {{0, 0, 1}}, faces, true);
}

} // namespace meshtest
