// Pixmaps and the window: reading the frame buffer, drawing raster images (plain, blended and
// chroma-keyed) and copying rectangles of the colour buffer.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>
#include <vector>

#include "app/PixmapScreen.h"
#include "gl/GlTestApp.h"
#include "image/RGBApixmap.h"

namespace {

constexpr int W = 320, H = 240;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A pixel-exact window (one unit a pixel, origin bottom-left) with nothing that alters raster
// colours, drawing into and reading from the back buffer, cleared to a known colour.
class PixmapScreen : public testing::Test {
protected:
    void SetUp() override {
        glTestApp();
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0, W, 0, H);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        for (GLenum cap : {GL_LIGHTING, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_FOG, GL_BLEND,
                           GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_DITHER})
            glDisable(cap);
        glPixelZoom(1, 1);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        fill(0, 0, W, H, BACKGROUND);
    }

    // Fills a window rectangle with one colour, independently of the code under test.
    static void fill(int x, int y, int w, int h, Rgb c) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    static Rgb at(int x, int y) {
        unsigned char p[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    static Rgb rgbOf(const RGBA& p) { return {p.r, p.g, p.b}; }

    // A pixmap whose pixels all differ: (col, row) gets (40 col + 10, 50 row + 20, 200).
    static RGBApixmap pattern(int rows, int cols, unsigned char alpha = 255) {
        RGBApixmap pm(rows, cols);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                pm.setPixel(x, y, RGBA(40 * x + 10, 50 * y + 20, 200, alpha));
        return pm;
    }

    // Every pixel of the rectangle shows the pattern, the ring of pixels around it the
    // background.
    static void expectPatternAt(int x0, int y0, int rows, int cols) {
        for (int y = y0 - 1; y <= y0 + rows; ++y)
            for (int x = x0 - 1; x <= x0 + cols; ++x) {
                const bool inside = x >= x0 && x < x0 + cols && y >= y0 && y < y0 + rows;
                const Rgb want =
                    inside ? Rgb{40 * (x - x0) + 10, 50 * (y - y0) + 20, 200} : BACKGROUND;
                EXPECT_EQ(at(x, y), want) << "window pixel " << x << "," << y;
            }
    }

    static constexpr Rgb BACKGROUND{30, 60, 90};
};

TEST_F(PixmapScreen, CopyFromScreenReadsTheRectangleBottomRowFirst) {
    // Four quadrants of a 5 x 4 rectangle at (100, 50), each its own colour.
    const Rgb lowLeft{255, 0, 0}, lowRight{0, 255, 0}, upLeft{0, 0, 255}, upRight{255, 255, 0};
    fill(100, 50, 2, 2, lowLeft);
    fill(102, 50, 3, 2, lowRight);
    fill(100, 52, 2, 2, upLeft);
    fill(102, 52, 3, 2, upRight);
    // An odd width with a coarse pack alignment would pad the rows the pixmap does not have.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    RGBApixmap pm(7, 7);
    ASSERT_TRUE(copyFromScreen(pm, 100, 50, 5, 4));
    ASSERT_EQ(pm.getNumCols(), 5);
    ASSERT_EQ(pm.getNumRows(), 4);
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const Rgb want = y < 2 ? (x < 2 ? lowLeft : lowRight) : (x < 2 ? upLeft : upRight);
            EXPECT_EQ(rgbOf(pm.getPixel(x, y)), want) << "pixel " << x << "," << y;
        }
    // Reading the window's own rectangle gives exactly what glReadPixels gives.
    ASSERT_TRUE(copyFromScreen(pm, 0, 0, W, H));
    std::vector<unsigned char> direct(4u * W * H);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, direct.data());
    EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(pm.getPixels()),
                                         reinterpret_cast<const unsigned char*>(pm.getPixels()) +
                                             direct.size()),
              direct);
}

TEST_F(PixmapScreen, CopyFromScreenOfNoPixelsGivesAnEmptyPixmap) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{0, 0}, Case{0, 5}, Case{5, 0}, Case{-3, 4}, Case{4, -3}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        RGBApixmap pm = pattern(2, 2);
        EXPECT_TRUE(copyFromScreen(pm, 10, 10, c.width, c.height));
        EXPECT_EQ(pm.getNumCols() * pm.getNumRows(), 0);
        // Drawing it changes nothing.
        drawPixmap(pm, 10, 10);
        EXPECT_EQ(at(10, 10), BACKGROUND);
    }
}

TEST_F(PixmapScreen, DrawPutsPixelColZeroRowZeroAtTheRasterPosition) {
    struct Case {
        int rows, cols, x, y;
    };
    // Widths whose RGBA rows are no multiple of 8 bytes: an unpack alignment other than 1
    // would shift every row after the first.
    for (Case c : {Case{2, 3, 10, 20}, Case{3, 5, 200, 150}, Case{1, 1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        fill(0, 0, W, H, BACKGROUND);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        drawPixmap(pattern(c.rows, c.cols), c.x, c.y);
        if (c.x == 0 || c.y == 0) {
            // No ring of background left and below the window's corner.
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.cols; ++x)
                    EXPECT_EQ(at(c.x + x, c.y + y), (Rgb{40 * x + 10, 50 * y + 20, 200}));
            EXPECT_EQ(at(c.x + c.cols, c.y), BACKGROUND);
        } else {
            expectPatternAt(c.x, c.y, c.rows, c.cols);
        }
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 1);
    }
}

TEST_F(PixmapScreen, ADrawnPixmapReadsBackUnchanged) {
    RGBApixmap pm = pattern(4, 6);
    drawPixmap(pm, 50, 60);
    RGBApixmap back;
    ASSERT_TRUE(copyFromScreen(back, 50, 60, 6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(rgbOf(back.getPixel(x, y)), rgbOf(pm.getPixel(x, y))) << x << "," << y;
}

TEST_F(PixmapScreen, DrawBlendedMixesByAlphaAndLeavesBlendingOff) {
    struct Case {
        unsigned char alpha;
        Rgb shown; // over BACKGROUND (30, 60, 90), of the pixel (250, 120, 10)
        int tolerance;
    };
    const Case cases[] = {
        {0, BACKGROUND, 0},
        {255, {250, 120, 10}, 0},
        {128, {140, 90, 50}, 2},
        {64, {85, 75, 70}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        fill(0, 0, W, H, BACKGROUND);
        glBlendFunc(GL_ONE, GL_ZERO);
        RGBApixmap pm(1, 1);
        pm.setPixel(0, 0, RGBA(250, 120, 10, c.alpha));
        drawPixmapBlended(pm, 40, 30);
        const Rgb got = at(40, 30);
        EXPECT_NEAR(got.r, c.shown.r, c.tolerance);
        EXPECT_NEAR(got.g, c.shown.g, c.tolerance);
        EXPECT_NEAR(got.b, c.shown.b, c.tolerance);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_SRC_ALPHA);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        // A plain draw ignores alpha.
        drawPixmap(pm, 41, 30);
        EXPECT_EQ(at(41, 30), (Rgb{250, 120, 10}));
    }
}

TEST_F(PixmapScreen, ChromaKeyedPixelsAreTransparentWhenDrawnBlended) {
    // A 3 x 2 image with black pixels in a checkerboard; the others opaque after keying
    // whatever alpha they had.
    RGBApixmap pm(2, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pm.setPixel(x, y, (x + y) % 2 ? RGBA(0, 0, 0, 255) : RGBA(200, 100, 50, 0));
    pm.setChromaKey(0, 0, 0);
    drawPixmapBlended(pm, 60, 70);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(60 + x, 70 + y), ((x + y) % 2 ? BACKGROUND : Rgb{200, 100, 50}))
                << x << "," << y;
}

TEST_F(PixmapScreen, CopyPixelsMovesAColourBufferRectangle) {
    // The source holds a pattern drawn independently of the pixmap that copies it.
    const RGBApixmap source = pattern(3, 4);
    drawPixmap(source, 20, 30);
    const RGBApixmap unrelated = pattern(9, 9); // its pixels play no part
    copyScreenPixels(20, 30, 4, 3, 150, 100);
    expectPatternAt(150, 100, 3, 4);
    expectPatternAt(20, 30, 3, 4); // the source stays
    // An empty pixmap copies just the same; a part of the rectangle may be copied.
    fill(150, 100, 4, 3, BACKGROUND);
    copyScreenPixels(21, 31, 2, 2, 150, 100);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(at(150 + x, 100 + y), (Rgb{40 * (x + 1) + 10, 50 * (y + 1) + 20, 200}));
    EXPECT_EQ(at(152, 100), BACKGROUND);
}

} // namespace
