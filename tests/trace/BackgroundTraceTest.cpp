// Runs on a thread of their own: the passes of coarse-to-fine tracing, a run that equals the
// direct one, and a run abandoned at once.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "math/Random.h"
#include "trace/BackgroundTrace.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/RandomScene.h"
#include "trace/TraceCanvas.h"

TEST(BackgroundTrace, PassesFromSixteenDownToTheChosenSize) {
    const struct {
        int chosen;
        std::vector<int> passes;
    } cases[] = {
        {1, {16, 8, 4, 2, 1}}, {2, {16, 8, 4, 2}}, {3, {16, 8, 4, 3}},
        {8, {16, 8}},          {16, {16}},         {64, {64}},
        {0, {16, 8, 4, 2, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(coarseToFinePasses(c.chosen), c.passes) << c.chosen;
}

TEST(BackgroundTrace, GivesWhatTheDirectRunGives) {
    Scene scene;
    tracetest::buildRandomScene(scene);
    const int W = 80, H = 60;
    const Camera cam = startCamera(W, H);
    TraceOptions o = tracetest::randomOptions(2);
    o.recordRays = true;
    o.rayProbability = 0.05;
    // Over a picture already painted (a coarser pass, say): every pixel is painted again.
    RGBApixmap start(H, W);
    for (int i = 0; i < W * H; ++i) start.getPixels()[i] = RGBA(200, 10, 10, 255);

    for (int threads : {0, 3}) {
        const ParallelPlan plan{threads, 11};
        const ParallelPlan* p = threads > 0 ? &plan : nullptr;
        seedRandom(3);
        const RandomState begin = getRandomState();

        std::array<Ray, 9> rays;
        TraceCanvas canvas(W, H);
        BlockTracer direct(scene, cam, rays);
        direct.run(W, H, o, canvas, p);
        const RandomState end = getRandomState();

        setRandomState(begin);
        BackgroundTrace bg;
        ASSERT_TRUE(bg.start(scene, cam, W, H, o, p, start, begin));
        while (!bg.ended()) bg.waitForProgress(std::chrono::milliseconds(50));
        RGBApixmap picture;
        bg.copyPicture(picture);
        const BackgroundTrace::Result r = bg.collect();
        EXPECT_FALSE(bg.active());
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.rays, direct.getRayCount()) << threads;
        EXPECT_EQ(r.paths.size(), direct.getPathSegments().size()) << threads;
        ASSERT_EQ(picture.getNumCols(), W);
        ASSERT_EQ(picture.getNumRows(), H);
        EXPECT_TRUE(std::equal(picture.getPixels(), picture.getPixels() + W * H,
                               canvas.getImage().getPixels()))
            << threads << " threads";
        if (threads == 0) {
            // The one sequence went on on the run's thread as it would have here.
            EXPECT_EQ(r.random.x0, end.x0);
            EXPECT_EQ(r.random.c, end.c);
        }
        EXPECT_EQ(getRandomState().x0, begin.x0) << "this thread's sequence is untouched";
    }
}

TEST(BackgroundTrace, CancelledRunsEndAtOnceAndKeepNothing) {
    Scene scene;
    tracetest::buildRandomScene(scene);
    const Camera cam = startCamera(640, 480);
    const TraceOptions o = tracetest::randomOptions(1);
    const ParallelPlan plan{4, 1};
    RGBApixmap none;
    for (int i = 0; i < 6; ++i) {
        BackgroundTrace bg;
        ASSERT_TRUE(bg.start(scene, cam, 640, 480, o, i % 2 ? &plan : nullptr, none, {}));
        EXPECT_TRUE(bg.active());
        if (i >= 2) bg.waitForProgress(std::chrono::milliseconds(200)); // a row or two first
        bg.cancel();
        EXPECT_FALSE(bg.active());
        // The run stopped after a row: far from the end of a picture this size.
        EXPECT_FALSE(bg.collect().complete) << i;
        // Started again after a cancel, a run completes.
        if (i == 5) {
            ASSERT_TRUE(bg.start(scene, cam, 32, 24, o, &plan, none, {}));
            while (!bg.ended()) bg.waitForProgress(std::chrono::milliseconds(50));
            EXPECT_TRUE(bg.collect().complete);
        }
    }
}

TEST(BackgroundTrace, AWindowWithoutRowsGetsItsBlackFrame) {
    Scene scene;
    const Camera cam = startCamera(12, 10);
    TraceOptions o;
    o.blockSize = 8;
    RGBApixmap start(10, 12);
    for (int i = 0; i < 120; ++i) start.getPixels()[i] = RGBA(9, 9, 9, 255);
    BackgroundTrace bg;
    ASSERT_TRUE(bg.start(scene, cam, 12, 10, o, nullptr, start, {}));
    while (!bg.ended()) bg.waitForProgress(std::chrono::milliseconds(50));
    RGBApixmap picture;
    bg.copyPicture(picture);
    EXPECT_TRUE(bg.collect().complete);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(picture.getPixels()[i].r, 0) << i;
}
