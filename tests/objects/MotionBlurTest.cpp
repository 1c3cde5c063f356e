// Motion blur: moving primitives to a moment of the shutter interval and back to rest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/Cube.h"
#include "objects/Sphere.h"
#include "objects/UnionObject.h"

using namespace objtest;

namespace {

// Counts the extents it is asked to build.
class CountingSphere : public Sphere {
public:
    int extentsBuilt = 0;
    void makeExtent() override { ++extentsBuilt; }
};

Placement restPlacement() {
    Placement pl;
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
void expectInverse(const Primitive& p) {
    AffineMatrix prod = p.transformation;
    prod.preMultiply(p.inverseTransformation);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], i % 5 == 0 ? 1 : 0, 1e-12) << i;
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
        auto s = make<CountingSphere>(restPlacement());
        s->material.motionBlurEnabled = true;
        s->mbScale = Vector3D(2, 2, 2);
        s->moveToTime(c.t, c.shutter);
        ASSERT_TRUE(allFinite(s->transformation));
        ASSERT_TRUE(allFinite(s->inverseTransformation));
        const Point3D p(0.3, -0.7, 1.1);
        const Point3D scaled(p.x * c.factor, p.y * c.factor, p.z * c.factor);
        expectNear(transformPoint(s->transformation, p),
                   transformPoint(s->restTransformation, scaled), 1e-12);
        expectInverse(*s);
        EXPECT_EQ(s->extentsBuilt, 2); // one at placement, one for the move
    }
}

TEST(MotionBlur, StartOfIntervalLeavesTheMatrixExactlyUnchanged) {
    auto s = make<Sphere>(restPlacement());
    s->material.motionBlurEnabled = true;
    s->mbScale = Vector3D(2, 2, 2);
    s->moveToTime(-0.5, 1);
    EXPECT_EQ(s->transformation, s->restTransformation);
    EXPECT_EQ(s->inverseTransformation, s->restInverse);
}

TEST(MotionBlur, RotationAndTranslationGrowWithTime) {
    auto s = make<Sphere>();
    s->material.motionBlurEnabled = true;
    s->mbTranslate = Vector3D(2, 0, 0);
    s->moveToTime(0.25, 1);
    expectNear(transformPoint(s->transformation, Point3D(0, 0, 0)), Point3D(0.5, 0, 0), 1e-12);
    s->restoreTransformation();

    s->mbTranslate = Vector3D(0, 0, 0);
    s->mbRotateAngle = 180;
    s->mbRotateAxis = Vector3D(0, 0, 1);
    s->moveToTime(0.5, 1); // 90 degrees
    expectNear(transformPoint(s->transformation, Point3D(1, 0, 0)), Point3D(0, 1, 0), 1e-12);
    expectInverse(*s);
    s->restoreTransformation();

    // Scale, then rotate, then translate: P = S · R · T acts on the point T first.
    s->mbScale = Vector3D(3, 3, 3);
    s->mbRotateAngle = 180;
    s->mbTranslate = Vector3D(1, 0, 0);
    s->moveToTime(0.5, 1); // e = 1: scale 3, 90 degrees, offset (0.5, 0, 0)
    expectNear(transformPoint(s->transformation, Point3D(0, 0, 0)), Point3D(0, 1.5, 0), 1e-12);
    expectInverse(*s);
}

TEST(MotionBlur, RestoreGivesTheExactRestMatrices) {
    auto s = make<CountingSphere>(restPlacement());
    s->material.motionBlurEnabled = true;
    s->mbScale = Vector3D(1.5, 0.5, 2);
    s->mbRotateAngle = 33;
    s->mbRotateAxis = Vector3D(1, 2, 3);
    s->mbTranslate = Vector3D(-1, 4, 0.5);
    const AffineMatrix rest = s->restTransformation, restInv = s->restInverse;
    for (double t : {-0.5, -0.1, 0.2, 0.5}) {
        s->moveToTime(t, 1);
        EXPECT_NE(s->transformation, rest);
        s->restoreTransformation();
        EXPECT_EQ(s->transformation, rest);
        EXPECT_EQ(s->inverseTransformation, restInv);
    }
    EXPECT_EQ(s->extentsBuilt, 1 + 2 * 4);
}

TEST(MotionBlur, DisabledMaterialChangesNothing) {
    auto s = make<CountingSphere>(restPlacement());
    s->mbScale = Vector3D(2, 2, 2);
    s->mbTranslate = Vector3D(1, 1, 1);
    s->mbRotateAngle = 90;
    // Pretend the object is not at rest, to see that restoring does not touch it either.
    s->transformation.postMultiply(scalingMatrix(3, 3, 3));
    const AffineMatrix moved = s->transformation, inv = s->inverseTransformation;
    s->moveToTime(0.5, 1);
    s->restoreTransformation();
    EXPECT_EQ(s->transformation, moved);
    EXPECT_EQ(s->inverseTransformation, inv);
    EXPECT_EQ(s->extentsBuilt, 1);
}

TEST(MotionBlur, VanishingScaleFactorKeepsAnInverse) {
    auto s = make<Sphere>(restPlacement());
    s->material.motionBlurEnabled = true;
    s->mbScale = Vector3D(0, 1, 1);
    s->mbTranslate = Vector3D(2, 0, 0);
    s->moveToTime(0.5, 1); // the x factor reaches 0 here
    ASSERT_TRUE(allFinite(s->transformation));
    ASSERT_TRUE(allFinite(s->inverseTransformation));
    expectInverse(*s);
    // The translation still applies.
    expectNear(transformPoint(s->transformation, Point3D(0, 0, 0)),
               transformPoint(s->restTransformation, Point3D(1, 0, 0)), 1e-12);
}

TEST(MotionBlur, RotationAboutAZeroAxisIsLeftOut) {
    auto s = make<Sphere>(restPlacement());
    s->material.motionBlurEnabled = true;
    s->mbRotateAngle = 120;
    s->mbRotateAxis = Vector3D(0, 0, 0);
    s->mbTranslate = Vector3D(2, 0, 0);
    s->moveToTime(0.5, 1);
    expectInverse(*s);
    // Only the translation moves the object.
    expectNear(transformPoint(s->transformation, Point3D(0.3, 0.2, 0.1)),
               transformPoint(s->restTransformation, Point3D(1.3, 0.2, 0.1)), 1e-12);
}

TEST(MotionBlur, BooleanObjectForwardsToBothOperands) {
    UnionObject u;
    auto sphere = make<Sphere>();
    sphere->material.motionBlurEnabled = true;
    sphere->mbTranslate = Vector3D(1, 0, 0);
    auto cube = make<Cube>();
    cube->material.motionBlurEnabled = true;
    cube->mbScale = Vector3D(2, 2, 2);
    Sphere* sp = sphere.get();
    Cube* cp = cube.get();
    u.left = std::move(sphere);
    u.right = std::move(cube);

    u.moveToTime(0.5, 1);
    expectNear(transformPoint(sp->transformation, Point3D(0, 0, 0)), Point3D(0.5, 0, 0), 1e-12);
    expectNear(transformPoint(cp->transformation, Point3D(1, 1, 1)), Point3D(2, 2, 2), 1e-12);
    u.restoreTransformation();
    EXPECT_EQ(sp->transformation, AffineMatrix());
    EXPECT_EQ(cp->transformation, AffineMatrix());
    EXPECT_EQ(cp->inverseTransformation, AffineMatrix());

    // A node with one operand unset forwards to the other.
    UnionObject half;
    half.right = std::move(u.left);
    half.moveToTime(0.5, 1);
    expectNear(transformPoint(sp->transformation, Point3D(0, 0, 0)), Point3D(0.5, 0, 0), 1e-12);
    half.restoreTransformation();
    EXPECT_EQ(sp->transformation, AffineMatrix());
}
