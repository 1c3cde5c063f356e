// The triangle test through the hierarchy against the loop over every triangle, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "ObjectFixtures.h"
#include "objects/HitContext.h"
#include "objects/Mesh.h"
#include "support/HitSupport.h"
#include "support/MeshSupport.h"
#include "support/RandomCases.h"

using namespace meshtest;
using testsupport::sameRecord;

namespace {

using testsupport::Rng;

// Triangles anywhere in [-1, 1]^3, crossing each other.
std::shared_ptr<const MeshData> soup(Rng& rng, int count) {
    std::vector<Point3D> v;
    std::vector<Face> faces;
    for (int i = 0; i < count; ++i) {
        const Point3D c(rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1));
        for (int k = 0; k < 3; ++k)
            v.push_back(c + Vector3D(rng.uni(-0.3, 0.3), rng.uni(-0.3, 0.3), rng.uni(-0.3, 0.3)));
        faces.push_back({{3 * i, 0}, {3 * i + 1, 0}, {3 * i + 2, 0}});
    }
    return geometry(v, {{0, 0, 1}}, faces, true);
}

// A point of the mesh: a vertex, the middle of an edge or of a triangle, in object space.
Point3D pointOn(Rng& rng, const MeshData& g) {
    const MeshTriangle& t = g.triangleList[std::size_t(rng.pick(g.triangleCount()))];
    const Point3D& a = g.vertexList[std::size_t(t.corners[0].vertexIndex)];
    const Point3D& b = g.vertexList[std::size_t(t.corners[1].vertexIndex)];
    const Point3D& c = g.vertexList[std::size_t(t.corners[2].vertexIndex)];
    switch (rng.pick(4)) {
    case 0:
        return a;
    case 1:
        return a + (b - a) * 0.5;
    case 2:
        return a + (b - a) * rng.uni(0, 1);
    default:
        return a + (b - a) * (1.0 / 3) + (c - a) * (1.0 / 3);
    }
}

// An object-space ray of one of the kinds that trouble hierarchies, taken to world space.
Ray randomRay(Rng& rng, const Mesh& m) {
    const MeshData& g = m.geometry();
    const Box& b = g.vertexBounds;
    auto inBox = [&](double grow) {
        Point3D p;
        for (int k = 0; k < 3; ++k) {
            const double h = (b.hi[k] - b.lo[k]) * grow + 0.1;
            (&p.x)[k] = rng.uni(b.lo[k] - h, b.hi[k] + h);
        }
        return p;
    };
    Point3D s;
    Vector3D d = rng.direction() * (rng.chance(0.2) ? rng.uni(1e-3, 100) : 1.0);
    switch (rng.pick(8)) {
    case 0: // from around the mesh
        s = inBox(1);
        break;
    case 1: // from inside its box
        s = inBox(0);
        break;
    case 2: // through a vertex, an edge or a face's middle
        s = inBox(1);
        d = (pointOn(rng, g) - s) * rng.uni(0.3, 3);
        break;
    case 3: { // from a point of a face, along it, or nearly
        const MeshTriangle& t = g.triangleList[std::size_t(rng.pick(g.triangleCount()))];
        const Point3D& a = g.vertexList[std::size_t(t.corners[0].vertexIndex)];
        const Point3D& b1 = g.vertexList[std::size_t(t.corners[1].vertexIndex)];
        const Point3D& c = g.vertexList[std::size_t(t.corners[2].vertexIndex)];
        s = pointOn(rng, g);
        const Vector3D n = normalized((b1 - a).cross(c - a));
        d = (b1 - a) * rng.uni(-1, 1) + (c - a) * rng.uni(-1, 1);
        static const double tilt[] = {0, 1e-15, -1e-12, 1e-9, 1e-6};
        d = d + n * (d.length() * tilt[rng.pick(5)]);
        s = s + d * rng.uni(-2, 0);
        break;
    }
    case 4: { // along an axis, with signed zeros
        s = inBox(0.5);
        const double z = rng.chance(0.5) ? 0.0 : -0.0;
        const int axis = rng.pick(3);
        const double sign = rng.chance(0.5) ? 1 : -1;
        d = Vector3D(axis == 0 ? sign : z, axis == 1 ? sign : z, axis == 2 ? sign : z);
        if (rng.chance(0.5)) { // through a vertex or an edge
            const Point3D p = pointOn(rng, g);
            if (axis != 0) s.x = p.x;
            if (axis != 1) s.y = p.y;
            if (axis != 2) s.z = p.z;
        }
        break;
    }
    case 5: // from far away, beyond the hierarchy's reach
        s = Point3D(0, 0, 0) +
            Vector3D(rng.uni(-1, 1), rng.uni(-1, 1), 1) * (1e7 * (b.maxAbs() + 1));
        d = pointOn(rng, g) - s;
        break;
    case 6: // a bundle's neighbour of a ray through a vertex
        s = inBox(1);
        d = (pointOn(rng, g) - s) + rng.direction() * 1e-9;
        break;
    default: // a degenerate direction
        s = inBox(1);
        d = rng.chance(0.5) ? Vector3D(0, 0, 0) : Vector3D(1e-200, 0, 1e-200);
        break;
    }
    return Ray(transformPoint(m.transformation, s), transformVector(m.transformation, d));
}

std::string describe(const Ray& r) {
    std::ostringstream s;
    s << std::hexfloat << "ray from (" << r.start.x << ", " << r.start.y << ", " << r.start.z
      << ") along (" << r.dir.x << ", " << r.dir.y << ", " << r.dir.z << ")";
    return s.str();
}

bool holds(const Box& b, const Point3D& p) {
    return p.x >= b.lo[0] && p.x <= b.hi[0] && p.y >= b.lo[1] && p.y <= b.hi[1] && p.z >= b.lo[2] &&
           p.z <= b.hi[2];
}

// hit and firstHit against the loop over every triangle; returns the number of records.
int expectSameRecords(const Mesh& m, const Ray& ray) {
    HitList fast, every, first;
    const bool f = m.hit(ray, fast);
    const bool e = m.hitEveryTriangle(ray, every);
    const bool one = m.firstHit(ray, first);
    EXPECT_EQ(f, e) << describe(ray);
    EXPECT_EQ(one, e) << describe(ray);
    if (!f || !e) return 0;
    EXPECT_EQ(fast.numHits, every.numHits) << describe(ray);
    if (fast.numHits != every.numHits) return 0;
    Box local;
    EXPECT_TRUE(m.localBounds(local));
    for (int k = 0; k < fast.numHits; ++k) {
        EXPECT_TRUE(sameRecord(fast.hits[k], every.hits[k])) << describe(ray) << ", record " << k;
        EXPECT_TRUE(holds(local, every.hits[k].hitPoint)) << describe(ray) << ", record " << k;
    }
    if (one) {
        EXPECT_TRUE(sameRecord(first.hits[0], every.hits[0])) << describe(ray);
    }
    return every.numHits;
}

} // namespace

TEST(MeshHierarchy, FindsWhatEveryTriangleGives) {
    Rng rng(2024);
    struct Case {
        const char* name;
        std::shared_ptr<const MeshData> geometry;
        bool smooth;
    };
    const Case cases[] = {
        {"sphere", sphere(3), true},
        {"cube", cube(true), false},
        {"grid of shared edges", grid(8), false},
        {"crossing triangles", soup(rng, 300), false},
        // 30 layers of two coincident quads: 60 records and more, ties among them, a full list.
        {"coincident layers", quadStack(30, 2), false},
        // 70 layers: more records than the walk keeps, which leaves them to the loop.
        {"many layers", quadStack(70, 1), true},
    };
    const double epsilons[] = {1e-6, 0, 1e-3, -0.5, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int placement = 0; placement < 3; ++placement) {
            Mesh m(c.geometry, c.name);
            m.smoothShading = c.smooth;
            objtest::Pose pose;
            if (placement == 1) pose = {{1, -2, 0.5}, 35, {1, 2, 3}, {2, 0.5, 1}};
            if (placement == 2) pose = {{100, 0, -300}, -70, {0, 1, 0}, {30, 30, 30}};
            objtest::place(m, pose);
            int records = 0, full = 0;
            for (int i = 0; i < 3000; ++i) {
                HitContext context;
                context.meshEpsilon = epsilons[rng.pick(5)];
                Ray ray = randomRay(rng, m);
                if (rng.chance(0.9)) ray.hitContext = &context;
                const int n = expectSameRecords(m, ray);
                records += n;
                full += n == HitList::MAX_HITS;
                if (testing::Test::HasFailure()) return;
            }
            EXPECT_GT(records, 1000); // the rays do reach the triangles
            if (std::string(c.name).find("layers") != std::string::npos) {
                EXPECT_GT(full, 10);
            }
        }
    }
}

// Straight along a stack of coincident layers through their diagonals: every layer gives four
// records of one time, and the list keeps 50 of them.
TEST(MeshHierarchy, TiesAtTheFarEndOfAFullListResolveAsInTheLoop) {
    for (int layers : {13, 16, 30}) {
        Mesh m(quadStack(layers, 2), "stack");
        objtest::place(m, {});
        for (const Point3D& s : {Point3D(0, 0, -5), Point3D(0.5, 0.5, -5), Point3D(-1, 1, -5),
                                 Point3D(0.25, 0.5, 100)}) {
            const Ray ray(s, Vector3D(0, 0, s.z < 0 ? 1 : -1));
            const int n = expectSameRecords(m, ray);
            EXPECT_GE(n, std::min(HitList::MAX_HITS, 2 * layers)) << layers;
        }
    }
}
