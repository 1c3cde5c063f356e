// The accelerated nearest-hit search and shadow test against the plain search over every object:
// random scenes of primitives, meshes and CSG, ties, moving objects, unknown kinds, hostile rays.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "math/MatrixStack.h"
#include "math/Random.h"
#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/IntersectionObject.h"
#include "objects/Mesh.h"
#include "objects/OneSheetHyperboloid.h"
#include "objects/Sphere.h"
#include "objects/TaperedCylinder.h"
#include "objects/Torus.h"
#include "objects/UnionObject.h"
#include "scene/Scene.h"
#include "scene/SceneIntersector.h"
#include "scene/SceneReader.h"
#include "support/HitSupport.h"
#include "support/MeshSupport.h"
#include "support/RandomCases.h"

namespace {

using testsupport::sameBits;
using testsupport::sameRecord;
using ObjectList = SceneIntersector::ObjectList;

using testsupport::Rng;

// What a scene's transparencies look like: all in [0, 1], or some outside it (and -0), where
// the product cannot stop early.
enum class Transparencies { Tame, Wild };

double transparencyFor(Rng& rng, Transparencies kind) {
    static const double tame[] = {0, 0, 0.5, 1, 0.3, 0.75};
    static const double wild[] = {0, 1.5, -0.4, -0.0, 0.5, 1e-200};
    return kind == Transparencies::Tame ? tame[rng.pick(6)] : wild[rng.pick(6)];
}

void placeRandomly(Rng& rng, Primitive& p, const Vector3D& centre, double size) {
    MatrixStack st;
    st.translate(centre);
    if (rng.chance(0.7)) st.rotate(rng.uni(-180, 180), rng.direction());
    if (rng.chance(0.15))
        st.transform(Vector3D(1, rng.uni(-0.5, 0.5), 0), Vector3D(0, 1, rng.uni(-0.5, 0.5)),
                     Vector3D(rng.uni(-0.5, 0.5), 0, 1));
    st.scale(size * rng.uni(0.3, 1.5), size * rng.uni(0.3, 1.5), size * rng.uni(0.3, 1.5));
    p.transformation = st.matrix();
    p.inverseTransformation = st.inverse();
    p.makeExtent();
}

// Meshes share their geometry, as those of one file do: a triangulated sphere and a convex
// cube.
const std::shared_ptr<const MeshData>& sphereMesh() {
    static const std::shared_ptr<const MeshData> g = meshtest::sphere(3);
    return g;
}
const std::shared_ptr<const MeshData>& cubeMesh() {
    static const std::shared_ptr<const MeshData> g = meshtest::cube(false);
    return g;
}

std::unique_ptr<Primitive> primitiveOfKind(int kind) {
    if (kind == 0) return std::make_unique<Sphere>();
    if (kind == 1) return std::make_unique<Cube>();
    if (kind == 7 || kind == 8) {
        // Tori in the hierarchy by their own box, a spindle one too.
        auto t = std::make_unique<Torus>();
        t->tubeRadius = kind == 7 ? 0.35 : 1.2;
        t->ringRadius = 1;
        return t;
    }
    if (kind == 9) {
        // A surface with hits outside its box: unbounded for the searches.
        auto h = std::make_unique<OneSheetHyperboloid>();
        h->sizeA = h->sizeB = h->sizeC = 2;
        return h;
    }
    if (kind == 10) {
        auto m = std::make_unique<Mesh>(sphereMesh(), "sphere");
        m->smoothShading = true;
        return m;
    }
    if (kind == 11) return std::make_unique<Mesh>(cubeMesh(), "cube");
    auto c = std::make_unique<TaperedCylinder>();
    static const double radii[] = {1, 0, 0.5, -0.7, 1.8};
    c->smallRadius = radii[(kind - 2) % 5];
    return c;
}

std::unique_ptr<Primitive> randomPrimitive(Rng& rng, const Vector3D& centre, double size,
                                           Transparencies kind, bool canMove) {
    auto p = primitiveOfKind(rng.pick(12));
    placeRandomly(rng, *p, centre, size);
    p->material.transparency = transparencyFor(rng, kind);
    if (canMove && rng.chance(0.2)) {
        p->material.motionBlurEnabled = true;
        p->mbTranslate = Vector3D(rng.uni(-2, 2), rng.uni(-2, 2), rng.uni(-2, 2));
        if (rng.chance(0.5)) {
            p->mbRotateAngle = rng.uni(-90, 90);
            p->mbRotateAxis = rng.direction();
        }
        if (rng.chance(0.3)) p->mbScale = Vector3D(rng.uni(0.5, 2), 1, rng.uni(0.5, 2));
    }
    return p;
}

std::unique_ptr<GeometricObject> randomObject(Rng& rng, const Vector3D& centre, double size,
                                              Transparencies kind, bool canMove, int depth = 0) {
    if (depth >= 2 || rng.chance(0.7)) return randomPrimitive(rng, centre, size, kind, canMove);
    std::unique_ptr<BooleanObject> b;
    const int op = rng.pick(3);
    if (op == 0)
        b = std::make_unique<UnionObject>();
    else if (op == 1)
        b = std::make_unique<IntersectionObject>();
    else
        b = std::make_unique<DifferenceObject>();
    const Vector3D offset = rng.direction() * (size * rng.uni(0, 0.8));
    b->left = randomObject(rng, centre, size, kind, canMove, depth + 1);
    b->right =
        randomObject(rng, centre + offset, size * rng.uni(0.5, 1.3), kind, canMove, depth + 1);
    return b;
}

// The same shape in the same place under another material: every hit ties with the original.
std::unique_ptr<GeometricObject> twinOf(const Primitive& p, Rng& rng, Transparencies kind) {
    std::unique_ptr<Primitive> q;
    if (auto* c = dynamic_cast<const TaperedCylinder*>(&p)) {
        auto t = std::make_unique<TaperedCylinder>();
        t->smallRadius = c->smallRadius;
        q = std::move(t);
    } else if (auto* m = dynamic_cast<const Mesh*>(&p)) {
        q = std::make_unique<Mesh>(m->sharedGeometry(), m->fileName);
    } else if (dynamic_cast<const Sphere*>(&p)) {
        q = std::make_unique<Sphere>();
    } else if (auto* t = dynamic_cast<const Torus*>(&p)) {
        auto u = std::make_unique<Torus>();
        u->tubeRadius = t->tubeRadius;
        u->ringRadius = t->ringRadius;
        q = std::move(u);
    } else if (dynamic_cast<const OneSheetHyperboloid*>(&p)) {
        auto h = std::make_unique<OneSheetHyperboloid>();
        h->sizeA = h->sizeB = h->sizeC = 2;
        q = std::move(h);
    } else {
        q = std::make_unique<Cube>();
    }
    q->transformation = p.transformation;
    q->inverseTransformation = p.inverseTransformation;
    q->makeExtent();
    q->material.transparency = transparencyFor(rng, kind);
    return q;
}

ObjectList randomScene(Rng& rng, int count, Transparencies kind, bool canMove) {
    ObjectList objects;
    for (int i = 0; i < count; ++i) {
        const Vector3D c(rng.uni(-4, 4), rng.uni(-2, 2), rng.uni(-4, 4));
        objects.push_back(randomObject(rng, c, rng.uni(0.2, 1.2), kind, canMove));
        if (rng.chance(0.1))
            if (auto* p = dynamic_cast<const Primitive*>(objects.back().get()))
                objects.push_back(twinOf(*p, rng, kind));
    }
    // A floor under everything, larger than all the rest.
    auto floor = std::make_unique<Cube>();
    MatrixStack st;
    st.translate(Vector3D(0, -3, 0));
    st.scale(20, 0.05, 20);
    floor->transformation = st.matrix();
    floor->inverseTransformation = st.inverse();
    objects.insert(objects.begin() + rng.pick(int(objects.size())), std::move(floor));
    return objects;
}

// A point inside one of the scene's objects, or inside the box of one.
Point3D pointNear(Rng& rng, const ObjectList& objects) {
    const GeometricObject& o = *objects[std::size_t(rng.pick(int(objects.size())))];
    Box b;
    if (!o.worldBounds(1e6, nullptr, b)) return Point3D(0, 0, 0);
    return Point3D(rng.uni(b.lo[0], b.hi[0]), rng.uni(b.lo[1], b.hi[1]), rng.uni(b.lo[2], b.hi[2]));
}

// Rays of every awkward kind: from anywhere, from inside objects, from a face of an object's
// box running along that face, along the axes (with negative zeros), of tiny and huge length,
// from far away.
Ray randomRay(Rng& rng, const ObjectList& objects) {
    static const double lengths[] = {1, 1, 0.01, 37, 1e-3};
    Ray r;
    r.dir = rng.direction() * lengths[rng.pick(5)];
    switch (rng.pick(6)) {
    case 0:
        r.start = Point3D(rng.uni(-6, 6), rng.uni(-4, 4), rng.uni(-6, 6));
        break;
    case 1:
        r.start = pointNear(rng, objects);
        break;
    case 2: {
        const GeometricObject& o = *objects[std::size_t(rng.pick(int(objects.size())))];
        Box b;
        r.start = pointNear(rng, objects);
        if (o.worldBounds(1e6, nullptr, b)) {
            const int axis = rng.pick(3);
            const double plane = rng.chance(0.5) ? b.lo[axis] : b.hi[axis];
            if (axis == 0) r.start.x = plane, r.dir.x = rng.chance(0.5) ? 0.0 : -0.0;
            if (axis == 1) r.start.y = plane, r.dir.y = rng.chance(0.5) ? 0.0 : -0.0;
            if (axis == 2) r.start.z = plane, r.dir.z = rng.chance(0.5) ? 0.0 : -0.0;
        }
        break;
    }
    case 3: {
        r.start = pointNear(rng, objects);
        const double z = rng.chance(0.5) ? 0.0 : -0.0;
        const double s = rng.chance(0.5) ? 1 : -1;
        const int axis = rng.pick(3);
        r.dir = Vector3D(axis == 0 ? s : z, axis == 1 ? s : z, axis == 2 ? s : z);
        break;
    }
    case 4:
        r.start = Point3D(rng.uni(-1e5, 1e5), rng.uni(-1e5, 1e5), 2e5);
        r.dir = Vector3D(rng.uni(-0.1, 0.1), rng.uni(-0.1, 0.1), -1);
        break;
    default:
        // Towards a point of an object from outside, as primary and shadow rays go.
        r.start = Point3D(rng.uni(-8, 8), rng.uni(3, 8), rng.uni(-8, 8));
        r.dir = (pointNear(rng, objects) - r.start) * rng.uni(0.5, 2);
        break;
    }
    return r;
}

std::string describe(const Ray& r) {
    std::ostringstream s;
    s.precision(17);
    s << "ray from (" << r.start.x << ", " << r.start.y << ", " << r.start.z << ") along ("
      << r.dir.x << ", " << r.dir.y << ", " << r.dir.z << ")";
    return s.str();
}

// Both searches of the intersector against the plain ones; counts the rays that hit.
int expectSameSearches(SceneIntersector& acc, const ObjectList& objects, const Ray& ray,
                       SearchCache& cache) {
    HitRecord plain, fast;
    const bool plainFound = SceneIntersector::plainNearestHit(objects, ray, plain);
    const bool fastFound = acc.nearestHit(objects, ray, fast, cache);
    EXPECT_EQ(fastFound, plainFound) << describe(ray);
    if (plainFound && fastFound) {
        EXPECT_TRUE(sameRecord(plain, fast))
            << describe(ray) << ": time " << plain.hitTime << " vs " << fast.hitTime;
    }
    const double len = ray.dir.length();
    for (double lightDistance : {len * 0.5, len, len * 3, 25.0, 1e9}) {
        const double p = SceneIntersector::plainTransmittedFraction(objects, ray, lightDistance);
        const double f = acc.transmittedFraction(objects, ray, lightDistance, cache);
        EXPECT_TRUE(sameBits(p, f))
            << describe(ray) << ", light at " << lightDistance << ": " << p << " vs " << f;
    }
    return plainFound ? 1 : 0;
}

TEST(SceneIntersector, RandomScenesGiveThePlainSearchesResults) {
    struct Case {
        const char* name;
        Transparencies kind;
        int objects;
    };
    const Case cases[] = {
        {"tame, few", Transparencies::Tame, 5},
        {"tame, many", Transparencies::Tame, 150},
        {"wild, some", Transparencies::Wild, 40},
        {"wild, many", Transparencies::Wild, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            Rng rng(seed * 7919 + std::uint64_t(c.objects));
            const ObjectList objects = randomScene(rng, c.objects, c.kind, false);
            SceneIntersector acc;
            acc.build(objects);
            SearchCache cache;
            int hits = 0;
            for (int i = 0; i < 1500; ++i) {
                Ray ray = randomRay(rng, objects);
                hits += expectSameSearches(acc, objects, ray, cache);
                // A neighbour from the same start, as the feelers of one bundle go.
                ray.dir = ray.dir + rng.direction() * (ray.dir.length() * 0.02);
                expectSameSearches(acc, objects, ray, cache);
            }
            EXPECT_GT(hits, 300); // the rays do reach the objects
            if (testing::Test::HasFailure()) return;
        }
    }
}

// The hierarchy's boxes tested with each set of vector instructions the processor has: the
// same results as the plain searches.
TEST(SceneIntersector, EveryInstructionSetGivesThePlainSearchesResults) {
    using Instructions = BoundingVolumeHierarchy::Instructions;
    std::vector<Instructions> sets{Instructions::Sse2};
    if (BoundingVolumeHierarchy::avx2Available()) sets.push_back(Instructions::Avx2);
    for (const Instructions which : sets) {
        SCOPED_TRACE(int(which));
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            Rng rng(seed * 104729);
            const ObjectList objects = randomScene(rng, 80, Transparencies::Tame, false);
            SceneIntersector acc;
            acc.build(objects, which);
            SearchCache cache;
            int hits = 0;
            for (int i = 0; i < 1500; ++i)
                hits += expectSameSearches(acc, objects, randomRay(rng, objects), cache);
            EXPECT_GT(hits, 300);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// Rays the hierarchy's boxes were not made for: components that overflow the reciprocals or
// the times, starts beyond the bound, NaNs. The searches give the plain ones' results.
TEST(SceneIntersector, RaysOutsideTheBoxesRangeGiveThePlainSearchesResults) {
    Rng rng(2024);
    const ObjectList objects = randomScene(rng, 40, Transparencies::Tame, false);
    SceneIntersector acc;
    acc.build(objects);
    SearchCache cache;
    const double odd[] = {1e-200, -1e-160, 1e120, -1e101, 1e300, NAN, INFINITY, 0.0, -0.0, 0.5};
    for (int i = 0; i < 3000; ++i) {
        Ray ray = randomRay(rng, objects);
        double* c[6] = {&ray.start.x, &ray.start.y, &ray.start.z,
                        &ray.dir.x,   &ray.dir.y,   &ray.dir.z};
        const int k = rng.pick(6);
        *c[k] = k < 3 ? odd[rng.pick(10)] * 1e10 : odd[rng.pick(10)];
        if (std::isnan(ray.dir.length()) || ray.dir.length() == 0) continue;
        expectSameSearches(acc, objects, ray, cache);
        if (testing::Test::HasFailure()) return;
    }
}

// Rays from beyond twice the scene's size (as from a distant eye) are served by boxes with the
// wider margins such starts need, and rays from nearer by the narrower ones; the results are
// the plain searches' either way.
TEST(SceneIntersector, RaysFromAfarGiveThePlainSearchesResults) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        Rng rng(seed * 31337);
        const ObjectList objects = randomScene(rng, 60, Transparencies::Tame, false);
        SceneIntersector acc;
        acc.build(objects);
        SearchCache cache;
        int hits = 0;
        const double distances[] = {60, 300, 2000, 15000};
        for (int i = 0; i < 1500; ++i) {
            const Point3D target = pointNear(rng, objects);
            Ray ray(target + rng.direction() * distances[rng.pick(4)]);
            ray.dir = (target - ray.start) * (1 / rng.uni(1, 400));
            hits += expectSameSearches(acc, objects, ray, cache);
            if (testing::Test::HasFailure()) return;
        }
        EXPECT_GT(hits, 500);
        // Grazing the top of an object's box from afar, where the rounding of a hit computed
        // from so far away can put it a little above the surface.
        for (int i = 0; i < 1500; ++i) {
            const GeometricObject& o = *objects[std::size_t(rng.pick(int(objects.size())))];
            Box b;
            if (!o.worldBounds(1, nullptr, b)) continue; // nearly the shape's own box
            const Point3D top((b.lo[0] + b.hi[0]) / 2, b.hi[1] + rng.uni(-1e-6, 1e-7),
                              (b.lo[2] + b.hi[2]) / 2);
            Vector3D across(rng.uni(-1, 1), 0, rng.uni(-1, 1));
            across.normalize();
            const double grazing[] = {3, 20, 60, 300, 2000, 15000}; // near ones too
            Ray ray(top + across * grazing[rng.pick(6)], across * -1.0);
            expectSameSearches(acc, objects, ray, cache);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// One cache serves feelers towards several lights, each remembering its own last blocker (more
// lights than slots share them): the products are still the plain search's.
TEST(SceneIntersector, FeelersTowardsManyLightsShareOneCache) {
    Rng rng(4242);
    const ObjectList objects = randomScene(rng, 80, Transparencies::Tame, false);
    SceneIntersector acc;
    acc.build(objects);
    SearchCache cache;
    Point3D lights[11];
    for (Point3D& l : lights) l = Point3D(rng.uni(-8, 8), rng.uni(3, 9), rng.uni(-8, 8));
    int shadowed = 0;
    for (int i = 0; i < 600; ++i) {
        const Point3D from = pointNear(rng, objects);
        for (int k = 0; k < 11; ++k) {
            const Ray feeler(from, lights[k] - from);
            const double len = feeler.dir.length();
            const double p = SceneIntersector::plainTransmittedFraction(objects, feeler, len);
            const double f = acc.transmittedFraction(objects, feeler, len, cache, k);
            EXPECT_TRUE(sameBits(p, f)) << describe(feeler) << ", light " << k;
            shadowed += p == 0 ? 1 : 0;
        }
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(shadowed, 500);
}

// Feelers as the shading casts them towards point lights with lists: from points on and near
// the objects, back from them by the offset, to lights far above, inside objects' boxes, on
// the planes of boxes' faces and at their corners. The products are the plain search's and the
// walk's (the same intersector without the lists), bit for bit.
TEST(SceneIntersector, FeelersTowardsListedLightsGiveThePlainSearchesResults) {
    const double offsets[] = {0, 1e-9, 1e-6, 1e-3, 0.3};
    int used = 0, shadowed = 0, partial = 0;
    for (const Transparencies kind : {Transparencies::Tame, Transparencies::Wild}) {
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            Rng rng(seed * 31337 + std::uint64_t(kind));
            const ObjectList objects = randomScene(rng, 60, kind, false);
            const double offset = offsets[seed - 1];
            SCOPED_TRACE(offset);
            Box b; // of the first object that has one
            for (const auto& o : objects)
                if (o->worldBounds(1e6, nullptr, b)) break;
            const std::vector<Point3D> lights = {
                Point3D(rng.uni(-8, 8), rng.uni(3, 9), rng.uni(-8, 8)), pointNear(rng, objects),
                Point3D(b.hi[0], rng.uni(b.lo[1], b.hi[1]), rng.uni(b.lo[2], b.hi[2])),
                Point3D(b.lo[0], b.hi[1], b.lo[2]), Point3D(0, 0, 0)};
            SceneIntersector listed, walk;
            listed.build(objects);
            // Lists for every light, however crowded, for the sake of the test.
            listed.buildLightDirections(lights, offset, LightDirections::MAX_ENTRIES);
            walk.build(objects);
            SearchCache listedCache, walkCache;
            for (int i = 0; i < 500; ++i) {
                // A point on a surface where a ray meets one, or near an object.
                Point3D p = pointNear(rng, objects);
                HitRecord hit;
                if (rng.chance(0.7) &&
                    SceneIntersector::plainNearestHit(objects, randomRay(rng, objects), hit) &&
                    std::fabs(hit.hitPoint.x) + std::fabs(hit.hitPoint.y) +
                            std::fabs(hit.hitPoint.z) <
                        50)
                    p = hit.hitPoint;
                const Vector3D v = rng.direction();
                for (int k = 0; k < int(lights.size()); ++k) {
                    const Ray feeler(p - v * offset, lights[std::size_t(k)] - p);
                    const double d = feeler.dir.length();
                    const double limit = d / d;
                    LightDirections::Items cell;
                    used += listed.getLightDirections().lookup(k, feeler.start, feeler.dir, limit,
                                                               cell);
                    const double plain =
                        SceneIntersector::plainTransmittedFractionWithin(objects, feeler, limit);
                    const double fromLists =
                        listed.transmittedFractionWithin(objects, feeler, limit, listedCache, k);
                    const double fromWalk =
                        walk.transmittedFractionWithin(objects, feeler, limit, walkCache, k);
                    EXPECT_TRUE(sameBits(plain, fromLists)) << describe(feeler) << ", light " << k
                                                            << ": " << plain << " vs " << fromLists;
                    EXPECT_TRUE(sameBits(fromWalk, fromLists)) << describe(feeler);
                    shadowed += plain == 0 ? 1 : 0;
                    partial += plain > 0 && plain < 1 ? 1 : 0;
                }
                if (testing::Test::HasFailure()) return;
            }
        }
    }
    EXPECT_GT(used, 20000); // the lists served nearly every feeler
    EXPECT_GT(shadowed, 2000);
    EXPECT_GT(partial, 500);
}

// Rays from a listed eye, as a trace shoots them: from the eye itself, from a hair beside it,
// towards points near the objects and anywhere, with eyes among the objects, inside one's box
// and far off (without lists). The nearest records are the plain search's and the walk's (the
// same intersector without the eye's lists), field for field; rays from elsewhere walk as before.
TEST(SceneIntersector, RaysFromAListedEyeGiveThePlainSearchesResults) {
    int served = 0, hits = 0;
    for (const Transparencies kind : {Transparencies::Tame, Transparencies::Wild}) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            Rng rng(seed * 7919 + std::uint64_t(kind));
            // Few objects give cells of few entries, which the eye's lists serve; lists for the
            // eye however crowded, for the sake of the test.
            const ObjectList objects = randomScene(rng, seed % 2 ? 12 : 40, kind, false);
            const Point3D eyes[] = {Point3D(rng.uni(-6, 6), rng.uni(-4, 4), 12),
                                    pointNear(rng, objects), Point3D(0, 0, 0),
                                    Point3D(rng.uni(-60, 60), 1e4, rng.uni(-60, 60))};
            const Point3D& eye = eyes[seed - 1];
            SceneIntersector listed, walk;
            listed.build(objects);
            listed.buildLightDirections({Point3D(3, 9, 3)}, 1e-6, LightDirections::MAX_ENTRIES,
                                        false, eye);
            walk.build(objects);
            // An eye far beyond the objects has no lists: its rays never take the near boxes.
            ASSERT_EQ(listed.getLightDirections().hasEye(), seed != 4);
            SearchCache listedCache, walkCache;
            for (int i = 0; i < 3000; ++i) {
                Ray ray;
                ray.start =
                    rng.chance(0.8) ? eye : Point3D(std::nextafter(eye.x, 1e9), eye.y, eye.z);
                ray.dir = rng.chance(0.8) ? pointNear(rng, objects) - eye : rng.direction();
                if (rng.chance(0.1)) ray = randomRay(rng, objects); // not from the eye
                LightDirections::Items cell;
                served += listed.getLightDirections().lookupFromEye(ray.start, ray.dir, cell) &&
                          cell.end - cell.begin <= 4;
                HitRecord plain, fromLists, fromWalk;
                const bool p = SceneIntersector::plainNearestHit(objects, ray, plain);
                EXPECT_EQ(listed.nearestHit(objects, ray, fromLists, listedCache), p)
                    << describe(ray);
                EXPECT_EQ(walk.nearestHit(objects, ray, fromWalk, walkCache), p) << describe(ray);
                if (p) {
                    ++hits;
                    EXPECT_TRUE(sameRecord(plain, fromLists)) << describe(ray);
                    EXPECT_TRUE(sameRecord(fromWalk, fromLists)) << describe(ray);
                }
                if (testing::Test::HasFailure()) return;
            }
        }
    }
    EXPECT_GT(served, 5000); // the lists served many of the rays
    EXPECT_GT(hits, 10000);
}

// Lists built in the background: the searches walk until they are ready, then use them, with
// the same products throughout. A moved intersector takes its lists along; built again,
// cleared, rebuilt, assigned over or destroyed while they are being built, an intersector
// waits for them, and its searches after that give the walk's products.
TEST(SceneIntersector, ListsBuiltInTheBackgroundChangeNoResult) {
    Rng rng(97);
    const ObjectList objects = randomScene(rng, 60, Transparencies::Wild, false);
    const std::vector<Point3D> lights = {Point3D(3, 8, -2), Point3D(-6, 5, 4)};
    const double offset = 1e-6;
    constexpr std::size_t CAP = LightDirections::MAX_LIGHT_ENTRIES;
    SceneIntersector walk;
    walk.build(objects);
    SearchCache walkCache;
    // Feelers from points near the objects to both lights, the same products as the walk's;
    // the number the lists served.
    auto compare = [&](const SceneIntersector& listed, SearchCache& cache, int points) {
        int served = 0;
        for (int i = 0; i < points; ++i) {
            const Point3D p = pointNear(rng, objects);
            const Vector3D v = rng.direction();
            for (int k = 0; k < 2; ++k) {
                const Ray feeler(p - v * offset, lights[std::size_t(k)] - p);
                const double d = feeler.dir.length();
                LightDirections::Items cell;
                served +=
                    listed.getLightDirections().lookup(k, feeler.start, feeler.dir, d / d, cell)
                        ? 1
                        : 0;
                EXPECT_TRUE(
                    sameBits(walk.transmittedFractionWithin(objects, feeler, d / d, walkCache, k),
                             listed.transmittedFractionWithin(objects, feeler, d / d, cache, k)))
                    << describe(feeler);
            }
        }
        return served;
    };

    SceneIntersector building;
    building.build(objects);
    building.buildLightDirections(lights, offset, CAP, true);
    const SceneIntersector moved = std::move(building);
    SearchCache cache;
    int served = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (served < 4000 && std::chrono::steady_clock::now() < deadline && !HasFailure())
        served += compare(moved, cache, 100);
    EXPECT_GE(served, 4000) << "the lists never served the feelers";

    for (const char* step : {"built again", "rebuilt", "cleared", "assigned over", "destroyed"}) {
        SCOPED_TRACE(step);
        const std::string s = step;
        auto a = std::make_unique<SceneIntersector>();
        a->build(objects);
        a->buildLightDirections(lights, offset, CAP, true);
        if (s == "built again") {
            a->buildLightDirections(lights, offset, CAP, true);
        } else if (s == "rebuilt") {
            a->build(objects);
        } else if (s == "cleared") {
            a->clear();
            a->build(objects);
        } else if (s == "assigned over") {
            SceneIntersector b;
            b.build(objects);
            b.buildLightDirections(lights, offset, CAP, true);
            *a = std::move(b);
        } else {
            a.reset();
            continue;
        }
        SearchCache c;
        compare(*a, c, 200);
    }
}

// Rays of a moment see the moving objects where that moment places them; one cache serves
// moment after moment, and rays at rest in between.
TEST(SceneIntersector, MovingObjectsAreFoundWhereTheRaysMomentPutsThem) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        Rng rng(seed);
        ObjectList objects = randomScene(rng, 60, Transparencies::Tame, true);
        std::vector<Primitive*> moving;
        for (auto& o : objects) {
            std::vector<Primitive*> prims;
            o->collectPrimitives(prims);
            for (Primitive* p : prims)
                if (p->material.motionBlurEnabled) {
                    p->motionSlot = int(moving.size());
                    moving.push_back(p);
                }
        }
        ASSERT_FALSE(moving.empty());
        SceneIntersector acc;
        acc.build(objects);
        SearchCache cache;
        HitContext moment;
        moment.placements.resize(moving.size());
        // Filled at every moment, then placed on demand; the jittered times leave the
        // interval and widen the boxes over it.
        for (double t : {-0.5, 0.1, 0.5, -0.2, 0.3, -0.7, 0.9, 1.6}) {
            SCOPED_TRACE(t);
            moment.onDemand = t != 0.5 && t != -0.5 && t != 0.1;
            moment.time = t;
            if (!moment.onDemand)
                for (std::size_t k = 0; k < moving.size(); ++k)
                    moving[k]->moveToTime(t, 1, moment.placements[k]);
            moment.moved = true;
            ++moment.moment;
            for (int i = 0; i < 500; ++i) {
                Ray ray = randomRay(rng, objects);
                ray.hitContext = &moment;
                expectSameSearches(acc, objects, ray, cache);
            }
            for (int i = 0; i < 200; ++i)
                expectSameSearches(acc, objects, randomRay(rng, objects), cache);
        }
    }
}

// An infinite plane y = 0 of its own kind: no box can hold it.
class Plane : public Primitive {
public:
    bool hit(const Ray& ray, HitList& inter) const override {
        if (ray.dir.y == 0) return false;
        const double t = -ray.start.y / ray.dir.y;
        if (!(t > 0)) return false;
        inter.numHits = 1;
        inter.hits[0] = HitRecord();
        inter.hits[0].hitTime = t;
        inter.hits[0].hitObject = this;
        inter.hits[0].hitNormal = Vector3D(0, 1, 0);
        return true;
    }
};

// A sphere whose hits lie on the sphere of radius 3 in its own coordinates, and which says so
// in its bounds.
class SphereWithHalo : public Sphere {
public:
    bool hit(const Ray& ray, HitList& inter) const override {
        Sphere halo;
        halo.transformation = transformation;
        halo.transformation.postMultiply(scalingMatrix(3, 3, 3));
        halo.inverseTransformation = scalingMatrix(1.0 / 3, 1.0 / 3, 1.0 / 3);
        halo.inverseTransformation.postMultiply(inverseTransformation);
        if (!halo.hit(ray, inter)) return false;
        for (int i = 0; i < inter.numHits; ++i) inter.hits[i].hitObject = this;
        return true;
    }
    // Not the sphere's own first hit: the searches see the halo too.
    bool firstHit(const Ray& ray, HitList& inter) const override { return hit(ray, inter); }
    bool localBounds(Box& box) const override {
        box = {{-3, -3, -3}, {3, 3, 3}};
        return true;
    }
};

TEST(SceneIntersector, ObjectsWithoutBoundsAreAlwaysTestedAndOthersByTheirOwn) {
    Rng rng(99);
    ObjectList objects = randomScene(rng, 30, Transparencies::Tame, false);
    auto plane = std::make_unique<Plane>();
    plane->material.transparency = 0.5;
    objects.insert(objects.begin() + 3, std::move(plane));
    auto halo = std::make_unique<SphereWithHalo>();
    placeRandomly(rng, *halo, Vector3D(1, 1, 1), 0.5);
    objects.insert(objects.begin() + 10, std::move(halo));
    // Operands of a CSG node missing: nothing to bound.
    auto lonely = std::make_unique<UnionObject>();
    lonely->right = std::make_unique<Sphere>();
    objects.push_back(std::move(lonely));

    Box b;
    EXPECT_FALSE(objects[3]->worldBounds(1e6, nullptr, b));
    ASSERT_TRUE(objects[10]->worldBounds(1e6, nullptr, b));
    EXPECT_LT(b.hi[0] - b.lo[0], 10) << "the halo's own bounds, not infinite ones";
    EXPECT_FALSE(objects.back()->worldBounds(1e6, nullptr, b));

    SceneIntersector acc;
    acc.build(objects);
    SearchCache cache;
    int hits = 0;
    for (int i = 0; i < 3000; ++i)
        hits += expectSameSearches(acc, objects, randomRay(rng, objects), cache);
    EXPECT_GT(hits, 1000);
}

TEST(SceneIntersector, BoxesHoldTheirObjectsAndCsgRequirements) {
    // A sphere of radius 2 at (5, 0, 0): its box reaches from 3 to 7 in x, a hair beyond.
    auto s = std::make_unique<Sphere>();
    MatrixStack st;
    st.translate(Vector3D(5, 0, 0));
    st.scale(2, 2, 2);
    s->transformation = st.matrix();
    s->inverseTransformation = st.inverse();
    Box b;
    ASSERT_TRUE(s->worldBounds(1e4, nullptr, b));
    EXPECT_LT(b.lo[0], 3);
    EXPECT_GT(b.lo[0], 3 - 1e-3);
    EXPECT_GT(b.hi[0], 7);
    EXPECT_LT(b.hi[0], 7 + 1e-3);

    // A transformation whose stored inverse is not its inverse cannot be bounded.
    s->inverseTransformation = scalingMatrix(1, 1, 1);
    EXPECT_FALSE(s->worldBounds(1e4, nullptr, b));

    // A difference needs its left operand, an intersection both; a union neither alone.
    auto small = [](double x) {
        auto p = std::make_unique<Cube>();
        p->transformation = translationMatrix(Vector3D(x, 0, 0));
        p->inverseTransformation = translationMatrix(Vector3D(-x, 0, 0));
        return p;
    };
    Box req[3];
    DifferenceObject d;
    d.left = small(0);
    d.right = small(4);
    ASSERT_EQ(SceneIntersector::requiredBoxes(d, 1e4, req, 3), 1);
    EXPECT_GT(req[0].hi[0], 1);
    EXPECT_LT(req[0].hi[0], 1.001);
    IntersectionObject in;
    in.left = small(0);
    in.right = small(1);
    EXPECT_EQ(SceneIntersector::requiredBoxes(in, 1e4, req, 3), 2);
    UnionObject u;
    u.left = small(0);
    u.right = small(4);
    EXPECT_EQ(SceneIntersector::requiredBoxes(u, 1e4, req, 3), 0);
}

TEST(SceneIntersector, BoxesForTwoBoundsAtOnceAreThoseOfTwoCalls) {
    auto posed = [](std::unique_ptr<Primitive> p, const Vector3D& t, double angle,
                    const Vector3D& s) {
        MatrixStack st;
        st.translate(t);
        st.rotate(angle, Vector3D(1, 2, 3));
        st.scale(s.x, s.y, s.z);
        p->transformation = st.matrix();
        p->inverseTransformation = st.inverse();
        return p;
    };
    auto sphere = [&](double x, double scale = 1) {
        return posed(std::make_unique<Sphere>(), Vector3D(x, -1, 0.5), 30,
                     Vector3D(scale, 2 * scale, scale));
    };
    std::vector<std::unique_ptr<GeometricObject>> objects;
    objects.push_back(sphere(0.25));
    objects.push_back(posed(std::make_unique<Cube>(), Vector3D(-3, 0, 7), 71, Vector3D(1, 5, 2)));
    objects.push_back(posed(std::make_unique<Torus>(), Vector3D(2, 2, 2), 12, Vector3D(1, 1, 3)));
    objects.push_back(
        posed(std::make_unique<TaperedCylinder>(), Vector3D(0, 9, 0), 45, Vector3D(2, 2, 2)));
    objects.push_back(posed(std::make_unique<OneSheetHyperboloid>(), Vector3D(1, 0, 0), 0,
                            Vector3D(1, 1, 1))); // unbounded
    objects.push_back(sphere(1e5, 1e298));       // margins of its size
    auto wrongInverse = sphere(4);
    wrongInverse->inverseTransformation = scalingMatrix(1, 1, 2);
    objects.push_back(std::move(wrongInverse));
    auto csg = [&](std::unique_ptr<BooleanObject> o, std::unique_ptr<GeometricObject> l,
                   std::unique_ptr<GeometricObject> r) {
        o->left = std::move(l);
        o->right = std::move(r);
        objects.push_back(std::move(o));
    };
    csg(std::make_unique<UnionObject>(), sphere(0), sphere(3));
    csg(std::make_unique<DifferenceObject>(), sphere(0), sphere(3, 1e298));
    csg(std::make_unique<IntersectionObject>(),
        posed(std::make_unique<OneSheetHyperboloid>(), Vector3D(0, 0, 0), 0, Vector3D(1, 1, 1)),
        sphere(1));
    csg(std::make_unique<UnionObject>(), nullptr, sphere(1));

    const double bounds[2] = {1e4, 20};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "object " << i);
        Box both[2];
        bool found[2];
        objects[i]->worldBoundsAtRest(bounds, both, found);
        for (int k = 0; k < 2; ++k) {
            Box one;
            ASSERT_EQ(found[k], objects[i]->worldBounds(bounds[k], nullptr, one)) << k;
            if (!found[k]) continue;
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(both[k].lo[a]),
                          std::bit_cast<std::uint64_t>(one.lo[a]));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(both[k].hi[a]),
                          std::bit_cast<std::uint64_t>(one.hi[a]));
            }
        }
    }
    // Bounded or not as expected: the test covers both outcomes.
    Box b[2];
    bool found[2];
    objects[0]->worldBoundsAtRest(bounds, b, found);
    EXPECT_TRUE(found[0] && found[1]);
    objects[4]->worldBoundsAtRest(bounds, b, found);
    EXPECT_FALSE(found[0] || found[1]);
    objects[6]->worldBoundsAtRest(bounds, b, found);
    EXPECT_FALSE(found[0] || found[1]);
}

TEST(SceneIntersector, SearchesFallBackToThePlainOnesUnlessBuiltForTheList) {
    Rng rng(5);
    ObjectList objects = randomScene(rng, 20, Transparencies::Tame, false);
    SceneIntersector acc;
    SearchCache cache;
    for (int i = 0; i < 200; ++i) expectSameSearches(acc, objects, randomRay(rng, objects), cache);
    acc.build(objects);
    EXPECT_TRUE(acc.isBuilt());
    // Objects added after the build: the hierarchy does not know them.
    objects.push_back(std::make_unique<Sphere>());
    for (int i = 0; i < 200; ++i) expectSameSearches(acc, objects, randomRay(rng, objects), cache);
    acc.clear();
    EXPECT_FALSE(acc.isBuilt());
    for (int i = 0; i < 200; ++i) expectSameSearches(acc, objects, randomRay(rng, objects), cache);
}

// A ray shaded with the searches prepared and without gives the same colour, ray count and
// random sequence, in scenes with shadows, area lights, gloss, motion and CSG.
TEST(SceneIntersector, ShadingIsTheSameWithThePreparedSearches) {
    const char* files[] = {"scenes/showcase.sdl", "scenes/csg.sdl", "scenes/materials.sdl",
                           "scenes/motionblur.sdl", "scenes/primitives.sdl"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // The same file twice from the same seed: once with its searches prepared, once read
        // without them.
        Scene scenes[2];
        testing::internal::CaptureStdout();
        seedRandom(3);
        SceneReader(scenes[0]).readFromFile(file);
        seedRandom(3);
        scenes[1].readFromFile(file);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scenes[0].isLoaded() && scenes[1].isLoaded());
        ASSERT_FALSE(scenes[0].getIntersector().isBuilt());
        ASSERT_TRUE(scenes[1].getIntersector().isBuilt());
        const Point3D eye = scenes[0].eyePointSet ? scenes[0].eyePoint : Point3D(0, 2, 3);
        for (bool area : {false, true}) {
            for (bool moved : {false, true}) {
                std::vector<ColorRGB> colours[2];
                std::uint64_t rays[2];
                RandomState after[2];
                for (int prepared = 0; prepared < 2; ++prepared) {
                    TraceContext ctx(scenes[prepared]);
                    ctx.areaLightShadows = area;
                    ctx.eyePoint = eye;
                    if (moved) ctx.setMotionBlurTime(0.3);
                    seedRandom(11);
                    Rng rng(17);
                    for (int i = 0; i < 400; ++i) {
                        // From the viewer's camera at what the example scenes hold.
                        Ray r(eye);
                        r.dir =
                            Point3D(rng.uni(-1.5, 1.5), rng.uni(-0.6, 0.6), rng.uni(-1, 1)) - eye;
                        r.dir.normalize();
                        r.numSamples = 4;
                        r.hitContext = ctx.hitContext();
                        colours[prepared].push_back(scenes[prepared].shade(r, ctx));
                    }
                    rays[prepared] = ctx.getRayCount();
                    after[prepared] = getRandomState();
                }
                EXPECT_EQ(rays[0], rays[1]);
                EXPECT_GT(rays[0], 600u); // shadow feelers and secondary rays: objects were hit
                EXPECT_TRUE(sameBits(after[0].x0, after[1].x0) && sameBits(after[0].c, after[1].c));
                for (std::size_t i = 0; i < colours[0].size(); ++i) {
                    EXPECT_TRUE(sameBits(colours[0][i].r, colours[1][i].r) &&
                                sameBits(colours[0][i].g, colours[1][i].g) &&
                                sameBits(colours[0][i].b, colours[1][i].b))
                        << "ray " << i;
                }
            }
        }
    }
}

} // namespace
