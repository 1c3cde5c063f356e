// Flat textures: checkerboard and radial gradient at surface coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/ProceduralTexture.h"

// The colour follows the parity of floor(u * nu) + floor(v * nv): odd is white, even black. The
// negative case needs care, since -1 % 2 is -1 in C++, so a test for a remainder of 1 would miss
// it.
TEST(ProceduralTexture, Checkerboard) {
    struct Case {
        double u, v;
        int nu, nv;
        ColorRGB expected;
    } cases[] = {
        {0.3, 0.6, 2, 2, WHITE},  // floor(0.6) + floor(1.2) = 1
        {0.3, 0.3, 2, 2, BLACK},  // 0
        {0.6, 0.6, 2, 2, BLACK},  // 2
        {0.99, 0.0, 8, 1, WHITE}, // 7
        {0.5, 0.5, 1, 1, BLACK},  // one square
        {0.5, 0.5, 0, 0, BLACK},  // no squares at all
        {-0.2, 0.1, 2, 2, WHITE}, // floor(-0.4) = -1 is odd
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProceduralTexture::checkerboard(c.u, c.v, c.nu, c.nv), c.expected)
            << c.u << " " << c.v << " " << c.nu << " " << c.nv;
}

// Each product, about 2.145e9, still fits an int, but their sum does not, and signed overflow is
// undefined. Either colour passes, as only a defined result matters here.
TEST(ProceduralTexture, CheckerboardWithHugeCountsIsDefined) {
    const int big = std::numeric_limits<int>::max();
    const ColorRGB c = ProceduralTexture::checkerboard(0.999, 0.999, big, big);
    EXPECT_TRUE(c == WHITE || c == BLACK);
}

// The share of c2 is the distance from (0.5, 0.5) divided by sqrt(2). A corner lies 0.7071 away,
// giving 0.5; an edge's middle lies 0.5 away, giving about 0.354.
TEST(ProceduralTexture, RadialGradient) {
    const ColorRGB c1(1, 0, 0), c2(0, 0, 1);
    struct Case {
        double u, v;
        ColorRGB expected;
    } cases[] = {
        {0.5, 0.5, c1},            // centre
        {0.0, 0.0, {0.5, 0, 0.5}}, // a corner: halfway to c2
        {1.0, 1.0, {0.5, 0, 0.5}},
        {0.5, 0.0, {1 - 0.5 / std::sqrt(2.0), 0, 0.5 / std::sqrt(2.0)}},
    };
    for (const Case& c : cases) {
        const ColorRGB got = ProceduralTexture::radialGradient(c.u, c.v, c1, c2);
        EXPECT_NEAR(got.r, c.expected.r, 1e-12) << c.u << " " << c.v;
        EXPECT_NEAR(got.g, c.expected.g, 1e-12);
        EXPECT_NEAR(got.b, c.expected.b, 1e-12);
    }
}

TEST(ProceduralTexture, ColourSelectsByTypeAndTruncatesCounts) {
    ProceduralTexture t;
    const double checker[6] = {2.9, 2.9, 0, 0, 0, 0}; // counts truncate to 2 x 2
    EXPECT_EQ(t.colour(1, 0.3, 0.6, checker), WHITE);
    EXPECT_EQ(t.colour(1, 0.3, 0.3, checker), BLACK);
    // The first three values are the centre colour, the last three the outer one. At the centre
    // the distance is zero, so none of the outer colour mixes in.
    const double gradient[6] = {0.2, 0.4, 0.6, 1, 1, 1};
    EXPECT_EQ(t.colour(2, 0.5, 0.5, gradient), ColorRGB(0.2, 0.4, 0.6));
    // Without a pattern the texture leaves the material as it is.
    EXPECT_EQ(t.colour(0, 0.3, 0.6, checker), WHITE);
    EXPECT_EQ(t.colour(3, 0.3, 0.6, checker), WHITE);
}
