// The block loop of a ray-trace run, shared by the viewer and the batch renderer.
#include "trace/BlockTracer.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "trace/Camera.h"
#include "trace/Timer.h"
#include "math/Random.h"
#include "scene/Scene.h"

BlockTracer::BlockTracer(Scene& sc, const Camera& cam, std::array<Ray, 9>& rays)
    : scene(sc), camera(cam), sampleRays(rays),
      halfWidth(cam.shapeWindow.right - cam.shapeWindow.left),
      halfHeight(cam.shapeWindow.top - cam.shapeWindow.bottom) {}

std::string renderReport(long seconds, std::uint64_t rays) {
    return "Render-time (" + formatHMS(seconds) + "), #rays shot : " + std::to_string(rays);
}

namespace {
// The lower edge of the first row of blocks. In 64 bits: twice a block size need not fit into
// an int.
long long firstRowY(int windowHeight, int blockSize) {
    return (long long)windowHeight - 2LL * blockSize - 1;
}
} // namespace

int BlockTracer::blockRowCount(int windowHeight, int blockSize) {
    if (blockSize < 1) blockSize = 1;
    const long long first = firstRowY(windowHeight, blockSize);
    return first > 0 ? int((first + blockSize - 1) / blockSize) : 0;
}

ColorRGB BlockTracer::traceBlock(int mode, bool jitter, int y, int x, int bundleSize, int blockSize,
                                 double dx, double dy, double fraction) {
    const Camera& cam = camera;
    const double b = blockSize / 2.0;
    const double cx = -halfWidth + x * dx + b * dx;
    const double cy = -halfHeight + y * dy + b * dy;
    ColorRGB colour = BLACK;
    if (mode == 1 || mode == 2) {
        const int stride = mode == 1 ? 2 : 1;
        const double share = mode == 1 ? 5.0 : 9.0;
        for (int i = 0; i <= 8; i += stride) {
            Ray& ray = sampleRays[std::size_t(i)];
            ray.reset();
            ray.start = cam.eye;
            ray.row = y;
            ray.col = x;
            ray.numSamples = bundleSize;
            ray.recurseLevel = 1;
            double px = cx, py = cy;
            if (i % 3 == 0)
                px -= b * dx;
            else if (i % 3 == 2)
                px += b * dx;
            if (i <= 2)
                py -= b * dy;
            else if (i >= 6)
                py += b * dy;
            if (jitter) {
                const double jx = blockSize * dx * fraction, jy = blockSize * dy * fraction;
                const double r1 = randomUnit();
                px = px - jx / 2 + r1 * jx;
                const double r2 = randomUnit();
                py = py - jy / 2 + r2 * jy;
            }
            ray.dir = cam.n * -cam.nearDist + cam.u * px + cam.v * py;
            ray.dir.normalize();
            const ColorRGB c = scene.shade(ray);
            colour += c / share;
        }
        return colour;
    }
    Ray ray(cam.eye);
    ray.row = y;
    ray.col = x;
    ray.numSamples = bundleSize;
    ray.recurseLevel = 1;
    ray.dir = cam.n * -cam.nearDist + cam.u * cx + cam.v * cy;
    ray.dir.normalize();
    return scene.shade(ray);
}

void BlockTracer::prepareScene(const TraceOptions& options) {
    Scene& sc = scene;
    switch (options.shadowMode) {
    case 0:
        sc.disableShadows();
        break;
    case 1:
        sc.enableShadows();
        sc.disableAreaLight();
        sc.setLightSize(options.lightSize);
        break;
    case 2:
        sc.enableShadows();
        sc.enableAreaLight();
        sc.setLightSize(options.lightSize);
        break;
    default:
        break;
    }
    sc.getPathSegments().clear();
    if (options.recordNormals)
        sc.enableNormalRecording(options.normalProbability);
    else
        sc.disableNormalRecording();
    if (options.recordRays)
        sc.enableRayRecording(options.rayProbability);
    else
        sc.disableRayRecording();
    sc.eyePoint = camera.eye;
    sc.resetRayCount();
}

ColorRGB BlockTracer::blockColour(int x, int y, const TraceOptions& options, double dx, double dy) {
    Scene& sc = scene;
    const int bundleSize = options.bundleSize < 1 ? 1 : options.bundleSize;
    const int blockSize = options.blockSize < 1 ? 1 : options.blockSize;
    if (!sc.isMotionBlurOn())
        return traceBlock(options.antiAliasingMode, options.jitterSamples, y, x, bundleSize,
                          blockSize, dx, dy, options.jitterFraction);

    const int samples = sc.getMotionBlurSamples() < 1 ? 1 : sc.getMotionBlurSamples();
    const double T = sc.getShutterTime();
    const double s = -T / 2;
    const double step = samples > 1 ? T / (samples - 1) : 0;
    ColorRGB colour = BLACK;
    for (int k = 0; k < samples; ++k) {
        const double r = randomUnit();
        const double t = s + k * step + (2 * r - 1) * s * options.jitterFraction;
        sc.setMotionBlurTime(t);
        const ColorRGB c = traceBlock(options.antiAliasingMode, options.jitterSamples, y, x,
                                      bundleSize, blockSize, dx, dy, options.jitterFraction);
        colour += c / double(samples);
        sc.restoreMotionBlur();
    }
    return colour;
}

namespace {

struct Block {
    int x, y;
    bool endsRow;
};

// The scenes' searches are prepared for one run; between runs the objects may change in any
// way, so they are dropped when the run ends, however it ends.
struct PreparedSearches {
    Scene& scene;
    const ParallelPlan* plan;
    ~PreparedSearches() {
        scene.releaseIntersection();
        if (plan)
            for (Scene* sc : plan->scenes) sc->releaseIntersection();
    }
};

// Splitmix64 of (seed, index): neighbouring blocks get unrelated sequences.
std::uint32_t blockSeed(std::uint32_t seed, std::size_t index) {
    std::uint64_t z = (std::uint64_t(seed) << 32) ^ std::uint64_t(index);
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return std::uint32_t(z >> 32);
}

// Workers trace deep ray trees: give them room for the deepest recursion the shader allows.
constexpr std::size_t WORKER_STACK_BYTES = std::size_t(64) << 20;

void* runWorker(void* job) {
    (*static_cast<std::function<void()>*>(job))();
    return nullptr;
}

} // namespace

void BlockTracer::run(int windowWidth, int windowHeight, const TraceOptions& options,
                      TraceSink& sink, const ParallelPlan* plan) {
    // A block of no pixels would never advance the loop.
    const int blockSize = options.blockSize < 1 ? 1 : options.blockSize;
    prepareScene(options);
    const PreparedSearches searches{scene, plan};
    // Workers prepare their scenes' searches themselves, at the same time.
    if (!plan || plan->scenes.empty()) scene.prepareIntersection();

    const int width = windowWidth > 0 ? windowWidth : 0;
    const int height = windowHeight > 0 ? windowHeight : 0;
    pixels.assign(std::size_t(width) * std::size_t(height), BLACK);
    const double dx = 2 * halfWidth / windowWidth;
    const double dy = 2 * halfHeight / windowHeight;

    for (int x = 0; x < windowWidth; ++x) {
        sink.fillRect(x, windowHeight - blockSize - 1, x + 1, windowHeight, BLACK);
        sink.fillRect(x, 0, x + 1, blockSize, BLACK);
    }
    for (int y = 0; y < windowHeight; ++y) {
        sink.fillRect(0, y, blockSize, y + 1, BLACK);
        sink.fillRect(windowWidth - blockSize - 1, y, windowWidth, y + 1, BLACK);
    }

    std::vector<Block> blocks;
    for (long long y = firstRowY(windowHeight, blockSize); y > 0; y -= blockSize) {
        for (int x = blockSize; x < windowWidth - blockSize; x += blockSize)
            blocks.push_back({x, int(y), false});
        if (!blocks.empty() && blocks.back().y == y) blocks.back().endsRow = true;
    }
    const int rowCount = blockRowCount(windowHeight, blockSize);
    int rowsDone = 0;
    const std::size_t pixelCount = pixels.size();
    auto finish = [&](const Block& b, const ColorRGB& colour) {
        sink.fillRect(b.x, b.y, b.x + blockSize, b.y + blockSize, colour);
        for (int j = 0; j < blockSize; ++j)
            for (int i = 0; i < blockSize; ++i) {
                const std::size_t index =
                    std::size_t(b.y + j) * std::size_t(width) + std::size_t(b.x + i);
                if (index < pixelCount) pixels[index] = colour;
            }
    };
    // A row without columns still counts as a row of blocks.
    auto rowsUpTo = [&](int y) {
        while (rowsDone < rowCount &&
               firstRowY(windowHeight, blockSize) - (long long)rowsDone * blockSize >= y)
            sink.rowFinished(++rowsDone, rowCount);
    };

    if (!plan || plan->scenes.empty()) {
        for (const Block& b : blocks) {
            finish(b, blockColour(b.x, b.y, options, dx, dy));
            if (b.endsRow) rowsUpTo(b.y);
        }
    } else {
        traceInParallel(
            blocks.size(), *plan, options,
            [&](std::size_t k, Scene& sc, std::array<Ray, 9>& rays) {
                BlockTracer worker(sc, camera, rays);
                return worker.blockColour(blocks[k].x, blocks[k].y, options, dx, dy);
            },
            [&](std::size_t k, const ColorRGB& colour) {
                finish(blocks[k], colour);
                if (blocks[k].endsRow) rowsUpTo(blocks[k].y);
            });
    }
    rowsUpTo(1);

    if (options.normalizeIntensity && normalizeIntensity(pixels, options.intensityTarget))
        sink.imageNormalized(pixels);
}

void BlockTracer::traceInParallel(
    std::size_t count, const ParallelPlan& plan, const TraceOptions& options,
    const std::function<ColorRGB(std::size_t, Scene&, std::array<Ray, 9>&)>& trace,
    const std::function<void(std::size_t, const ColorRGB&)>& deliver) {
    // Every worker scene gets the run's switches; the ray counts are summed afterwards.
    for (Scene* sc : plan.scenes)
        if (sc != &scene) BlockTracer(*sc, camera, sampleRays).prepareScene(options);

    std::vector<ColorRGB> colours(count);
    // Set once the block's colour is written; read by the delivering thread without a lock.
    std::vector<std::atomic<bool>> done(count);
    std::mutex mutex; // for sleeping and waking, and for failure
    std::condition_variable finished;
    // Workers take runs of consecutive blocks: one step of the shared counter per run, and
    // neighbouring colours from one thread. Runs are short enough that the last ones still
    // spread over every worker.
    const std::size_t runLength = std::clamp<std::size_t>(count / (plan.scenes.size() * 32), 1, 32);
    std::atomic<std::size_t> next{0};
    // The block the delivering thread sleeps for, count when it does not: only that block's
    // completion wakes it.
    std::atomic<std::size_t> awaited{count};
    // The first failure of a worker (memory for bundles, say): the run stops and hands it on.
    std::exception_ptr failure;
    std::atomic<bool> failed{false};

    std::vector<std::function<void()>> jobs;
    for (Scene* sc : plan.scenes)
        jobs.emplace_back([&, sc] {
            // Inside a catch block: the run stops and hands the exception on.
            auto fail = [&] {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure) failure = std::current_exception();
                failed = true;
                next = count; // the others stop after their current block too
                finished.notify_one();
            };
            try {
                sc->prepareIntersection();
            } catch (...) {
                fail();
                return;
            }
            std::array<Ray, 9> rays;
            for (;;) {
                const std::size_t first = next.fetch_add(runLength);
                if (first >= count) break;
                const std::size_t end = std::min(count, first + runLength);
                for (std::size_t k = first; k < end && !failed.load(); ++k) {
                    seedRandom(blockSeed(plan.seed, k));
                    try {
                        colours[k] = trace(k, *sc, rays);
                    } catch (...) {
                        fail();
                        return;
                    }
                    // Either this thread sees that the block is awaited, or the delivering
                    // thread sees it done before it sleeps (both are sequentially consistent).
                    done[k].store(true);
                    if (awaited.load() == k) {
                        std::lock_guard<std::mutex> lock(mutex);
                        finished.notify_one();
                    }
                }
            }
        });

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, WORKER_STACK_BYTES);
    std::vector<pthread_t> threads;
    for (auto& job : jobs) {
        pthread_t t;
        if (pthread_create(&t, &attr, runWorker, &job) == 0) threads.push_back(t);
    }
    pthread_attr_destroy(&attr);
    // Without any worker thread, this one does the work, its own sequence kept aside.
    if (threads.empty()) {
        const RandomState own = getRandomState();
        jobs.front()();
        setRandomState(own);
    }

    // False when the run failed instead.
    auto waitFor = [&](std::size_t k) {
        if (done[k].load()) return true;
        std::unique_lock<std::mutex> lock(mutex);
        awaited = k;
        finished.wait(lock, [&] { return done[k].load() || failed.load(); });
        awaited = count;
        return !failed.load();
    };
    // Results are taken in block order, whatever order the workers finish in. Waking for
    // every block would cost the workers as much as their tracing: this thread sleeps until a
    // batch is done, then takes the batch's blocks (waiting for any straggler).
    constexpr std::size_t BATCH = 64;
    for (std::size_t k = 0; k < count && !failed.load();) {
        const std::size_t last = std::min(count - 1, k + BATCH - 1);
        if (!waitFor(last)) break;
        for (; k <= last; ++k) {
            if (!waitFor(k)) break;
            deliver(k, colours[k]);
        }
    }
    for (pthread_t t : threads) pthread_join(t, nullptr);
    if (failure) std::rethrow_exception(failure);

    std::uint64_t rays = 0;
    for (Scene* sc : plan.scenes) rays += sc->getRayCount();
    if (std::find(plan.scenes.begin(), plan.scenes.end(), &scene) == plan.scenes.end())
        rays += scene.getRayCount();
    scene.rayCount = rays;
}

bool normalizeIntensity(std::vector<ColorRGB>& pixels, double target) {
    // The largest component decides, whichever pixel holds it; infinities and NaNs would
    // turn the whole picture black or undefined, so they take no part.
    double largest = 0;
    bool found = false;
    for (const ColorRGB& p : pixels)
        for (double c : {p.r, p.g, p.b})
            if (std::isfinite(c) && (!found || c > largest)) {
                largest = c;
                found = true;
            }
    if (!found || !(largest > 1)) return false;
    const double k = largest / target;
    for (ColorRGB& p : pixels) p /= k;
    return true;
}
