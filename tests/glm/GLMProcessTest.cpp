// Processing of models: unitizing, dimensions, scaling, winding, facet and vertex normals,
// texture coordinates and welding, the fast ones against literal references.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "glm/GlmTestSupport.h"

using namespace glmtest;
using testsupport::TempDir;

namespace {

using V3 = std::array<float, 3>;

// The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 1 is thus (-1 + dx,
// -1, -1) and vertex 8 is (1 + dx, 1, 1); dx moves x alone.
std::vector<V3> cube(float dx) {
    std::vector<V3> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({(i & 1 ? 1.0f : -1.0f) + dx, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    return v;
}

TEST(GlmProcess, UnitizeCentresAndScalesTheLargestExtentToTwo) {
    // Just below the largest float, about 3.4e38. The extent from -big to big is 6e38 and no
    // longer fits a float, and neither does the sum of big and big / 2 that a midpoint might be
    // taken from.
    const float big = 3e38f;
    const struct {
        const char* name;
        std::vector<V3> vertices;
        float scale;
        V3 last; // where the last vertex ends
    } cases[] = {
        {"unit cube", cube(0), 1.0f, {1, 1, 1}},
        // Away from the origin the extent is still max - min.
        {"moved cube", cube(3), 1.0f, {1, 1, 1}},
        {"box", {{0, 0, 0}, {4, 2, 1}}, 0.5f, {1, 0.5f, 0.25f}},
        {"one point", {{5, 5, 5}}, 1.0f, {0, 0, 0}},
        {"two points on one spot", {{5, -2, 1}, {5, -2, 1}}, 1.0f, {0, 0, 0}},
        {"near the float range", {{big, 0, 0}, {-big, 0, 0}}, float(2.0 / (2.0 * big)), {-1, 0, 0}},
        {"beyond half the float range",
         {{big, 0, 0}, {big / 2, 0, 0}},
         2.0f / (big / 2),
         {-1, 0, 0}},
        // 2 / 5e-41 is beyond float: the factor is the largest float, the vertices still fit.
        {"smaller than float's normal numbers",
         {{1, 0, 5e-41f}, {1, 0, 0}},
         std::numeric_limits<float>::max(),
         {0, 0, -1}},
    };
    // For the box the largest extent is 4, so the factor is 2 / 4 = 0.5 about the centre (2, 1,
    // 0.5), and (4, 2, 1) ends at (1, 0.5, 0.25). An extent of zero gives the factor 1 and only
    // moves the points to the origin.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelPtr m = makeModel(c.vertices, {});
        // The returned float may be less than what the vertices were scaled by. In the smallest
        // case 2 / 5e-41 = 4e40 is cut to 3.4e38, which would put the last z at only -0.0085,
        // while -1 is expected.
        EXPECT_FLOAT_EQ(GLMLib::_glmUnitize(m.get()), c.scale);
        const V3 last = vertex(*m, m->numvertices);
        // The scale near the float range is subnormal, with fewer digits.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(last[k], c.last[k], 1e-5f) << k;
    }
    ModelPtr moved = makeModel(cube(3), {});
    GLMLib::_glmUnitize(moved.get());
    // Vertex 1 of the moved cube starts at (2, -1, -1). Less the centre (3, 0, 0) it becomes (-1,
    // -1, -1), so the centring reaches the first vertex as well as the last.
    EXPECT_EQ(vertex(*moved, 1), (V3{-1, -1, -1}));
}

TEST(GlmProcess, DimensionsAndScale) {
    ModelPtr m = makeModel({{2, -1, 0.5f}, {4, 1, 1}, {3, 0, 0.75f}}, {});
    // Filled with 9 so that an element the call fails to write shows up. The extents are 4 - 2, 1
    // - (-1) and 1 - 0.5.
    float d[3] = {9, 9, 9};
    GLMLib::_glmDimensions(m.get(), d);
    EXPECT_EQ(std::vector<float>(d, d + 3), (std::vector<float>{2, 2, 0.5f}));
    GLMLib::_glmScale(m.get(), -2);
    EXPECT_EQ(vertex(*m, 2), (V3{-8, -2, -2}));
    // Element 0 is no vertex.
    EXPECT_EQ(vertex(*m, 0), (V3{0, 0, 0}));

    ModelPtr empty = makeModel({}, {});
    // The array still holds the extents of the model above, so the zeros expected for a model
    // without vertices must be written by this call.
    GLMLib::_glmDimensions(empty.get(), d);
    EXPECT_EQ(std::vector<float>(d, d + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(GLMLib::_glmUnitize(empty.get()), 1.0f);
}

TEST(GlmProcess, FacetNormals) {
    ModelPtr m = makeModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}},
                           {{1, 2, 3}, {1, 3, 2}, {1, 2, 4}, {2, 2, 3}});
    GLMLib::_glmFacetNormals(m.get());
    ASSERT_EQ(m->numfacetnorms, 4u);
    // Five triples for four facets: normals are counted from 1, and the triple at 0 is a
    // placeholder. The findex check below relies on the same numbering.
    ASSERT_EQ(m->facetnorms.size(), 15u);
    const auto facet = [&](std::uint32_t i) {
        return V3{m->facetnorms[3 * i], m->facetnorms[3 * i + 1], m->facetnorms[3 * i + 2]};
    };
    // Triangles 1 and 2 have the same corners in opposite order, so their normals point opposite
    // ways: counter-clockwise seen from +z gives +z.
    EXPECT_EQ(facet(1), (V3{0, 0, 1}));
    EXPECT_EQ(facet(2), (V3{0, 0, -1}));
    // Degenerate triangles (collinear, or a vertex twice) get the zero vector, not NaN.
    EXPECT_EQ(facet(3), (V3{0, 0, 0}));
    EXPECT_EQ(facet(4), (V3{0, 0, 0}));
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m->triangles[i].findex, i + 1);

    // Where float products leave the float range the direction is still found.
    for (float size : {1e30f, 1e-25f, 3e38f}) {
        // The cross product is 2 x size x size. For 1e30 that is 2e60 and overflows a float, for
        // 1e-25 it is 2e-50 and becomes zero, and for 3e38 the edge of length 6e38 is already too
        // long.
        ModelPtr far = makeModel({{-size, 0, 0}, {size, 0, 0}, {0, size, 0}}, {{1, 2, 3}});
        GLMLib::_glmFacetNormals(far.get());
        EXPECT_EQ((V3{far->facetnorms[3], far->facetnorms[4], far->facetnorms[5]}), (V3{0, 0, 1}))
            << size;
    }
}

// Two triangles meeting at 90 degrees along the edge from vertex 1 to vertex 2.
ModelPtr hinge() {
    // The first triangle lies in the plane z = 0 with normal +z, the second in x = 0 with normal
    // +x. The dot product of the two normals is therefore 0, which the angle tests below compare
    // with the cosine of their limit.
    return makeModel({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 3, 2}, {1, 2, 4}});
}

TEST(GlmProcess, VertexNormalsDoNotSmoothAcrossSharperEdges) {
    ModelPtr m = hinge();
    GLMLib::_glmFacetNormals(m.get());
    // The cosine of 35 degrees is 0.82 and the facets' dot product is 0, so nothing is averaged.
    // Vertices 1 and 2 get two normals, vertices 3 and 4 one: 6, stored in 7 triples or 21 floats.
    GLMLib::_glmVertexNormal(m.get(), 35);
    // Each face keeps its own facet normal at every corner: vertices 1 and 2 get two normals.
    EXPECT_EQ(m->numnormals, 6u);
    EXPECT_EQ(m->normals.size(), 21u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(normal(*m, m->triangles[0].nindices[k]), (V3{0, 0, 1})) << k;
        EXPECT_EQ(normal(*m, m->triangles[1].nindices[k]), (V3{1, 0, 0})) << k;
    }
    EXPECT_NE(m->triangles[0].nindices[0], m->triangles[1].nindices[0]);
}

TEST(GlmProcess, VertexNormalsSmoothWithinTheAngle) {
    ModelPtr m = hinge();
    GLMLib::_glmFacetNormals(m.get());
    // The cosine of 100 degrees is -0.17, below the dot product of 0, so the facets now count as
    // smooth and one normal per vertex is left.
    GLMLib::_glmVertexNormal(m.get(), 100);
    EXPECT_EQ(m->numnormals, 4u);
    // The sum of (0, 0, 1) and (1, 0, 0) is (1, 0, 1), whose length is the root of 2.
    const float h = 1.0f / std::sqrt(2.0f);
    for (int k : {0, 2}) {
        // Corner 0 is vertex 1 in both, corner 2 of the first and corner 1 of the second is
        // vertex 2: one shared normal each, the normalised sum of the two facets.
        const std::uint32_t a = m->triangles[0].nindices[k == 0 ? 0 : 2];
        const std::uint32_t b = m->triangles[1].nindices[k == 0 ? 0 : 1];
        EXPECT_EQ(a, b);
        const V3 n = normal(*m, a);
        EXPECT_FLOAT_EQ(n[0], h);
        EXPECT_FLOAT_EQ(n[1], 0);
        EXPECT_FLOAT_EQ(n[2], h);
    }
    // Vertices 3 and 4 belong to one triangle only and keep that facet's normal, whatever the
    // angle.
    EXPECT_EQ(normal(*m, m->triangles[0].nindices[1]), (V3{0, 0, 1}));
    EXPECT_EQ(normal(*m, m->triangles[1].nindices[2]), (V3{1, 0, 0}));
}

TEST(GlmProcess, VertexWithoutTriangleIsReported) {
    std::vector<V3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Vertices 4 to 18 are used by no triangle. Of these 15 the first ten are reported singly and
    // the other five in one closing line.
    for (int i = 0; i < 15; ++i) vertices.push_back({float(i), 5, 5});
    ModelPtr one = makeModel({{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {0, 1, 0}}, {{1, 3, 4}});
    ModelPtr many = makeModel(vertices, {{1, 2, 3}});
    for (GLMModel* m : {one.get(), many.get()}) GLMLib::_glmFacetNormals(m);
    const std::string line = "GLMLib::_glmVertexNormal() -> vertex without a triangle "
                             "encountered.\n";
    EXPECT_EQ(captureStderr([&] { GLMLib::_glmVertexNormal(one.get(), 35); }), line);
    // The unused vertex gets no normal, only the three that belong to the triangle.
    EXPECT_EQ(one->numnormals, 3u);
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += line;
    expected += "GLMLib::_glmVertexNormal() -> further vertices without a triangle not reported "
                "[5].\n";
    EXPECT_EQ(captureStderr([&] { GLMLib::_glmVertexNormal(many.get(), 35); }), expected);
}

TEST(GlmProcess, VertexUsedTwiceByOneTriangleGivesBothCornersANormal) {
    ModelPtr m = makeModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 1, 2}});
    GLMLib::_glmFacetNormals(m.get());
    GLMLib::_glmVertexNormal(m.get(), 35);
    for (const GLMTriangle& t : m->triangles)
        for (std::uint32_t n : t.nindices) {
            // Index 0 is the placeholder in front of the normals, so a corner pointing there, or
            // beyond numnormals, would have no normal of its own. The second triangle meets vertex
            // 1 at two corners, and both are checked.
            EXPECT_GE(n, 1u);
            EXPECT_LE(n, m->numnormals);
        }
    // The degenerate triangle came last, so the first triangle's facet is vertex 1's reference.
    EXPECT_EQ(normal(*m, m->triangles[0].nindices[0]), (V3{0, 0, 1}));
}

// The vertex normal rule step by step: one list per vertex with each triangle put in front,
// the first corner with the vertex set.
void literalVertexNormals(GLMModel& m, float angle) {
    // The cosine is taken in double and then rounded to float, because the strict comparison below
    // can turn on the last bit.
    const float cosAngle = float(std::cos(double(angle) * std::numbers::pi / 180.0));
    std::vector<std::vector<std::uint32_t>> lists(m.numvertices + 1);
    for (std::uint32_t t = 0; t < m.numtriangles; ++t)
        for (std::uint32_t v : m.triangles[t].vindices) lists[v].insert(lists[v].begin(), t);
    const auto facet = [&](std::uint32_t t) { return &m.facetnorms[3 * m.triangles[t].findex]; };
    const auto dot = [](const float* a, const float* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    m.normals.assign(3, 0.0f);
    for (std::uint32_t i = 1; i <= m.numvertices; ++i) {
        const std::vector<std::uint32_t>& list = lists[i];
        if (list.empty()) continue;
        std::vector<bool> averaged(list.size());
        float sum[3] = {0, 0, 0};
        bool any = false;
        for (std::size_t j = 0; j < list.size(); ++j) {
            // Each facet is compared with the reference facet only, not with its neighbours. The
            // comparison is strict: at 0 degrees the cosine is 1, so even the reference can fail
            // against itself, and any then stays false.
            if (dot(facet(list[j]), facet(list[0])) > cosAngle) {
                averaged[j] = any = true;
                for (int k = 0; k < 3; ++k) sum[k] += facet(list[j])[k];
            }
        }
        std::uint32_t a = 0;
        if (any) {
            const float l = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            for (float& s : sum) s /= l;
            // The shared normal is stored before the single ones of this vertex. The caller
            // compares whole arrays, so a different order would fail even with equal directions.
            a = std::uint32_t(m.normals.size() / 3);
            m.normals.insert(m.normals.end(), sum, sum + 3);
        }
        for (std::size_t j = 0; j < list.size(); ++j) {
            GLMTriangle& t = m.triangles[list[j]];
            // Finds one corner per triangle, which is enough only because randomMesh never uses a
            // vertex twice in a triangle.
            const int k = t.vindices[0] == i ? 0 : t.vindices[1] == i ? 1 : 2;
            if (averaged[j]) {
                t.nindices[k] = a;
            } else {
                // The index is taken before the insertion and so names the triple about to be
                // added. The facet normal is copied as it is, without being normalised again.
                t.nindices[k] = std::uint32_t(m.normals.size() / 3);
                m.normals.insert(m.normals.end(), facet(list[j]), facet(list[j]) + 3);
            }
        }
    }
    m.numnormals = std::uint32_t(m.normals.size() / 3 - 1);
}

// Random meshes: a bumpy grid (neighbours nearly coplanar) and loose triangles over few
// vertices, every triangle with three distinct vertices and a facet normal.
ModelPtr randomMesh(std::mt19937& rng, bool grid) {
    std::uniform_real_distribution<float> coordinate(-1, 1), bump(-0.3f, 0.3f);
    std::vector<V3> vertices;
    std::vector<Triple> triangles;
    const int n = 6;
    if (grid) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) vertices.push_back({float(x), float(y), bump(rng)});
        for (std::uint32_t y = 0; y + 1 < n; ++y)
            for (std::uint32_t x = 0; x + 1 < n; ++x) {
                // The corners of one grid cell, counted from 1. In the first cell a = 1, b = 2, c
                // = 7 and d = 8, with c and d in the next row.
                const std::uint32_t a = y * n + x + 1, b = a + 1, c = a + n, d = c + 1;
                triangles.push_back({a, b, d});
                // Both choices cover the other half of the cell, but {d, a, c} runs the other way
                // round. Its normal then points down, so the mesh also has neighbours that face
                // nearly opposite ways.
                triangles.push_back(rng() % 2 ? Triple{a, d, c} : Triple{d, a, c});
            }
    } else {
        for (int i = 0; i < 10; ++i)
            vertices.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
        while (triangles.size() < 30) {
            const Triple t = {std::uint32_t(rng() % 10 + 1), std::uint32_t(rng() % 10 + 1),
                              std::uint32_t(rng() % 10 + 1)};
            // Triples with a repeated vertex are drawn again. They would have no facet normal and
            // would break the one-corner search in literalVertexNormals.
            if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) triangles.push_back(t);
        }
    }
    ModelPtr m = makeModel(vertices, triangles);
    GLMLib::_glmFacetNormals(m.get());
    for (std::uint32_t i = 1; i <= m->numfacetnorms; ++i)
        EXPECT_NE(m->facetnorms[3 * i] * m->facetnorms[3 * i] +
                      m->facetnorms[3 * i + 2] * m->facetnorms[3 * i + 2] +
                      m->facetnorms[3 * i + 1] * m->facetnorms[3 * i + 1],
                  0.0f);
    return m;
}

TEST(GlmProcess, VertexNormalsEqualTheLiteralRule) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Grids come in even rounds and so meet the angles 0, 35 and 100; the loose triangles of
        // odd rounds meet 10, 90 and 180.
        const float angle = std::array<float, 6>{0, 10, 35, 90, 100, 180}[round % 6];
        ModelPtr fast = randomMesh(rng, round % 2 == 0);
        ModelPtr literal = makeModel({}, {});
        literal->numvertices = fast->numvertices;
        literal->vertices = fast->vertices;
        literal->numtriangles = fast->numtriangles;
        // Copied before either rule runs, because both write the corners' normal indices. The
        // facet normals are copied too instead of being computed again, so both sides start from
        // the same bits.
        literal->triangles = fast->triangles;
        literal->numfacetnorms = fast->numfacetnorms;
        literal->facetnorms = fast->facetnorms;
        GLMLib::_glmVertexNormal(fast.get(), angle);
        literalVertexNormals(*literal, angle);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(fast->numnormals, literal->numnormals);
        // The floats must be equal exactly, so the sums have to be formed in the same order on
        // both sides, not merely come close.
        ASSERT_EQ(fast->normals, literal->normals);
        for (std::uint32_t t = 0; t < fast->numtriangles; ++t)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(fast->triangles[t].nindices[k], literal->triangles[t].nindices[k]);
    }
}

// The weld rule step by step: every vertex against every unique vertex before it.
void literalWeld(GLMModel& m, float epsilon) {
    std::vector<float> unique(3, 0.0f);
    std::vector<std::uint32_t> newIndex(m.numvertices + 1);
    for (std::uint32_t i = 1; i <= m.numvertices; ++i) {
        const float* v = &m.vertices[3 * i];
        std::uint32_t found = 0;
        // The lowest matching unique vertex wins, and comparison is with kept vertices only. With
        // epsilon 1 and points at 0, 0.9 and 1.8, the second joins the first, but the third stays
        // although it is near the second.
        for (std::uint32_t u = 1; u < unique.size() / 3 && !found; ++u)
            if (GLMLib::_glmEqual(&unique[3 * u], v, epsilon)) found = u;
        if (!found) {
            found = std::uint32_t(unique.size() / 3);
            unique.insert(unique.end(), v, v + 3);
        }
        newIndex[i] = found;
    }
    // Only after every vertex has its new number are the corners rewritten. A triangle may end up
    // with the same vertex twice; it is kept.
    for (GLMTriangle& t : m.triangles)
        for (std::uint32_t& v : t.vindices) v = newIndex[v];
    m.vertices = unique;
    m.numvertices = std::uint32_t(unique.size() / 3 - 1);
}

TEST(GlmProcess, WeldEqualsTheLiteralRule) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const float epsilon = std::array<float, 5>{0.001f, 0.5f, 1.0f, 0.07f, 3.0f}[round % 5];
        // Coordinates on a lattice of half epsilons with a little noise: many pairs lie just
        // within or just beyond epsilon, and some points coincide.
        std::uniform_int_distribution<int> step(-6, 6);
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        std::vector<V3> vertices;
        for (int i = 0; i < 60; ++i) {
            V3 p;
            // Lattice steps are half an epsilon, so two steps apart is epsilon itself, and noise
            // of up to 0.02 epsilon on either side tips such a pair over or under the limit. About
            // one coordinate in three stays without noise.
            for (float& c : p) c = (float(step(rng)) / 2 + (rng() % 3 ? noise(rng) : 0)) * epsilon;
            if (i > 0 && rng() % 5 == 0) p = vertices[rng() % vertices.size()];
            vertices.push_back(p);
        }
        std::vector<Triple> triangles;
        for (int i = 0; i < 40; ++i)
            triangles.push_back({std::uint32_t(rng() % 60 + 1), std::uint32_t(rng() % 60 + 1),
                                 std::uint32_t(rng() % 60 + 1)});
        // Two models from the same data, since both weldings change their model in place.
        ModelPtr fast = makeModel(vertices, triangles), literal = makeModel(vertices, triangles);
        GLMLib::_glmWeld(fast.get(), epsilon);
        literalWeld(*literal, epsilon);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(fast->numvertices, literal->numvertices);
        ASSERT_EQ(fast->vertices, literal->vertices);
        ASSERT_EQ(cornersOf(*fast).v, cornersOf(*literal).v);
    }
}

TEST(GlmProcess, WeldMergesVerticesWithinEpsilon) {
    ModelPtr m = makeModel({{0, 0, 0}, {1, 0, 0}, {0, 0, 0.0001f}, {-0.0f, 1, 0}, {0, 1, 0}},
                           {{1, 2, 3}, {3, 4, 5}});
    GLMLib::_glmWeld(m.get(), 0.001f);
    EXPECT_EQ(m->numvertices, 3u);
    EXPECT_EQ(m->vertices.size(), 12u);
    EXPECT_EQ(vertex(*m, 2), (V3{1, 0, 0}));
    // Vertex 3 is 0.0001 away from vertex 1 and joins it, which leaves the first triangle with a
    // repeated corner. Vertices 4 and 5 differ only in the sign of a zero and must also become
    // one.
    EXPECT_EQ(cornersOf(*m).v, (std::vector<Triple>{{1, 2, 1}, {1, 3, 3}}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float epsilon;
        std::uint32_t remaining;
    } cases[] = {{0.0f, 4}, {-1.0f, 4}, {nan, 4}, {inf, 1}, {1e-30f, 3}, {2.5f, 2}};
    // With epsilon 0 even the two equal points stay apart, so the distance has to be strictly less
    // than epsilon. With 2.5 the point at 2 joins the one at 0, while 4 is too far from 0 and
    // remains: two vertices.
    for (const auto& c : cases) {
        ModelPtr w = makeModel({{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {{1, 2, 3}});
        GLMLib::_glmWeld(w.get(), c.epsilon);
        EXPECT_EQ(w->numvertices, c.remaining) << c.epsilon;
    }
    // A vertex that is not finite equals nothing, not even itself.
    ModelPtr odd = makeModel({{nan, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {inf, 0, 0}, {1, 0, 0}}, {});
    GLMLib::_glmWeld(odd.get(), 1.0f);
    EXPECT_EQ(odd->numvertices, 5u);
}

TEST(GlmProcess, ReverseWindingTwiceRestoresTheModel) {
    TempDir dir;
    // The face has four corners and is read as triangles. Its position, texture and normal indices
    // differ from one another, so swapping one kind but not the others would be noticed.
    ReadResult r = readObj(dir, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\nvn 0 0 1\nvn 0 1 0\n"
                                "vt 0 0\nvt 1 0\nvt 0 1\n"
                                "f 1/1/1 2/2/2 3/3/1 4/1/2\n");
    ASSERT_TRUE(r.model);
    GLMModel& m = *r.model;
    GLMLib::_glmFacetNormals(&m);
    const Corners before = cornersOf(m);
    const std::vector<float> normals = m.normals, facets = m.facetnorms;

    GLMLib::_glmReverseWinding(&m);
    const Corners once = cornersOf(m);
    for (std::size_t i = 0; i < before.v.size(); ++i) {
        // Corners 0 and 2 change places and the middle one stays; normals and texture coordinates
        // must move along with their positions.
        EXPECT_EQ(once.v[i], (Triple{before.v[i][2], before.v[i][1], before.v[i][0]}));
        EXPECT_EQ(once.n[i], (Triple{before.n[i][2], before.n[i][1], before.n[i][0]}));
        EXPECT_EQ(once.t[i], (Triple{before.t[i][2], before.t[i][1], before.t[i][0]}));
    }
    EXPECT_EQ(normal(m, 1), (V3{0, 0, -1}));
    EXPECT_EQ(m.facetnorms[5], -facets[5]);

    GLMLib::_glmReverseWinding(&m);
    const Corners twice = cornersOf(m);
    EXPECT_EQ(twice.v, before.v);
    EXPECT_EQ(twice.n, before.n);
    EXPECT_EQ(twice.t, before.t);
    // Exact equality is fair here: turning a float's sign twice gives back the same value.
    EXPECT_EQ(m.normals, normals);
    EXPECT_EQ(m.facetnorms, facets);
}

TEST(GlmProcess, LinearTextureProjectsOntoXZ) {
    ModelPtr m = makeModel({{-1, 5, -1}, {1, 5, -1}, {1, 0, 1}, {0, 2, 0}}, {{1, 2, 3}, {1, 3, 4}});
    // With the factor 0.4, x and z map to (0.4 x + 1) / 2. So -1 gives 0.3, 1 gives 0.7 and 0
    // gives 0.5; y only enters through the extent.
    GLMLib::_glmLinearTexture(m.get());
    ASSERT_EQ(m->numtexcoords, 4u);
    ASSERT_EQ(m->texcoords.size(), 10u);
    // The largest extent is y's 5: s = 2 / 5.
    EXPECT_FLOAT_EQ(m->texcoords[2], (-1 * 0.4f + 1) / 2);
    EXPECT_FLOAT_EQ(m->texcoords[3], (-1 * 0.4f + 1) / 2);
    EXPECT_FLOAT_EQ(m->texcoords[6], (1 * 0.4f + 1) / 2);
    EXPECT_FLOAT_EQ(m->texcoords[8], 0.5f);
    // One texture coordinate is made per vertex, under the same number, so the corners' two index
    // lists must agree.
    EXPECT_EQ(cornersOf(*m).t, cornersOf(*m).v);
}

TEST(GlmProcess, SpheremapTextureFollowsTheNormals) {
    ModelPtr m = makeModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
    m->normals = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.6f, 0.8f, 0, 0, 0, 0, 1e-23f, 1e-22f, 0};
    m->numnormals = 6;
    // Corners 1 to 3 use normals 2 to 4, so that a mix-up of vertex and normal numbers would show
    // in the last check.
    for (int k = 0; k < 3; ++k) m->triangles[0].nindices[k] = std::uint32_t(k + 2);
    GLMLib::_glmSpheremapTexture(m.get());
    ASSERT_EQ(m->numtexcoords, 6u);
    // A normal so short that its squares underflow still gives coordinates.
    EXPECT_TRUE(std::isfinite(m->texcoords[12]) && std::isfinite(m->texcoords[13]));
    const std::vector<std::array<float, 2>> expected = {
        {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {1, float(std::acos(0.6) / std::numbers::pi)}, {0, 0}};
    // The second coordinate is the angle from the x axis over pi: 0 for (1, 0, 0), a half for y
    // and z, and acos(0.6) / pi = 0.295 for (0.6, 0.8, 0). The zero normal gives (0, 0).
    for (std::uint32_t i = 1; i <= 5; ++i) {
        EXPECT_FLOAT_EQ(m->texcoords[2 * i], expected[i - 1][0]) << i;
        EXPECT_FLOAT_EQ(m->texcoords[2 * i + 1], expected[i - 1][1]) << i;
    }
    EXPECT_EQ(cornersOf(*m).t, (std::vector<Triple>{{2, 3, 4}}));
}

TEST(GlmProcessDeathTest, OperationsWithoutTheirDataAbort) {
    ModelPtr m = makeModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
    // The model has neither facet nor vertex normals yet. Each statement runs in a child process,
    // so the model here is untouched by the abort and can serve the next check. The message is a
    // regular expression, hence the escaped brackets.
    EXPECT_DEATH(GLMLib::_glmVertexNormal(m.get(), 35),
                 "GLMLib::_glmVertexNormal\\(\\) -> assertion failed \\[model->facetnorms\\]\\.");
    EXPECT_DEATH(GLMLib::_glmSpheremapTexture(m.get()),
                 "GLMLib::_glmSpheremapTexture\\(\\) -> assertion failed \\[model->normals\\]\\.");
    EXPECT_DEATH(GLMLib::_glmDimensions(m.get(), nullptr),
                 "GLMLib::_glmDimensions\\(\\) -> assertion failed \\[dimensions\\]\\.");
    EXPECT_DEATH(GLMLib::_glmUnitize(nullptr),
                 "GLMLib::_glmUnitize\\(\\) -> assertion failed \\[model\\]\\.");
}

} // namespace
