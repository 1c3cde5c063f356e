// Motion blur: where a moving primitive is at a moment of the shutter interval, and which
// placement a ray sees. The primitive itself never moves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/Sphere.h"
#include "objects/UnionObject.h"

using namespace objtest;

namespace {

Pose restPose() {
    Pose pl;
    pl.translate = Vector3D(1, 2, 3);
    pl.angle = 40;
    pl.axis = Vector3D(1, 0, 1);
    pl.scale = Vector3D(0.5, 2, 1);
    return pl;
}

bool allFinite(const AffineMatrix& m) {
    for (double e : m.m)
        if (!std::isfinite(e)) return false;
    return true;
}

// inverse · transformation is the identity.
void expectInverse(const Placement& p) {
    AffineMatrix prod = p.transformation;
    prod.preMultiply(p.inverseTransformation);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], i % 5 == 0 ? 1 : 0, 1e-12) << i;
}

Placement movedTo(const Primitive& p, double t, double shutter = 1) {
    Placement moved;
    p.moveToTime(t, shutter, moved);
    return moved;
}

} // namespace

TEST(MotionBlur, ScaleInterpolatesOverTheShutterInterval) {
    struct Case {
        std::string name;
        double t, shutter;
        double factor; // of the object about its own origin
    };
    const std::vector<Case> cases = {
        {"start of the interval", -0.5, 1, 1},
        {"middle", 0, 1, 1.5},
        {"end of the interval", 0.5, 1, 2},
        {"after the end", 3, 1, 2},
        {"before the start", -3, 1, 1},
        {"quarter of a longer shutter", -0.5, 4, 1.375},
        // No interval to normalise over: the object takes its mid-interval scale.
        {"zero shutter", 0, 0, 1.5},
        // A negative shutter still normalises: e = t / shutter + 0.5 runs from 1 to 0.
        {"negative shutter", 0.25, -1, 1.25},
        {"negative shutter, its first moment", 0.5, -1, 1},
        {"negative shutter, its last moment", -0.5, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make<Sphere>(restPose());
        s->material.motionBlurEnabled = true;
        s->mbScale = Vector3D(2, 2, 2);
        const AffineMatrix rest = s->transformation;
        const Placement moved = movedTo(*s, c.t, c.shutter);
        ASSERT_TRUE(allFinite(moved.transformation));
        ASSERT_TRUE(allFinite(moved.inverseTransformation));
        const Point3D p(0.3, -0.7, 1.1);
        const Point3D scaled(p.x * c.factor, p.y * c.factor, p.z * c.factor);
        expectNear(transformPoint(moved.transformation, p), transformPoint(rest, scaled), 1e-12);
        expectInverse(moved);
        EXPECT_EQ(s->transformation, rest) << "the primitive itself stays at rest";
    }
}

TEST(MotionBlur, StartOfIntervalIsExactlyTheRestPlacement) {
    auto s = make<Sphere>(restPose());
    s->material.motionBlurEnabled = true;
    s->mbScale = Vector3D(2, 2, 2);
    const Placement moved = movedTo(*s, -0.5);
    EXPECT_EQ(moved.transformation, s->transformation);
    EXPECT_EQ(moved.inverseTransformation, s->inverseTransformation);
}

TEST(MotionBlur, RotationAndTranslationGrowWithTime) {
    auto s = make<Sphere>();
    s->material.motionBlurEnabled = true;
    s->mbTranslate = Vector3D(2, 0, 0);
    expectNear(transformPoint(movedTo(*s, 0.25).transformation, Point3D(0, 0, 0)),
               Point3D(0.5, 0, 0), 1e-12);

    s->mbTranslate = Vector3D(0, 0, 0);
    s->mbRotateAngle = 180;
    s->mbRotateAxis = Vector3D(0, 0, 1);
    Placement moved = movedTo(*s, 0.5); // 90 degrees
    expectNear(transformPoint(moved.transformation, Point3D(1, 0, 0)), Point3D(0, 1, 0), 1e-12);
    expectInverse(moved);

    // Scale, then rotate, then translate: P = S · R · T acts on the point T first.
    s->mbScale = Vector3D(3, 3, 3);
    s->mbRotateAngle = 180;
    s->mbTranslate = Vector3D(1, 0, 0);
    moved = movedTo(*s, 0.5); // e = 1: scale 3, 90 degrees, offset (0.5, 0, 0)
    expectNear(transformPoint(moved.transformation, Point3D(0, 0, 0)), Point3D(0, 1.5, 0), 1e-12);
    expectInverse(moved);
}

TEST(MotionBlur, DisabledMaterialStaysAtRest) {
    auto s = make<Sphere>(restPose());
    s->mbScale = Vector3D(2, 2, 2);
    s->mbTranslate = Vector3D(1, 1, 1);
    s->mbRotateAngle = 90;
    const Placement moved = movedTo(*s, 0.5);
    EXPECT_EQ(moved.transformation, s->transformation);
    EXPECT_EQ(moved.inverseTransformation, s->inverseTransformation);
}

TEST(MotionBlur, VanishingScaleFactorKeepsAnInverse) {
    auto s = make<Sphere>(restPose());
    s->material.motionBlurEnabled = true;
    s->mbScale = Vector3D(0, 1, 1);
    s->mbTranslate = Vector3D(2, 0, 0);
    const Placement moved = movedTo(*s, 0.5); // the x factor reaches 0 here
    ASSERT_TRUE(allFinite(moved.transformation));
    ASSERT_TRUE(allFinite(moved.inverseTransformation));
    expectInverse(moved);
    // The translation still applies.
    expectNear(transformPoint(moved.transformation, Point3D(0, 0, 0)),
               transformPoint(s->transformation, Point3D(1, 0, 0)), 1e-12);
}

TEST(MotionBlur, RotationAboutAZeroAxisIsLeftOut) {
    auto s = make<Sphere>(restPose());
    s->material.motionBlurEnabled = true;
    s->mbRotateAngle = 120;
    s->mbRotateAxis = Vector3D(0, 0, 0);
    s->mbTranslate = Vector3D(2, 0, 0);
    const Placement moved = movedTo(*s, 0.5);
    expectInverse(moved);
    // Only the translation moves the object.
    expectNear(transformPoint(moved.transformation, Point3D(0.3, 0.2, 0.1)),
               transformPoint(s->transformation, Point3D(1.3, 0.2, 0.1)), 1e-12);
}

// A ray sees a moving primitive where its hit context's moment puts it, and at rest without
// one; CSG operands and the records a difference carries over follow the same placement.
TEST(MotionBlur, RaysSeeThePlacementOfTheirMoment) {
    auto sphere = make<Sphere>();
    sphere->material.motionBlurEnabled = true;
    sphere->mbTranslate = Vector3D(4, 0, 0);
    sphere->motionSlot = 0;
    HitContext moment;
    moment.placements.resize(1);
    sphere->moveToTime(0.5, 1, moment.placements[0]); // at x = 2
    moment.moved = true;

    Ray ray(Point3D(2, 0, -5), Vector3D(0, 0, 1));
    HitList h;
    EXPECT_FALSE(sphere->hit(ray, h)) << "at rest the sphere is at the origin";
    ray.hitContext = &moment;
    ASSERT_TRUE(sphere->hit(ray, h));
    EXPECT_DOUBLE_EQ(h.hits[0].hitTime, 4);
    moment.moved = false;
    EXPECT_FALSE(sphere->hit(ray, h)) << "a context at rest";
    moment.moved = true;

    // A resting cube minus the moving sphere: the ray through the sphere's moved place meets
    // the cut surface, carried into the cube's coordinates.
    DifferenceObject d;
    auto cube = make<Cube>(Pose{Vector3D(2, 0, 0), 0, Vector3D(0, 0, 1), Vector3D(3, 3, 3)});
    const Cube* cp = cube.get();
    d.left = std::move(cube);
    d.right = std::move(sphere);
    ASSERT_TRUE(d.hit(ray, h));
    ASSERT_EQ(h.numHits, 4);
    EXPECT_DOUBLE_EQ(h.hits[0].hitTime, 2);
    EXPECT_DOUBLE_EQ(h.hits[1].hitTime, 4);
    EXPECT_EQ(h.hits[1].hitObject, cp);
    // Out of the material into the hole the sphere cuts: the normal points along the ray.
    const Vector3D world = transformNormal(cp->inverseTransformation, h.hits[1].hitNormal);
    EXPECT_NEAR(world.z / world.length(), 1, 1e-12);
}

// The box over a stretch of the shutter interval holds the box of every moment in it (what
// lets a search skip a mover's placement for rays that miss it), for every kind of motion and
// a CSG operand; motions whose inverses have no bound get none.
TEST(MotionBlur, SweptBoxHoldsTheBoxOfEveryMomentWithinItsTime) {
    struct Case {
        std::string name;
        Vector3D translate;
        double angle;
        Vector3D axis, scale;
        Pose rest;
    };
    const std::vector<Case> cases = {
        {"translation", Vector3D(1.5, 0, 0), 0, Vector3D(0, 1, 0), Vector3D(1, 1, 1), {}},
        {"rotation", Vector3D(0, 0, 0), 60, Vector3D(0, 1, 0), Vector3D(1, 1, 1), restPose()},
        {"growth", Vector3D(0, 0, 0), 0, Vector3D(0, 1, 0), Vector3D(2, 2, 2), restPose()},
        {"shrinking", Vector3D(0, 0, 0), 0, Vector3D(0, 1, 0), Vector3D(0.25, 1, 3), restPose()},
        {"everything", Vector3D(-3, 2, 0.5), -170, Vector3D(1, 1, 0), Vector3D(0.5, 3, 1),
         restPose()},
        {"far from the origin", Vector3D(0, 0, 40), 45, Vector3D(0, 0, 1), Vector3D(1, 1, 1),
         Pose{Vector3D(50, -30, 20), 10, Vector3D(1, 2, 3), Vector3D(3, 0.1, 3)}},
    };
    const double bound = 1e3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cube = make<Cube>(c.rest);
        cube->material.motionBlurEnabled = true;
        cube->mbTranslate = c.translate;
        cube->mbRotateAngle = c.angle;
        cube->mbRotateAxis = c.axis;
        cube->mbScale = c.scale;
        cube->motionSlot = 0;
        DifferenceObject d;
        d.left = make<Sphere>(Pose{Vector3D(1, 1, 1), 0, Vector3D(0, 0, 1), Vector3D(2, 2, 2)});
        d.right = std::move(cube);
        for (const GeometricObject* o : {static_cast<const GeometricObject*>(d.right.get()),
                                         static_cast<const GeometricObject*>(&d)}) {
            for (double shutter : {1.0, -2.0}) {
                const double timeBound = 0.75 * std::fabs(shutter);
                Box swept;
                ASSERT_TRUE(o->sweptBounds(bound, timeBound, shutter, swept));
                HitContext moment;
                moment.placements.resize(1);
                moment.moved = moment.onDemand = true;
                moment.shutter = shutter;
                for (int i = 0; i <= 40; ++i) {
                    moment.time = timeBound * (i / 20.0 - 1);
                    ++moment.moment;
                    Box box;
                    ASSERT_TRUE(o->worldBounds(bound, &moment, box)) << moment.time;
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_LE(swept.lo[k], box.lo[k]) << moment.time << " axis " << k;
                        EXPECT_GE(swept.hi[k], box.hi[k]) << moment.time << " axis " << k;
                    }
                }
            }
        }
    }

    struct Unbounded {
        std::string name;
        Vector3D scale;
        double angle;
    };
    const std::vector<Unbounded> unbounded = {
        {"a factor through zero", Vector3D(1, -1, 1), 0},
        {"a factor reaching zero", Vector3D(0, 1, 1), 0},
        {"an angle without bound", Vector3D(1, 1, 1), INFINITY},
    };
    for (const Unbounded& u : unbounded) {
        SCOPED_TRACE(u.name);
        auto sphere = make<Sphere>();
        sphere->material.motionBlurEnabled = true;
        sphere->mbScale = u.scale;
        sphere->mbRotateAngle = u.angle;
        Box swept;
        EXPECT_FALSE(sphere->sweptBounds(bound, 0.5, 1, swept));
    }
}

// A context that places on demand gives exactly what moveToTime gives, and places again at
// every new moment.
TEST(MotionBlur, PlacementOnDemandIsThatOfTheMoment) {
    auto sphere = make<Sphere>(restPose());
    sphere->material.motionBlurEnabled = true;
    sphere->mbTranslate = Vector3D(1, -2, 0.5);
    sphere->mbRotateAngle = 70;
    sphere->mbRotateAxis = Vector3D(1, 1, 0);
    sphere->mbScale = Vector3D(2, 0.5, 1);
    sphere->motionSlot = 0;
    HitContext moment;
    moment.placements.resize(1);
    moment.moved = moment.onDemand = true;
    moment.shutter = 2;
    for (double t : {-0.9, 0.3, 0.3, 1.4}) {
        SCOPED_TRACE(t);
        moment.time = t;
        ++moment.moment;
        const Placement expected = movedTo(*sphere, t, 2);
        const Placement* p = sphere->movedPlacement(&moment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->transformation, expected.transformation);
        EXPECT_EQ(p->inverseTransformation, expected.inverseTransformation);
        EXPECT_EQ(p->hasExtent, expected.hasExtent);
    }
}
