// CSG: union, intersection and difference of spheres and cubes, nested trees, and the cut
// surface of a difference between differently transformed primitives.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/IntersectionObject.h"
#include "objects/Sphere.h"
#include "objects/UnionObject.h"

using namespace objtest;

namespace {

using Names = std::map<std::string, const Primitive*>;
using Builder = std::function<std::unique_ptr<GeometricObject>(Names&)>;

// Returns a recipe, not a sphere. The closure holds copies of its arguments, so it can be run more
// than once and makes a new primitive each time.
Builder sphere(const std::string& name, Vector3D centre, double radius) {
    return [=](Names& names) -> std::unique_ptr<GeometricObject> {
        auto s = makeAt<Sphere>(centre, radius);
        // A plain pointer for later comparison; the returned tree owns the sphere. A name used
        // twice in one tree would keep just the primitive built last.
        names[name] = s.get();
        return s;
    };
}

Builder cube(const std::string& name, Vector3D centre, double half) {
    return [=](Names& names) -> std::unique_ptr<GeometricObject> {
        auto c = makeAt<Cube>(centre, half);
        names[name] = c.get();
        return c;
    };
}

// Turns two recipes into one for an Op node over them. Nothing is built until the outermost recipe
// runs; it then passes the same names down, so all leaves of a tree register in one map.
template <class Op> Builder node(Builder l, Builder r) {
    return [=](Names& names) -> std::unique_ptr<GeometricObject> {
        auto n = std::make_unique<Op>();
        n->left = l(names);
        n->right = r(names);
        return n;
    };
}
// Pointers to the instantiated templates, which let the cases below read as nested expressions
// such as subtract(unite(a, b), c).
const auto unite = node<UnionObject>;
const auto intersect = node<IntersectionObject>;
const auto subtract = node<DifferenceObject>;

// One expected record. The object is given by its key in Names, as the primitive does not exist
// until the case is built. The normal is in world space: against the ray on entering and along it
// on leaving.
struct Expected {
    double t;
    bool entering;
    std::string object;
    Vector3D worldNormal;
};

// Holds the recipe rather than a finished tree, so the tree and its names are made together inside
// the loop. The hits are listed in the order of the records.
struct CsgCase {
    std::string name;
    Builder build;
    Point3D start;
    Vector3D dir;
    std::vector<Expected> hits; // empty: a miss
};

const Vector3D X{1, 0, 0};
const Vector3D MINUS_X{-1, 0, 0};

} // namespace

TEST(Csg, MergesOperandHits) {
    // From x = -5 along +x, A covers t from 3.5 to 5.5 and B from 4.5 to 6.5. The union therefore
    // runs from 3.5 to 6.5, the intersection from 4.5 to 5.5, and A minus B from 3.5 to 4.5.
    const Builder a = sphere("A", {-0.5, 0, 0}, 1), b = sphere("B", {0.5, 0, 0}, 1);
    const Point3D from(-5, 0, 0);
    // Directions have length 1, so t is a distance. A start inside a solid gives an odd number of
    // records, beginning with a leaving one. For coincident spheres the left record at t = 4
    // already opens the union, so it names A, while the intersection opens at the right one and
    // names B; at t = 6 these roles swap.
    const std::vector<CsgCase> cases = {
        {"union of overlapping spheres",
         unite(a, b),
         from,
         X,
         {{3.5, true, "A", MINUS_X}, {6.5, false, "B", X}}},
        {"intersection of overlapping spheres",
         intersect(a, b),
         from,
         X,
         {{4.5, true, "B", MINUS_X}, {5.5, false, "A", X}}},
        // The cut surface shows left's material and faces out of the difference, into B.
        {"difference of overlapping spheres",
         subtract(a, b),
         from,
         X,
         {{3.5, true, "A", MINUS_X}, {4.5, false, "A", X}}},
        {"difference, ray starting inside it",
         subtract(a, b),
         {-1, 0, 0},
         X,
         {{0.5, false, "A", X}}},
        {"large minus small, from the centre",
         subtract(sphere("L", {0, 0, 0}, 2), sphere("S", {0, 0, 0}, 1)),
         {0, 0, 0},
         X,
         {{1, true, "L", MINUS_X}, {2, false, "L", X}}},
        {"union, only right hit",
         unite(sphere("A", {0, 5, 0}, 1), sphere("B", {0, 0, 0}, 1)),
         from,
         X,
         {{4, true, "B", MINUS_X}, {6, false, "B", X}}},
        {"union, only right hit, from inside it",
         unite(sphere("A", {0, 5, 0}, 1), sphere("B", {0, 0, 0}, 1)),
         {0, 0, 0},
         X,
         {{1, false, "B", X}}},
        {"union, neither hit", unite(a, b), {-5, 3, 0}, X, {}},
        {"intersection of disjoint spheres",
         intersect(sphere("A", {-2, 0, 0}, 1), sphere("B", {2, 0, 0}, 1)),
         from,
         X,
         {}},
        {"intersection, only left hit", intersect(a, sphere("B", {0, 5, 0}, 1)), from, X, {}},
        {"difference, left missed", subtract(sphere("A", {0, 5, 0}, 1), b), from, X, {}},
        // Equal times: the left record is taken first.
        {"union of coincident spheres",
         unite(sphere("A", {0, 0, 0}, 1), sphere("B", {0, 0, 0}, 1)),
         from,
         X,
         {{4, true, "A", MINUS_X}, {6, false, "B", X}}},
        {"intersection of coincident spheres",
         intersect(sphere("A", {0, 0, 0}, 1), sphere("B", {0, 0, 0}, 1)),
         from,
         X,
         {{4, true, "B", MINUS_X}, {6, false, "A", X}}},
        {"cube intersected with a larger sphere",
         intersect(cube("C", {0, 0, 0}, 1), sphere("S", {0, 0, 0}, 1.2)),
         from,
         X,
         {{4, true, "C", MINUS_X}, {6, false, "C", X}}},
        {"union minus a sphere inside both",
         subtract(unite(a, b), sphere("C", {0, 0, 0}, 0.3)),
         from,
         X,
         {{3.5, true, "A", MINUS_X},
          {4.7, false, "A", X},
          {5.3, true, "A", MINUS_X},
          {6.5, false, "B", X}}},
        // Right's crossings name the left primitive crossed last, not the first one.
        {"two left solids minus a hole in the second",
         subtract(unite(sphere("A", {-1, 0, 0}, 1), sphere("B", {2, 0, 0}, 1)),
                  sphere("H", {2, 0, 0}, 0.5)),
         from,
         X,
         {{3, true, "A", MINUS_X},
          {5, false, "A", X},
          {6, true, "B", MINUS_X},
          {6.5, false, "B", X},
          {7.5, true, "B", MINUS_X},
          {8, false, "B", X}}},
        {"difference inside an intersection",
         intersect(subtract(sphere("L", {0, 0, 0}, 2), sphere("S", {0, 0, 0}, 1)),
                   cube("C", {1.5, 0, 0}, 1)),
         from,
         X,
         {{6, true, "L", MINUS_X}, {7, false, "L", X}}},
    };
    for (const CsgCase& c : cases) {
        SCOPED_TRACE(c.name);
        Names names;
        // The tree must outlive the checks below, since names and the records point into it.
        const auto obj = c.build(names);
        const Ray ray(c.start, c.dir);
        HitList inter;
        const bool hit = obj->hit(ray, inter);
        ASSERT_EQ(hit, !c.hits.empty());
        if (!hit) continue;
        // Stops here on a wrong count, because the loop indexes c.hits by the number of records
        // found.
        ASSERT_EQ(inter.numHits, int(c.hits.size()));
        for (int i = 0; i < inter.numHits; ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            const HitRecord& h = inter.hits[i];
            const Expected& e = c.hits[i];
            EXPECT_NEAR(h.hitTime, e.t, 1e-12);
            EXPECT_EQ(h.isEntering, e.entering);
            // Compares identity, so an equal primitive elsewhere in the tree does not pass. It is
            // an ASSERT because the checks after it use the primitive's transformation.
            ASSERT_EQ(h.hitObject, names.at(e.object));
            expectNear(worldNormal(h), e.worldNormal, 1e-12);
            // The hit point is in the coordinates of the primitive the record names.
            expectNear(transformPoint(h.hitObject->transformation, h.hitPoint),
                       ray.pointAt(h.hitTime), 1e-12);
        }
    }
}

TEST(Csg, SharedTransformationKeepsRightsRecordWithTheNormalNegated) {
    // A cube minus its inscribed sphere, both under one transformation, seen from the centre.
    Pose pl;
    // The translation equals the start of the ray below, which puts that start at the common
    // centre of cube and sphere.
    pl.translate = Vector3D(1, 2, 3);
    pl.angle = 20;
    pl.axis = Vector3D(1, 1, 1);
    pl.scale = Vector3D(2, 1, 0.5);
    DifferenceObject d;
    d.left = make<Cube>(pl);
    d.right = make<Sphere>(pl);
    // The start lies in the hollow, outside the difference. The ray enters the solid where it
    // leaves the sphere and leaves it where it leaves the cube, hence two records.
    const Ray ray(Point3D(1, 2, 3), Vector3D(0.3, -0.2, 0.9));
    HitList sphereHits, inter;
    // The sphere's own record is the reference for the cut.
    ASSERT_TRUE(d.right->hit(ray, sphereHits));
    ASSERT_TRUE(d.hit(ray, inter));
    ASSERT_EQ(inter.numHits, 2);
    const HitRecord& cut = inter.hits[0];
    // Compared without a tolerance, as are the point and the normal: under a shared transformation
    // the values are taken over and not computed again, and changing a sign is exact.
    EXPECT_EQ(cut.hitTime, sphereHits.hits[0].hitTime);
    // The sphere's record is a leaving one; taking the sphere away turns it into an entry.
    EXPECT_TRUE(cut.isEntering);
    // The record names the cube even though the surface is the sphere's, so the cut is shaded with
    // the cube's material.
    EXPECT_EQ(cut.hitObject, d.left.get());
    EXPECT_EQ(cut.hitPoint, sphereHits.hits[0].hitPoint);
    EXPECT_EQ(cut.hitNormal, -sphereHits.hits[0].hitNormal);
    EXPECT_FALSE(inter.hits[1].isEntering);
    EXPECT_EQ(inter.hits[1].hitObject, d.left.get());
}

TEST(Csg, CutSurfaceOfDifferentlyTransformedPrimitives) {
    // A stretched, turned box with an ellipsoidal dent in its top, the dent turned otherwise.
    Pose box;
    box.angle = 30;
    box.axis = Vector3D(0, 0, 1);
    box.scale = Vector3D(2, 1, 1);
    Pose dent;
    dent.translate = Vector3D(0, 0, 1);
    dent.angle = 20;
    dent.axis = Vector3D(1, 0, 0);
    dent.scale = Vector3D(0.5, 0.8, 0.6);
    DifferenceObject d;
    d.left = make<Cube>(box);
    d.right = make<Sphere>(dent);
    // The operands are held as GeometricObject, which the matrices used below are not read from.
    // The casts hold because both were made as primitives just above.
    const Primitive* boxPrim = static_cast<const Primitive*>(d.left.get());
    const Primitive* dentPrim = static_cast<const Primitive*>(d.right.get());

    // One ray straight down and two tilted ones. They meet the dent above the box, cross the box's
    // top while inside the dent, leave the dent within the box and then leave the box. Only the
    // last two crossings bound the solid.
    for (const Vector3D& dir :
         {Vector3D(0, 0, -1), Vector3D(0.05, 0.04, -1), Vector3D(-0.08, 0, -1)}) {
        SCOPED_TRACE(dir.x);
        const Ray ray(Point3D(0.05, 0.1, 3), dir);
        HitList inter;
        ASSERT_TRUE(d.hit(ray, inter));
        ASSERT_EQ(inter.numHits, 2);
        const HitRecord& cut = inter.hits[0];
        // The ray passes the dent and enters the box through the dent's floor.
        EXPECT_TRUE(cut.isEntering);
        EXPECT_EQ(cut.hitObject, boxPrim);
        const Point3D world = ray.pointAt(cut.hitTime);
        // In the dent's own coordinates its surface is the unit sphere, so a point on it has
        // length 1 and also serves as its own outward normal.
        const Point3D inDent = transformPoint(dentPrim->inverseTransformation, world);
        EXPECT_NEAR(Vector3D(inDent).length(), 1, 1e-12); // on the dent's surface
        // A solid texture reads the box's own coordinates of that world point.
        expectNear(transformPoint(boxPrim->transformation, cut.hitPoint), world, 1e-12);
        // The shader's world normal is the dent's, turned to face out of the difference.
        const Vector3D dentOut =
            normalized(transformNormal(dentPrim->inverseTransformation, Vector3D(inDent)));
        // The record names the box, whose matrices differ from the dent's. The stored normal must
        // therefore be one that becomes the dent's normal when the box's transformation is applied
        // to it.
        expectNear(worldNormal(cut), -dentOut, 1e-12);
        EXPECT_LT(worldNormal(cut).dot(ray.dir), 0);
        // Leaving through the bottom of the box.
        EXPECT_FALSE(inter.hits[1].isEntering);
        EXPECT_EQ(inter.hits[1].hitObject, boxPrim);
        EXPECT_GT(worldNormal(inter.hits[1]).dot(ray.dir), 0);
    }
}

TEST(Csg, DifferenceWithRightMissingIsACopyOfLeft) {
    DifferenceObject d;
    d.left = makeAt<Sphere>(Vector3D(0.2, 0.1, 0), 1.5);
    // The ray climbs 0.05 per unit of t, so it would reach the cube's height of 9 at t = 180, far
    // beyond the cube in x.
    d.right = makeAt<Cube>(Vector3D(0, 10, 0), 1);
    const Ray ray(Point3D(-5, 0, 0.3), Vector3D(1, 0.05, 0));
    HitList expected, inter;
    ASSERT_TRUE(d.left->hit(ray, expected));
    ASSERT_TRUE(d.hit(ray, inter));
    ASSERT_EQ(inter.numHits, expected.numHits);
    for (int i = 0; i < inter.numHits; ++i) {
        const HitRecord &a = inter.hits[i], &b = expected.hits[i];
        // Exact comparisons, since left's records should pass through without any arithmetic.
        EXPECT_EQ(a.hitTime, b.hitTime);
        EXPECT_EQ(a.hitObject, b.hitObject);
        EXPECT_EQ(a.surface, b.surface);
        EXPECT_EQ(a.isEntering, b.isEntering);
        EXPECT_EQ(a.hitPoint, b.hitPoint);
        EXPECT_EQ(a.hitNormal, b.hitNormal);
    }
}

TEST(Csg, MissLeavesTheListAsItWas) {
    DifferenceObject d;
    d.left = makeAt<Sphere>(Vector3D(0, 5, 0), 1);
    d.right = makeAt<Sphere>(Vector3D(0, 0, 0), 1);
    HitList inter;
    // Recognisable contents that a write to the list would disturb. The ray does hit the right
    // sphere, so the right operand's records must not leak out when left is missed.
    inter.numHits = 1;
    inter.hits[0].hitTime = 42;
    EXPECT_FALSE(d.hit(Ray(Point3D(-5, 0, 0), Vector3D(1, 0, 0)), inter));
    EXPECT_EQ(inter.numHits, 1);
    EXPECT_EQ(inter.hits[0].hitTime, 42);
}

// An unset operand counts as an empty solid: a union gives the other operand, an intersection
// nothing, a difference without right gives left, and a node with neither is missed.
TEST(Csg, NodeWithAnUnsetOperand) {
    const Ray ray(Point3D(-5, 0, 0), Vector3D(1, 0, 0));
    HitList inter;
    UnionObject u;
    u.right = makeAt<Sphere>(Vector3D(0, 0, 0), 1);
    ASSERT_TRUE(u.hit(ray, inter));
    EXPECT_EQ(inter.numHits, 2);
    IntersectionObject i;
    i.left = makeAt<Sphere>(Vector3D(0, 0, 0), 1);
    EXPECT_FALSE(i.hit(ray, inter));
    DifferenceObject d;
    d.left = makeAt<Sphere>(Vector3D(0, 0, 0), 1);
    ASSERT_TRUE(d.hit(ray, inter));
    // The list still held two records from the union, so a count of 2 shows that a hit replaces
    // the contents instead of adding to them.
    EXPECT_EQ(inter.numHits, 2);
    DifferenceObject none;
    EXPECT_FALSE(none.hit(ray, inter));
}
