// The ray-trace run without a window: block order and coverage, ray counts, sample positions,
// jitter and motion-blur draws, scene switches, rescaling and the report line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "math/Random.h"
#include "objects/Sphere.h"
#include "scene/Scene.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"

namespace {

// Runs BlockTracer on scenes whose results can be worked out by hand, mostly empty ones with just
// a background colour, and compares what comes out. A recording sink stands in for the window and
// keeps fills, finished rows and rescaled images in call order, while the tests also read the
// tracer's pixels, ray count and context. Some tests call traceBlock directly and inspect the rays
// left in the array the tracer was given. Tests of random draws seed the generator, note its
// numbers, seed it again and then trace, so expected positions come from the same sequence.
struct Fill {
    // x2 and y2 are exclusive: an 8-pixel block at x = 8 arrives with x2 = 16, which is where the
    // next block starts.
    int x1, y1, x2, y2;
    ColorRGB colour;
};

// Remembers every call, in order.
class RecordingSink : public TraceSink {
public:
    std::vector<Fill> fills;
    std::vector<std::pair<int, int>> rows;
    std::vector<std::vector<ColorRGB>> normalized;

    void fillRect(int x1, int y1, int x2, int y2, const ColorRGB& c) override {
        fills.push_back({x1, y1, x2, y2, c});
    }
    // done counts from 1 and count is the total of the run, so 28 rows arrive as (1, 28) up to
    // (28, 28).
    void rowFinished(int done, int count) override { rows.push_back({done, count}); }
    // Keeps a copy, so that what the sink was handed can still be compared with the tracer's own
    // pixels after the run.
    void imageNormalized(const std::vector<ColorRGB>& p) override { normalized.push_back(p); }
};

// Looks down -z from the origin; the near plane at 1 reaches from -1 to 1 both ways.
Camera unitCamera() {
    Camera c;
    c.setCamera(Point3D(0, 0, 0), Point3D(0, 0, -1), Vector3D(0, 1, 0));
    // With 90 degrees the near plane's half extent is tan(45) * 1 = 1. A pixel of an n x n window
    // is then 2 / n wide, 0.5 for n = 4, and the direct traceBlock calls below pass that 0.5 by
    // hand.
    c.setShape(90, 1, 1, 10);
    return c;
}

TraceOptions optionsWith(int blockSize, int aaMode) {
    TraceOptions o;
    o.blockSize = blockSize;
    o.antiAliasingMode = aaMode;
    return o;
}

} // namespace

// With no objects a primary ray spawns nothing further, so the count is blocks times samples: 5320
// in mode 1 and 9576 in mode 2. Mode 7 stands for an unknown mode, which falls back to one ray per
// block.
TEST(BlockTracer, RayCountsOfAnEmptyScenePerMode) {
    // 38 x 28 blocks in a 320 x 240 window; one, five or nine primary rays per block.
    struct Case {
        int mode;
        std::uint64_t rays;
    } cases[] = {{0, 1064}, {1, 5 * 1064}, {2, 9 * 1064}, {7, 1064}};
    for (const Case& c : cases) {
        Scene scene;
        const Camera cam = startCamera(320, 240);
        std::array<Ray, 9> rays;
        BlockTracer tracer(scene, cam, rays);
        RecordingSink sink;
        tracer.getContext().rayCount = 99; // a run starts from zero
        tracer.run(320, 240, optionsWith(8, c.mode), sink);
        EXPECT_EQ(tracer.getRayCount(), c.rays) << "mode " << c.mode;
        EXPECT_EQ(sink.rows.size(), 28u);
    }
}

TEST(BlockTracer, BlockOrderAndPlacesOf8PixelBlocks) {
    Scene scene;
    const Camera cam = startCamera(320, 240);
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    RecordingSink sink;
    tracer.run(320, 240, optionsWith(8, 0), sink);

    // The frame: one-pixel strips, 2 per column and 2 per row, before any block.
    const std::size_t frameFills = 2 * 320 + 2 * 240;
    // This must be an ASSERT: the loops below index fills up to this size, 1120 frame strips plus
    // 1064 blocks, and a short list would be read past its end.
    ASSERT_EQ(sink.fills.size(), frameFills + 1064);
    for (std::size_t i = 0; i < frameFills; ++i) EXPECT_EQ(sink.fills[i].colour, BLACK);
    // Rows from y = 223 down to 7, each from x = 8 to 304.
    std::size_t i = frameFills;
    // The first row starts at height - 2 * blockSize - 1 = 240 - 17 = 223 and the loop stops
    // before y = 0, which gives (223 - 7) / 8 + 1 = 28 rows. The index i runs on from the last
    // frame strip, so the order of the blocks is checked as well as their places.
    for (int y = 223; y > 0; y -= 8)
        for (int x = 8; x < 312; x += 8, ++i) {
            const Fill& f = sink.fills[i];
            EXPECT_EQ(f.x1, x);
            EXPECT_EQ(f.y1, y);
            EXPECT_EQ(f.x2, x + 8);
            EXPECT_EQ(f.y2, y + 8);
            EXPECT_EQ(f.colour, scene.background);
        }
    EXPECT_EQ(sink.rows.front(), std::make_pair(1, 28));
    EXPECT_EQ(sink.rows.back(), std::make_pair(28, 28));
}

TEST(BlockTracer, OnePixelBlocksCoverAllButTheFrame) {
    Scene scene;
    scene.background = ColorRGB(1, 0, 0);
    const int W = 40, H = 30;
    const Camera cam = startCamera(W, H);
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    RecordingSink sink;
    tracer.run(W, H, optionsWith(1, 0), sink);

    // Columns 1 to 38 and rows 1 to 27 are traced, 38 * 27 = 1026 rays.
    EXPECT_EQ(tracer.getRayCount(), std::uint64_t((W - 2) * (H - 3)));
    const std::vector<ColorRGB>& px = tracer.getPixels();
    ASSERT_EQ(px.size(), std::size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The border is not symmetric: one black row at y = 0 but two at the other end, 28 and
            // 29, because the first block row starts at H - 3. On the left and right it is one
            // column each.
            const bool traced = y >= 1 && y <= H - 3 && x >= 1 && x <= W - 2;
            EXPECT_EQ(px[std::size_t(y * W + x)], traced ? scene.background : BLACK)
                << x << "," << y;
        }
}

// Rows start at height - 2 * blockSize - 1 and step down while above 0. Height 17 starts at 0 and
// has none, 18 starts at 1 and has one, 26 starts at 9 and has two. Width 16 has no column, yet
// its three empty rows are still reported to the sink.
TEST(BlockTracer, RowsOfBlocksByWindowHeight) {
    // No block row once 2 * blockSize + 1 reaches the height; no column once 2 * blockSize
    // reaches the width.
    struct Case {
        int width, height, blockSize;
        int rows;
        std::uint64_t rays;
    } cases[] = {
        {40, 17, 8, 0, 0}, {40, 18, 8, 1, 3}, {40, 26, 8, 2, 6},       {40, 27, 8, 2, 6},
        {16, 40, 8, 3, 0}, {17, 40, 8, 3, 3}, {320, 240, 8, 28, 1064}, {5, 4, 1, 1, 3},
    };
    for (const Case& c : cases) {
        Scene scene;
        const Camera cam = startCamera(c.width, c.height);
        std::array<Ray, 9> rays;
        BlockTracer tracer(scene, cam, rays);
        RecordingSink sink;
        tracer.run(c.width, c.height, optionsWith(c.blockSize, 0), sink);
        EXPECT_EQ(int(sink.rows.size()), c.rows) << c.width << "x" << c.height;
        EXPECT_EQ(BlockTracer::blockRowCount(c.height, c.blockSize), c.rows);
        EXPECT_EQ(tracer.getRayCount(), c.rays) << c.width << "x" << c.height;
        if (c.rays == 0) {
            for (const ColorRGB& p : tracer.getPixels()) EXPECT_EQ(p, BLACK);
        }
    }
}

// Both sizes must act as 1: columns 1 to 8 and rows 5 to 1 of the 10 x 8 window, 40 rays. A step
// of zero or less would otherwise never bring the loops to their end.
TEST(BlockTracer, BlockSizeBelowOneIsOne) {
    Scene scene;
    const Camera cam = startCamera(10, 8);
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    RecordingSink sink;
    for (int size : {0, -3}) {
        tracer.run(10, 8, optionsWith(size, 0), sink);
        EXPECT_EQ(tracer.getRayCount(), std::uint64_t(8 * 5));
    }
}

// Doubling 1 << 29 still gives a valid int, though far larger than the window; the other two sizes
// double past the largest int. Both situations have to end in zero rows, not in a wrapped value
// that looks like a usable start.
TEST(BlockTracer, HugeBlocksLeaveOnlyTheFrame) {
    // Twice the block size no longer fits into an int: still no block, only the black frame.
    for (int size : {1 << 29, (1 << 30) + 1, std::numeric_limits<int>::max()}) {
        Scene scene;
        scene.background = ColorRGB(1, 1, 1);
        const Camera cam = startCamera(40, 30);
        std::array<Ray, 9> rays;
        BlockTracer tracer(scene, cam, rays);
        RecordingSink sink;
        tracer.run(40, 30, optionsWith(size, 0), sink);
        EXPECT_EQ(tracer.getRayCount(), 0u) << size;
        EXPECT_TRUE(sink.rows.empty()) << size;
        EXPECT_EQ(BlockTracer::blockRowCount(30, size), 0) << size;
        for (const Fill& f : sink.fills) EXPECT_EQ(f.colour, BLACK) << size;
        for (const ColorRGB& p : tracer.getPixels()) EXPECT_EQ(p, BLACK) << size;
    }
}

TEST(BlockTracer, SampleRayPositionsInABlock) {
    // 4 x 4 window: pixels 0.5 wide on the near plane at distance 1. The 2 x 2 block at (1, 1)
    // has its centre on the line of sight; corners and edge midpoints lie half a block out.
    Scene scene;
    const Camera cam = unitCamera();
    std::array<Ray, 9> rays;
    for (Ray& r : rays) r.row = -1; // untouched marker
    BlockTracer tracer(scene, cam, rays);
    const double offsets[9][2] = {{-0.5, -0.5}, {0, -0.5},   {0.5, -0.5}, {-0.5, 0}, {0, 0},
                                  {0.5, 0},     {-0.5, 0.5}, {0, 0.5},    {0.5, 0.5}};
    for (int mode : {1, 2}) {
        // Calling traceBlock directly bypasses the reset that run does, so the count is cleared
        // here for each mode.
        tracer.getContext().resetRayCount();
        // Pixels 1 and 2 of four span -0.5 to 0.5 on the near plane, which puts the block's centre
        // at 0. The 4 is the sample number that each ray must carry.
        const ColorRGB c = tracer.traceBlock(mode, false, 1, 1, 4, 2, 0.5, 0.5, 0.1);
        EXPECT_EQ(tracer.getRayCount(), mode == 1 ? 5u : 9u);
        EXPECT_NEAR(c.b, scene.background.b, 1e-15); // the average of equal colours
        for (int i = 0; i < 9; ++i) {
            const Ray& r = rays[std::size_t(i)];
            // Slots run row by row through a 3 x 3 grid, so the odd ones are edge midpoints. Mode
            // 1 has to come first in the loop: after mode 2 those slots would no longer hold the
            // -1 marker.
            if (mode == 1 && i % 2 == 1) {
                EXPECT_EQ(r.row, -1) << "mode 1 leaves the edge midpoints alone";
                continue;
            }
            Vector3D expected(offsets[i][0], offsets[i][1], -1);
            expected.normalize();
            EXPECT_NEAR(r.dir.x, expected.x, 1e-15) << i;
            EXPECT_NEAR(r.dir.y, expected.y, 1e-15) << i;
            EXPECT_NEAR(r.dir.z, expected.z, 1e-15) << i;
            EXPECT_EQ(r.start, cam.eye);
            EXPECT_EQ(r.row, 1);
            EXPECT_EQ(r.col, 1);
            EXPECT_EQ(r.numSamples, 4);
            EXPECT_EQ(r.recurseLevel, 1);
        }
    }
}

TEST(BlockTracer, JitterDrawsXThenY) {
    Scene scene;
    const Camera cam = unitCamera();
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    seedRandom(17);
    std::vector<double> draws;
    // Ten draws are for the five rays; the eleventh shows afterwards that the tracer took exactly
    // ten.
    for (int i = 0; i < 11; ++i) draws.push_back(randomUnit());
    seedRandom(17);
    tracer.traceBlock(1, true, 1, 1, 1, 2, 0.5, 0.5, 0.2);
    // Jitter box: blockSize * pixel * fraction = 0.2 on the near plane.
    const double base[5][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0, 0}, {-0.5, 0.5}, {0.5, 0.5}};
    for (int k = 0; k < 5; ++k) {
        // A draw moves the point within a box centred on its base: 0 gives -0.1, 0.5 gives no
        // shift and 0.75 gives 0.05. Ray k uses draw 2k for x and 2k + 1 for y, so swapping the
        // two calls in the tracer would fail here.
        const double px = base[k][0] - 0.1 + draws[std::size_t(2 * k)] * 0.2;
        const double py = base[k][1] - 0.1 + draws[std::size_t(2 * k + 1)] * 0.2;
        Vector3D expected(px, py, -1);
        expected.normalize();
        // The five samples of mode 1 sit in the even slots 0, 2, 4, 6 and 8.
        const Ray& r = rays[std::size_t(2 * k)];
        EXPECT_NEAR(r.dir.x, expected.x, 1e-14) << k;
        EXPECT_NEAR(r.dir.y, expected.y, 1e-14) << k;
    }
    const double after = randomUnit();
    EXPECT_EQ(after, draws[10]) << "ten draws for five jittered rays";
}

TEST(BlockTracer, SingleRayIsTheBlockCentreWithoutJitter) {
    Scene scene;
    const Camera cam = unitCamera();
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    seedRandom(3);
    const double next = randomUnit();
    seedRandom(3);
    tracer.getContext().resetRayCount();
    // Jitter is switched on with a large fraction on purpose: mode 0 must ignore it and leave the
    // random sequence where it was.
    tracer.traceBlock(0, true, 1, 1, 1, 2, 0.5, 0.5, 0.5);
    EXPECT_EQ(tracer.getRayCount(), 1u);
    EXPECT_EQ(randomUnit(), next) << "mode 0 draws nothing";
}

namespace {
// A sphere moving along x by one unit per unit of time: it remembers where each ray sees it,
// and is never hit.
class TimeProbe : public Sphere {
public:
    // Borrowed from the test, which must keep the vector alive as long as the scene holds this
    // object.
    std::vector<double>* log;
    explicit TimeProbe(std::vector<double>* l) : log(l) {
        material.motionBlurEnabled = true;
        mbTranslate = Vector3D(1, 0, 0);
    }
    bool hit(const Ray& ray, HitList&) const override {
        // m[12] is the translation along x. At one unit per unit of time it equals the time of the
        // sample, so the log reads as a list of times; 1e9 marks a ray that saw no moved state.
        log->push_back(ray.hitContext && ray.hitContext->moved ? transformationFor(ray).m[12]
                                                               : 1e9);
        return false;
    }
    // Forwards to hit, so a ray is logged whichever of the two queries the tracer uses.
    bool firstHit(const Ray& ray, HitList& inter) const override { return hit(ray, inter); }
};
} // namespace

TEST(BlockTracer, MotionBlurSamplesAndTheirJitter) {
    Scene scene;
    std::vector<double> log;
    scene.addObject(std::make_unique<TimeProbe>(&log));
    scene.motionBlur = true;
    scene.shutterTime = 1;
    scene.motionBlurSamples = 3;
    scene.background = ColorRGB(0.3, 0.6, 0.9);
    const Camera cam = unitCamera();
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    RecordingSink sink;
    TraceOptions o = optionsWith(1, 0);
    o.jitterFraction = 0.1;

    seedRandom(5);
    double r[3];
    for (double& d : r) d = randomUnit();
    seedRandom(5);
    tracer.run(3, 4, o, sink); // a single block at (1, 1)

    ASSERT_EQ(log.size(), 3u);
    // T = 1 and N = 3 give the times -0.5, 0 and 0.5, each shifted by less than or equal to 0.05.
    // The factor is negative, so a large draw moves the sample earlier: r = 0.75 turns -0.5 into
    // -0.525.
    for (int k = 0; k < 3; ++k) {
        // From -T/2 in steps of T/(N - 1), jittered by up to T/2 * fraction.
        const double expected = -0.5 + k * 0.5 + (2 * r[k] - 1) * -0.5 * 0.1;
        EXPECT_DOUBLE_EQ(log[std::size_t(k)], expected) << k;
    }
    EXPECT_FALSE(tracer.getContext().hitContext()->moved) << "back at rest after the run";
    EXPECT_EQ(tracer.getRayCount(), 3u);
    // Three samples that all miss must average back to the background, not add up to three times
    // it.
    const ColorRGB c = tracer.getPixels()[1 * 3 + 1];
    EXPECT_NEAR(c.r, 0.3, 1e-15);
    EXPECT_NEAR(c.g, 0.6, 1e-15);
    EXPECT_NEAR(c.b, 0.9, 1e-15);
}

TEST(BlockTracer, SceneSwitchesPerShadowMode) {
    struct Case {
        int mode;
        bool shadows, area;
        double lightSize;
    } cases[] = {
        {0, false, true, 0.5}, {1, true, false, 0.2}, {2, true, true, 0.2}, {3, false, true, 0.5}};
    for (const Case& c : cases) {
        Scene scene;
        const Camera cam = startCamera(20, 20);
        std::array<Ray, 9> rays;
        BlockTracer tracer(scene, cam, rays);
        TraceContext& ctx = tracer.getContext();
        // These presets differ from what modes 1 and 2 set, so a changed value shows. Modes 0 and
        // 3 must leave the area flag and the light size of 0.5 as they are, although the options
        // ask for 0.2.
        ctx.disableShadows();
        ctx.enableAreaLight();
        ctx.setLightSize(0.5);
        RecordingSink sink;
        TraceOptions o = optionsWith(8, 0);
        o.shadowMode = c.mode;
        o.lightSize = 0.2;
        tracer.run(20, 20, o, sink);
        EXPECT_EQ(ctx.shadowsOn, c.shadows) << c.mode;
        EXPECT_EQ(ctx.areaLightShadows, c.area) << c.mode;
        EXPECT_EQ(ctx.lightSize, c.lightSize) << c.mode;
    }
}

TEST(BlockTracer, RecordingSwitchesEyeAndPaths) {
    Scene scene;
    const Camera cam = startCamera(20, 20);
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    TraceContext& ctx = tracer.getContext();
    // Leftovers of an earlier run: the old path must be dropped, and normal recording must go off
    // because the options do not ask for it.
    ctx.pathSegments.push_back({});
    ctx.enableNormalRecording(0.7);
    RecordingSink sink;
    TraceOptions o = optionsWith(8, 0);
    o.recordRays = true;
    o.rayProbability = 0.25;
    tracer.run(20, 20, o, sink);
    EXPECT_TRUE(ctx.pathSegments.empty());
    EXPECT_FALSE(ctx.recordNormals);
    EXPECT_TRUE(ctx.recordRays);
    EXPECT_EQ(ctx.rayProbability, 0.25);
    EXPECT_EQ(ctx.eyePoint, Point3D(0, 2, 3));

    // The second run swaps the two switches on the same context, which shows that a run turns
    // recording off as well as on.
    o.recordRays = false;
    o.recordNormals = true;
    o.normalProbability = 0.5;
    tracer.run(20, 20, o, sink);
    EXPECT_TRUE(ctx.recordNormals);
    EXPECT_EQ(ctx.normalProbability, 0.5);
    EXPECT_FALSE(ctx.recordRays);
}

TEST(BlockTracer, RescalesTheBrightestPixelToTheTarget) {
    Scene scene;
    scene.background = ColorRGB(2, 1, 0.5);
    const Camera cam = startCamera(40, 30);
    std::array<Ray, 9> rays;
    BlockTracer tracer(scene, cam, rays);
    RecordingSink sink;
    TraceOptions o = optionsWith(4, 0);
    o.normalizeIntensity = true;
    o.intensityTarget = 1.1;
    tracer.run(40, 30, o, sink);
    ASSERT_EQ(sink.normalized.size(), 1u);
    // Pixel (10, 10) lies inside a traced block. The divisor is 2 / 1.1, so 2, 1 and 0.5 become
    // 1.1, 0.55 and 0.275 and the ratios of the channels stay the same.
    const ColorRGB p = tracer.getPixels()[10 * 40 + 10];
    EXPECT_NEAR(p.r, 1.1, 1e-15);
    EXPECT_NEAR(p.g, 0.55, 1e-15);
    EXPECT_NEAR(p.b, 0.275, 1e-15);
    EXPECT_EQ(tracer.getPixels()[0], BLACK);
    EXPECT_EQ(sink.normalized[0], tracer.getPixels());

    // Nothing above 1: nothing is rescaled or redrawn.
    scene.background = ColorRGB(1, 0.5, 0);
    // The tracer sees the new background without being rebuilt. A brightest component of exactly 1
    // does not trigger rescaling, even though the target is 1.1.
    RecordingSink quiet;
    tracer.run(40, 30, o, quiet);
    EXPECT_TRUE(quiet.normalized.empty());
    EXPECT_EQ(tracer.getPixels()[10 * 40 + 10], ColorRGB(1, 0.5, 0));
}

TEST(BlockTracer, RescalingUsesTheLargestFiniteComponent) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<ColorRGB> pixels;
        bool rescaled;
        // Largest finite component divided by the target of 1.1, or 1 where the pixels must stay
        // unchanged.
        double divisor; // of the pixels that are finite
    } cases[] = {
        {{{2, 1, 0.5}, {0.2, 0.2, 0.2}}, true, 2 / 1.1},
        // The largest component decides even when another pixel is brighter in another one.
        {{{2, 0, 0}, {0, 1.5, 0}}, true, 2 / 1.1},
        {{{0, 1.5, 0}, {2, 0, 0}}, true, 2 / 1.1},
        // Infinities and NaNs take no part.
        {{{inf, 0, 0}, {3, 0, 0}}, true, 3 / 1.1},
        {{{nan, 0.5, 0}, {0.5, 0.5, 0.5}}, false, 1},
        {{{inf, inf, inf}}, false, 1},
        {{{1, 1, 1}, {0, 0, 0}}, false, 1},
    };
    for (const Case& c : cases) {
        std::vector<ColorRGB> px = c.pixels;
        EXPECT_EQ(normalizeIntensity(px, 1.1), c.rescaled);
        for (std::size_t i = 0; i < px.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                const double before = k == 0   ? c.pixels[i].r
                                      : k == 1 ? c.pixels[i].g
                                               : c.pixels[i].b;
                const double after = k == 0 ? px[i].r : k == 1 ? px[i].g : px[i].b;
                // Only components that were finite before are checked; what becomes of infinities
                // and NaNs is left open here.
                if (std::isfinite(before)) {
                    EXPECT_NEAR(after, before / c.divisor, 1e-14);
                }
            }
    }
}

// 3725 seconds are 3600 + 2 * 60 + 5, and a count of five thousand million needs more than 32
// bits.
TEST(BlockTracer, ReportLine) {
    EXPECT_EQ(renderReport(0, 1064), "Render-time (00:00:00), #rays shot : 1064");
    EXPECT_EQ(renderReport(3725, 5000000000ull), "Render-time (01:02:05), #rays shot : 5000000000");
}

namespace {
// Asks to stop once it has seen the given number of rows.
class StoppingSink : public RecordingSink {
public:
    explicit StoppingSink(int after) : after(after) {}
    bool stopRequested() override { return int(rows.size()) >= after; }
    int after;
};
} // namespace

TEST(BlockTracer, ASinkStopsTheRunAfterARow) {
    // With and without workers; a stopped run rescales nothing, and the next run is whole.
    Scene scene;
    scene.background = ColorRGB(3, 3, 3); // over-bright: a finished run would rescale
    const Camera cam = startCamera(320, 240);
    TraceOptions o = optionsWith(4, 0);
    o.normalizeIntensity = true;
    for (int threads : {0, 1, 4}) {
        const ParallelPlan plan{threads, 0};
        // A null plan, for 0 threads, runs without workers.
        const ParallelPlan* p = threads > 0 ? &plan : nullptr;
        std::array<Ray, 9> rays;
        BlockTracer tracer(scene, cam, rays);
        StoppingSink stopping(3);
        EXPECT_FALSE(tracer.run(320, 240, o, stopping, p)) << threads;
        // Exactly three rows, also with four workers: blocks they may have finished further on
        // must not be reported once the sink has asked to stop.
        EXPECT_EQ(stopping.rows.size(), 3u) << threads;
        EXPECT_TRUE(stopping.normalized.empty()) << threads;

        // A limit of 1000 is out of reach, since 240 pixels hold only 58 rows of 4-pixel blocks.
        // The same tracer is used again, so anything left over from the stopped run would show in
        // the rows or in the count of 58 * 78 = 4524 rays.
        StoppingSink whole(1000);
        EXPECT_TRUE(tracer.run(320, 240, o, whole, p)) << threads;
        EXPECT_EQ(whole.rows.size(), std::size_t(BlockTracer::blockRowCount(240, 4)));
        EXPECT_EQ(whole.normalized.size(), 1u);
        EXPECT_EQ(tracer.getRayCount(), std::uint64_t(whole.rows.size()) *
                                            std::uint64_t(BlockTracer::blockColumnCount(320, 4)));
    }
}
