// Where the block loop puts its blocks: the whole picture with partial edge blocks, the
// viewer's framed layout, regions, the blocks' numbers in parallel runs, and its progress.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/Sphere.h"
#include "scene/Scene.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"

namespace {

struct Fill {
    int x1, y1, x2, y2;
    ColorRGB colour;
};

class RecordingSink : public TraceSink {
public:
    std::vector<Fill> fills;
    std::vector<std::pair<int, int>> rows;
    std::vector<TraceProgress> progressAtRows;
    const BlockTracer* tracer = nullptr;

    void fillRect(int x1, int y1, int x2, int y2, const ColorRGB& c) override {
        fills.push_back({x1, y1, x2, y2, c});
    }
    void rowFinished(int done, int count) override {
        rows.push_back({done, count});
        if (tracer) progressAtRows.push_back(tracer->progress());
    }
    void imageNormalized(const std::vector<ColorRGB>&) override {}
};

TraceOptions layoutOptions(int blockSize, FrameLayout layout) {
    TraceOptions o;
    o.blockSize = blockSize;
    o.layout = layout;
    o.shadowMode = 0; // one ray per block
    return o;
}

// A lit ball in front of the camera: colours change from pixel to pixel. With random draws
// (soft shadows, jittered rays) when asked.
std::unique_ptr<Scene> ballScene() {
    auto scene = std::make_unique<Scene>();
    auto ball = std::make_unique<Sphere>();
    ball->material.diffuse = ColorRGB(0.8, 0.5, 0.3);
    ball->material.specular = ColorRGB(0.5, 0.5, 0.5);
    scene->addObject(std::move(ball));
    Light l;
    l.position = Point3D(2, 3, 4);
    l.colour = WHITE;
    scene->addLight(l);
    scene->prepareSearch();
    return scene;
}

struct Run {
    std::vector<ColorRGB> pixels;
    std::uint64_t rays = 0;
    RecordingSink sink;
};

std::unique_ptr<Run> trace(const Scene& scene, int width, int height, const TraceOptions& o,
                           const ParallelPlan* plan = nullptr) {
    auto run = std::make_unique<Run>();
    const Camera cam = startCamera(width, height);
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    run->sink.tracer = &tracer;
    tracer.run(width, height, o, run->sink, plan);
    run->sink.tracer = nullptr;
    run->pixels = tracer.getPixels();
    run->rays = tracer.getRayCount();
    return run;
}

} // namespace

TEST(FrameLayout, FullLayoutTilesThePictureWithPartialBlocksAtTheRightAndTop) {
    struct Case {
        int width, height, blockSize;
    } cases[] = {{40, 30, 1}, {100, 50, 8}, {64, 48, 8}, {7, 5, 8}, {9, 17, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " block " +
                     std::to_string(c.blockSize));
        Scene scene;
        scene.background = ColorRGB(0, 1, 0);
        const auto run =
            trace(scene, c.width, c.height, layoutOptions(c.blockSize, FrameLayout::Full));
        const int b = c.blockSize;
        const int columns = (c.width + b - 1) / b, rows = (c.height + b - 1) / b;
        EXPECT_EQ(run->rays, std::uint64_t(columns * rows));
        ASSERT_EQ(run->sink.fills.size(), std::size_t(columns * rows)) << "no frame";
        ASSERT_EQ(run->sink.rows.size(), std::size_t(rows));
        // Rows from the top, each from the left; every pixel covered once.
        std::vector<int> covered(std::size_t(c.width * c.height), 0);
        std::size_t i = 0;
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < columns; ++col, ++i) {
                const Fill& f = run->sink.fills[i];
                const int y = (rows - 1 - r) * b;
                EXPECT_EQ(f.x1, col * b);
                EXPECT_EQ(f.y1, y);
                EXPECT_EQ(f.x2, std::min(col * b + b, c.width));
                EXPECT_EQ(f.y2, std::min(y + b, c.height));
                EXPECT_EQ(f.colour, scene.background);
                for (int py = f.y1; py < f.y2; ++py)
                    for (int px = f.x1; px < f.x2; ++px) ++covered[std::size_t(py * c.width + px)];
            }
        for (int n : covered) ASSERT_EQ(n, 1);
        for (const ColorRGB& p : run->pixels) ASSERT_EQ(p, scene.background);
    }
}

TEST(FrameLayout, BlocksSeeWhatTheViewersBlocksAtTheSamePlaceSee) {
    const auto scene = ballScene();
    // Block 1: every pixel the viewer traces has the same colour in the whole picture.
    {
        const auto viewer = trace(*scene, 40, 30, layoutOptions(1, FrameLayout::Viewer));
        const auto full = trace(*scene, 40, 30, layoutOptions(1, FrameLayout::Full));
        int traced = 0, distinct = 0;
        for (int y = 1; y <= 27; ++y)
            for (int x = 1; x <= 38; ++x, ++traced) {
                const std::size_t k = std::size_t(y * 40 + x);
                ASSERT_EQ(full->pixels[k], viewer->pixels[k]) << x << "," << y;
                if (!(full->pixels[k] == full->pixels[0])) ++distinct;
            }
        EXPECT_EQ(traced, 38 * 27);
        EXPECT_GT(distinct, 100) << "the ball fills part of the picture";
        for (const ColorRGB& p : full->pixels) EXPECT_FALSE(p == BLACK);
    }
    // Block 8 in a window 8k + 1 high: the viewer's blocks lie on the whole picture's grid.
    {
        const auto viewer = trace(*scene, 64, 49, layoutOptions(8, FrameLayout::Viewer));
        const auto full = trace(*scene, 64, 49, layoutOptions(8, FrameLayout::Full));
        ASSERT_EQ(viewer->sink.rows.size(), 4u);
        for (int y = 8; y <= 39; ++y)
            for (int x = 8; x <= 55; ++x) {
                const std::size_t k = std::size_t(y * 64 + x);
                ASSERT_EQ(full->pixels[k], viewer->pixels[k]) << x << "," << y;
            }
        EXPECT_EQ(full->rays, 8u * 7u);
    }
}

TEST(FrameLayout, APartialBlockTakesItsSamplesFromItsOwnRectangle) {
    // 3 x 2 pixels of 2/3 x 1 on the near plane from -1 to 1; the last block traced is the
    // right column's, one pixel wide and two high, centred at (2/3, 0).
    Scene scene;
    Camera cam;
    cam.setCamera(Point3D(0, 0, 0), Point3D(0, 0, -1), Vector3D(0, 1, 0));
    cam.setShape(90, 1, 1, 10);
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    RecordingSink sink;
    TraceOptions o = layoutOptions(2, FrameLayout::Full);
    o.antiAliasingMode = 2;
    tracer.run(3, 2, o, sink);
    EXPECT_EQ(tracer.getRayCount(), 2u * 9u);
    const double px[3] = {1.0 / 3, 2.0 / 3, 1}, py[3] = {-1, 0, 1};
    for (int i = 0; i < 9; ++i) {
        Vector3D expected(px[i % 3], py[i / 3], -1);
        expected.normalize();
        const Ray& r = rays[std::size_t(i)];
        EXPECT_NEAR(r.dir.x, expected.x, 1e-15) << i;
        EXPECT_NEAR(r.dir.y, expected.y, 1e-15) << i;
        EXPECT_EQ(r.col, 2);
        EXPECT_EQ(r.row, 0);
    }
}

TEST(FrameLayout, ARegionTracesOnlyTheBlocksThatMeetIt) {
    const auto scene = ballScene();
    struct Case {
        FrameLayout layout;
        int blockSize;
        PixelRect region;
        int rows, columns; // of blocks that meet it
    } cases[] = {
        {FrameLayout::Full, 4, {5, 3, 13, 9}, 3, 3},
        {FrameLayout::Full, 1, {0, 0, 40, 30}, 30, 40},
        {FrameLayout::Full, 8, {39, 29, 40, 30}, 1, 1},
        {FrameLayout::Viewer, 4, {0, 0, 10, 10}, 3, 2}, // the frame stays black
        {FrameLayout::Full, 4, {10, 10, 10, 20}, 0, 0}, // empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.region.x0) + "," + std::to_string(c.region.y0) + "," +
                     std::to_string(c.region.x1) + "," + std::to_string(c.region.y1));
        TraceOptions whole = layoutOptions(c.blockSize, c.layout);
        TraceOptions part = whole;
        part.useRegion = true;
        part.region = c.region;
        const auto all = trace(*scene, 40, 30, whole);
        const auto some = trace(*scene, 40, 30, part);
        EXPECT_EQ(some->rays, std::uint64_t(c.rows * c.columns));
        EXPECT_EQ(some->sink.rows.size(), std::size_t(c.rows));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const std::size_t k = std::size_t(y * 40 + x);
                const bool inside =
                    x >= c.region.x0 && x < c.region.x1 && y >= c.region.y0 && y < c.region.y1;
                ASSERT_EQ(some->pixels[k], inside ? all->pixels[k] : BLACK) << x << "," << y;
            }
        // Blocks are painted only inside; the outside is painted black first.
        bool blocks = false;
        for (const Fill& f : some->sink.fills) {
            if (f.colour == BLACK) continue;
            blocks = true;
            EXPECT_GE(f.x1, c.region.x0);
            EXPECT_GE(f.y1, c.region.y0);
            EXPECT_LE(f.x2, c.region.x1);
            EXPECT_LE(f.y2, c.region.y1);
        }
        EXPECT_EQ(blocks, c.rows * c.columns > 0);
    }
}

TEST(FrameLayout, ARegionOfAParallelRunShowsWhatTheWholePictureShows) {
    // Soft shadows and jittered rays draw from each block's own sequence, made from its number
    // in the whole picture.
    const auto scene = ballScene();
    TraceOptions o = layoutOptions(2, FrameLayout::Full);
    o.antiAliasingMode = 1;
    o.jitterSamples = true;
    o.shadowMode = 2;
    o.bundleSize = 3;
    const ParallelPlan plan{3, 7};
    const auto all = trace(*scene, 40, 30, o, &plan);
    o.useRegion = true;
    o.region = {7, 11, 29, 24};
    const auto some = trace(*scene, 40, 30, o, &plan);
    int differ = 0;
    for (int y = 11; y < 24; ++y)
        for (int x = 7; x < 29; ++x) {
            const std::size_t k = std::size_t(y * 40 + x);
            ASSERT_EQ(some->pixels[k], all->pixels[k]) << x << "," << y;
        }
    // The same region in the sequence of one thread is not the same picture: the numbers do it.
    const auto alone = trace(*scene, 40, 30, o);
    for (int y = 11; y < 24; ++y)
        for (int x = 7; x < 29; ++x)
            if (!(alone->pixels[std::size_t(y * 40 + x)] == all->pixels[std::size_t(y * 40 + x)]))
                ++differ;
    EXPECT_GT(differ, 0);
}

TEST(FrameLayout, ProgressCountsBlocksAndRays) {
    const auto scene = ballScene();
    const TraceOptions o = layoutOptions(4, FrameLayout::Full);
    const auto run = trace(*scene, 40, 30, o);
    // 10 columns, 8 rows; after each row its blocks are done and their rays counted.
    ASSERT_EQ(run->sink.progressAtRows.size(), 8u);
    for (std::size_t r = 0; r < 8; ++r) {
        const TraceProgress& p = run->sink.progressAtRows[r];
        EXPECT_EQ(p.blockCount, 80u);
        EXPECT_EQ(p.blocksDone, 10 * (r + 1));
        EXPECT_GE(p.rays, p.blocksDone);
    }
    EXPECT_EQ(run->sink.progressAtRows.back().rays, run->rays);

    const ParallelPlan plan{4, 1};
    const auto parallel = trace(*scene, 40, 30, o, &plan);
    ASSERT_EQ(parallel->sink.progressAtRows.size(), 8u);
    for (std::size_t r = 0; r < 8; ++r)
        EXPECT_GE(parallel->sink.progressAtRows[r].blocksDone, 10 * (r + 1));
    EXPECT_EQ(parallel->rays, run->rays);
}
