// Meshes: triangulation, the triangle and convex tests, coordinates, extents, drawing, sharing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/Cube.h"
#include "objects/EarCutting.h"
#include "objects/HitContext.h"
#include "objects/Mesh.h"
#include "support/MeshSupport.h"
#include "support/TestSupport.h"

using namespace meshtest;
using objtest::expectNear;

namespace {

// The triangles as "(v,n)(v,n)(v,n)", separated by blanks.
std::string trianglesOf(const MeshData& g) {
    std::ostringstream s;
    for (std::size_t i = 0; i < g.triangleList.size(); ++i) {
        if (i) s << " ";
        for (const FaceCorner& c : g.triangleList[i].corners)
            s << "(" << c.vertexIndex << "," << c.normalIndex << ")";
    }
    return s.str();
}

// One face over all the vertices in order, corner k with normal index k.
std::shared_ptr<const MeshData> polygon(const std::vector<Point3D>& v, bool triangulate = true) {
    // Each corner's normal index equals its vertex index, so a triangle list that prints as
    // (3,3)(0,0)(1,1) shows that every cut corner kept its own normal.
    Face f;
    std::vector<Vector3D> n;
    for (int k = 0; k < int(v.size()); ++k) {
        f.emplace_back(k, k);
        // The listed normal is +z even for the polygons in planes x = 5 and y = -1. The projection
        // those cases expect therefore has to follow from the corners, not from this list.
        n.emplace_back(0, 0, 1);
    }
    return geometry(v, n, {f}, triangulate);
}

// Counter-clockwise seen from +z. The cut runs along the diagonal from corner 1 to corner 3, so
// points with x + y < 1 lie in triangle 0 and those with x + y > 1 in triangle 1.
const std::vector<Point3D> unitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

} // namespace

// Triangles are listed in the order they are cut, each as previous corner, cut corner, next
// corner. In the case of three corners, the neighbours of corner 2 are 1 apart, against 5 for
// corner 1 and about 5.1 for corner 0, so corner 2 is cut and the text is (1,1)(2,2)(0,0). Ties go
// to the first corner: all four diagonals of the square are equally long, so corner 0 goes first.
// In the dart, corners 0 and 2 tie at distance 1 and corner 0 wins.
TEST(MeshTriangulation, CutsEachFaceAtTheCornerWithTheClosestNeighbours) {
    struct Case {
        const char* name;
        std::vector<Point3D> corners;
        const char* triangles;
    } cases[] = {
        {"a quad counter-clockwise", unitSquare, "(3,3)(0,0)(1,1) (3,3)(1,1)(2,2)"},
        {"a triangle cut at its first corner of closest neighbours",
         {{0, 0, 0}, {1, 0, 0}, {0, 5, 0}},
         "(1,1)(2,2)(0,0)"},
        {"a quad clockwise: no convex corner, cuts from the first",
         {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
         "(3,3)(0,0)(1,1) (3,3)(1,1)(2,2)"},
        {"a dart, cut through its reflex corner",
         {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}},
         "(3,3)(0,0)(1,1) (1,1)(2,2)(3,3)"},
        // Projected on (y, z), the plane the face's normal chooses; on (x, y) its corners
        // would all be one point.
        {"a dart in a plane x = 5",
         {{5, 0, 0}, {5, 2, 1}, {5, 0, 2}, {5, 1, 1}},
         "(3,3)(0,0)(1,1) (1,1)(2,2)(3,3)"},
        {"a dart in a plane y = -1, on (z, x)",
         {{0, -1, 0}, {1, -1, 2}, {2, -1, 0}, {1, -1, 1}},
         "(3,3)(0,0)(1,1) (1,1)(2,2)(3,3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = polygon(c.corners);
        EXPECT_EQ(trianglesOf(*g), c.triangles);
        EXPECT_TRUE(g->triangulated);
    }
}

TEST(MeshTriangulation, SaysHowManyTrianglesOnOneLine) {
    // The helper hands out const geometry, so the test copies it into a mutable object before
    // triangulating in place.
    auto g = std::make_shared<MeshData>(*polygon(unitSquare, false));
    const std::string out = testsupport::captureStdout([&] { g->triangulate(); });
    EXPECT_EQ(out, "Triangulating mesh, done (2 triangles generated).\n");
    EXPECT_EQ(g->triangleCount(), 2);
}

// The heap finds the cuts that scanning every corner finds, for polygons of every kind:
// convex either way round, star-shaped, self-crossing, with repeated and collinear corners.
TEST(MeshTriangulation, LargeFacesAreCutAsByScanning) {
    // The fixed seed makes a failing trial repeatable with the same standard library.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> uni(-1, 1);
    for (int trial = 0; trial < 400; ++trial) {
        // Trials 0 to 299 give 3 to 42 corners, trials 300 to 399 give 50 to 545 in steps of 5.
        // The kind of polygon is trial % 5, and since 40 is a multiple of 5, small sizes and kinds
        // go together: the convex counter-clockwise ones have 3, 8, 13 and so on up to 38 corners.
        const int n = trial < 300 ? 3 + trial % 40 : 50 + 5 * (trial - 300);
        std::vector<Point2D> p;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * PI * i / n;
            switch (trial % 5) {
            case 0: // convex
                p.emplace_back(std::cos(a), std::sin(a));
                break;
            case 1: // convex, clockwise
                p.emplace_back(std::cos(a), -std::sin(a));
                break;
            case 2: { // star-shaped
                // The radius lies between 0.3 and 1 while the angle only grows, so the outline
                // goes round the origin once and does not cross itself, though it may have many
                // reflex corners.
                const double r = 0.3 + 0.7 * (uni(rng) + 1) / 2;
                p.emplace_back(r * std::cos(a), r * std::sin(a));
                break;
            }
            case 3: // anywhere
                p.emplace_back(uni(rng), uni(rng));
                break;
            default: // on a coarse grid: repeated points, collinear runs, equal distances
                // Rounding leaves the integers -3 to 3 on each axis, 49 points in all, so the
                // trials with 50 corners or more must repeat some of them.
                p.emplace_back(std::round(3 * uni(rng)), std::round(3 * uni(rng)));
                break;
            }
        }
        std::vector<std::array<int, 3>> heap, scan;
        cutEars(p.data(), n, heap);
        cutEarsByScanning(p.data(), n, scan);
        // The lists are compared triple by triple in order, so a different choice between equally
        // good corners fails as well as a wrong triangle. The assertion ends the test at the first
        // such trial.
        ASSERT_EQ(heap, scan) << "trial " << trial << ", " << n << " corners";
        // Each cut removes one corner until a triangle is left, so n corners give n - 2 triangles,
        // also where the outline crosses itself or corners coincide.
        EXPECT_EQ(int(heap.size()), n - 2);
    }
}

TEST(MeshHit, TheQuadIsHitOnItsFirstTriangle) {
    const std::vector<Vector3D> normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    // Four different normals, one per corner, make a mix-up of corners or weights show in the
    // interpolated normal.
    const auto g = geometry(unitSquare, normals, {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}}, true);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "flat");
        const auto m = meshOf(g, smooth);
        HitList h;
        ASSERT_TRUE(m->hit(Ray(Point3D(0.25, 0.25, 5), Vector3D(0, 0, -1)), h));
        // The square is an open surface, so the ray crosses it once and there is no leaving
        // record.
        ASSERT_EQ(h.numHits, 1);
        const HitRecord& r = h.hits[0];
        EXPECT_EQ(r.hitTime, 5);
        EXPECT_TRUE(r.isEntering);
        EXPECT_EQ(r.surface, 0);
        EXPECT_EQ(r.hitObject, m.get());
        // Triangle 0 has corners 3, 0, 1 at (0,1), (0,0), (1,0). The point (0.25, 0.25) is 0.25 of
        // corner 3, 0.5 of corner 0 and 0.25 of corner 1, hence u = 0.5 and v = 0.25. The smooth
        // normal is then 0.25 * (1,1,1) + 0.5 * (1,0,0) + 0.25 * (0,1,0) = (0.75, 0.5, 0.25),
        // which is not brought to unit length.
        EXPECT_EQ(r.baryU, 0.5);
        EXPECT_EQ(r.baryV, 0.25);
        EXPECT_EQ(r.hitPoint, Point3D(0.25, 0.25, 0));
        // Smooth: the normals of corners 3, 0 and 1 weighted 1 - u - v, u and v.
        EXPECT_EQ(r.hitNormal, smooth ? Vector3D(0.75, 0.5, 0.25) : Vector3D(0, 0, 1));

        // Here x + y = 1.25, beyond the diagonal. The list still holds the previous record, so
        // this also checks that a new hit replaces it.
        ASSERT_TRUE(m->hit(Ray(Point3D(0.75, 0.5, 5), Vector3D(0, 0, -1)), h));
        EXPECT_EQ(h.hits[0].surface, 1);
    }
}

TEST(MeshHit, HitsUpToTheMeshEpsilonAreIgnored) {
    const auto m = meshOf(polygon(unitSquare));
    // The ray starts at height startZ and goes straight down at unit speed, so its hit time is
    // startZ itself. Without a context, meshEpsilon never reaches the ray and the 0 in the first
    // two rows has no effect. The last two rows show that the comparison is strict: time 0 is no
    // hit at epsilon 0, while 1e-300 is one.
    struct Case {
        const char* name;
        double startZ;
        bool withContext;
        double meshEpsilon;
        bool hits;
    } cases[] = {
        {"1e-7 away, default epsilon", 1e-7, false, 0, false},
        {"1e-5 away, default epsilon", 1e-5, false, 0, true},
        {"1e-7 away, the scene's epsilon 1e-8", 1e-7, true, 1e-8, true},
        {"1e-7 away, the scene's epsilon 1e-6", 1e-7, true, 1e-6, false},
        {"on the face, epsilon 0", 0, true, 0, false},
        {"just above, epsilon 0", 1e-300, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ray keeps only a pointer to the context, so the context has to live until both
        // queries are done.
        HitContext context;
        context.meshEpsilon = c.meshEpsilon;
        Ray ray(Point3D(0.25, 0.25, c.startZ), Vector3D(0, 0, -1));
        if (c.withContext) ray.hitContext = &context;
        HitList h;
        EXPECT_EQ(m->hit(ray, h), c.hits);
        // The query for the first hit must apply the same limit as the one that collects the
        // records.
        EXPECT_EQ(m->firstHit(ray, h), c.hits);
    }
}

TEST(MeshHit, RecordsOfAClosedMeshAlternateFromEntering) {
    const auto m = meshOf(cube(true));
    // The faces crossed lie at z = 1 and z = -1. From z = 5 they are met at times 4 and 6. From z
    // = 0 they are met at -1 and 1: with epsilon 1e-6 only time 1 is kept and, being first, it is
    // flagged as entering; with epsilon -10 both get flags before the one at -1 is dropped, so
    // time 1 stays leaving. From z = -3 the times are -4 and -2, both behind the start, which
    // leaves no hit.
    struct Case {
        const char* name;
        Point3D start;
        double meshEpsilon;
        std::vector<std::pair<double, bool>> records; // time, entering
    } cases[] = {
        {"from outside", {0.3, 0.2, 5}, 1e-6, {{4, true}, {6, false}}},
        {"from inside: the first record enters too", {0.3, 0.2, 0}, 1e-6, {{1, true}}},
        // A negative epsilon lets the record behind the start in; it goes again with those
        // before it, and the rest keep their flags.
        {"from inside, epsilon -10", {0.3, 0.2, 0}, -10, {{1, false}}},
        {"from outside, epsilon -10", {0.3, 0.2, 5}, -10, {{4, true}, {6, false}}},
        {"from behind, epsilon -10", {0.3, 0.2, -3}, -10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitContext context;
        context.meshEpsilon = c.meshEpsilon;
        Ray ray(c.start, Vector3D(0, 0, -1));
        ray.hitContext = &context;
        HitList h;
        const bool hit = m->hit(ray, h);
        ASSERT_EQ(hit, !c.records.empty());
        if (!hit) continue;
        ASSERT_EQ(h.numHits, int(c.records.size()));
        for (int k = 0; k < h.numHits; ++k) {
            EXPECT_NEAR(h.hits[k].hitTime, c.records[std::size_t(k)].first, 1e-12);
            EXPECT_EQ(h.hits[k].isEntering, c.records[std::size_t(k)].second);
        }
    }
}

// With one outward normal per face, the untriangulated cube is clipped by its face planes as
// the cube primitive is: the same times, flags and normals, its own face numbers.
TEST(MeshHit, AnUntriangulatedCubeBehavesLikeTheCube) {
    const auto m = meshOf(cube(false));
    Cube reference;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> uni(-3, 3);
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        Ray ray(Point3D(uni(rng), uni(rng), uni(rng)), Vector3D(uni(rng), uni(rng), uni(rng)));
        // Every fourth ray is aimed at a point with coordinates between -1 and 1, which it reaches
        // at time 1. These 1000 rays run through the cube, so the final count above 1000 also
        // needs hits among the undirected ones.
        if (i % 4 == 0) ray.dir = Point3D(uni(rng) / 3, uni(rng) / 3, uni(rng) / 3) - ray.start;
        HitList a, b;
        const bool ha = m->hit(ray, a), hb = reference.hit(ray, b);
        ASSERT_EQ(ha, hb) << i;
        if (!ha) continue;
        ++hits;
        ASSERT_EQ(a.numHits, b.numHits) << i;
        for (int k = 0; k < a.numHits; ++k) {
            EXPECT_NEAR(a.hits[k].hitTime, b.hits[k].hitTime, 1e-12) << i;
            EXPECT_EQ(a.hits[k].isEntering, b.hits[k].isEntering) << i;
            EXPECT_EQ(a.hits[k].hitNormal, b.hits[k].hitNormal) << i;
            // The hit point must be exactly the ray evaluated at the mesh's own time, whereas the
            // times of the two objects may differ by rounding.
            EXPECT_EQ(a.hits[k].hitPoint, ray.start + ray.dir * a.hits[k].hitTime) << i;
        }
    }
    EXPECT_GT(hits, 1000);

    // Through the +z face and out through -x: the exit record has the exit face's normal.
    HitList h;
    // The ray meets z = 1 at time 0.8, where x = -0.8 is still inside, and reaches x = -1 at time
    // 1, where z = 0.5.
    ASSERT_TRUE(m->hit(Ray(Point3D(0, 0, 3), Vector3D(-1, 0, -2.5)), h));
    ASSERT_EQ(h.numHits, 2);
    EXPECT_EQ(h.hits[0].surface, 4);
    EXPECT_EQ(h.hits[0].hitNormal, Vector3D(0, 0, 1));
    EXPECT_EQ(h.hits[1].surface, 1);
    EXPECT_EQ(h.hits[1].hitNormal, Vector3D(-1, 0, 0));
    EXPECT_FALSE(h.hits[1].isEntering);
}

TEST(MeshSurfaceCoordinates, MapTheHitPointSpherically) {
    // A mesh without geometry is enough, as the mapping is expected to depend on the hit point
    // alone.
    const Mesh m;
    // u is the angle about the z axis as a part of a full turn: +x gives 0, +y 0.25 and -x 0.5. v
    // runs from 0 at +z to 1 at -z, with the equator at 0.5. On the axis itself the angle is
    // undefined and u is expected to be 0.25.
    struct Case {
        Point3D p;
        double u, v;
    } cases[] = {
        {{0, 0, 1}, 0.25, 0},    {{0, 0, -1}, 0.25, 1}, {{1, 0, 0}, 0, 0.5}, {{0, 1, 0}, 0.25, 0.5},
        {{-1, 0, 0}, 0.5, 0.5},  {{0, 0, 3}, 0.25, 0}, // beyond the unit sphere: the pole, not NaN
        {{0, 0, -2.5}, 0.25, 1},
    };
    for (const Case& c : cases) {
        HitRecord h;
        h.hitPoint = c.p;
        // No case expects -1, so a result that is never written fails.
        double u = -1, v = -1;
        m.surfaceCoordinates(h, u, v);
        EXPECT_NEAR(u, c.u, 1e-12) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_NEAR(v, c.v, 1e-12) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(MeshExtent, BoxOfThePlacedVerticesWithMarginTenth) {
    const auto g =
        geometry({{0, 0, 0}, {1, 2, 3}, {1, 0, 0}}, {{0, 0, 1}}, {{{0, 0}, {1, 0}, {2, 0}}}, true);
    Mesh m(g, "three");
    objtest::place(m, {{1, 0, 0}});
    const auto* e = dynamic_cast<const BoxExtent*>(m.extent.get());
    ASSERT_NE(e, nullptr);
    // The placed x values run from 1 to 2. The tenth is the total per axis, half on either side,
    // so the box runs from 0.95 to 2.05; y and z get the same 0.05 although their sides are 2 and
    // 3 long.
    EXPECT_DOUBLE_EQ(e->xMin, 0.95);
    EXPECT_DOUBLE_EQ(e->xMax, 2.05);
    EXPECT_DOUBLE_EQ(e->yMin, -0.05);
    EXPECT_DOUBLE_EQ(e->yMax, 2.05);
    EXPECT_DOUBLE_EQ(e->zMin, -0.05);
    EXPECT_DOUBLE_EQ(e->zMax, 3.05);
}

// A moment of motion blur gets a box of its own, which holds the placed vertices' box.
TEST(MeshExtent, AMomentsExtentHoldsThePlacedVertices) {
    Mesh m(sphere(3), "sphere");
    objtest::place(m, {{0.5, 1, -2}, 30, {1, 1, 0}, {2, 1, 0.5}});
    m.material.motionBlurEnabled = true;
    // Translation and rotation grow in proportion to time: at t = 0.5 the mesh has moved by (0.5,
    // 1, 1.5) and turned by 20 degrees.
    m.mbTranslate = Vector3D(1, 2, 3);
    m.mbRotateAngle = 40;
    m.mbRotateAxis = Vector3D(0, 0, 1);
    for (double t : {-0.5, -0.1, 0.0, 0.3, 0.5}) {
        Placement p;
        m.moveToTime(t, 1, p);
        ASSERT_TRUE(p.hasExtent);
        // The exact box comes from a second mesh on the same geometry, which takes the moment's
        // transformation as its own and builds its extent from that. It must be set before
        // makeExtent is called.
        Mesh placed(m.sharedGeometry(), "same");
        placed.transformation = p.transformation;
        placed.makeExtent();
        const auto& exact = dynamic_cast<const BoxExtent&>(*placed.extent);
        // Only containment is required. The moment's box may be larger, which costs extra triangle
        // tests but loses no hits.
        EXPECT_LE(p.extent.xMin, exact.xMin) << t;
        EXPECT_GE(p.extent.xMax, exact.xMax) << t;
        EXPECT_LE(p.extent.yMin, exact.yMin) << t;
        EXPECT_GE(p.extent.yMax, exact.yMax) << t;
        EXPECT_LE(p.extent.zMin, exact.zMin) << t;
        EXPECT_GE(p.extent.zMax, exact.zMax) << t;
    }
}

// Its larger box lets more rays on to the triangles, but none that hits them: at a moment the
// moving mesh gives the records of the same mesh at rest in that place.
TEST(MeshExtent, AMovingMeshIsHitAsAtRestWhereItsMomentPutsIt) {
    Mesh m(sphere(3), "sphere");
    m.smoothShading = true;
    objtest::place(m, {{0.5, 1, -2}, 30, {1, 1, 0}, {2, 1, 0.5}});
    m.material.motionBlurEnabled = true;
    m.mbTranslate = Vector3D(1, 2, 3);
    m.mbRotateAngle = 40;
    m.mbRotateAxis = Vector3D(0, 0, 1);
    // The slot is the index of this mesh's entry in the context's placements, so the context below
    // needs at least one.
    m.motionSlot = 0;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> uni(-4, 4);
    int hits = 0;
    for (double t : {-0.5, 0.2, 0.5}) {
        HitContext moment;
        moment.moved = true;
        moment.placements.resize(1);
        m.moveToTime(t, 1, moment.placements[0]);
        Mesh still(m.sharedGeometry(), "still");
        still.smoothShading = true;
        // Both matrices are copied rather than computed again, so the two meshes work with
        // identical numbers and the hit times below can be compared for exact equality.
        still.transformation = moment.placements[0].transformation;
        still.inverseTransformation = moment.placements[0].inverseTransformation;
        still.makeExtent();
        for (int i = 0; i < 3000; ++i) {
            Ray ray(Point3D(uni(rng), uni(rng), uni(rng)), Vector3D(uni(rng), uni(rng), uni(rng)));
            // Copied before the context is attached, so this ray sees objects at rest.
            const Ray atRest = ray;
            ray.hitContext = &moment;
            HitList a, b;
            const bool ha = m.hit(ray, a), hb = still.hit(atRest, b);
            ASSERT_EQ(ha, hb) << t << " " << i;
            if (!ha) continue;
            ++hits;
            ASSERT_EQ(a.numHits, b.numHits);
            for (int k = 0; k < a.numHits; ++k) {
                EXPECT_EQ(a.hits[k].hitTime, b.hits[k].hitTime);
                EXPECT_EQ(a.hits[k].surface, b.hits[k].surface);
            }
        }
    }
    // Guards against a run in which nearly all rays miss and the comparisons above prove little.
    EXPECT_GT(hits, 300);
}

TEST(MeshExtent, AnEmptyMeshIsHitByNoRay) {
    Mesh m;
    objtest::place(m, {});
    EXPECT_TRUE(m.isEmpty());
    HitList h;
    // The zero direction is included because an empty mesh must also refuse a ray that goes
    // nowhere.
    for (const Vector3D& d : {Vector3D(0, 0, -1), Vector3D(1, 0, 0), Vector3D(0, 0, 0)}) {
        EXPECT_FALSE(m.hit(Ray(Point3D(0, 0, 0), d), h));
        EXPECT_FALSE(m.firstHit(Ray(Point3D(0, 0, 0), d), h));
    }
    Box b;
    // With no vertices to enclose, the bounds still have to be reported and finite, not the
    // infinite limits a search for minimum and maximum starts from.
    ASSERT_TRUE(m.localBounds(b));
    EXPECT_TRUE(b.isFinite());
}

TEST(MeshData, ReleaseLeavesNoListsAndKeepsTheFlags) {
    Mesh m(cube(true), "cube");
    m.smoothShading = true;
    m.releaseData();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.vertexCount(), 0);
    EXPECT_EQ(m.normalCount(), 0);
    EXPECT_EQ(m.faceCount(), 0);
    EXPECT_EQ(m.triangleCount(), 0);
    EXPECT_TRUE(m.triangulated());
    EXPECT_TRUE(m.smoothShading);
    // The extent is built again from the empty lists, which must work, and the ray below, which
    // would run through the full cube, then finds nothing.
    m.makeExtent();
    HitList h;
    EXPECT_FALSE(m.hit(Ray(Point3D(0, 0, 5), Vector3D(0, 0, -1)), h));
}

TEST(MeshData, TriangulatingSharedGeometryLeavesTheOtherMeshesAlone) {
    Mesh a(cube(false), "cube");
    Mesh b(a.sharedGeometry(), "cube");
    // Without this precondition the test would prove nothing, as separate copies could not affect
    // each other.
    ASSERT_EQ(&a.geometry(), &b.geometry());
    testsupport::captureStdout([&] { b.triangulate(); });
    EXPECT_FALSE(a.triangulated());
    EXPECT_EQ(a.triangleCount(), 0);
    EXPECT_TRUE(b.triangulated());
    EXPECT_EQ(b.triangleCount(), 12);
    // Triangulating gave b geometry of its own, 6 faces with 2 triangles each, and a keeps the
    // shared one unchanged.
    EXPECT_NE(&a.geometry(), &b.geometry());
    // Once is enough.
    EXPECT_EQ(testsupport::captureStdout([&] { b.triangulate(); }), "");
}

namespace {

// What a mesh asks the painter to draw, as text.
class RecordingPainter : public ObjectPainter {
public:
    std::ostringstream log;
    // Of the four colours only the red part of the first, the ambient one, is logged, which is
    // enough to recognise the material.
    void setMaterial(const ColorRGB& a, const ColorRGB&, const ColorRGB&, const ColorRGB&,
                     double shininess) override {
        log << "material " << a.r << " " << shininess << "\n";
    }
    // Element 12 is the x translation, so a mesh placed at (3, 0, 0) logs "push 3".
    void pushTransformation(const AffineMatrix& m) override { log << "push " << m.m[12] << "\n"; }
    void popTransformation() override { log << "pop\n"; }
    // The shapes a mesh should not ask for are logged too, so an unexpected call changes the text
    // and fails the comparison.
    void solidCube(double) override { log << "cube\n"; }
    void solidSphere(double, int, int) override { log << "sphere\n"; }
    void solidCylinder(double, double, double, int, int) override { log << "cylinder\n"; }
    void solidTorus(double, double, int, int) override { log << "torus\n"; }
    // The two arrays run in parallel: count points and as many normals, one per corner.
    void polygon(int count, const Point3D* p, const Vector3D* n) override {
        log << "polygon";
        for (int i = 0; i < count; ++i)
            log << " " << p[i].x << "," << p[i].y << "," << p[i].z << "/" << n[i].x << "," << n[i].y
                << "," << n[i].z;
        log << "\n";
    }
    void wireBox(const Point3D&, double, double, double) override { log << "wire box\n"; }
    void wireSphere(const Point3D&, double, int, int) override { log << "wire sphere\n"; }
};

} // namespace

// The polygons as read, each corner with its own normal, triangulated or not.
TEST(MeshDraw, DrawsItsPolygonsThroughThePainter) {
    const std::vector<Vector3D> normals = {{0, 0, 1}, {0, 1, 0}};
    // The second face takes the vertices in the order 0, 2, 1 and gives vertex 0 another normal
    // than the first face does, so normals looked up by vertex instead of by corner would show in
    // the log.
    const std::vector<Face> faces = {{{0, 0}, {1, 0}, {2, 1}, {3, 1}}, {{0, 1}, {2, 0}, {1, 0}}};
    for (bool triangulated : {false, true}) {
        Mesh m(geometry(unitSquare, normals, faces, triangulated), "quad");
        m.material.ambient = ColorRGB(0.5, 0, 0);
        m.material.specularExponent = 7;
        objtest::place(m, {{3, 0, 0}});
        RecordingPainter p;
        m.drawOpenGL(p);
        // The whole text is compared, so order counts: material first, then the polygons between
        // push and pop. The quad stays one polygon of four corners even when the mesh also has
        // triangles.
        EXPECT_EQ(p.log.str(), "material 0.5 7\n"
                               "push 3\n"
                               "polygon 0,0,0/0,0,1 1,0,0/0,0,1 1,1,0/0,1,0 0,1,0/0,1,0\n"
                               "polygon 0,0,0/0,1,0 1,1,0/0,0,1 1,0,0/0,0,1\n"
                               "pop\n");
    }
    RecordingPainter p;
    // An empty mesh draws nothing at all, not even a material or a push and pop.
    Mesh().drawOpenGL(p);
    EXPECT_EQ(p.log.str(), "");
}

// A ray all but in the plane of a large triangle: the determinant is rounding noise above
// its bound, and the test's arithmetic puts a hit thousands of units off the triangle. No box
// holds such hits; they are no hits.
TEST(MeshHit, RoundingNoiseOfARayInATrianglesPlaneIsNoHit) {
    const Point3D v0(0.1, 0.2, 0.3), v1(6000.7, 8000.3, 1000.1), v2(-7000.9, 5000.2, 3000.3);
    const Ray ray(Point3D(0x1.79cb09a177bp+5, 0x1.1efbe494502aep+14, 0x1.4d0a3f440477cp+12),
                  Vector3D(0x1.eb2cdd4ad15f4p-1, -0x1.0c6cbf8054664p-3, -0x1.0007428d2aaaap-2));
    // What the arithmetic of the triangle test gives for it.
    const Vector3D e1 = v1 - v0, e2 = v2 - v0, p = ray.dir.cross(e2), s = ray.start - v0;
    // u and v are the weights of v1 and v2 and t is the time along the ray. All three are divided
    // by det, so when det is almost nothing but rounding error, they are too.
    const double det = e1.dot(p), u = s.dot(p) / det, v = ray.dir.dot(s.cross(e1)) / det;
    const double t = e2.dot(s.cross(e1)) / det;
    // These assertions establish that the plain arithmetic accepts the hit: the determinant passes
    // its bound, the weights lie in range and the time is past the epsilon. If they failed, the
    // expectations at the end would no longer test this case.
    ASSERT_GE(std::fabs(det), 1e-12);
    ASSERT_TRUE(u >= 0 && u <= 1 && v >= 0 && u + v <= 1 && t > 1e-6);
    ASSERT_GT(ray.pointAt(t).y, 14000); // the triangle reaches y = 8000.3

    const auto m = meshOf(geometry({v0, v1, v2}, {{0, 0, 1}}, {{{0, 0}, {1, 0}, {2, 0}}}, true));
    HitList h;
    // All three queries have to reject the hit, whichever way they reach the triangle.
    EXPECT_FALSE(m->hit(ray, h));
    EXPECT_FALSE(m->hitEveryTriangle(ray, h));
    EXPECT_FALSE(m->firstHit(ray, h));
}
