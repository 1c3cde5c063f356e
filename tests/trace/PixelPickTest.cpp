// Picking a pixel: the block that paints it, traced again as a run with workers traces it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/Random.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/PixelPick.h"
#include "trace/RandomScene.h"
#include "trace/TraceCanvas.h"

namespace {

// Every fill of a run, in order: the frame's first, then one per block.
class FillRecorder : public TraceSink {
public:
    // x2 and y2 are exclusive. The colour is dropped, as only place and order are compared.
    struct Fill {
        int x1, y1, x2, y2;
    };
    std::vector<Fill> fills;
    void fillRect(int x1, int y1, int x2, int y2, const ColorRGB&) override {
        fills.push_back({x1, y1, x2, y2});
    }
    void rowFinished(int, int) override {}
    void imageNormalized(const std::vector<ColorRGB>&) override {}
};

} // namespace

// Rebuilds from the recorded fills which block each pixel ends up showing, then asks blockOfPixel
// the same question for every pixel, the frame included.
TEST(PixelPick, EveryPixelFindsTheBlockThatPaintsIt) {
    struct Case {
        int width, height, block;
    } cases[] = {{320, 240, 8}, {17, 13, 2}, {50, 40, 16}, {9, 7, 1}, {20, 20, 7}, {10, 10, 6}};
    for (const Case& c : cases) {
        Scene scene;
        const Camera cam = startCamera(c.width, c.height);
        std::array<Ray, 9> rays;
        BlockTracer tracer(scene, cam, rays);
        FillRecorder sink;
        TraceOptions o;
        o.blockSize = c.block;
        tracer.run(c.width, c.height, o, sink);
        // The last fill of a pixel decides what it shows.
        std::vector<int> owner(std::size_t(c.width * c.height), -1);
        // The frame comes as 2 * (width + height) fills, 1120 for 320 x 240. Skipping them makes k
        // - frame the block's number, and pixels that no block paints keep the -1.
        const std::size_t frame = 2 * std::size_t(c.width + c.height);
        for (std::size_t k = frame; k < sink.fills.size(); ++k) {
            const auto& f = sink.fills[k];
            // Clamped to the picture, so that a fill reaching past an edge cannot index outside
            // owner.
            for (int y = std::max(f.y1, 0); y < std::min(f.y2, c.height); ++y)
                for (int x = std::max(f.x1, 0); x < std::min(f.x2, c.width); ++x)
                    owner[std::size_t(y * c.width + x)] = int(k - frame);
        }
        const int columns = BlockTracer::blockColumnCount(c.width, c.block);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                BlockTracer::BlockPlace p;
                const bool found =
                    BlockTracer::blockOfPixel(c.width, c.height, c.block, o.layout, x, y, p);
                const int k = owner[std::size_t(y * c.width + x)];
                // Frame pixels must be refused as surely as block pixels are found; p is read only
                // after a hit.
                ASSERT_EQ(found, k >= 0) << c.width << "x" << c.height << " block " << c.block
                                         << " pixel " << x << "," << y;
                if (!found) continue;
                // Blocks are numbered row by row in the order they are painted: with 5 columns,
                // row 2 and column 3 make number 13.
                ASSERT_EQ(p.row * columns + p.column, k) << x << "," << y;
                const auto& f = sink.fills[frame + std::size_t(k)];
                EXPECT_EQ(p.x, f.x1);
                EXPECT_EQ(p.y, f.y1);
            }
    }
}

TEST(PixelPick, ThePickedBlockHasTheColourOfARunWithWorkers) {
    Scene scene;
    tracetest::buildRandomScene(scene);
    const int W = 64, H = 48;
    const Camera cam = startCamera(W, H);
    for (int block : {1, 4}) {
        const TraceOptions o = tracetest::randomOptions(block);
        std::array<Ray, 9> rays;
        BlockTracer tracer(scene, cam, rays);
        TraceCanvas canvas(W, H);
        // The 42 must be the seed given to pickPixel below. Each block draws from its own
        // sequence, made from its number, so one block can be traced again without those before
        // it.
        const ParallelPlan plan{3, 42};
        tracer.run(W, H, o, canvas, &plan);
        const std::vector<ColorRGB>& pixels = tracer.getPixels();

        // Puts the caller's sequence in a known state, so that any draw leaking out of a pick can
        // be noticed after the loop.
        seedRandom(7);
        const RandomState before = getRandomState();
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {10, 10}, {32, 24}, {40, 30}, {20, 35}, {5, 40}, {50, 6}}) {
            const PixelPick pick = pickPixel(scene, cam, W, H, o, 42, x, y);
            ASSERT_TRUE(pick.traced) << x << "," << y << "\n" << pick.text;
            // Picks count rows from the top, the tracer's pixels from the bottom: pixel (10, 10)
            // is in row 48 - 1 - 10 = 37, index 37 * 64 + 10 = 2378.
            const ColorRGB& c = pixels[std::size_t((H - 1 - y) * W + x)];
            EXPECT_EQ(pick.colour.r, c.r) << "block " << block << " pixel " << x << "," << y;
            EXPECT_EQ(pick.colour.g, c.g);
            EXPECT_EQ(pick.colour.b, c.b);
            EXPECT_FALSE(pick.lines.empty());
        }
        // The caller's sequence goes on as if there had been no pick.
        const double next = randomUnit();
        // next was drawn after the picks; going back to the earlier state and drawing again gives
        // the same number only if the picks left the sequence where it was.
        setRandomState(before);
        EXPECT_EQ(next, randomUnit());
    }
}

TEST(PixelPick, TheHeaderNamesPixelBlockSeedRaysAndColour) {
    Scene scene;
    tracetest::buildRandomScene(scene);
    const Camera cam = startCamera(64, 48);
    TraceOptions o;
    o.blockSize = 4;
    const PixelPick pick = pickPixel(scene, cam, 64, 48, o, 9, 33, 20);
    ASSERT_TRUE(pick.traced);
    // Rows from the top: the block's lower-left pixel is (32, 48 - 1 - 20 rounded to its row).
    EXPECT_EQ(pick.place.x, 32);
    // place.y counts from the bottom and the header from the top, so the ends swap: a block at y =
    // 24 would cover rows 20 to 23.
    const int top = 48 - pick.place.y - 4, bottom = 48 - 1 - pick.place.y;
    EXPECT_LE(top, 20);
    EXPECT_GE(bottom, 20);
    const std::string head = pick.text.substr(0, pick.text.find('\n'));
    // rfind from position 0 can match only at the start, so this is a prefix test. It stops before
    // the ray count and colour, which depend on the scene.
    EXPECT_EQ(head.rfind("Ray tree of pixel (33, 20): block of 4 x 4 pixels from (32, " +
                             std::to_string(top) + ") to (35, " + std::to_string(bottom) +
                             "), seed 9, ",
                         0),
              0u)
        << head;
    EXPECT_NE(head.find(" rays, colour ("), std::string::npos) << head;
    // The primary ray starts at the start camera's eye.
    EXPECT_NE(pick.text.find("\nprimary ray, level 1: origin (0, 2, 3)"), std::string::npos);
}

TEST(PixelPick, FrameAndOutside) {
    Scene scene;
    const Camera cam = startCamera(64, 48);
    TraceOptions o;
    o.blockSize = 4;
    const struct {
        int x, y;
        std::string text;
    } cases[] = {
        {0, 0, "Pixel (0, 0) lies in the black frame: no ray is traced there.\n"},
        {63, 47, "Pixel (63, 47) lies in the black frame: no ray is traced there.\n"},
        {64, 0, "Pixel (64, 0) lies outside the window of 64 x 48 pixels.\n"},
        {3, -1, "Pixel (3, -1) lies outside the window of 64 x 48 pixels.\n"},
    };
    // (63, 47) is the last pixel still inside the window and (64, 0) the first past its right
    // edge, so frame and outside are told apart at the boundary.
    for (const auto& c : cases) {
        // The seed plays no part here, as no ray is traced.
        const PixelPick pick = pickPixel(scene, cam, 64, 48, o, 0, c.x, c.y);
        EXPECT_FALSE(pick.traced);
        EXPECT_EQ(pick.text, c.text);
        EXPECT_TRUE(pick.lines.empty());
    }
}
