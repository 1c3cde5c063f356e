// The multiply-with-carry generator.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "math/Random.h"

namespace {
std::vector<double> draw(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(randomUnit());
    return v;
}
} // namespace

// A xorshift generator started from zero would stay at zero, so seed 0 needs a substitute. It
// shares its sequence with 2^32 - 1.
TEST(Random, SeedZeroEqualsAllOnes) {
    seedRandom(0);
    auto a = draw(100);
    seedRandom(4294967295u);
    EXPECT_EQ(a, draw(100));
}

TEST(Random, SameSeedSameSequenceDifferentSeedDifferent) {
    seedRandom(12345);
    auto a = draw(50);
    seedRandom(12345);
    EXPECT_EQ(a, draw(50));
    seedRandom(12346);
    EXPECT_NE(a, draw(50));
}

TEST(Random, RangesOfUnitAndInt) {
    seedRandom(7);
    for (int i = 0; i < 200000; ++i) {
        double u = randomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        int k = randomInt();
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 32766);
    }
}

TEST(Random, RecurrenceMatchesHandComputation) {
    // One step of the recurrence from a known state.
    setRandomState({0.5, 0.25, 0.125, 0.0625, 0.0});
    // The sum is 131947632.4375, so the draw is 0.4375. The state values are powers of two and
    // every term is exact, which allows comparison without a tolerance.
    const double t = 2111111111.0 * 0.0625 + 1492.0 * 0.125 + 1776.0 * 0.25 + 5115.0 * 0.5;
    const double expected = t - std::floor(t);
    EXPECT_EQ(randomUnit(), expected);
    RandomState s = getRandomState();
    // The history shifts by one place, and the whole part of t, scaled by 2^-32, becomes the next
    // carry.
    EXPECT_EQ(s.x1, 0.5);
    EXPECT_EQ(s.x2, 0.25);
    EXPECT_EQ(s.x3, 0.125);
    EXPECT_EQ(s.c, std::floor(t) / 4294967296.0);
}

TEST(Random, SeedingFillsTheStateByXorshiftThenDropsTwentyDraws) {
    // The five xorshift steps from seed 1 (13, 17, 5 shifts), in the order x0, x1, x2, x3, c.
    const double k = 1.0 / 4294967296.0;
    setRandomState({270369 * k, 67634689 * k, 2647435461 * k, 307599695 * k, 2398689233 * k});
    for (int i = 0; i < 20; ++i) randomUnit();
    const RandomState expected = getRandomState();
    // The expected state and draw must be saved before seedRandom(1), which overwrites the same
    // thread's state.
    const double next = randomUnit();

    seedRandom(1);
    const RandomState seeded = getRandomState();
    EXPECT_EQ(seeded.x0, expected.x0);
    EXPECT_EQ(seeded.x1, expected.x1);
    EXPECT_EQ(seeded.x2, expected.x2);
    EXPECT_EQ(seeded.x3, expected.x3);
    EXPECT_EQ(seeded.c, expected.c);
    EXPECT_EQ(randomUnit(), next);
}

TEST(Random, StateIsPerThread) {
    seedRandom(99);
    auto expected = draw(10);
    seedRandom(99);
    // The other thread finishes before this one draws, so a shared state would be left 1000 draws
    // into seed 1's sequence and the comparison would fail.
    std::thread other([] { seedRandom(1); draw(1000); });
    other.join();
    EXPECT_EQ(draw(10), expected);
}
