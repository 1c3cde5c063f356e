// The 8-bit picture of a run: the colour conversion every output shares, block painting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "trace/TraceCanvas.h"

TEST(TraceCanvas, ColourByte) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double c;
        int byte;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 0},
                 {-0.5, 0},
                 {-inf, 0},
                 {0, 0},
                 {0.0019, 0},
                 {0.002, 1},
                 {0.5, 128},
                 {254.4 / 255, 254},
                 {254.6 / 255, 255},
                 {1, 255},
                 {7.5, 255},
                 {inf, 255}};
    for (const Case& c : cases) EXPECT_EQ(int(colourByte(c.c)), c.byte) << c.c;
    EXPECT_EQ(colourPixel(ColorRGB(1, 0.5, -2)), RGBA(255, 128, 0, 255));
}

// The conversion rounds without the library: at every halfway point between two levels, and a
// few units in the last place either side, it gives what std::lround gives.
TEST(TraceCanvas, ColourByteRoundsAsLround) {
    for (int k = 0; k < 255; ++k) {
        double c = (k + 0.5) / 255;
        for (int i = 0; i < 4; ++i) c = std::nextafter(c, 0.0);
        for (int i = 0; i < 9; ++i, c = std::nextafter(c, 1.0))
            ASSERT_EQ(int(colourByte(c)), int(std::lround(c * 255))) << k << " " << c;
    }
    const double belowOne = std::nextafter(1.0, 0.0);
    EXPECT_EQ(int(colourByte(belowOne)), int(std::lround(belowOne * 255)));
}

// The pixel converts its three components together: each one, in every position, gives the
// byte the one-component conversion gives, for the values that take the other paths too.
TEST(TraceCanvas, ColourPixelMatchesColourByteInEveryComponent) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(),
                                  -inf,
                                  -1,
                                  -0.0,
                                  0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  1e-300,
                                  0.5 / 255,
                                  std::nextafter(0.5 / 255, 0.0),
                                  std::nextafter(1.0, 0.0),
                                  1,
                                  std::nextafter(1.0, 2.0),
                                  3e9,
                                  inf};
    for (int k = 0; k < 255; ++k) {
        double c = (k + 0.5) / 255;
        for (int i = 0; i < 2; ++i) c = std::nextafter(c, 0.0);
        for (int i = 0; i < 5; ++i, c = std::nextafter(c, 1.0)) values.push_back(c);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Each value in each position, beside two others that change with it.
        const double a = values[i], b = values[(i + 7) % values.size()],
                     c = values[(i + 13) % values.size()];
        const ColorRGB colours[] = {{a, b, c}, {b, a, c}, {b, c, a}};
        for (const ColorRGB& col : colours)
            ASSERT_EQ(colourPixel(col),
                      RGBA(colourByte(col.r), colourByte(col.g), colourByte(col.b), 255))
                << col.r << " " << col.g << " " << col.b;
    }
}

TEST(TraceCanvas, FillsClipToTheWindow) {
    TraceCanvas canvas(4, 3);
    canvas.fillRect(-2, 1, 2, 9, ColorRGB(1, 0, 0));
    const RGBApixmap& img = canvas.getImage();
    ASSERT_EQ(img.getNumCols(), 4);
    ASSERT_EQ(img.getNumRows(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool red = x < 2 && y >= 1;
            EXPECT_EQ(img.getPixel(x, y).r, red ? 255 : 0) << x << "," << y;
        }
    canvas.fillRect(3, 0, 10, 1, ColorRGB(0, 0, 1));
    EXPECT_EQ(img.getPixel(3, 0), RGBA(0, 0, 255, 255));
}

TEST(TraceCanvas, RescaledPictureReplacesEveryPixel) {
    TraceCanvas canvas(2, 2);
    canvas.fillRect(0, 0, 2, 2, ColorRGB(1, 1, 1));
    canvas.imageNormalized({{0, 0, 0}, {0.2, 0.4, 0.6}, {1.1, 0.55, 0.275}, {0, 0, 1}});
    const RGBApixmap& img = canvas.getImage();
    EXPECT_EQ(img.getPixel(0, 0), RGBA(0, 0, 0, 255));
    EXPECT_EQ(img.getPixel(1, 0), RGBA(51, 102, 153, 255));
    EXPECT_EQ(img.getPixel(0, 1), RGBA(255, 140, 70, 255));
    EXPECT_EQ(img.getPixel(1, 1), RGBA(0, 0, 255, 255));
    // A picture of another size is not this run's: ignored.
    canvas.imageNormalized({{0, 0, 0}});
    EXPECT_EQ(img.getPixel(1, 1), RGBA(0, 0, 255, 255));
}
