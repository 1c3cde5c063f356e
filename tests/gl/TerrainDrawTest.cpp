// The frame's terrain drawing against read-back pixels and OpenGL state: coverage, colours,
// normals per triangle or per vertex, textures, outlines.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "gl/GlTestApp.h"
#include "terrain/TerrainFixtures.h"

using terraintest::fromGreys;

namespace {

using Pixel = std::array<int, 3>;

class TerrainDraw : public testing::Test {
protected:
    void SetUp() override {
        app.restart();
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glShadeModel(GL_SMOOTH);
        glViewport(0, 0, 320, 240);
        // Seen from above: world x to the right, world z downward, heights toward the eye;
        // x and z from -1 to 1 fill the window.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotated(90, 1, 0, 0);
        app.setBackgroundColour(BLUE);
        app.clearWindow();
    }

    Pixel at(int x, int y) {
        unsigned char p[4] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    static void expectNear(const Pixel& actual, const Pixel& expected, int tolerance,
                           const std::string& where) {
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(actual[i] - expected[i]), tolerance)
                << where << " channel " << i << ": " << actual[i] << " for " << expected[i];
    }

    // A flat terrain of n x n vertices over the rectangle, every vertex in the rock band.
    static TerrainMap flat(int n, const Rect2D& rect, const ColorRGB& colour) {
        TerrainMap map =
            fromGreys(std::vector<std::vector<int>>(n, std::vector<int>(n, 0)), 1, rect);
        map.setRockColor(colour);
        map.setSnowColor(colour);
        return map;
    }

    GlTestApp& app = glTestApp();
};

const Pixel red{255, 0, 0}, blue{0, 0, 255};

TEST_F(TerrainDraw, SquaresCoverTheirRectangleWithoutGaps) {
    app.drawTerrain(TerrainMap(), false, false, false); // nothing to draw
    const TerrainMap map = flat(5, Rect2D(-0.5, -0.5, 0.5, 0.5), RED);
    app.drawTerrain(map, false, false, false);
    // The rectangle is pixels 80 ... 239 across and 60 ... 179 up.
    int wrong = 0;
    for (int y = 61; y < 179; ++y)
        for (int x = 81; x < 239; ++x) wrong += at(x, y) != red;
    EXPECT_EQ(wrong, 0);
    for (const auto& [x, y] : {std::pair{78, 120}, {241, 120}, {160, 58}, {160, 181}})
        EXPECT_EQ(at(x, y), blue) << x << "," << y;
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

TEST_F(TerrainDraw, VertexColoursFromTheImageColumnsMirrored) {
    // Cell (x, z) takes image column 1 - x, row z.
    RGBApixmap image(2, 2);
    image.setPixel(0, 0, RGBA(250, 0, 0));
    image.setPixel(1, 0, RGBA(0, 250, 0));
    image.setPixel(0, 1, RGBA(0, 0, 250));
    image.setPixel(1, 1, RGBA(250, 250, 0));
    TerrainMap map;
    ASSERT_TRUE(map.loadFromPixmap(image, 0, Rect2D(-1, -1, 1, 1)));
    map.setUseCellColors(true);
    app.drawTerrain(map, true, false, false);
    // Cell (0,0) is the window's top-left corner, (1,1) its bottom-right one.
    expectNear(at(2, 237), {0, 250, 0}, 8, "cell (0,0)");
    expectNear(at(317, 237), {250, 0, 0}, 8, "cell (1,0)");
    expectNear(at(2, 2), {250, 250, 0}, 8, "cell (0,1)");
    expectNear(at(317, 2), {0, 0, 250}, 8, "cell (1,1)");
}

// A ridge along z at x = 0, lit from the upper left: the left slope faces the light, the right
// one is edge-on to it.
TEST_F(TerrainDraw, TriangleNormalsShadeFlatVertexNormalsSmoothly) {
    TerrainMap map = flat(3, Rect2D(-1, -1, 1, 1), WHITE);
    for (int z = 0; z < 3; ++z) map.setHeight(1, z, 1);
    map.setWorldRect(map.getWorldRect());

    glEnable(GL_LIGHTING);
    app.setGlobalAmbient(BLACK);
    glEnable(GL_LIGHT0);
    for (int i = 1; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    app.setLightColours(GL_LIGHT0, BLACK, WHITE, BLACK);
    app.setLightDirection(GL_LIGHT0, Vector3D(-1, 1, 0)); // in world coordinates
    app.setMaterial(BLACK, WHITE, BLACK, 0);

    app.drawTerrain(map, false, false, false);
    const Pixel nearLeft = at(20, 120), nearRidgeLeft = at(140, 120), right = at(240, 120);
    expectNear(nearLeft, {255, 255, 255}, 2, "left slope, flat");
    EXPECT_EQ(nearLeft, nearRidgeLeft);
    expectNear(right, {0, 0, 0}, 2, "right slope, flat");

    app.clearWindow();
    app.drawTerrain(map, true, false, false);
    // The ridge vertex's normal points straight up: cos 45 degrees to the light.
    const Pixel smoothLeft = at(20, 120), smoothRidge = at(158, 120);
    expectNear(smoothLeft, {245, 245, 245}, 4, "left slope near its edge, smooth");
    expectNear(smoothRidge, {181, 181, 181}, 4, "at the ridge, smooth");
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(TerrainDraw, TexturedSquaresWhereATextureIsSet) {
    // A lake around (3,3) on a 7 x 7 grid: squares whose first corner is water are textured.
    std::vector<std::vector<int>> greys(7, std::vector<int>(7, 100));
    greys[3][3] = 0;
    TerrainMap map = fromGreys(greys, 1, Rect2D(-1, -1, 1, 1));
    map.setSeaLevel(0.1);
    map.setRockLevel(10);
    map.setLowLandColor(RED);
    map.setHighLandColor(RED);
    RGBApixmap water(2, 2);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) water.setPixel(c, r, RGBA(0, 200, 255, 255));
    map.setWaterTexture(&water); // no land texture: land stays coloured

    app.drawTerrain(map, true, true, false);
    EXPECT_NE(water.getTextureName(), 0u);
    // Squares are 53.3 x 40 pixels. Squares with water at a later corner blend the colours.
    const auto middle = [](int sx, int sz) {
        return std::pair{int((sx + 0.5) * 320 / 6), int(240 - (sz + 0.5) * 40)};
    };
    int textured = 0, land = 0;
    for (int sx = 0; sx < 6; ++sx)
        for (int sz = 0; sz < 6; ++sz) {
            const auto [x, y] = middle(sx, sz);
            const std::string where = "square " + std::to_string(sx) + "," + std::to_string(sz);
            if (map.isWater(sx, sz)) {
                // The whole square, near its top and bottom edges too.
                for (int dy : {-15, 0, 15}) expectNear(at(x, y + dy), {0, 200, 255}, 2, where);
                ++textured;
            } else if (!map.isWater(sx + 1, sz) && !map.isWater(sx, sz + 1) &&
                       !map.isWater(sx + 1, sz + 1)) {
                expectNear(at(x, y), red, 2, where);
                ++land;
            }
        }
    EXPECT_EQ(textured, 9);
    EXPECT_GT(land, 10);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Without the switch the lake shows its colours.
    app.clearWindow();
    app.drawTerrain(map, true, false, false);
    const auto [x, y] = middle(3, 3);
    const Pixel lake = at(x, y);
    EXPECT_LT(lake[0], 10);
    EXPECT_LT(lake[1], 10);
    EXPECT_GT(lake[2], 100);
}

TEST_F(TerrainDraw, WireFrameDrawsTheEdgesOnly) {
    const TerrainMap map = flat(2, Rect2D(-1, -1, 1, 1), RED);
    app.drawTerrain(map, false, false, true);
    EXPECT_EQ(at(60, 200), blue) << "inside the first triangle";
    EXPECT_EQ(at(260, 40), blue) << "inside the second triangle";
    // The diagonal from the bottom-left corner to the top-right one.
    int edge = 0;
    for (int i = 20; i < 300; ++i) {
        const int y = int(i * 0.75);
        edge += at(i, y - 1) == red || at(i, y) == red || at(i, y + 1) == red;
    }
    EXPECT_GE(edge, 275);
    GLint mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);

    app.clearWindow();
    app.drawTerrain(map, false, false, false);
    EXPECT_EQ(at(60, 200), red);
    EXPECT_EQ(at(260, 40), red);
}

} // namespace
