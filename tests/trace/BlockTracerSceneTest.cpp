// Whole runs over scenes with objects: exact ray counts, and workers that give the same picture.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>

#include "math/Random.h"
#include "objects/Sphere.h"
#include "scene/Scene.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/RandomScene.h"
#include "trace/TraceCanvas.h"

namespace {

Light whiteLight(const Point3D& p) {
    Light l;
    l.position = p;
    l.colour = WHITE;
    return l;
}

// The camera inside a large dull sphere: every primary ray hits it, and no feeler is blocked.
void enclose(Scene& scene, int lights) {
    auto room = std::make_unique<Sphere>();
    room->transformation = scalingMatrix(100, 100, 100);
    room->inverseTransformation = scalingMatrix(0.01, 0.01, 0.01);
    scene.addObject(std::move(room));
    for (int i = 0; i < lights; ++i) scene.addLight(whiteLight(Point3D(i, 5, 0)));
}

} // namespace

TEST(BlockTracerScene, RayCountsWithShadows) {
    struct Case {
        int shadowMode, aaMode, bundle, lights;
        std::uint64_t rays;
    } cases[] = {
        {0, 0, 10, 2, 1064},                // no feelers
        {1, 0, 10, 2, 1064 * 3},            // one feeler per light
        {2, 0, 10, 2, 1064 * (1 + 2 * 10)}, // a bundle per light
        {2, 0, 4, 1, 1064 * (1 + 4)},
        {1, 2, 10, 1, 9 * 1064 * 2},
        {1, 1, 10, 3, 5 * 1064 * 4},
    };
    for (const Case& c : cases) {
        Scene scene;
        enclose(scene, c.lights);
        const Camera cam = startCamera(320, 240);
        std::array<Ray, 9> rays;
        TraceCanvas canvas(320, 240);
        TraceOptions o;
        o.shadowMode = c.shadowMode;
        o.antiAliasingMode = c.aaMode;
        o.bundleSize = c.bundle;
        BlockTracer tracer(scene, cam, rays);
        tracer.run(320, 240, o, canvas);
        EXPECT_EQ(tracer.getRayCount(), c.rays)
            << "shadows " << c.shadowMode << " aa " << c.aaMode << " lights " << c.lights;
    }
}

TEST(BlockTracerScene, WorkersGiveTheSamePictureAndCount) {
    // Jittered rays, soft shadows, glossy reflection and motion blur all draw random numbers;
    // one ball moves.
    Scene scene;
    tracetest::buildRandomScene(scene);
    const TraceOptions o = tracetest::randomOptions(4);
    const Camera cam = startCamera(320, 240);

    auto render = [&](int threads, std::uint32_t seed, std::uint64_t& rays) {
        std::array<Ray, 9> sample;
        TraceCanvas canvas(320, 240);
        BlockTracer tracer(scene, cam, sample);
        const ParallelPlan plan{threads, seed};
        tracer.run(320, 240, o, canvas, &plan);
        rays = tracer.getRayCount();
        const RGBA* p = canvas.getImage().getPixels();
        return std::vector<RGBA>(p, p + 320 * 240);
    };
    std::uint64_t firstCount = 0;
    const std::vector<RGBA> first = render(1, 42, firstCount);
    for (int threads : {2, 7, 15}) {
        std::uint64_t count = 0;
        EXPECT_TRUE(render(threads, 42, count) == first) << threads << " threads";
        EXPECT_EQ(count, firstCount) << threads << " threads";
    }
    // The sequences matter: another seed gives another picture.
    std::uint64_t count = 0;
    EXPECT_FALSE(render(3, 43, count) == first);
}

namespace {
// Runs out of memory when hit in a thread other than the test's: a worker's failure.
class FailsInWorkers : public GeometricObject {
public:
    std::thread::id home = std::this_thread::get_id();
    bool hit(const Ray&, HitList&) const override {
        if (std::this_thread::get_id() != home) throw std::bad_alloc();
        return false;
    }
};
} // namespace

TEST(BlockTracerScene, AWorkersFailureReachesTheCaller) {
    // Neither a hang waiting for the failed block nor the end of the program: the run ends and
    // hands the failure on, whichever block and worker it came from.
    Scene scene;
    scene.addObject(std::make_unique<FailsInWorkers>());
    for (int workers : {1, 2, 5}) {
        const ParallelPlan plan{workers, 0};
        const Camera cam = startCamera(320, 240);
        std::array<Ray, 9> rays;
        TraceCanvas canvas(64, 48);
        TraceOptions o;
        o.blockSize = 2;
        BlockTracer tracer(scene, cam, rays);
        EXPECT_THROW(tracer.run(64, 48, o, canvas, &plan), std::bad_alloc) << workers;
    }
}
