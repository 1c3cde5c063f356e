// The terrain: grid sizes and the order of the random draws, image heights, water, waves,
// colour bands, textures, normals and the 3VN file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "math/Random.h"
#include "math/ScalarFunctions.h"
#include "objects/Mesh.h"
#include "support/TestSupport.h"
#include "terrain/TerrainFixtures.h"

using terraintest::fromGreys;
using terraintest::parse3VN;
using testsupport::captureStdout;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// Checks the terrain class in process, one feature per group: generation, images, water, colours,
// textures, normals and the mesh file. Most tests take known heights from fromGreys, where a grey
// of g becomes about g / 255 times the scale, and compare the getters with values worked out
// independently. Tests of generated terrain that depend on particular draws seed the shared random
// generator first. Order matters in many of them, because water marks persist between calls and
// setWorldRect is what recomputes normals after setHeight.
const Rect2D unitRect(0, 0, 1, 1);

// Compares with no tolerance, so expected values must be computed exactly or by the same
// arithmetic as the terrain uses.
void expectVector(const Vector3D& actual, const Vector3D& expected, const std::string& where) {
    EXPECT_EQ(actual.x, expected.x) << where;
    EXPECT_EQ(actual.y, expected.y) << where;
    EXPECT_EQ(actual.z, expected.z) << where;
}

// With the default tolerance of 0 the channels must be equal; tests of blended colours pass a tiny
// one for rounding.
void expectColour(const ColorRGB& actual, const ColorRGB& expected, const std::string& where,
                  double tolerance = 0) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

} // namespace

// --- generate ---

TEST(TerrainGenerate, GridIsTheSmallestPowerOfTwoNotBelowTheSize) {
    // Sizes below 2, even negative ones, give the smallest grid with a square, 2 x 2. An exact
    // power such as 128 stays as it is, while 129 goes up to 256.
    const struct {
        int size, vertices;
    } cases[] = {{5, 8}, {1, 2},  {2, 2},  {3, 4},     {4, 4},
                 {0, 2}, {-7, 2}, {9, 16}, {128, 128}, {129, 256}};
    for (const auto& c : cases) {
        TerrainMap map;
        ASSERT_TRUE(map.generate(c.size, 1, 2, 3, 4, 1, 0.5, unitRect)) << c.size;
        EXPECT_EQ(map.getNumX(), c.vertices) << c.size;
        EXPECT_EQ(map.getNumZ(), c.vertices) << c.size;
        EXPECT_EQ(map.getRoughness(), 0.5);
        // Without a sea level being set, generation leaves every vertex dry.
        for (int x = 0; x < c.vertices; ++x)
            for (int z = 0; z < c.vertices; ++z) EXPECT_FALSE(map.isWater(x, z));
    }
}

TEST(TerrainGenerate, SizeAboveTheMaximumIsRefusedAndChangesNothing) {
    TerrainMap map;
    ASSERT_TRUE(map.generate(3, 0, 0, 0, 0, 1, 0.5, unitRect));
    // One interior height stands for the old terrain; a refused call must not have started to
    // overwrite it.
    const double h = map.heightAt(1, 1);
    // The sizes run from just above the limit to the largest int, for which the next power of two,
    // 2^31, no longer fits in an int. The check must come before any doubling.
    for (int size : {TerrainMap::MAX_SIZE + 1, 1 << 30, 2147483647}) {
        const std::string out =
            captureStdout([&] { EXPECT_FALSE(map.generate(size, 0, 0, 0, 0, 1, 0.5, unitRect)); });
        EXPECT_EQ(out, "TerrainMap::generate() -> size too large [" + std::to_string(size) +
                           "], at most 4096.\n");
        // The earlier request for 3 made a grid of 4, which must still be there.
        EXPECT_EQ(map.getNumX(), 4);
        EXPECT_EQ(map.heightAt(1, 1), h);
    }
}

// A 4 x 4 grid worked by hand: the square, then its quarters in raster order, five draws
// each (25 in all); every point is placed by the first square that reaches it, and keeps its
// height when a later square reaches it again.
TEST(TerrainGenerate, DrawOrderOfAFourByFourGrid) {
    // The amplitude shrinks by the roughness at each level: 3 for the whole square, then 3 * 0.5 =
    // 1.5 for its quarters.
    const double h00 = 1, h01 = 2, h10 = 4, h11 = 8, A = 3, r = 0.5, a = A * r;
    // The draws are recorded in advance, then the generator is seeded again so that the terrain
    // receives the same ones. The 26th value must come next afterwards, which shows that
    // generation took five draws for each of five squares, used or not.
    seedRandom(7);
    double u[26];
    for (double& v : u) v = randomUnit();
    seedRandom(7);
    TerrainMap map;
    ASSERT_TRUE(map.generate(4, h00, h01, h10, h11, A, r, unitRect));
    EXPECT_EQ(randomUnit(), u[25]) << "exactly 25 draws";

    double H[4][4] = {}; // [x][z]
    H[0][0] = h00, H[0][3] = h01, H[3][0] = h10, H[3][3] = h11;
    // (0,0)-(3,3): top, left, right, bottom, centre.
    const double t = (h00 + h10) / 2, l = (h00 + h01) / 2, rt = (h10 + h11) / 2,
                 b = (h01 + h11) / 2;
    // The top mean is (1 + 4) / 2 = 2.5, and a draw in [0, 1) less 0.5 moves it by at most 1.5.
    // Midpoint indices round down, so halfway between 0 and 3 is 1.
    H[1][0] = t + A * (u[0] - 0.5);
    H[0][1] = l + A * (u[1] - 0.5);
    H[3][1] = rt + A * (u[2] - 0.5);
    H[1][3] = b + A * (u[3] - 0.5);
    // The centre uses the edge means before they were displaced: (2.5 + 1.5 + 6 + 5) / 4 = 3.75,
    // plus its own draw.
    H[1][1] = (t + l + rt + b) / 4 + A * (u[4] - 0.5);
    // (0,0)-(1,1): one cell wide, every point is a corner (draws 5-9 unused).
    // (1,0)-(3,1): top (2,0) and bottom (2,1); the centre (2,0) was placed by its top.
    H[2][0] = (H[1][0] + H[3][0]) / 2 + a * (u[10] - 0.5);
    // This square owns draws 10 to 14, and the bottom edge takes the fourth of them. Its left and
    // right midpoints fall on corners, so 11 and 12 go unused.
    H[2][1] = (H[1][1] + H[3][1]) / 2 + a * (u[13] - 0.5);
    // (0,1)-(1,3): left (0,2) and right (1,2).
    H[0][2] = (H[0][1] + H[0][3]) / 2 + a * (u[16] - 0.5);
    // Draws 15 to 19 belong here. The x midpoint of 0 and 1 is 0, so the centre falls on (0,2),
    // which the left edge has just placed.
    H[1][2] = (H[1][1] + H[1][3]) / 2 + a * (u[17] - 0.5);
    // (1,1)-(3,3): top (2,1) and left (1,2) are placed; right, bottom and the centre are new.
    const double t4 = (H[1][1] + H[3][1]) / 2, l4 = (H[1][1] + H[1][3]) / 2,
                 r4 = (H[3][1] + H[3][3]) / 2, b4 = (H[1][3] + H[3][3]) / 2;
    // Draws 20 and 21 belong to the top and left points, which are already placed, so right,
    // bottom and centre use 22, 23 and 24.
    H[3][2] = r4 + a * (u[22] - 0.5);
    H[2][3] = b4 + a * (u[23] - 0.5);
    // As in the first square, the means of the edges count here, not the displaced heights stored
    // at (2,1) and (1,2).
    H[2][2] = (t4 + l4 + r4 + b4) / 4 + a * (u[24] - 0.5);

    double lo = H[0][0], hi = H[0][0];
    for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 4; ++z) {
            // A few units in the last place are allowed, since the terrain may add its terms in
            // another order.
            EXPECT_DOUBLE_EQ(map.heightAt(x, z), H[x][z]) << x << "," << z;
            lo = std::min(lo, H[x][z]);
            hi = std::max(hi, H[x][z]);
        }
    EXPECT_DOUBLE_EQ(map.getMinHeight(), lo);
    EXPECT_DOUBLE_EQ(map.getMaxHeight(), hi);
}

// Each point is placed once: the corners keep the heights given, whatever the size.
TEST(TerrainGenerate, CornersKeepTheirHeights) {
    for (int size : {1, 2, 3, 8, 64, 100}) {
        seedRandom(3);
        TerrainMap map;
        // An amplitude of 10 would visibly move a corner if a later square placed it again. Size
        // 100 gives 128 vertices, so the last index comes from the map and not from the size.
        ASSERT_TRUE(map.generate(size, -1, 2, 5, 7, 10, 0.7, unitRect));
        const int last = map.getNumX() - 1;
        EXPECT_EQ(map.heightAt(0, 0), -1) << size;
        EXPECT_EQ(map.heightAt(0, last), 2) << size;
        EXPECT_EQ(map.heightAt(last, 0), 5) << size;
        EXPECT_EQ(map.heightAt(last, last), 7) << size;
    }
}

// --- images ---

TEST(TerrainImage, ColumnsRightToLeftRowsBottomUpLuminanceTimesScale) {
    // Two rows by three columns: red is 40 * col + 10 * row, different for each of the six pixels,
    // so a mirrored, flipped or transposed reading can't pass unnoticed.
    RGBApixmap image(2, 3);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row)
            image.setPixel(
                col, row,
                RGBA((unsigned char)(40 * col + 10 * row), 200, (unsigned char)(255 - 50 * row)));
    TempDir dir;
    const std::string file = dir.path() + "/heights.bmp";
    ASSERT_TRUE(image.writeToBMPFile(file));

    TerrainMap map;
    captureStdout([&] { map.loadFromBMP(file, 10, Rect2D(-1, 2, 3, 4)); });
    ASSERT_EQ(map.getNumX(), 3);
    ASSERT_EQ(map.getNumZ(), 2);
    EXPECT_EQ(map.getWorldRect(), Rect2D(-1, 2, 3, 4));
    // Cell colours make colorAt return the pixel's own colour in place of a height band.
    map.setUseCellColors(true);
    double lo = 1e9, hi = -1e9;
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 2; ++z) {
            // Vertex x reads column 2 - x, so x = 0 takes the rightmost column; rows are not
            // reversed.
            const RGBA p = image.getPixel(2 - x, z);
            const ColorRGB c(p.r / 255.0, p.g / 255.0, p.b / 255.0);
            const std::string where = std::to_string(x) + "," + std::to_string(z);
            expectColour(map.colorAt(x, z), c, where);
            EXPECT_EQ(map.heightAt(x, z), ColorRGB::luminance(c) * 10) << where;
            EXPECT_FALSE(map.isWater(x, z));
            lo = std::min(lo, map.heightAt(x, z));
            hi = std::max(hi, map.heightAt(x, z));
        }
    EXPECT_EQ(map.getMinHeight(), lo);
    EXPECT_EQ(map.getMaxHeight(), hi);
    // The last vertex lands exactly on the right and bottom edges of the rectangle, at x = 3 and z
    // = 4.
    EXPECT_EQ(map.worldPosition(2, 1), Point3D(3, map.heightAt(2, 1), 4));
}

TEST(TerrainImage, ImageThatCannotBeLoadedEndsTheProgramWithStatusZero) {
    TempDir dir;
    const struct {
        std::string file, message;
    } cases[] = {
        {dir.path() + "/missing.bmp",
         "RGBApixmap::loadFromBMPFile\\(\\) -> can't open file \\[.*missing.bmp\\]\\."},
        {"tests/data/image/hostile/bits8.bmp", "incorrect #bits per pixel \\[8\\]"},
        {"tests/data/image/hostile/square-overflow.bmp", "image too large"},
    };
    for (const auto& c : cases) {
        // The load runs in a child process, because it ends the process. The death test matches
        // its pattern against standard error only, so the child first points standard output
        // there. Status 99 would mean that the load had returned.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                TerrainMap map;
                map.loadFromBMP(c.file, 1, unitRect);
                std::exit(99); // not reached
            },
            testing::ExitedWithCode(0), c.message)
            << c.file;
    }
}

TEST(TerrainImage, MoreCellsThanTheMaximumAreRefused) {
    RGBApixmap wide(1, int(TerrainMap::MAX_CELLS) + 1);
    // Makes sure that the pixmap really has one column more than the limit, or the refusal below
    // would prove nothing.
    ASSERT_EQ(wide.getNumCols(), TerrainMap::MAX_CELLS + 1);
    TerrainMap map;
    const std::string out =
        captureStdout([&] { EXPECT_FALSE(map.loadFromPixmap(wide, 1, unitRect)); });
    EXPECT_EQ(out, "TerrainMap::loadFromPixmap() -> image too large for a terrain [16777217 x 1], "
                   "at most 16777216 cells.\n");
    // The refused image leaves the new map empty.
    EXPECT_EQ(map.getNumX(), 0);
}

// A grid one vertex wide or deep has no squares: its positions are finite and its file holds
// the vertices and no faces.
TEST(TerrainImage, GridWithoutSquares) {
    // The outer list is the rows: one vertex, a line three wide and a line three deep.
    for (const auto& greys :
         std::vector<std::vector<std::vector<int>>>{{{10}}, {{10, 20, 30}}, {{10}, {20}, {30}}}) {
        TerrainMap map = fromGreys(greys, 1, Rect2D(0, 0, 2, 2));
        // All heights are at most 30 / 255, below this sea, so flooding is also tried on grids
        // that have no interior vertex.
        map.setSeaLevel(1);
        for (int x = 0; x < map.getNumX(); ++x)
            for (int z = 0; z < map.getNumZ(); ++z) {
                // With a single vertex along an axis, dividing its index by the number of steps
                // would be 0 / 0; finite coordinates show that this is avoided.
                const Point3D p = map.worldPosition(x, z);
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                // No triangle touches the vertex, so there is nothing to average and the default
                // vector is expected.
                expectVector(map.normalAt(x, z), Vector3D(), "no triangles");
            }
        TempDir dir;
        ASSERT_TRUE(map.writeTo3VNMeshFile(dir.path() + "/line.3vn"));
        const auto mesh = parse3VN(readFile(dir.path() + "/line.3vn"));
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->vertices.size(), greys.size() * greys.front().size());
        EXPECT_TRUE(mesh->faces.empty());
    }
}

// --- water and waves ---

TEST(TerrainWater, SeaAboveTheHighestPointFloodsInteriorAndBorder) {
    seedRandom(11);
    TerrainMap map;
    ASSERT_TRUE(map.generate(5, 0, 1, 2, 3, 4, 0.6, Rect2D(0, 0, 7, 7)));
    // With the sea above the highest point each interior vertex is low and marks its neighbours
    // too, which is how the border gets wet.
    map.setSeaLevel(map.getMaxHeight() + 1);
    const double lo = map.getMinHeight(), hi = map.getMaxHeight();
    // Negative and very large frames are included, as the waves must stay within the terrain's
    // original height range at any phase.
    for (int frame : {0, 1, 2, 3, 7, -4, 1000}) {
        map.setFrame(frame);
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z) {
                EXPECT_TRUE(map.isWater(x, z)) << x << "," << z;
                EXPECT_GE(map.heightAt(x, z), lo);
                EXPECT_LE(map.heightAt(x, z), hi);
            }
    }
    // Marks are only added.
    map.setSeaLevel(lo - 1);
    // The level itself follows the new value, even though the old marks stay.
    EXPECT_EQ(map.getSeaLevel(), lo - 1);
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z) EXPECT_TRUE(map.isWater(x, z));
}

TEST(TerrainWater, LowInteriorVertexMarksItsNeighboursAndABorderVertexMarksNothing) {
    // (2,2) is low inside, (0,4) is low on the border.
    std::vector<std::vector<int>> greys(6, std::vector<int>(6, 200));
    // The lists are indexed by z first, so the second low grey, greys[4][0], is at x = 0, z = 4.
    // Both lie at 10 / 255, about 0.04, below the sea at 0.5, while the rest is at about 0.78.
    greys[2][2] = 10;
    greys[4][0] = 10;
    TerrainMap map = fromGreys(greys, 1, Rect2D(0, 0, 5, 5));
    map.setSeaLevel(0.5);
    for (int x = 0; x < 6; ++x)
        for (int z = 0; z < 6; ++z) {
            // The low interior vertex gives a 3 x 3 block around (2,2). The border one is as low
            // but doesn't even mark itself.
            const bool expected = x >= 1 && x <= 3 && z >= 1 && z <= 3;
            EXPECT_EQ(map.isWater(x, z), expected) << x << "," << z;
        }
}

TEST(TerrainWater, WaveHeight) {
    // Heights 0 ... 10; the sea at 5 covers the whole 4 x 4 grid.
    TerrainMap map =
        fromGreys({{0, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 10, unitRect);
    map.setSeaLevel(5);
    // The waves apply to marked vertices only, so the corner must be water before its height is
    // tested; the single peak at (1,0) gives the range up to 10.
    ASSERT_TRUE(map.isWater(0, 0));
    ASSERT_DOUBLE_EQ(map.getMaxHeight(), 10);
    // Default waves: period 10, height 5, 4 waves across the grid.
    const struct {
        int frame, x, z;
        double height;
    } cases[] = {
        {0, 0, 0, 7.5},  // sin 0 + cos 0 = 1
        {5, 0, 0, 2.5},  // half a period: sin pi + cos pi = -1
        {0, 3, 3, 7.5},  // the far corner is four whole waves on
        {10, 0, 0, 7.5}, // a whole period
    };
    for (const auto& c : cases) {
        map.setFrame(c.frame);
        // The height is the sea level plus (sin + cos) times half the wave height, so a sum of 1
        // gives 5 + 2.5 = 7.5.
        EXPECT_NEAR(map.heightAt(c.x, c.z), c.height, 1e-12) << c.frame;
    }
    map.setFrame(0);
    map.setNumWaves(1);
    const double k = 2 * PI;
    // With one wave across three steps, x = 1 is a third of a period and z = 2 two thirds: (0.866
    // - 0.5) * 2.5 + 5 is about 5.915.
    EXPECT_NEAR(map.heightAt(1, 2), (std::sin(k / 3) + std::cos(k * 2 / 3)) * 2.5 + 5, 1e-12);
    // Waves higher than the terrain stop at its lowest and highest heights.
    map.setWaveHeight(100);
    // Unclipped, the wave would reach 5 + 50 = 55 here, and 5 - 50 = -45 half a period later.
    EXPECT_EQ(map.heightAt(0, 0), map.getMaxHeight());
    map.setFrame(5);
    EXPECT_EQ(map.heightAt(0, 0), map.getMinHeight());
    // A period of no steps stands still, at its phase 0.
    map.setWaveHeight(2);
    map.setWavePeriod(0);
    // The frame is still 5, so the phase can't come from dividing by the period. Phase 0 with
    // height 2 gives 5 + 1 = 6.
    EXPECT_NEAR(map.heightAt(0, 0), 6, 1e-12);
}

TEST(TerrainWater, NormalsFollowTheWaves) {
    // Heights 0 ... 10, flat at 3.9 inside: the sea at 4 floods it all.
    std::vector<std::vector<int>> greys(6, std::vector<int>(6, 100));
    // The two extreme corners widen the range to 0 ... 10. Default waves around 4 reach at most
    // about 3.54 either way, so none is clipped.
    greys[0][0] = 0;
    greys[5][5] = 255;
    TerrainMap map = fromGreys(greys, 10, Rect2D(0, 0, 5, 5));
    // None of the triangles around (2,3) touches the two odd corners, and unit squares give a
    // normal of length 1.
    expectVector(map.normalAt(2, 3), Vector3D(0, 1, 0), "flat ground");
    map.setSeaLevel(4);
    TerrainMap recomputed = map;
    // Setting the same rectangle forces the copy to recompute its normals. Equality shows that
    // setSeaLevel had already brought the original's normals up to date.
    recomputed.setWorldRect(map.getWorldRect());
    for (int x = 0; x < 6; ++x)
        for (int z = 0; z < 6; ++z)
            expectVector(map.normalAt(x, z), recomputed.normalAt(x, z), "water");
    // Guards against both maps having kept the flat normals, which would also compare equal.
    EXPECT_NE(map.normalAt(2, 3), Vector3D(0, 1, 0));
}

// --- colours and textures ---

TEST(TerrainColours, BandsAndTheirEnds) {
    // Lowest land on the border at (0,2) = the sea level; rock begins at (2,2); (4,4) highest.
    std::vector<std::vector<int>> greys(5, std::vector<int>(5, 200));
    // A border vertex is used for the lowest point because it never marks itself as water; it can
    // thus be land exactly at the sea level.
    greys[2][0] = 50;
    greys[2][2] = 120;
    greys[4][4] = 250;
    TerrainMap map = fromGreys(greys, 1, unitRect);
    const double sea = map.heightAt(0, 2), rock = map.heightAt(2, 2), top = map.heightAt(4, 4);
    map.setSeaLevel(sea);
    map.setRockLevel(rock);
    ASSERT_EQ(map.getMinHeight(), sea);
    ASSERT_FALSE(map.isWater(0, 2));
    const double mid = map.heightAt(1, 1);
    const ColorRGB rockColour(0.8, 0.8, 0.8), snow(1, 1, 1);
    // Both levels belong to the band above them, so a height equal to the rock level is rock and
    // not high land.
    expectColour(map.colorAt(0, 2), ColorRGB(0, 0.4, 0), "land at the sea level: low land");
    expectColour(map.colorAt(2, 2), rockColour, "land at the rock level: rock");
    expectColour(map.colorAt(4, 4), snow, "the highest point: snow", 1e-15);
    // The greys are 200, 120 and 250, so the fraction is 80 / 130, about 0.615, and each channel
    // about 0.923.
    expectColour(map.colorAt(1, 1),
                 rockColour + (snow - rockColour) * ((mid - rock) / (top - rock)),
                 "between rock and snow", 1e-15);

    // Land between the sea and the rock.
    map.setRockLevel(top);
    const ColorRGB low(0, 0.4, 0), high(0, 0.8, 0);
    expectColour(map.colorAt(1, 1), low + (high - low) * ((mid - sea) / (top - sea)),
                 "between low and high land", 1e-15);

    // Water from the lowest height to the sea level, by the stored height.
    map.setSeaLevel(top + 10);
    const ColorRGB deep(0, 0, 0.2), shallow(0, 0, 0.9);
    expectColour(map.colorAt(0, 2), deep, "water at the lowest height");
    // The highest point is under 10 units of water, so it is only about 0.073 of the way from deep
    // to shallow, however the waves stand.
    expectColour(map.colorAt(4, 4), deep + (shallow - deep) * ((top - sea) / (top + 10 - sea)),
                 "water", 1e-15);

    // Cell colours take precedence over the bands, even at (2,2), which is under water by now.
    map.setUseCellColors(true);
    expectColour(map.colorAt(2, 2), ColorRGB(120 / 255.0, 120 / 255.0, 120 / 255.0), "cell colour");
}

TEST(TerrainColours, EmptyBandsShowTheirLowerColour) {
    // Flat at 0 with sea and rock at 0: every band has no height.
    TerrainMap map =
        fromGreys(std::vector<std::vector<int>>(4, std::vector<int>(4, 0)), 1, unitRect);
    // Each band gets a lower colour of its own, so the result shows which band was chosen.
    map.setDeepWaterColor(RED);
    map.setRockColor(YELLOW);
    expectColour(map.colorAt(1, 1), YELLOW, "rock band from 0 to 0");
    // An interior vertex exactly at the sea level counts as low and is marked, so the same height
    // moves from rock to water.
    map.setSeaLevel(0);
    // The position in the band would be 0 / 0 here; the lower colour must come out in its place.
    expectColour(map.colorAt(1, 1), RED, "water band from 0 to 0");
    map.setSeaLevel(-1); // reversed: below the lowest height, still marked from before
    expectColour(map.colorAt(1, 1), RED, "water band from 0 to -1");
}

TEST(TerrainTextures, ByWaterRockAndLand) {
    std::vector<std::vector<int>> greys(5, std::vector<int>(5, 100));
    greys[2][2] = 0;   // a lake around (2,2)
    greys[0][4] = 255; // a rock at (4,0)
    TerrainMap map = fromGreys(greys, 1, unitRect);
    EXPECT_EQ(map.textureAt(0, 0), nullptr);
    RGBApixmap water, land, rock;
    map.setWaterTexture(&water);
    map.setLandTexture(&land);
    map.setRockTexture(&rock);
    map.setSeaLevel(0.1);
    map.setRockLevel(0.9);
    // (1,1) is as high as the land, about 0.39, but the lake at (2,2) has marked it: the mark
    // decides, not the height.
    EXPECT_EQ(map.textureAt(1, 1), &water);
    // The corner at height 1 is above the rock level of 0.9.
    EXPECT_EQ(map.textureAt(4, 0), &rock);
    EXPECT_EQ(map.textureAt(0, 4), &land);
    EXPECT_EQ(map.textureAt(5, 0), nullptr) << "outside the grid";
}

// --- normals ---

TEST(TerrainNormals, PlanesAndARidge) {
    const struct {
        const char* name;
        Rect2D rect;
        std::function<double(double, double)> height; // of world x and z
        std::function<Vector3D(int, int)> normal;     // at vertex (x, z) of the 5 x 5 grid
    } cases[] = {
        {"flat, unit squares", Rect2D(0, 0, 4, 4), [](double, double) { return 3.0; },
         [](int, int) { return Vector3D(0, 1, 0); }},
        // Newell normals are as long as twice a triangle's area.
        {"flat, 2 x 4 squares", Rect2D(-4, 8, 4, 24), [](double, double) { return 0.0; },
         [](int, int) { return Vector3D(0, 8, 0); }},
        {"tilted", Rect2D(0, 0, 4, 4), [](double x, double z) { return 2 * x + 3 * z - 1; },
         [](int, int) { return Vector3D(-2, 1, -3); }},
        {"tilted, 2 x 4 squares", Rect2D(0, 0, 8, 16),
         [](double x, double z) { return 0.5 * x - 0.25 * z; },
         [](int, int) { return Vector3D(-4, 8, 2); }},
        {"x from right to left: face down", Rect2D(4, 0, 0, 4), [](double, double) { return 1.0; },
         [](int, int) { return Vector3D(0, -1, 0); }},
        // A ridge along x = 2: three triangles of either slope meet at a ridge vertex, two of
        // one slope and one of the other at a ridge vertex on the border.
        {"ridge", Rect2D(0, 0, 4, 4), [](double x, double) { return 2 - std::abs(x - 2); },
         [](int x, int z) {
             // Left of the ridge the height is x, so unit squares give (-1, 1, 0); on the right
             // the slope is mirrored.
             const Vector3D up(-1, 1, 0), down(1, 1, 0);
             if (x < 2) return up;
             if (x > 2) return down;
             // Each square is cut from its (x+1, z) corner to its (x, z+1) corner. At (2,0) both
             // triangles of the left square meet but only one of the right, giving (-1/3, 1, 0);
             // at z = 4 the counts swap.
             if (z == 0) return (up * 2 + down) / 3;
             if (z == 4) return (up + down * 2) / 3;
             return (up * 3 + down * 3) / 6;
         }},
    };
    for (const auto& c : cases) {
        // The grid starts flat on the unit rectangle, and each case then overwrites all its
        // heights.
        TerrainMap map =
            fromGreys(std::vector<std::vector<int>>(5, std::vector<int>(5, 0)), 1, unitRect);
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z) {
                // Four steps cross the five vertices, so x = 4 reaches the right edge exactly; a
                // rectangle with right below left simply runs backwards.
                const double wx = c.rect.left + (c.rect.right - c.rect.left) * x / 4;
                const double wz = c.rect.top + (c.rect.bottom - c.rect.top) * z / 4;
                map.setHeight(x, z, c.height(wx, wz));
            }
        // setHeight alone leaves the old normals in place; setting the rectangle recomputes them
        // from the new heights and spacing.
        map.setWorldRect(c.rect);
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z)
                expectVector(map.normalAt(x, z), c.normal(x, z),
                             std::string(c.name) + " at " + std::to_string(x) + "," +
                                 std::to_string(z));
    }
}

// --- the 3VN file ---

TEST(Terrain3VN, ThreeByTwoTerrainInFull) {
    TerrainMap map = fromGreys({{0, 0, 0}, {0, 0, 0}}, 1, Rect2D(0, 0, 2, 1));
    // One raised vertex tilts just one of the four triangles. Its share differs by vertex: half at
    // (2,0), a third at (1,1) and all at (2,1), hence -0.25, -0.166667 and -0.5 in the file.
    map.setHeight(2, 1, 0.5);
    // Sets the same rectangle again so that the normals take in the raised vertex.
    map.setWorldRect(map.getWorldRect());
    TempDir dir;
    const std::string file = dir.path() + "/small.3vn";
    ASSERT_TRUE(map.writeTo3VNMeshFile(file));
    // Square (1,0) rises to (2,1): its second triangle (1, 0.5, 1) normal (-0.5, 1, -0.5).
    EXPECT_EQ(readFile(file), "6\n6\n4\n"
                              "0 0 0\n1 0 0\n2 0 0\n0 0 1\n1 0 1\n2 0.5 1\n"
                              "0 1 0\n0 1 0\n-0.25 1 -0.25\n0 1 0\n-0.166667 1 -0.166667\n"
                              "-0.5 1 -0.5\n"
                              "3\n0 3 1\n0 3 1\n3\n1 3 4\n1 3 4\n"
                              "3\n1 4 2\n1 4 2\n3\n2 4 5\n2 4 5\n");
}

TEST(Terrain3VN, GeneratedTerrainReadsBackStrictly) {
    seedRandom(5);
    TerrainMap map;
    // Size 12 becomes 16 x 16. The rectangle runs from z = 50 down to -20, so reversed edges are
    // covered too.
    ASSERT_TRUE(map.generate(12, 1, -2, 3, 0.5, 7, 0.6, Rect2D(-100, 50, 300, -20)));
    map.setSeaLevel(1);
    // Away from frame 0 the file must hold the wave heights of the current frame, the same that
    // worldPosition returns.
    map.setFrame(3);
    TempDir dir;
    const std::string file = dir.path() + "/gen.3vn";
    ASSERT_TRUE(map.writeTo3VNMeshFile(file));
    const auto mesh = parse3VN(readFile(file));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->vertices.size(), 256u);
    ASSERT_EQ(mesh->normals.size(), 256u);
    ASSERT_EQ(mesh->faces.size(), 2u * 15 * 15);
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            const Point3D expected = map.worldPosition(x, z);
            // Vertices are written row by row with x running fastest, so (x, z) is at z * 16 + x.
            const Point3D& p = mesh->vertices[z * 16 + x];
            // The file keeps six significant digits, an error of at most 5 parts in a million, so
            // the tolerance grows with the value.
            EXPECT_NEAR(p.x, expected.x, 1e-5 * std::abs(expected.x) + 1e-300);
            EXPECT_NEAR(p.y, expected.y, 1e-5 * std::abs(expected.y) + 1e-300);
            EXPECT_NEAR(p.z, expected.z, 1e-5 * std::abs(expected.z) + 1e-300);
            const Vector3D& n = mesh->normals[z * 16 + x];
            EXPECT_NEAR(n.y, map.normalAt(x, z).y, 1e-5 * std::abs(map.normalAt(x, z).y));
        }
    for (const auto& f : mesh->faces) {
        ASSERT_EQ(f.vertices.size(), 3u);
        // There is one normal per vertex, so a corner uses the same index in both lists.
        EXPECT_EQ(f.vertices, f.normals);
    }
}

TEST(Terrain3VN, OutputThatCannotBeWritten) {
    TerrainMap map = fromGreys({{0, 0}, {0, 0}}, 1, unitRect);
    TempDir dir;
    const std::string missing = dir.path() + "/no/such/dir/t.3vn";
    std::string out = captureStdout([&] { EXPECT_FALSE(map.writeTo3VNMeshFile(missing)); });
    EXPECT_EQ(out, "TerrainMap::writeTo3VNMeshFile() -> can't open outputfile [" + missing +
                       "] for writing.\n");
    // A directory exists but can't be opened as a file, and gets the same message as a missing
    // path.
    out = captureStdout([&] { EXPECT_FALSE(map.writeTo3VNMeshFile(dir.path())); });
    EXPECT_EQ(out, "TerrainMap::writeTo3VNMeshFile() -> can't open outputfile [" + dir.path() +
                       "] for writing.\n");
    // The device isn't present on every platform, so this part runs only where it exists.
    if (std::filesystem::exists("/dev/full")) {
        // Opening succeeds here and the failure shows only once buffered text is written out, so
        // the writer has to check the stream after that.
        out = captureStdout([&] { EXPECT_FALSE(map.writeTo3VNMeshFile("/dev/full")); });
        EXPECT_EQ(out, "TerrainMap::writeTo3VNMeshFile() -> can't write outputfile [/dev/full].\n");
    }
    // An empty terrain writes nothing.
    TerrainMap empty;
    // The call reports failure silently, before it creates the file.
    out = captureStdout([&] { EXPECT_FALSE(empty.writeTo3VNMeshFile(dir.path() + "/e.3vn")); });
    EXPECT_EQ(out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/e.3vn"));
}

// The committed example terrain is a mesh file the mesh reader takes as it was written.
TEST(TerrainMap, TheExampleTerrainReadsAsAMesh) {
    // The mesh object is dropped at once; what counts is the report printed while it loads. 128 x
    // 128 vertices are 16384, and 2 * 127 * 127 faces are 32258.
    std::string out =
        testsupport::captureStdout([] { Mesh mesh("scenes/terrain/terrain.3vn", MESH_3VN); });
    EXPECT_NE(out.find("  -> #vertices(16384), #normals(16384), #faces(32258)"), std::string::npos)
        << out;
}
