// Ray tests of the cube, the sphere and the tapered cylinder, untransformed and transformed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/Cube.h"
#include "objects/Sphere.h"
#include "objects/TaperedCylinder.h"
#include "support/HitSupport.h"

using namespace objtest;
using testsupport::sameBits;

namespace {

// One row's expected record. The time t is in units of the ray's direction vector, not a distance,
// and the normal is the object-space one at the length hit leaves it, so a cone wall expects
// (0.25, 0, 0.25) and not a unit vector.
struct Expected {
    double t;
    int surface;
    bool entering;
    Vector3D normal;
};

// The rows below fill this by position. smallRadius stands last with a default so that cube and
// sphere rows can leave it out.
struct HitCase {
    std::string name;
    Point3D start;
    Vector3D dir;
    std::vector<Expected> hits; // empty: a miss
    double smallRadius = 1;     // tapered cylinder only
};

// Runs one row against an object. A failed ASSERT leaves only this function, so the caller's loop
// still goes on to the next row, and the trace names the row that failed.
void checkHits(const Primitive& obj, const HitCase& c) {
    SCOPED_TRACE(c.name);
    const Ray ray(c.start, c.dir);
    HitList inter;
    const bool hit = obj.hit(ray, inter);
    // The return value must agree with the row before anything else is looked at; after an
    // expected miss the list is not read at all.
    ASSERT_EQ(hit, !c.hits.empty());
    if (!hit) return;
    // The counts must match before the loop, which uses the same index into the records and into
    // the row's expected hits.
    ASSERT_EQ(inter.numHits, int(c.hits.size()));
    for (int i = 0; i < inter.numHits; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const HitRecord& h = inter.hits[i];
        EXPECT_NEAR(h.hitTime, c.hits[i].t, 1e-12);
        EXPECT_EQ(h.surface, c.hits[i].surface);
        EXPECT_EQ(h.isEntering, c.hits[i].entering);
        expectNear(h.hitNormal, c.hits[i].normal, 1e-12);
        EXPECT_EQ(h.hitObject, &obj);
        // The object-space ray at the hit time, as transformRay gives it.
        const Ray r = transformRay(obj.inverseTransformation, ray);
        // No tolerance is given here, unlike for the time and the normal: the point has to come
        // from the object-space ray at that very time.
        EXPECT_EQ(h.hitPoint, r.pointAt(h.hitTime));
    }
}

} // namespace

TEST(CubeHit, UntransformedRays) {
    // The cube spans -1 to 1 on each axis, with faces 0 and 1 at y = +1 and -1, 2 and 3 at x, 4
    // and 5 at z. In the long direction row x runs from -3 at speed 2, giving (-1 + 3) / 2 = 1 and
    // (1 + 3) / 2 = 2. The oblique row is inside the x slab for t from 2 to 4 but inside the y
    // slab only from -0.5 to 0.5, so it misses. A ray lying in the plane y = 1 still counts as
    // inside that slab.
    const std::vector<HitCase> cases = {
        {"through z faces",
         {0, 0, 5},
         {0, 0, -1},
         {{4, 4, true, {0, 0, 1}}, {6, 5, false, {0, 0, -1}}}},
        {"start inside", {0, 0, 0}, {0, 0, -1}, {{1, 5, false, {0, 0, -1}}}},
        {"parallel outside the y slab", {0, 5, 0}, {1, 0, 0}, {}},
        {"through x faces, long direction",
         {-3, 0.5, 0.5},
         {2, 0, 0},
         {{1, 3, true, {-1, 0, 0}}, {2, 2, false, {1, 0, 0}}}},
        {"through y faces",
         {0.2, -4, 0.3},
         {0, 1, 0},
         {{3, 1, true, {0, -1, 0}}, {5, 0, false, {0, 1, 0}}}},
        {"grazing the top face",
         {-5, 1, 0},
         {1, 0, 0},
         {{4, 3, true, {-1, 0, 0}}, {6, 2, false, {1, 0, 0}}}},
        {"segment behind the start", {0, 0, 5}, {0, 0, 1}, {}},
        {"passing beside", {3, 0, 5}, {0, 0, -1}, {}},
        {"oblique miss past an edge", {-3, 0, 0}, {1, 2, 0}, {}},
        {"zero direction inside", {0, 0, 0}, {0, 0, 0}, {}},
        {"zero direction outside", {5, 0, 0}, {0, 0, 0}, {}},
    };
    Cube cube;
    for (const HitCase& c : cases) checkHits(cube, c);
}

TEST(SphereHit, UntransformedRays) {
    // For the first row the quadratic has a = 4, b = s·d = -6 and b² - a(s·s - 1) = 36 - 32 = 4,
    // so t = (6 ∓ 2) / 4, which is 1 and 2. A tangent ray is a hit with two records at the same
    // time, entering first, so that records still come in pairs.
    const std::vector<HitCase> cases = {
        {"unnormalised direction",
         {0, 0, -3},
         {0, 0, 2},
         {{1, 0, true, {0, 0, -1}}, {2, 0, false, {0, 0, 1}}}},
        {"start inside", {0, 0, 0}, {1, 0, 0}, {{1, 0, false, {1, 0, 0}}}},
        {"tangent", {-5, 1, 0}, {1, 0, 0}, {{5, 0, true, {0, 1, 0}}, {5, 0, false, {0, 1, 0}}}},
        {"behind the start", {0, 0, 3}, {0, 0, 1}, {}},
        {"passing beside", {0, 2, -5}, {0, 0, 1}, {}},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, {}},
    };
    Sphere sphere;
    for (const HitCase& c : cases) checkHits(sphere, c);
}

TEST(TaperedCylinderHit, UntransformedRays) {
    // The radius runs from 1 at z = 0 to smallRadius at z = 1; surface 0 is the wall, 1 the base
    // and 2 the cap. In the first cone row x = 0.25 meets the wall where 1 - z = 0.25, so z = 0.75
    // and t = 2 - 0.75 = 1.25. With smallRadius 0 the cap has no area, and no record of surface 2
    // is expected.
    const std::vector<HitCase> cases = {
        {"cylinder along the axis",
         {0, 0, -1},
         {0, 0, 1},
         {{1, 1, true, {0, 0, -1}}, {2, 2, false, {0, 0, 1}}},
         1},
        {"cylinder from inside", {0, 0, 0.5}, {1, 0, 0}, {{1, 0, false, {1, 0, 0}}}, 1},
        {"cylinder across the wall",
         {-3, 0, 0.5},
         {1, 0, 0},
         {{2, 0, true, {-1, 0, 0}}, {4, 0, false, {1, 0, 0}}},
         1},
        {"cylinder wall then base",
         {-2, 0, 0.5},
         {2, 0, -0.5},
         {{0.5, 0, true, {-1, 0, 0}}, {1, 1, false, {0, 0, -1}}},
         1},
        {"cylinder behind", {0, 0, 2}, {0, 0, 1}, {}, 1},
        {"cylinder below, parallel to the base", {-3, 0, -0.5}, {1, 0, 0}, {}, 1},
        {"cone down through wall and base",
         {0.25, 0, 2},
         {0, 0, -1},
         {{1.25, 0, true, {0.25, 0, 0.25}}, {2, 1, false, {0, 0, -1}}},
         0},
        {"cone across at half height",
         {-3, 0, 0.5},
         {1, 0, 0},
         {{2.5, 0, true, {-0.5, 0, 0.5}}, {3.5, 0, false, {0.5, 0, 0.5}}},
         0},
        {"cone near the apex, no cap",
         {0.1, 0, 3},
         {0, 0, -1},
         {{2.1, 0, true, {0.1, 0, 0.1}}, {3, 1, false, {0, 0, -1}}},
         0},
        // The cap is found after the base but lies first along the ray.
        {"tapered down the axis",
         {0, 0, 3},
         {0, 0, -1},
         {{2, 2, true, {0, 0, 1}}, {3, 1, false, {0, 0, -1}}},
         0.5},
    };
    // The radius belongs to the object and not to the ray, so each row gets a cylinder of its own.
    for (const HitCase& c : cases) {
        TaperedCylinder cyl;
        cyl.smallRadius = c.smallRadius;
        checkHits(cyl, c);
    }
}

// Two cones meeting at a point between the base and the cap.
TEST(TaperedCylinderHit, NegativeSmallRadius) {
    // The wall's signed radius is 1 + (smallRadius - 1)z, which for -1 is 1 - 2z and passes zero
    // at z = 0.5. A ray at x = 0.25 meets the wall where 1 - 2z = ±0.25, at z = 0.375 and 0.625,
    // so from z = -1 the times are 1.375 and 1.625. Between them it is outside the solid, hence up
    // to four records. In the last row 1 - 1.5z = ±0.4 gives z = 0.4 and 14/15.
    const std::vector<HitCase> cases = {
        {"up through both cones",
         {0.25, 0, -1},
         {0, 0, 1},
         {{1, 1, true, {0, 0, -1}},
          {1.375, 0, false, {0.25, 0, 0.5}},
          {1.625, 0, true, {0.25, 0, -0.5}},
          {2, 2, false, {0, 0, 1}}},
         -1},
        {"up from inside the lower cone",
         {0.25, 0, 0.1},
         {0, 0, 1},
         {{0.275, 0, false, {0.25, 0, 0.5}},
          {0.525, 0, true, {0.25, 0, -0.5}},
          {0.9, 2, false, {0, 0, 1}}},
         -1},
        {"down from inside the upper cone",
         {0.25, 0, 0.9},
         {0, 0, -1},
         {{0.275, 0, false, {0.25, 0, -0.5}},
          {0.525, 0, true, {0.25, 0, 0.5}},
          {0.9, 1, false, {0, 0, -1}}},
         -1},
        {"across the lower cone",
         {-3, 0, 0.25},
         {1, 0, 0},
         {{2.5, 0, true, {-0.5, 0, 1}}, {3.5, 0, false, {0.5, 0, 1}}},
         -1},
        {"cap of radius one half",
         {0.4, 0, 2},
         {0, 0, -1},
         {{1, 2, true, {0, 0, 1}},
          {2 - 14.0 / 15, 0, false, {0.4, 0, -0.6}},
          {1.6, 0, true, {0.4, 0, 0.6}},
          {2, 1, false, {0, 0, -1}}},
         -0.5},
    };
    for (const HitCase& c : cases) {
        TaperedCylinder cyl;
        cyl.smallRadius = c.smallRadius;
        checkHits(cyl, c);
    }
}

namespace {

// Two object-space directions tangent to the surface at p on the given part.
using TangentsFn = void (*)(const Point3D& p, int surface, Vector3D& a, Vector3D& b);

// The faces are flat, so the point is not needed: the tangents are the two axes other than the
// face's own. Surface 3 gives axis 1, and so the y and z directions.
void cubeTangents(const Point3D&, int surface, Vector3D& a, Vector3D& b) {
    const int axis = surface / 2; // 0: y faces, 1: x faces, 2: z faces
    a = axis == 1 ? Vector3D(0, 1, 0) : Vector3D(1, 0, 0);
    b = axis == 2 ? Vector3D(0, 1, 0) : Vector3D(0, 0, 1);
}

// The helper axis changes to y when n is close to the x axis, as the cross product with x would
// then shrink towards zero and leave no direction to normalise. For n = (1, 0, 0) a becomes (0, 0,
// 1).
void sphereTangents(const Point3D& p, int, Vector3D& a, Vector3D& b) {
    const Vector3D n(p);
    a = cross(n, std::fabs(n.x) < 0.9 ? Vector3D(1, 0, 0) : Vector3D(0, 1, 0));
    b = cross(n, a);
}

// Tapered cylinder of smallRadius 0.4: the wall's generator and circle directions.
void cylinderTangents(const Point3D& p, int surface, Vector3D& a, Vector3D& b) {
    // The base and the cap both lie in planes of constant z, so x and y are tangent to either.
    if (surface != 0) {
        a = Vector3D(1, 0, 0), b = Vector3D(0, 1, 0);
        return;
    }
    // m is the change of the wall's radius per unit of z. At (0.7, 0, 0.5) the generator is (-0.6,
    // 0, 1): one unit up, 0.6 inwards. The division by r is possible because this wall is nowhere
    // narrower than 0.4.
    const double m = 0.4 - 1;
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    a = Vector3D(-p.y, p.x, 0);
    b = Vector3D(m * p.x / r, m * p.y / r, 1);
}

// The object-space point lies on the surface of the given part.
double cubeResidual(const Point3D& p, int surface) {
    // The order y, x, z follows the face numbers, with even faces on the positive side. The first
    // term is the distance from the face's plane, the second how far the point sticks out of the
    // cube. Surface 3 at (-1, 1.2, 0) gives 0 + 0.2, so a point in the right plane but beside the
    // face fails as well.
    const double c[3] = {p.y, p.x, p.z};
    const double sign = surface % 2 == 0 ? 1 : -1;
    return std::fabs(c[surface / 2] - sign) +
           std::max(0.0, std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}) - 1);
}
double sphereResidual(const Point3D& p, int) {
    return std::fabs(Vector3D(p).length() - 1);
}
// The discs are tested by height and by their own radius, 1 for the base and 0.4 for the cap; the
// wall by its radius at that height, 0.7 at z = 0.5.
double cylinderResidual(const Point3D& p, int surface) {
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    if (surface == 1) return std::fabs(p.z) + std::max(0.0, r - 1);
    if (surface == 2) return std::fabs(p.z - 1) + std::max(0.0, r - 0.4);
    return std::fabs(r - (1 - 0.6 * p.z));
}

// Tests hit on a placed object without tabled answers, by properties its records must have. The
// centre must be a world point inside the solid, and the solid convex, since a ray from outside is
// expected to give two records and one from the centre a single one. Both callbacks take
// object-space points.
void checkTransformed(const Primitive& obj, const Point3D& centre, TangentsFn tangents,
                      double (*residual)(const Point3D&, int)) {
    // Rays from many directions, aimed a little off the centre, and one from the centre.
    const Vector3D from[] = {{1, 0, 0}, {0, 1, 0},   {0, 0, 1},    {-1, -1, 0},
                             {1, 2, 3}, {-2, 1, -1}, {0.3, -1, 2}, {2, -3, -1}};
    std::vector<Ray> rays;
    for (const Vector3D& f : from) {
        const Point3D start = centre + normalized(f) * 10;
        const Point3D aim = centre + Vector3D(0.05, -0.03, 0.02);
        // The factor keeps the direction from having unit length, so code that takes hit times for
        // distances fails. The aim point is reached at t = 1 / 0.37, about 2.7.
        rays.emplace_back(start, (aim - start) * 0.37);
    }
    // This ray has to stay last: the loop knows the ray from inside by its index alone.
    rays.emplace_back(centre, Vector3D(0.3, 0.8, -0.5));
    for (std::size_t k = 0; k < rays.size(); ++k) {
        SCOPED_TRACE("ray " + std::to_string(k));
        const Ray& ray = rays[k];
        HitList inter;
        ASSERT_TRUE(obj.hit(ray, inter));
        const bool fromInside = k + 1 == rays.size();
        ASSERT_EQ(inter.numHits, fromInside ? 1 : 2);
        for (int i = 0; i < inter.numHits; ++i) {
            const HitRecord& h = inter.hits[i];
            if (i > 0) {
                EXPECT_LE(inter.hits[i - 1].hitTime, h.hitTime);
            }
            EXPECT_EQ(h.isEntering, !fromInside && i == 0);
            const Point3D world = ray.pointAt(h.hitTime);
            // The point is taken from the world ray and brought back by the inverse, not read from
            // the record, so the residual tests the hit time on its own. The next check then ties
            // the record's object-space point to the same world point.
            const Point3D local = transformPoint(obj.inverseTransformation, world);
            EXPECT_NEAR(residual(local, h.surface), 0, 1e-9);
            expectNear(transformPoint(obj.transformation, h.hitPoint), world, 1e-9);

            // Under unequal scales a normal must go through the inverse, or it would no longer be
            // perpendicular. With scales 2 and 0.5 the tangent (1, -1) becomes (2, -0.5) and the
            // normal (1, 1) becomes (0.5, 2), whose product is 1 - 1 = 0; scaled like the tangent
            // it would be (2, 0.5), with product 3.75.
            const Vector3D n = transformNormal(obj.inverseTransformation, h.hitNormal);
            Vector3D a, b;
            tangents(local, h.surface, a, b);
            EXPECT_NEAR(normalized(n).dot(normalized(transformVector(obj.transformation, a))), 0,
                        1e-9);
            EXPECT_NEAR(normalized(n).dot(normalized(transformVector(obj.transformation, b))), 0,
                        1e-9);
            // Outward: against the ray where it enters, along it where it leaves.
            if (h.isEntering)
                EXPECT_LT(n.dot(ray.dir), 0);
            else
                EXPECT_GT(n.dot(ray.dir), 0);
        }
    }
}

} // namespace

TEST(PrimitiveHit, ScaledAndRotatedCube) {
    Pose pl;
    pl.translate = Vector3D(1, -2, 0.5);
    pl.angle = 35;
    pl.axis = Vector3D(1, 1, 0);
    pl.scale = Vector3D(2, 0.5, 1.5);
    auto cube = make<Cube>(pl);
    // The object's origin is its centre, and scaling and rotation leave the origin in place, so
    // the world centre is just the translation.
    checkTransformed(*cube, Point3D(1, -2, 0.5), cubeTangents, cubeResidual);
}

TEST(PrimitiveHit, ScaledAndRotatedSphere) {
    Pose pl;
    pl.translate = Vector3D(-1, 0.5, 2);
    pl.angle = 50;
    pl.axis = Vector3D(0, 1, 1);
    // Three unequal scales make an ellipsoid in world space. The unit sphere's tangents and
    // residual still apply, because they are handed object-space points.
    pl.scale = Vector3D(1.5, 0.7, 2.2);
    auto sphere = make<Sphere>(pl);
    checkTransformed(*sphere, Point3D(-1, 0.5, 2), sphereTangents, sphereResidual);
}

TEST(PrimitiveHit, ScaledAndRotatedTaperedCylinder) {
    Pose pl;
    pl.translate = Vector3D(0.5, 0.5, -1);
    pl.angle = -70;
    pl.axis = Vector3D(1, 0.2, 0);
    pl.scale = Vector3D(1.2, 0.8, 2);
    auto cyl = make<TaperedCylinder>(pl);
    // Must agree with the 0.4 written into cylinderTangents and cylinderResidual, which see only a
    // point and a surface index.
    cyl->smallRadius = 0.4;
    // The object-space point (0, 0, 0.5) inside the solid, in world coordinates.
    const Point3D centre = transformPoint(cyl->transformation, Point3D(0, 0, 0.5));
    checkTransformed(*cyl, centre, cylinderTangents, cylinderResidual);
}

namespace {

// The sphere and cube tests as plainly written, every square root and division taken: the
// shortcuts of the real ones must give the same records bit for bit.
bool plainSphereHit(const Primitive& o, const Ray& ray, HitList& inter) {
    // Solves |s + d·t|² = 1 in object space, with b as half the usual linear coefficient, so the
    // factors 2 and 4 drop out. The direction is not normalised, which keeps t valid for the world
    // ray too.
    const Point3D s = transformPoint(o.inverseTransformation, ray.start);
    const Vector3D d = transformVector(o.inverseTransformation, ray.dir);
    const double a = dot(d, d);
    if (a <= 0) return false;
    const double b = dot(s, d);
    const double disc = b * b - a * (dot(s, s) - 1);
    // Zero is let through: a tangent ray gives two equal times and so two records.
    if (disc < 0) return false;
    inter.numHits = 0;
    const double w = std::sqrt(disc);
    auto add = [&](double t, bool entering) {
        HitRecord& h = inter.hits[inter.numHits++];
        h = HitRecord();
        h.hitTime = t;
        h.hitObject = &o;
        h.isEntering = entering;
        h.hitPoint = s + d * t;
        h.hitNormal = Vector3D(h.hitPoint);
    };
    // As a is positive and w not negative, t1 is never above t2, so adding them in this order
    // leaves the records sorted. A time of exactly 0 is not reported.
    const double t1 = (-b - w) / a, t2 = (w - b) / a;
    if (t1 > 0) add(t1, true);
    if (t2 > 0) add(t2, false);
    return inter.numHits > 0;
}

// Clips the ray against the six face planes, keeping the latest entry and the earliest exit. From
// z = 5 along -z, face 4 has num = -4 and den = -1, an entry at 4; face 5 has num = 6 and den = 1,
// an exit at 6.
bool plainCubeHit(const Primitive& o, const Ray& ray, HitList& inter) {
    static const Vector3D normals[6] = {{0, 1, 0},  {0, -1, 0}, {1, 0, 0},
                                        {-1, 0, 0}, {0, 0, 1},  {0, 0, -1}};
    const Point3D s = transformPoint(o.inverseTransformation, ray.start);
    const Vector3D d = transformVector(o.inverseTransformation, ray.dir);
    const double sv[3] = {s.y, s.x, s.z}, dv[3] = {d.y, d.x, d.z};
    double tIn = -1e100, tOut = 1e100;
    int inFace = -1, outFace = -1;
    for (int f = 0; f < 6; ++f) {
        const double sign = f % 2 == 0 ? 1 : -1;
        const double num = 1 - sign * sv[f / 2], den = sign * dv[f / 2];
        // A ray nearly parallel to a face never usefully crosses its plane: it misses if it starts
        // outside, and otherwise this face sets no limit. A start exactly on the plane has num = 0
        // and goes on.
        if (std::fabs(dv[f / 2]) < 1e-12) {
            if (num < 0) return false;
            continue;
        }
        const double t = num / den;
        // The comparisons are strict, so when a ray meets two faces at the same time, at an edge,
        // the lower face number is kept.
        if (den > 0 && t < tOut) tOut = t, outFace = f;
        if (den < 0 && t > tIn) tIn = t, inFace = f;
        // The interval only shrinks from face to face, so leaving early cannot change the answer.
        // Equality is a miss too: touching an edge at a single point gives no records.
        if (tIn >= tOut) return false;
    }
    inter.numHits = 0;
    auto add = [&](double t, int face, bool entering) {
        HitRecord& h = inter.hits[inter.numHits++];
        h = HitRecord();
        h.hitTime = t;
        h.hitObject = &o;
        h.surface = face;
        h.isEntering = entering;
        h.hitPoint = s + d * t;
        h.hitNormal = normals[face];
    };
    if (tIn > 0 && inFace >= 0) add(tIn, inFace, true);
    // When every component of the direction counts as parallel, tOut is still 1e100 and no face
    // was chosen; the face test keeps -1 from being used as an index into normals.
    if (tOut > 0 && outFace >= 0) add(tOut, outFace, false);
    return inter.numHits > 0;
}

// Traces one ray with the object's own hit and with the plain version, into separate lists. The
// results and the counts are compared first, so that the loop reads only records both have filled.
void expectSameHits(const Primitive& o, const Ray& ray,
                    bool (*plain)(const Primitive&, const Ray&, HitList&)) {
    HitList fast, slow;
    const bool f = o.hit(ray, fast), p = plain(o, ray, slow);
    ASSERT_EQ(f, p);
    if (!f) return;
    ASSERT_EQ(fast.numHits, slow.numHits);
    for (int i = 0; i < fast.numHits; ++i) {
        const HitRecord &a = fast.hits[i], &b = slow.hits[i];
        EXPECT_TRUE(sameBits(a.hitTime, b.hitTime)) << a.hitTime << " vs " << b.hitTime;
        EXPECT_EQ(a.surface, b.surface);
        EXPECT_EQ(a.isEntering, b.isEntering);
        EXPECT_TRUE(sameBits(a.hitPoint.x, b.hitPoint.x) && sameBits(a.hitPoint.y, b.hitPoint.y) &&
                    sameBits(a.hitPoint.z, b.hitPoint.z));
        EXPECT_EQ(a.hitNormal, b.hitNormal);
    }
}

} // namespace

TEST(PrimitiveHit, ShortcutsGiveWhatThePlainTestsGive) {
    // Rays from just outside and inside the surfaces, running away from them (where the
    // shortcuts leave out the square root and divisions), towards them, grazing them; of
    // ordinary, tiny and huge lengths.
    std::mt19937_64 g(11);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); };
    Sphere sphere;
    Cube cube;
    // The choices depend on i, so they are covered evenly: length and offset run through all 30
    // pairs in 30 rounds. Rays sent straight out come at multiples of 4, which are even, so always
    // with an unrotated pose.
    for (int i = 0; i < 40000; ++i) {
        Pose pl;
        pl.translate = Vector3D(uni(-1, 1), uni(-1, 1), uni(-1, 1));
        pl.angle = i % 2 ? uni(-180, 180) : 0;
        pl.scale = Vector3D(uni(0.3, 2), uni(0.3, 2), uni(0.3, 2));
        place(sphere, pl);
        place(cube, pl);
        Vector3D u(uni(-1, 1), uni(-1, 1), uni(-1, 1));
        u.normalize();
        const double lengths[] = {1, 1e-3, 40, 1e-120, 1e120};
        const double length = lengths[i % 5];
        const double offsets[] = {1 + 1e-7, 1 - 1e-7, 1, 1.5, 0.5, 3};
        const double offset = offsets[(i / 5) % 6];
        // On the sphere's surface point u (or a hair off it), a face point of the cube.
        const Point3D onSphere = transformPoint(sphere.transformation,
                                                Point3D(u.x * offset, u.y * offset, u.z * offset));
        // Coordinates of a unit vector lie between -1 and 1, so once one of them is replaced by
        // the offset the other two are still within the face.
        Point3D onCube(u.x, u.y, u.z);
        (i % 3 == 0 ? onCube.x : i % 3 == 1 ? onCube.y : onCube.z) = offset * (i % 4 < 2 ? 1 : -1);
        onCube = transformPoint(cube.transformation, onCube);
        Vector3D dir(uni(-1, 1), uni(-1, 1), uni(-1, 1));
        if (i % 4 == 0) dir = transformVector(sphere.transformation, u); // straight out
        dir.normalize();
        // The length goes on after normalising, which works on a vector of ordinary size; the
        // other way round, squaring components near 1e120 or 1e-120 would come close to the limits
        // of a double.
        dir = dir * length;
        expectSameHits(sphere, Ray(onSphere, dir), plainSphereHit);
        expectSameHits(cube, Ray(onCube, dir), plainCubeHit);
        // Rays in a plane of the shape's axes, where its inverse (scaling and translating
        // only, half the time) meets coordinates that are zeros of either sign.
        pl.translate.x = i % 3 == 0 ? -0.0 : 0.0;
        place(sphere, pl);
        place(cube, pl);
        Point3D inPlane = onSphere;
        // The signs of zero here, in the translation and in the direction depend on i modulo 7, 3
        // and 5, which share no factor, so all eight combinations occur within 105 rounds.
        inPlane.x = i % 7 < 3 ? 0.0 : -0.0;
        Vector3D along = dir;
        along.x = i % 5 < 2 ? 0.0 : -0.0;
        expectSameHits(sphere, Ray(inPlane, along), plainSphereHit);
        expectSameHits(cube, Ray(inPlane, along), plainCubeHit);
        // Failed checks inside expectSameHits do not end this test by themselves. Stopping after
        // the first bad round keeps one mistake from being reported for thousands of rays.
        if (testing::Test::HasFailure()) return;
    }
}
