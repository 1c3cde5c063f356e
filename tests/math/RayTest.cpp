// Rays and ray bundles.
#include <gtest/gtest.h>

#include <cmath>

#include "math/Random.h"
#include "math/Ray.h"
#include "math/ScalarFunctions.h"

// Checks rays on their own and the bundles that makeRayBundle spreads around a central ray. The
// bundle tests set numSamples on the ray, hand over a vector that is resized to that count, and
// read directions and weights back; the outer rays start at index 1. The jitter comes from a
// shared random generator, so the test that predicts exact directions seeds it first.
TEST(Ray, DefaultsAndPointAt) {
    Ray r;
    EXPECT_EQ(r.recurseLevel, 1);
    EXPECT_EQ(r.numSamples, 1);
    EXPECT_EQ(r.weight, 1.0);
    EXPECT_EQ(r.numInside, 0);
    EXPECT_FALSE(r.isReflected);
    EXPECT_FALSE(r.isInside);
    EXPECT_FALSE(r.recorded);
    EXPECT_EQ(r.traceColour, BLACK);
    Ray s(Point3D(1, 0, 0), Vector3D(0, 1, 0));
    EXPECT_EQ(s.pointAt(0), Point3D(1, 0, 0));
    EXPECT_EQ(s.pointAt(2), Point3D(1, 2, 0));
    EXPECT_EQ(s.pointAlong(Vector3D(0, 0, 1), 3), Point3D(1, 0, 3));
}

TEST(Ray, CopyKeepsInsideListAndTransformResetsBookkeeping) {
    // Only the addresses matter here; nothing is dereferenced.
    int objects[3];
    Ray r(Point3D(0, 0, 0), Vector3D(1, 0, 0));
    r.numInside = 3;
    for (int i = 0; i < 3; ++i) r.inside[i] = reinterpret_cast<const GeometricObject*>(&objects[i]);
    r.recurseLevel = 4;
    r.isReflected = true;
    r.numSamples = 9;
    Ray c = r;
    ASSERT_EQ(c.numInside, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.inside[i], r.inside[i]);

    // The transformed ray starts with fresh bookkeeping: the level 4, the 9 samples, the reflected
    // flag and the three inside entries of r are not carried over, unlike in the copy above.
    Ray t = transformRay(translationMatrix(Vector3D(1, 2, 3)), r);
    EXPECT_EQ(t.start, Point3D(1, 2, 3));
    EXPECT_EQ(t.dir, Vector3D(1, 0, 0));
    EXPECT_EQ(t.recurseLevel, 1);
    EXPECT_EQ(t.numInside, 0);
    EXPECT_EQ(t.numSamples, 1);
    EXPECT_FALSE(t.isReflected);
    r.reset();
    EXPECT_EQ(r.numInside, 0);
    EXPECT_EQ(r.recurseLevel, 1);
}

TEST(RayBundle, SingleSampleIsNormalisedCopy) {
    Ray r(Point3D(1, 1, 1), Vector3D(0, 0, 5));
    r.recurseLevel = 3;
    // Seven elements go in, so the size check below also shows the bundle shrinking to the ray's
    // single sample.
    std::vector<Ray> bundle(7);
    makeRayBundle(bundle, r, 0.3);
    ASSERT_EQ(bundle.size(), 1u);
    EXPECT_EQ(bundle[0].dir, Vector3D(0, 0, 1));
    EXPECT_EQ(bundle[0].weight, 1.0);
    EXPECT_EQ(bundle[0].recurseLevel, 3);
    EXPECT_EQ(bundle[0].start, Point3D(1, 1, 1));
}

TEST(RayBundle, ZeroSpreadGivesCentralDirection) {
    Ray r(Point3D(0, 0, 0), Vector3D(1, 2, 3));
    r.numSamples = 5;
    std::vector<Ray> bundle;
    makeRayBundle(bundle, r, 0);
    ASSERT_EQ(bundle.size(), 5u);
    Vector3D d = r.dir;
    d.normalize();
    for (const Ray& b : bundle) {
        EXPECT_NEAR(b.dir.x, d.x, 1e-12);
        EXPECT_NEAR(b.dir.y, d.y, 1e-12);
        EXPECT_NEAR(b.dir.z, d.z, 1e-12);
        // The five samples share a total weight of 1.
        EXPECT_DOUBLE_EQ(b.weight, 0.2);
    }
}

TEST(RayBundle, OuterRaysLieOnTheCircleWithBoundedJitter) {
    // Along +z the angle theta of (0, 0) is pi/2, so the rotation takes v to (-v.y, v.x, v.z).
    const double spread = 0.4;
    Ray r(Point3D(0, 0, 0), Vector3D(0, 0, 1));
    r.numSamples = 9;
    seedRandom(5);
    std::vector<double> draws;
    // Records 16 numbers, two for each of the 8 outer rays; reseeding then lets makeRayBundle meet
    // the same sequence. An extra draw inside it before or between these would shift the expected
    // jitter.
    for (int i = 0; i < 16; ++i) draws.push_back(randomUnit());
    seedRandom(5);
    std::vector<Ray> bundle;
    makeRayBundle(bundle, r, spread);
    ASSERT_EQ(bundle.size(), 9u);
    for (int i = 0; i < 8; ++i) {
        const Vector3D& d = bundle[i + 1].dir;
        const double alpha = i * 2 * PI / 8;
        // Draw order: u1 jitters v.x, then u2 jitters v.y.
        const double vx = spread * std::cos(alpha) + spread / 4 * (draws[2 * i] - 0.5);
        const double vy = spread * std::sin(alpha) + spread / 4 * (draws[2 * i + 1] - 0.5);
        EXPECT_NEAR(d.x, -vy, 1e-12);
        EXPECT_NEAR(d.y, vx, 1e-12);
        EXPECT_NEAR(d.z, 1, 1e-12);
        // Undoing the rotation leaves only the jitter. Each axis is off by at most 0.1 * 0.5 =
        // 0.05, so the distance is at most about 0.071, within the limit of 0.1.
        EXPECT_LE(std::hypot(d.y - spread * std::cos(alpha), -d.x - spread * std::sin(alpha)),
                  spread / 4);
    }
}

TEST(RayBundle, DirectionRotatedOntoTheCentralRay) {
    Ray r(Point3D(0, 0, 0), Vector3D(1, 0, 0));
    r.numSamples = 5;
    std::vector<Ray> bundle;
    makeRayBundle(bundle, r, 0.2);
    for (size_t i = 1; i < bundle.size(); ++i) {
        Vector3D d = bundle[i].dir;
        // One unit along the central direction, within the circle plus jitter around it.
        EXPECT_NEAR(d.x, 1, 1e-12);
        // Jitter is at most 0.025 on each axis, or 0.035 along the diagonal, so the radius stays
        // between about 0.165 and 0.235.
        EXPECT_LE(std::hypot(d.y, d.z), 0.2 * (1 + 0.25 * std::sqrt(2.0) / 2) + 1e-12);
        EXPECT_GE(std::hypot(d.y, d.z), 0.2 * (1 - 0.25 * std::sqrt(2.0) / 2) - 1e-12);
    }
}
