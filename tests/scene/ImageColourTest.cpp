// Bilinear image lookup, including images too small to interpolate in.
#include <gtest/gtest.h>

#include "image/RGBApixmap.h"
#include "scene/ProceduralTexture.h"

namespace {

// A rows x cols image whose pixel (col, row) has red = 10 * col and green = 10 * row.
RGBApixmap ramp(int rows, int cols) {
    RGBApixmap image(rows, cols);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            image.setPixel(col, row,
                           RGBA(static_cast<unsigned char>(10 * col),
                                static_cast<unsigned char>(10 * row), 200));
    return image;
}

void expectColour(const ColorRGB& c, double r, double g, double b) {
    EXPECT_NEAR(c.r, r, 1e-12);
    EXPECT_NEAR(c.g, g, 1e-12);
    EXPECT_NEAR(c.b, b, 1e-12);
}

} // namespace

TEST(ImageColour, InterpolatesBetweenTheFourPixels) {
    const RGBApixmap image = ramp(4, 4);
    struct Case {
        double u, v;
        double col, row; // the position between pixels, in pixels
    } cases[] = {
        {0, 0, 0, 0},   // exactly pixel (0, 0)
        {0.5, 0, 1, 0}, // x = (4 - 2) * 0.5 = 1: exactly pixel (1, 0)
        {0.25, 0.75, 0.5, 1.5},
        {0.999, 0.999, 1.998, 1.998}, // the last column and row only through interpolation
    };
    for (const Case& c : cases)
        expectColour(imageColour(image, c.u, c.v), 10 * c.col / 255.0, 10 * c.row / 255.0,
                     200 / 255.0);
}

TEST(ImageColour, BottomRowIsVZero) {
    RGBApixmap image(3, 3);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) image.setPixel(col, row, RGBA(0, 0, 0));
    image.setPixel(0, 0, RGBA(255, 0, 0));
    expectColour(imageColour(image, 0, 0), 1, 0, 0);
}

TEST(ImageColour, ImagesTooSmallToInterpolateStayInside) {
    // One row or column: the lookup would start one pixel before the image; it is clamped.
    struct Case {
        int rows, cols;
        double u, v;
        double col, row;
    } cases[] = {
        {1, 1, 0.5, 0.5, 0, 0}, {1, 1, 0, 0, 0, 0},     {1, 4, 0.5, 0.7, 1, 0},
        {4, 1, 0.9, 0.5, 0, 1}, {1, 2, 0.3, 0.3, 0, 0}, {2, 2, 0.6, 0.6, 0, 0},
    };
    for (const Case& c : cases) {
        const RGBApixmap image = ramp(c.rows, c.cols);
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        expectColour(imageColour(image, c.u, c.v), 10 * c.col / 255.0, 10 * c.row / 255.0,
                     200 / 255.0);
    }
}

TEST(ImageColour, CoordinatesOutsideTheSquareStayInside) {
    const RGBApixmap image = ramp(4, 4);
    expectColour(imageColour(image, -3, 0), 0, 0, 200 / 255.0);
    expectColour(imageColour(image, 7, 7), 30 / 255.0, 30 / 255.0, 200 / 255.0);
}

TEST(ImageColour, AnEmptyImageIsBlack) {
    const RGBApixmap empty;
    EXPECT_EQ(imageColour(empty, 0.5, 0.5), ColorRGB(0, 0, 0));
}
