// Points, vectors, colours, rectangles and the scalar functions.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <random>

#include "math/ColorRGB.h"
#include "math/Rect2D.h"
#include "math/ScalarFunctions.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"

// Pins the arithmetic of vectors, points, colours, rectangles and scalar helpers with small worked
// values. It also covers the inputs where a plain formula goes wrong: a zero vector, numbers
// beyond float or int, a fraction that rounds up to 1, a cosine a step beyond 1. Each test builds
// its own values, and the random bases of the power test come from a fixed seed.
TEST(Vector3D, NormalizeLeavesZeroVectorAndScalesOthers) {
    Vector3D z(0, 0, 0);
    z.normalize();
    EXPECT_EQ(z, Vector3D(0, 0, 0));
    Vector3D v(3, 4, 0);
    v.normalize();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    EXPECT_DOUBLE_EQ(v.z, 0.0);
}

TEST(Vector2D, InPlaceScaling) {
    Vector2D v(1, 2);
    v *= 2;
    EXPECT_EQ(v, Vector2D(2, 4));
    Vector2D w(1, 2);
    w /= 2;
    EXPECT_EQ(w, Vector2D(0.5, 1));
}

TEST(Vector3D, CrossAngleAndSelfAssignment) {
    EXPECT_EQ(Vector3D(1, 0, 0).cross(Vector3D(0, 1, 0)), Vector3D(0, 0, 1));
    Vector3D a(1, 0, 0), b(0, 5, 0);
    EXPECT_DOUBLE_EQ(a.angle(b), PI / 2);
    EXPECT_EQ(b, Vector3D(0, 5, 0)); // operands unchanged
    Vector3D c(1, 2, 3);
    Vector3D& ref = c;
    c = ref;
    EXPECT_EQ(c, Vector3D(1, 2, 3));
}

TEST(Vector3D, FourElementConversionsEndInOne) {
    float f[4];
    // getFloats fills four elements, so the caller's array must have room for them. The last one
    // is 1 for a vector as well as for a point, not the 0 that homogeneous coordinates would give
    // a direction.
    Vector3D(1, 2, 3).getFloats(f);
    EXPECT_EQ(f[3], 1.0f);
    Point3D(1, 2, 3).getFloats(f);
    EXPECT_EQ(f[3], 1.0f);
    EXPECT_EQ(f[2], 3.0f);
    ColorRGB(0.5, 0.25, 0).getFloats(f);
    EXPECT_EQ(f[3], 1.0f);
    EXPECT_EQ(f[1], 0.25f);
    double d[4];
    Point3D(4, 5, 6).getDoubles(d);
    EXPECT_EQ(d[0], 4.0);
    EXPECT_EQ(d[3], 1.0);
}

TEST(Vector3D, FloatConversionSaturatesBeyondSinglePrecision) {
    float f[4];
    // A double outside the float range has no defined result in a plain cast, so the conversion
    // stops at the largest finite float of the same sign; 0.5 passes unchanged.
    ColorRGB(1e300, -1e300, 0.5).getFloats(f);
    EXPECT_EQ(f[0], FLT_MAX);
    EXPECT_EQ(f[1], -FLT_MAX);
    EXPECT_EQ(f[2], 0.5f);
    Vector3D(-1e40, 1e40, 3).getFloats(f);
    EXPECT_EQ(f[0], -FLT_MAX);
    EXPECT_EQ(f[1], FLT_MAX);
}

TEST(Vector3D, NewellNormals) {
    // The normal is not normalised: its length is twice the triangle's area of 0.5, which happens
    // to be 1 here.
    EXPECT_EQ(newellNormal(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0)),
              Vector3D(0, 0, 1));
    // Unit square, counter-clockwise seen from +z: length twice the area.
    Vector3D q =
        newellNormal(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0));
    EXPECT_EQ(q, Vector3D(0, 0, 2));
}

TEST(ColorRGB, ArithmeticClampAndLuminance) {
    ColorRGB c = ColorRGB(0.2, 0.4, 0.6) / 2;
    EXPECT_DOUBLE_EQ(c.r, 0.1);
    EXPECT_DOUBLE_EQ(c.g, 0.2);
    EXPECT_DOUBLE_EQ(c.b, 0.3);
    ColorRGB k(-0.5, 0.5, 1.5);
    k.clamp();
    EXPECT_EQ(k, ColorRGB(0, 0.5, 1));
    ColorRGB edge(0, 1, 1);
    edge.clamp();
    EXPECT_EQ(edge, ColorRGB(0, 1, 1));
    EXPECT_DOUBLE_EQ(ColorRGB::luminance(RED), 0.3);
    // The grey repeats the luminance in all three channels; pure green weighs 0.59.
    EXPECT_EQ(ColorRGB::greyOf(GREEN), ColorRGB(0.59, 0.59, 0.59));
    EXPECT_EQ(ColorRGB(1, 2, 3) * ColorRGB(2, 2, 2), ColorRGB(2, 4, 6));
}

TEST(ColorRGB, NamedColours) {
    EXPECT_EQ(SADDLE_BROWN, ColorRGB(0.54, 0.27, 0.07));
    EXPECT_EQ(PERU, ColorRGB(0.8, 0.52, 0.25));
    EXPECT_EQ(LIGHT_GREY, ColorRGB(0.75, 0.75, 0.75));
    EXPECT_EQ(YELLOW, ColorRGB(1, 1, 0));
}

TEST(Rect2D, WidthHeightAspect) {
    Rect2D r(-1, 1, 1, -1);
    EXPECT_EQ(r.width(), 2);
    EXPECT_EQ(r.height(), 2);
    EXPECT_EQ(r.aspect(), 1);
    // With the opposite edges exchanged the sizes must still come out positive.
    Rect2D s(1, -1, -1, 1);
    EXPECT_EQ(s.width(), 2);
    EXPECT_EQ(s.height(), 2);
}

TEST(ScalarFunctions, FullAngleQuadrants) {
    // fullAngle takes y before x and answers from 0 up to 2 pi, so (-1, 1) gives 7 pi / 4 where
    // atan2 gives -pi / 4. The origin gives pi / 2, a value the ray bundle's rotation relies on
    // for a ray along z.
    struct Case {
        double y, x, expected;
    } cases[] = {
        {1, 0, PI / 2}, {-1, 0, 3 * PI / 2}, {0, -1, PI},    {-1, 1, 7 * PI / 4},
        {0, 1, 0},      {0, 0, PI / 2},      {1, 1, PI / 4}, {1, -1, 3 * PI / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fullAngle(c.y, c.x), c.expected, 1e-15) << c.y << "," << c.x;
}

TEST(ScalarFunctions, CubeRootFracLerpAndFriends) {
    // std::pow with a fractional exponent gives NaN for a negative base, so the sign has to be
    // handled apart from the magnitude.
    EXPECT_NEAR(cubeRoot(-8), -2, 1e-15);
    EXPECT_EQ(cubeRoot(0), 0.0);
    EXPECT_NEAR(cubeRoot(27), 3, 1e-14);
    EXPECT_EQ(frac(-0.25), 0.75);
    EXPECT_EQ(frac(2.5), 0.5);
    EXPECT_EQ(lerp(2, 4, 0.25), 2.5);
    EXPECT_EQ(absValue(-3), 3);
    EXPECT_EQ(pow4(2), 16);
    EXPECT_EQ(cube(-2), -8);
    EXPECT_DOUBLE_EQ(radToDeg(PI), 180);
    EXPECT_DOUBLE_EQ(degToRad(90), PI / 2);
}

TEST(ScalarFunctions, IntConversionsSaturate) {
    // The two cases next to the int limits separate the functions' ranges: -2147483648.5 truncates
    // to INT_MIN itself, but its floor is one below and has to be held at INT_MIN. NaN becomes 0.
    struct Case {
        double x;
        int trunc, floor;
    } cases[] = {{2.7, 2, 2},
                 {-2.7, -2, -3},
                 {1e300, INT_MAX, INT_MAX},
                 {-1e300, INT_MIN, INT_MIN},
                 {2147483647.5, INT_MAX, INT_MAX},
                 {-2147483648.5, INT_MIN, INT_MIN},
                 {std::nan(""), 0, 0},
                 {HUGE_VAL, INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(truncToInt(c.x), c.trunc) << c.x;
        EXPECT_EQ(floorToInt(c.x), c.floor) << c.x;
    }
}

TEST(ScalarFunctions, ToSphericalDoesNotDivideByRadius) {
    double r, theta, phi;
    toSpherical(0, 0, 1, r, theta, phi);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(phi, 0);
    toSpherical(0, 1, 0, r, theta, phi);
    EXPECT_DOUBLE_EQ(theta, PI / 2);
    EXPECT_DOUBLE_EQ(phi, PI / 2);
    // The angle is the arc cosine of z itself. Dividing by the radius 0.5 first would give acos(1)
    // = 0 instead of pi / 3.
    toSpherical(0, 0, 0.5, r, theta, phi);
    EXPECT_DOUBLE_EQ(phi, std::acos(0.5)); // z taken as given
}

TEST(ScalarFunctions, FracStaysInTheUnitInterval) {
    struct Case {
        double x, expected;
    } cases[] = {
        {-0.25, 0.75}, {2.5, 0.5},  {-3, 0},      {5, 0},
        {0, 0},        {-1e-17, 1}, {-1e-300, 1}, {-5e-324, 1}, // 1 - |x| rounds to 1 itself
    };
    for (const Case& c : cases) {
        const double f = frac(c.x);
        EXPECT_GE(f, 0.0) << c.x;
        // For -1e-17 the sum x + 1 rounds to exactly 1, so the result has to be held just below;
        // the largest double under 1 is about 1.1e-16 away, well within the tolerance.
        EXPECT_LT(f, 1.0) << c.x;
        EXPECT_NEAR(f, c.expected, 1e-15) << c.x;
    }
}

TEST(Vector3D, AngleOfParallelAndOppositeVectors) {
    // Normalised copies of some of these have dot products a rounding step beyond 1 in
    // magnitude; near 0 and pi the arc cosine turns such a step into about 1e-8.
    const Vector3D vs[] = {{1, 1, 1}, {0.1, 0.2, 0.3}, {3, -7, 11}, {1e-3, 5, -2}, {2, 0, 0}};
    for (const Vector3D& v : vs) {
        SCOPED_TRACE(testing::Message() << v.x << "," << v.y << "," << v.z);
        // An arc cosine of anything above 1 is NaN, which EXPECT_NEAR rejects, so this also
        // requires the cosine to be limited.
        EXPECT_NEAR(v.angle(v), 0.0, 1e-7);
        EXPECT_NEAR(v.angle(v * 3), 0.0, 1e-7);
        EXPECT_NEAR(v.angle(-v), PI, 1e-7);
        const Vector2D w(v.x, v.y);
        EXPECT_NEAR(w.angle(w), 0.0, 1e-7);
        EXPECT_NEAR(w.angle(w * -2), PI, 1e-7);
    }
}

TEST(ScalarFunctions, PowerOfWholeExponentsIsCloseToPow) {
    std::mt19937_64 g(3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 20000; ++i) {
        // Every fifth base is negative, in (-2, 0]; the others lie in [1, 2) or [0, 1). Since 130
        // is a multiple of 5, negative bases meet only the exponents 0, 5, 10 and so on up to 125,
        // which still covers odd and even ones.
        const double base = i % 5 == 0 ? -2 * unit(g) : i % 3 == 0 ? 1 + unit(g) : unit(g);
        const double exponent = double(i % 130);
        const double expected = std::pow(base, exponent);
        const double got = power(base, exponent);
        if (exponent <= 2) {
            EXPECT_EQ(got, expected) << base << "^" << exponent;
        } else if (std::fabs(expected) > 1e-300) {
            // The allowed relative error grows with the exponent, as repeated multiplication adds
            // rounding errors: 100 allows about 2.2e-14. Results up to 1e-300 are left out because
            // subnormal numbers lose relative precision.
            EXPECT_NEAR(got / expected, 1, exponent * 0x1p-52) << base << "^" << exponent;
        }
    }
    // Everything else is std::pow's.
    for (double e : {0.5, 2.25, -1.0, -3.0, 1024.5, 2000.0, 1e300}) {
        EXPECT_EQ(power(0.7, e), std::pow(0.7, e)) << e;
        EXPECT_EQ(power(1.3, e), std::pow(1.3, e)) << e;
    }
    // A whole exponent too, yet 1024 must match std::pow to the last bit.
    EXPECT_EQ(power(0.5, 1024), std::pow(0.5, 1024));
    EXPECT_TRUE(std::isnan(power(0.5, NAN)));
    EXPECT_EQ(power(NAN, 0), 1.0);
    EXPECT_EQ(power(0.0, 30), 0.0);
    EXPECT_EQ(power(-1.0, 31), -1.0);
}
