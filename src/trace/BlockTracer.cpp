// The block loop of a ray-trace run, shared by the viewer and the batch renderer.
#include "trace/BlockTracer.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

#include "math/Random.h"
#include "scene/Scene.h"
#include "trace/Camera.h"
#include "trace/Timer.h"

BlockTracer::BlockTracer(const Scene& sc, const Camera& cam, std::array<Ray, 9>& rays)
    : scene(sc), camera(cam), sampleRays(rays), context(sc),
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

int BlockTracer::blockColumnCount(int windowWidth, int blockSize) {
    if (blockSize < 1) blockSize = 1;
    const long long span = (long long)windowWidth - 2LL * blockSize;
    return span > 0 ? int((span + blockSize - 1) / blockSize) : 0;
}

bool BlockTracer::blockOfPixel(int windowWidth, int windowHeight, int blockSize, int x, int y,
                               BlockPlace& place) {
    if (blockSize < 1) blockSize = 1;
    if (x < blockSize || y < 0) return false;
    const long long first = firstRowY(windowHeight, blockSize);
    // Rows go down from the first: row r holds y from first - r*blockSize upwards.
    const long long above = first + blockSize - 1 - y;
    if (above < 0) return false;
    const long long row = above / blockSize, column = (x - blockSize) / blockSize;
    if (row >= blockRowCount(windowHeight, blockSize) ||
        column >= blockColumnCount(windowWidth, blockSize))
        return false;
    place.row = int(row);
    place.column = int(column);
    place.x = int(blockSize + column * blockSize);
    place.y = int(first - row * blockSize);
    return true;
}

ColorRGB BlockTracer::traceBlock(TraceContext& ctx, std::array<Ray, 9>& rays, int mode, bool jitter,
                                 int y, int x, int bundleSize, int blockSize, double dx, double dy,
                                 double fraction) const {
    const Camera& cam = camera;
    const double b = blockSize / 2.0;
    const double cx = -halfWidth + x * dx + b * dx;
    const double cy = -halfHeight + y * dy + b * dy;
    ColorRGB colour = BLACK;
    if (mode == 1 || mode == 2) {
        const int stride = mode == 1 ? 2 : 1;
        const double share = mode == 1 ? 5.0 : 9.0;
        for (int i = 0; i <= 8; i += stride) {
            Ray& ray = rays[std::size_t(i)];
            ray.reset();
            ray.start = cam.eye;
            ray.row = y;
            ray.col = x;
            ray.numSamples = bundleSize;
            ray.recurseLevel = 1;
            ray.hitContext = ctx.hitContext();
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
            const ColorRGB c = scene.shade(ray, ctx);
            colour += c / share;
        }
        return colour;
    }
    Ray ray(cam.eye);
    ray.row = y;
    ray.col = x;
    ray.numSamples = bundleSize;
    ray.recurseLevel = 1;
    ray.hitContext = ctx.hitContext();
    ray.dir = cam.n * -cam.nearDist + cam.u * cx + cam.v * cy;
    ray.dir.normalize();
    return scene.shade(ray, ctx);
}

void BlockTracer::prepareContext(TraceContext& ctx, const TraceOptions& options) const {
    switch (options.shadowMode) {
    case 0:
        ctx.disableShadows();
        break;
    case 1:
        ctx.enableShadows();
        ctx.disableAreaLight();
        ctx.setLightSize(options.lightSize);
        break;
    case 2:
        ctx.enableShadows();
        ctx.enableAreaLight();
        ctx.setLightSize(options.lightSize);
        break;
    default:
        break;
    }
    ctx.getPathSegments().clear();
    if (options.recordNormals)
        ctx.enableNormalRecording(options.normalProbability);
    else
        ctx.disableNormalRecording();
    if (options.recordRays)
        ctx.enableRayRecording(options.rayProbability);
    else
        ctx.disableRayRecording();
    ctx.eyePoint = camera.eye;
    ctx.resetRayCount();
    ctx.restoreMotionBlur();
}

ColorRGB BlockTracer::blockColour(TraceContext& ctx, std::array<Ray, 9>& rays, int x, int y,
                                  const TraceOptions& options, double dx, double dy) const {
    const int bundleSize = options.bundleSize < 1 ? 1 : options.bundleSize;
    const int blockSize = options.blockSize < 1 ? 1 : options.blockSize;
    if (!scene.isMotionBlurOn())
        return traceBlock(ctx, rays, options.antiAliasingMode, options.jitterSamples, y, x,
                          bundleSize, blockSize, dx, dy, options.jitterFraction);

    const int samples = scene.getMotionBlurSamples() < 1 ? 1 : scene.getMotionBlurSamples();
    const double T = scene.getShutterTime();
    const double s = -T / 2;
    const double step = samples > 1 ? T / (samples - 1) : 0;
    ColorRGB colour = BLACK;
    for (int k = 0; k < samples; ++k) {
        const double r = randomUnit();
        const double t = s + k * step + (2 * r - 1) * s * options.jitterFraction;
        ctx.setMotionBlurTime(t);
        const ColorRGB c = traceBlock(ctx, rays, options.antiAliasingMode, options.jitterSamples, y,
                                      x, bundleSize, blockSize, dx, dy, options.jitterFraction);
        colour += c / double(samples);
        ctx.restoreMotionBlur();
    }
    return colour;
}

bool BlockTracer::run(int windowWidth, int windowHeight, const TraceOptions& options,
                      TraceSink& sink, const ParallelPlan* plan) {
    // A block of no pixels would never advance the loop.
    const int blockSize = options.blockSize < 1 ? 1 : options.blockSize;
    prepareContext(context, options);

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

    const int rows = blockRowCount(windowHeight, blockSize);
    const int columns = blockColumnCount(windowWidth, blockSize);
    const std::size_t pixelCount = pixels.size();
    auto rowY = [&](int row) {
        return int(firstRowY(windowHeight, blockSize) - (long long)row * blockSize);
    };
    auto finish = [&](int x, int y, const ColorRGB& colour) {
        sink.fillRect(x, y, x + blockSize, y + blockSize, colour);
        for (int j = 0; j < blockSize; ++j)
            for (int i = 0; i < blockSize; ++i) {
                const std::size_t index =
                    std::size_t(y + j) * std::size_t(width) + std::size_t(x + i);
                if (index < pixelCount) pixels[index] = colour;
            }
    };

    if (!plan) {
        for (int row = 0; row < rows; ++row) {
            const int y = rowY(row);
            for (int c = 0; c < columns; ++c) {
                const int x = blockSize + c * blockSize;
                finish(x, y, blockColour(context, sampleRays, x, y, options, dx, dy));
            }
            sink.rowFinished(row + 1, rows);
            if (sink.stopRequested()) return false;
        }
    } else if (!traceInParallel(rows, columns, firstRowY(windowHeight, blockSize), blockSize, dx,
                                dy, options, *plan, [&](int row, const ColorRGB* colours) {
                                    const int y = rowY(row);
                                    for (int c = 0; c < columns; ++c)
                                        finish(blockSize + c * blockSize, y, colours[c]);
                                    sink.rowFinished(row + 1, rows);
                                    return !sink.stopRequested();
                                })) {
        return false;
    }

    if (options.normalizeIntensity && normalizeIntensity(pixels, options.intensityTarget))
        sink.imageNormalized(pixels);
    return true;
}

namespace {

// The splitmix finaliser of (seed, block number): neighbouring blocks get unrelated keys.
std::uint64_t blockKey(std::uint32_t seed, std::size_t index) {
    std::uint64_t z = (std::uint64_t(seed) << 32) ^ std::uint64_t(index);
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Workers trace deep ray trees: give them room for the deepest recursion the shader allows.
constexpr std::size_t WORKER_STACK_BYTES = std::size_t(64) << 20;

void* runWorker(void* job) {
    (*static_cast<std::function<void()>*>(job))();
    return nullptr;
}

// The blocks of one row still to be traced, on a cache line of its own: workers count their
// runs down, and only the one that finishes the row wakes the delivering thread. A failed run
// makes every counter negative.
struct alignas(64) RowCounter {
    std::atomic<int> remaining{0};
};

} // namespace

bool BlockTracer::traceInParallel(int rows, int columns, long long firstY, int blockSize, double dx,
                                  double dy, const TraceOptions& options, const ParallelPlan& plan,
                                  const std::function<bool(int, const ColorRGB*)>& deliverRow) {
    const std::size_t count = std::size_t(rows) * std::size_t(columns);
    const int threads = std::max(1, plan.threads);
    if (count == 0) {
        for (int row = 0; row < rows; ++row)
            if (!deliverRow(row, nullptr)) return false;
        return true;
    }
    std::vector<ColorRGB> colours(count);
    std::unique_ptr<RowCounter[]> remaining(new RowCounter[std::size_t(rows)]);
    for (int row = 0; row < rows; ++row) remaining[std::size_t(row)].remaining.store(columns);

    // Workers take runs of consecutive blocks: one step of the shared counter per run.
    // Runs are short enough that the last ones still spread over every worker.
    const std::size_t runLength =
        std::clamp<std::size_t>(count / (std::size_t(threads) * 32), 1, 32);
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    // Inside a catch block: the run stops, wakes the delivering thread and hands it on.
    auto fail = [&] {
        {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
        failed = true;
        next = count;
        for (int row = 0; row < rows; ++row) {
            remaining[std::size_t(row)].remaining.store(-1);
            remaining[std::size_t(row)].remaining.notify_all();
        }
    };

    std::vector<std::unique_ptr<TraceContext>> contexts;
    for (int i = 0; i < threads; ++i) {
        contexts.push_back(std::make_unique<TraceContext>(scene));
        prepareContext(*contexts.back(), options);
    }

    std::vector<std::function<void()>> jobs;
    for (int w = 0; w < threads; ++w)
        jobs.emplace_back([&, w] {
            TraceContext& ctx = *contexts[std::size_t(w)];
            std::array<Ray, 9> rays;
            try {
                for (;;) {
                    const std::size_t first = next.fetch_add(runLength);
                    if (first >= count) break;
                    const std::size_t end = std::min(count, first + runLength);
                    for (std::size_t k = first; k < end; ++k) {
                        const long long row = (long long)(k / std::size_t(columns));
                        const int col = int(k % std::size_t(columns));
                        seedRandomLazily(blockKey(plan.seed, k));
                        colours[k] = blockColour(ctx, rays, blockSize + col * blockSize,
                                                 int(firstY - row * blockSize), options, dx, dy);
                    }
                    // One count-down per row the run touched; the last one wakes.
                    for (std::size_t k = first; k < end;) {
                        const std::size_t row = k / std::size_t(columns);
                        const std::size_t rowEnd = std::min(end, (row + 1) * std::size_t(columns));
                        const int n = int(rowEnd - k);
                        std::atomic<int>& r = remaining[row].remaining;
                        if (r.fetch_sub(n) == n) r.notify_all();
                        k = rowEnd;
                    }
                }
            } catch (...) {
                fail();
            }
        });

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, WORKER_STACK_BYTES);
    std::vector<pthread_t> started;
    for (auto& job : jobs) {
        pthread_t t;
        if (pthread_create(&t, &attr, runWorker, &job) == 0) started.push_back(t);
    }
    pthread_attr_destroy(&attr);
    // Without any worker thread, this one does the work, its own sequence kept aside.
    if (started.empty()) {
        const RandomState own = getRandomState();
        jobs.front()();
        setRandomState(own);
    }

    // Rows are delivered in order as they complete, whatever order the workers finish in.
    bool stopped = false;
    for (int row = 0; row < rows; ++row) {
        std::atomic<int>& r = remaining[std::size_t(row)].remaining;
        int left;
        while ((left = r.load()) > 0) r.wait(left);
        if (left < 0) break;
        if (!deliverRow(row, colours.data() + std::size_t(row) * std::size_t(columns))) {
            next = count; // the workers finish the runs they hold and take no more
            stopped = true;
            break;
        }
    }
    for (pthread_t t : started) pthread_join(t, nullptr);
    if (failure) std::rethrow_exception(failure);
    if (stopped) return false;

    for (const auto& c : contexts) {
        context.rayCount += c->rayCount;
        context.pathSegments.insert(context.pathSegments.end(), c->pathSegments.begin(),
                                    c->pathSegments.end());
    }
    return true;
}

ColorRGB BlockTracer::traceSeededBlock(TraceContext& ctx, int windowWidth, int windowHeight,
                                       const TraceOptions& options, const BlockPlace& place,
                                       std::uint32_t seed) {
    const int blockSize = options.blockSize < 1 ? 1 : options.blockSize;
    const std::size_t index =
        std::size_t(place.row) * std::size_t(blockColumnCount(windowWidth, blockSize)) +
        std::size_t(place.column);
    seedRandomLazily(blockKey(seed, index));
    std::array<Ray, 9> rays;
    return blockColour(ctx, rays, place.x, place.y, options, 2 * halfWidth / windowWidth,
                       2 * halfHeight / windowHeight);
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
