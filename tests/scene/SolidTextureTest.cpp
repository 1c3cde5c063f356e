// Solid textures: table fill and its draws, noise, the marble spline and the nine patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "math/Random.h"
#include "math/ScalarFunctions.h"
#include "scene/SolidTexture.h"

namespace {

// Parameters for one pattern call, handed on as a plain array of 11 doubles. Values not listed
// stay 0, so {1, 0.5} gives p[0] = 1, p[1] = 0.5 and nine zeros. The constructor doesn't check the
// count, so a list may hold at most 11 values.
struct Params {
    double p[11] = {};
    Params(std::initializer_list<double> v) {
        int i = 0;
        for (double x : v) p[i++] = x;
    }
};

// Reseeds the shared generator before filling, so a seed always gives the same tables. Whatever
// sequence a test had running is lost; a test that needs its own draws must seed again after this
// call.
SolidTexture filledTexture(std::uint32_t seed) {
    seedRandom(seed);
    SolidTexture t;
    t.fillTables();
    return t;
}

// Compares channel by channel. A NaN channel fails as well, because no tolerance covers it.
void expectColour(const ColorRGB& c, double r, double g, double b, double tol = 1e-12) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}

} // namespace

TEST(SolidTextureTables, PermutationAndValuesAfterFill) {
    SolidTexture t = filledTexture(5);
    EXPECT_EQ(t.offset, 100.0);
    std::set<int> seen(std::begin(t.perm), std::end(t.perm));
    EXPECT_EQ(seen.size(), 256u); // a permutation of 0 ... 255
    // The open upper end matters to the noise tests: a weighted mean of values below 1 stays below
    // 1.
    for (double v : t.values) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

// Counts the draws by comparing generator states: the state after a fill must equal the one
// reached from the same start by 512 single draws. Anything drawing random numbers after a fill
// depends on this count.
TEST(SolidTextureTables, FillDrawsExactly512Numbers) {
    seedRandom(42);
    const RandomState before = getRandomState();
    SolidTexture t;
    t.fillTables();
    const RandomState after = getRandomState();

    setRandomState(before);
    for (int i = 0; i < 512; ++i) randomUnit();
    const RandomState expected = getRandomState();
    EXPECT_EQ(after.x0, expected.x0);
    EXPECT_EQ(after.x1, expected.x1);
    EXPECT_EQ(after.x2, expected.x2);
    EXPECT_EQ(after.x3, expected.x3);
    EXPECT_EQ(after.c, expected.c);

    // The values are the last 256 of those draws, in order.
    setRandomState(before);
    // Skips the 256 draws spent on the exchanges. The value table starts right after them.
    for (int i = 0; i < 256; ++i) randomUnit();
    // Stops at the first mismatch, since one draw too many or too few would shift all later
    // values.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.values[i], randomUnit()) << i;
}

// Rebuilds the permutation independently from the same generator state, which fixes the order of
// the exchanges as well as their number.
TEST(SolidTextureTables, ExchangesUseRandomIntRem256) {
    seedRandom(77);
    const RandomState before = getRandomState();
    SolidTexture t;
    t.fillTables();
    setRandomState(before);
    unsigned char perm[256];
    for (int i = 0; i < 256; ++i) perm[i] = static_cast<unsigned char>(i);
    // The partner comes from the whole table, not just from the entries still to be visited, and
    // may be i itself. A draw of 300, for example, picks entry 300 % 256 = 44.
    for (int i = 0; i < 256; ++i) std::swap(perm[i], perm[randomInt() % 256]);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t.perm[i], perm[i]) << i;
}

TEST(SolidTextureTables, SuccessiveFillsDiffer) {
    seedRandom(1);
    // Both are filled from one running sequence, so b starts 512 draws after a.
    SolidTexture a, b;
    a.fillTables();
    b.fillTables(); // the generator has moved on
    EXPECT_NE(std::vector<double>(std::begin(a.values), std::end(a.values)),
              std::vector<double>(std::begin(b.values), std::end(b.values)));
    SolidTexture c = filledTexture(2);
    EXPECT_NE(std::vector<double>(std::begin(a.values), std::end(a.values)),
              std::vector<double>(std::begin(c.values), std::end(c.values)));
}

TEST(SolidTextureNoise, LatticeValueFollowsThePermutation) {
    SolidTexture t = filledTexture(3);
    for (int i : {0, 1, 255, 256, -1, 1000}) {
        const int k = 7, j = 3;
        // Each sum is masked to 0 ... 255 before the next lookup, so indices repeat with period
        // 256: 256 acts as 0, -1 as 255 and 1000 as 232.
        const int idx = t.perm[(i + t.perm[(j + t.perm[k & 255]) & 255]) & 255];
        EXPECT_EQ(t.latticeValue(i, j, k), t.values[idx]) << i;
    }
    // Indices at the ends of the int range wrap in their low bits instead of overflowing.
    EXPECT_EQ(t.latticeValue(std::numeric_limits<int>::max(), 0, 0), t.latticeValue(255, 0, 0));
    // The lowest eight bits of the smallest int are all 0, those of the largest all 1, hence the
    // partners 0 and 255.
    EXPECT_EQ(t.latticeValue(std::numeric_limits<int>::min(), 0, 0), t.latticeValue(0, 0, 0));
}

TEST(SolidTextureNoise, InterpolatesTheLattice) {
    SolidTexture t = filledTexture(11);
    // At a lattice point the noise is that point's value.
    EXPECT_DOUBLE_EQ(t.noise(1, Point3D(3, 4, 5)), t.latticeValue(10003, 10004, 10005));
    // The scale applies before the shift of 10000: 2 * 1.5 + 10000 = 10003. Shifting first would
    // give 20003.
    EXPECT_DOUBLE_EQ(t.noise(2, Point3D(1.5, 2, 0)), t.latticeValue(10003, 10004, 10000));
    // In the middle of a cell trilinear interpolation gives the mean of the eight corners.
    double sum = 0;
    // At 0.5 on each axis every corner has the weight 0.5 * 0.5 * 0.5 = 1/8. The sum may round
    // differently from the nested interpolation, hence the tolerance below.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c) sum += t.latticeValue(10000 + a, 10000 + b, 10000 + c);
    EXPECT_NEAR(t.noise(1, Point3D(0.5, 0.5, 0.5)), sum / 8, 1e-12);
}

TEST(SolidTextureNoise, StaysInUnitIntervalOverManyPoints) {
    SolidTexture t = filledTexture(9);
    // Seeded after the fill, so the sampled points don't depend on the texture's seed.
    seedRandom(123);
    for (int n = 0; n < 100000; ++n) {
        const Point3D p((randomUnit() - 0.5) * 200, (randomUnit() - 0.5) * 200,
                        (randomUnit() - 0.5) * 200);
        // Scales run from 0.1 up to 20.1 and coordinates from -100 to 100, so the scaled values
        // stay within about 2010 of zero and the shift of 10000 keeps them positive.
        const double s = 0.1 + randomUnit() * 20;
        const double v = t.noise(s, p);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        const double tu = t.turbulence(s, p);
        ASSERT_GE(tu, 0.0);
        // 15/16 is 1/2 + 1/4 + 1/8 + 1/16, which four noise values below 1 with halving weights
        // can approach but not reach.
        ASSERT_LT(tu, 15.0 / 16.0);
    }
}

// These coordinates lie far outside the int range, where a plain conversion to int is undefined in
// C++. A result that isn't finite is accepted; a finite one must still lie in [0, 1).
TEST(SolidTextureNoise, HugeOrInfiniteCoordinatesAreDefined) {
    SolidTexture t = filledTexture(4);
    const double inf = std::numeric_limits<double>::infinity();
    for (const Point3D& p : {Point3D(1e300, 0, 0), Point3D(-1e300, 1e20, 0), Point3D(inf, 0, 0)}) {
        const double v = t.noise(10, p);
        if (std::isfinite(v)) {
            EXPECT_GE(v, 0.0);
            EXPECT_LT(v, 1.0);
        }
    }
}

// The tolerance is tight enough to tell which branch owns a joint. At -0.4 the left formula would
// give 0.15 + 2.857 * 0.1225 = 0.4999825, so the expected 0.5 can only come from the middle one.
TEST(SolidTextureSpline, BranchValues) {
    struct Case {
        double x, expected;
    } cases[] = {
        {-0.4, 0.5},       // middle branch at its left end
        {0.4, 0.49994},    // right branch at its left end
        {-0.75, 0.15},     // minimum of the left branch
        {0.0, 0.95},       // peak of the middle branch
        {0.7, 0.26},       // minimum of the right branch
        {-1.0, 0.3285625}, // 0.15 + 2.857 * 0.0625
        {1.0, 0.49994},    // 0.26 + 2.666 * 0.09
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SolidTexture::marbleSpline(c.x), c.expected, 1e-12) << c.x;
}

// Many cases rest on parity after adding the offset of 100. In the first, each coordinate gives
// 0.5 / 1 + 100, truncated to 100; the sum 300 is even, so black. Moving x to 1.5 makes it 301, so
// white.
TEST(SolidTexturePatterns, ValuesAtChosenPoints) {
    SolidTexture t = filledTexture(8);
    struct Case {
        const char* what;
        int type;
        // Unlisted parameters are 0. Wood rings use the full 11: entries 4 to 6 are the colour of
        // even rings, 7 to 9 that of odd rings, and a last entry of 1 blends the two.
        Params params;
        Point3D p;
        // For the marble case the last three parameters give sines of 1, 0 and -1, whose spline
        // values are 0.49994, 0.95 and 0.3285625. Types outside 1 to 9 give white.
        ColorRGB expected;
    } cases[] = {
        {"checker3D n = 300", 1, {1, 1, 1}, {0.5, 0.5, 0.5}, {0, 0, 0}},
        {"checker3D n = 301", 1, {1, 1, 1}, {1.5, 0.5, 0.5}, {1, 1, 1}},
        {"checker3D larger cells", 1, {2, 2, 2}, {1.5, 0.5, 0.5}, {0, 0, 0}},
        {"triangleWave period 2", 2, {2, 99, 99}, {1, 0, 0.5}, {1, 0, 0.5}},
        {"sawtooth", 3, {2, 2, 2}, {0.5, 1, 3}, {0.25, 0.5, 0.5}},
        {"slabs axis 1", 4, {1, 0.5}, {0, 0.7, 0}, {1, 1, 1}},
        {"slabs axis 0", 4, {0, 0.5}, {0.7, 0, 0}, {1, 1, 1}},
        {"slabs axis 0 even", 4, {0, 0.5}, {1.2, 0.7, 0.7}, {0, 0, 0}},
        {"slabs other axis is z", 4, {7, 0.5}, {0.7, 0.7, 1.2}, {0, 0, 0}},
        {"planePattern rings", 5, {0, 0, 1, 1}, {3, 4, 0}, {1, 1, 1}},
        {"planePattern diamonds odd", 5, {1, 1, 1, 1}, {0, 1.2, 0.5}, {1, 1, 1}},
        {"planePattern diamonds even", 5, {1, 1, 1, 1}, {0, 0.4, 0.5}, {0, 0, 0}},
        {"planePattern sin sin", 5, {2, 2, 0.25, 0.5}, {PI / 2, 0, PI / 2}, {0, 0, 0}},
        {"planePattern sin cos", 5, {2, 3, 0.5, 1}, {PI / 2, 0, 0}, {0, 0, 0}},
        {"planePattern sin cos odd", 5, {2, 3, 1, 1}, {PI / 2, 0, 0}, {1, 1, 1}},
        {"shells spherical", 6, {0, 1, 1, 1}, {2, 0, 0}, {0, 0, 0}},
        {"shells octahedral", 6, {1, 1, 1, 1}, {1, 1, 0}, {0, 0, 0}},
        {"shells flag truncated", 6, {0.5, 1, 1, 1}, {1, 1, 0}, {1, 1, 1}},
        {"woodRings odd ring", 7, {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {1.5, 0, 0}, {0, 0, 1}},
        {"woodRings even ring", 7, {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0.5, 0, 0}, {1, 0, 0}},
        {"woodRings smooth", 7, {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1}, {0.25, 0, 0}, {0.25, 0, 0.75}},
        {"woodRings wobble", 7, {1, 0.5, 2, 0, 1, 0, 0, 0, 0, 1, 0}, {0.5, 0.5, 0}, {0, 0, 1}},
        {"woodRings no wobble", 7, {1, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0}, {0.5, 0.5, 0}, {1, 0, 0}},
        {"marbleVeins axis 0",
         8,
         {0, 0, PI / 2, 0, -PI / 2},
         {1, 0, 0},
         {0.49994, 0.95, 0.3285625}},
        {"noisyRings threshold 0", 9, {0}, {0.3, 0.2, 0.1}, {1, 1, 1}},
        {"noisyRings threshold 2", 9, {2}, {0.3, 0.2, 0.1}, {0, 0, 0}},
        {"no such type", 10, {1, 1, 1}, {0.5, 0.5, 0.5}, {1, 1, 1}},
        {"type 0", 0, {1, 1, 1}, {0.5, 0.5, 0.5}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ColorRGB got = t.colour(c.type, c.p, c.params.p);
        // Looser than the default, as some cases pass through PI and the sine.
        expectColour(got, c.expected.r, c.expected.g, c.expected.b, 1e-9);
    }
}

TEST(SolidTexturePatterns, MarbleVeinsOtherAxisUsesZ) {
    SolidTexture t = filledTexture(6);
    // The three coordinates differ, so reading the wrong axis would change the colour.
    const Point3D p(0.2, 0.9, 0.4);
    const Params z{2, 3, 1, 2, 3};
    const ColorRGB expected = t.marbleVeins(p, z.p);
    for (double axis : {3.0, -1.0, 100.0}) {
        Params other{axis, 3, 1, 2, 3};
        const ColorRGB got = t.marbleVeins(p, other.p);
        EXPECT_EQ(got, expected) << axis;
    }
    // ... and the turbulence takes part: with a = 0 and b = c = d = 0 every channel is 0.95.
    const Params flat{0, 0, 0, 0, 0};
    expectColour(t.marbleVeins(p, flat.p), 0.95, 0.95, 0.95);
    // Only the turbulence factor is nonzero, so all three channels share the argument 3 * turb and
    // come out grey.
    const Params wavy{0, 3, 0, 0, 0};
    const double turb = t.turbulence(10, p);
    const double m = SolidTexture::marbleSpline(std::sin(3 * turb));
    expectColour(t.marbleVeins(p, wavy.p), m, m, m);
}

TEST(SolidTexturePatterns, ZeroSizesGiveDefinedGreys) {
    // A zero size makes the argument of the truncation infinite or NaN.
    SolidTexture t = filledTexture(12);
    const Params zero{0, 0, 0, 0};
    for (int type : {1, 4, 5, 6}) {
        for (const Point3D& p : {Point3D(1, 2, 3), Point3D(0, 0, 0), Point3D(-1, -2, -3)}) {
            const ColorRGB c = t.colour(type, p, zero.p);
            // -1 is allowed because the remainder of a negative odd number by 2 is -1 in C++. NaN
            // equals none of the three values and would fail.
            EXPECT_TRUE(c.r == -1 || c.r == 0 || c.r == 1) << type;
        }
    }
}
