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

BlockGrid::BlockGrid(int width, int height, int blockSize, FrameLayout l)
    : pictureWidth(std::max(width, 0)), pictureHeight(std::max(height, 0)),
      size(std::max(blockSize, 1)), layout(l) {
    // In 64 bits: twice a block size need not fit into an int.
    const long long w = pictureWidth, h = pictureHeight, b = size;
    if (layout == FrameLayout::Viewer) {
        const long long firstY = h - 2 * b - 1, span = w - 2 * b;
        rowCount = firstY > 0 ? int((firstY + b - 1) / b) : 0;
        columnCount = span > 0 ? int((span + b - 1) / b) : 0;
    } else {
        rowCount = int((h + b - 1) / b);
        columnCount = int((w + b - 1) / b);
    }
}

int BlockGrid::x(int column) const {
    const long long b = size;
    return int(layout == FrameLayout::Viewer ? b + column * b : column * b);
}

int BlockGrid::width(int column) const {
    return layout == FrameLayout::Viewer ? size : std::min(size, pictureWidth - x(column));
}

int BlockGrid::y(int row) const {
    const long long b = size;
    if (layout == FrameLayout::Viewer) return int(pictureHeight - 2 * b - 1 - row * b);
    return int((rowCount - 1 - row) * b);
}

int BlockGrid::height(int row) const {
    return layout == FrameLayout::Viewer ? size : std::min(size, pictureHeight - y(row));
}

int BlockTracer::blockRowCount(int windowHeight, int blockSize) {
    return BlockGrid(1, windowHeight, blockSize, FrameLayout::Viewer).rows();
}

int BlockTracer::blockColumnCount(int windowWidth, int blockSize) {
    return BlockGrid(windowWidth, 1, blockSize, FrameLayout::Viewer).columns();
}

TraceProgress BlockTracer::progress() const {
    return {blocksDone.load(std::memory_order_relaxed), blockCount.load(std::memory_order_relaxed),
            raysShot.load(std::memory_order_relaxed)};
}

bool BlockTracer::blockOfPixel(int windowWidth, int windowHeight, int blockSize, FrameLayout layout,
                               int x, int y, BlockPlace& place) {
    const BlockGrid grid(windowWidth, windowHeight, blockSize, layout);
    // A pick, not a hot path: the rows and columns are few enough to walk.
    int row = -1, column = -1;
    for (int r = 0; r < grid.rows() && row < 0; ++r)
        if (y >= grid.y(r) && y < grid.y(r) + grid.height(r)) row = r;
    for (int c = 0; c < grid.columns() && column < 0; ++c)
        if (x >= grid.x(c) && x < grid.x(c) + grid.width(c)) column = c;
    if (row < 0 || column < 0) return false;
    place = {row, column, grid.x(column), grid.y(row), grid.width(column), grid.height(row)};
    return true;
}

namespace {

// The rays through the centres of the blocks of one block row, for runs of one ray per block
// with the scene at rest: what stays the same along the row is computed once per row, the rest
// in the order traceBlock computes it, so each ray is traceBlock's to the last bit.
class CentreRays {
public:
    CentreRays(const Camera& cam, double halfWidth, double halfHeight, const TraceContext& ctx,
               int bundleSize, double dx_, double dy_)
        : camera(cam), forward(cam.n * -cam.nearDist), left(-halfWidth), bottom(-halfHeight),
          dx(dx_), dy(dy_), ray(cam.eye) {
        ray.numSamples = bundleSize;
        ray.recurseLevel = 1;
        ray.hitContext = ctx.hitContext();
    }
    void toRow(int y, int height) {
        const double cy = bottom + y * dy + height / 2.0 * dy;
        rowTerm = camera.v * cy;
        ray.row = y;
    }
    // The ray through the centre of the block at x in the current row.
    const Ray& through(int x, int width) {
        const double cx = left + x * dx + width / 2.0 * dx;
        ray.col = x;
        ray.dir = forward + camera.u * cx + rowTerm;
        ray.dir.normalize();
        return ray;
    }

private:
    const Camera& camera;
    const Vector3D forward;
    const double left, bottom, dx, dy;
    Vector3D rowTerm;
    Ray ray;
};

} // namespace

// A partial block at the picture's edge (Full layout) has its own centre, corners and jitter.
ColorRGB BlockTracer::traceBlock(TraceContext& ctx, std::array<Ray, 9>& rays, int mode, bool jitter,
                                 int y, int x, int bundleSize, int width, int height, double dx,
                                 double dy, double fraction) const {
    const Camera& cam = camera;
    const double bx = width / 2.0, by = height / 2.0;
    const double cx = -halfWidth + x * dx + bx * dx;
    const double cy = -halfHeight + y * dy + by * dy;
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
                px -= bx * dx;
            else if (i % 3 == 2)
                px += bx * dx;
            if (i <= 2)
                py -= by * dy;
            else if (i >= 6)
                py += by * dy;
            if (jitter) {
                const double jx = width * dx * fraction, jy = height * dy * fraction;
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

bool BlockTracer::centresOnly(const TraceOptions& options) const {
    return options.antiAliasingMode != 1 && options.antiAliasingMode != 2 &&
           !scene.isMotionBlurOn();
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
                                  int width, int height, const TraceOptions& options, double dx,
                                  double dy) const {
    const int bundleSize = options.bundleSize < 1 ? 1 : options.bundleSize;
    if (!scene.isMotionBlurOn())
        return traceBlock(ctx, rays, options.antiAliasingMode, options.jitterSamples, y, x,
                          bundleSize, width, height, dx, dy, options.jitterFraction);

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
                                      x, bundleSize, width, height, dx, dy, options.jitterFraction);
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
    // The colours in full only where something needs them: rescaling, or the caller.
    if (options.keepColours || options.normalizeIntensity)
        pixels.assign(std::size_t(width) * std::size_t(height), BLACK);
    else
        pixels = std::vector<ColorRGB>();
    const double dx = 2 * halfWidth / windowWidth;
    const double dy = 2 * halfHeight / windowHeight;

    if (options.layout == FrameLayout::Viewer) {
        for (int x = 0; x < windowWidth; ++x) {
            sink.fillRect(x, windowHeight - blockSize - 1, x + 1, windowHeight, BLACK);
            sink.fillRect(x, 0, x + 1, blockSize, BLACK);
        }
        for (int y = 0; y < windowHeight; ++y) {
            sink.fillRect(0, y, blockSize, y + 1, BLACK);
            sink.fillRect(windowWidth - blockSize - 1, y, windowWidth, y + 1, BLACK);
        }
    }

    // The painted rectangle: the picture, or the part of it the region covers.
    PixelRect paint{0, 0, width, height};
    if (options.useRegion) {
        const PixelRect& r = options.region;
        paint = {std::clamp(r.x0, 0, width), std::clamp(r.y0, 0, height),
                 std::clamp(r.x1, 0, width), std::clamp(r.y1, 0, height)};
        if (paint.x1 < paint.x0) paint.x1 = paint.x0;
        if (paint.y1 < paint.y0) paint.y1 = paint.y0;
        sink.fillRect(0, 0, width, paint.y0, BLACK);
        sink.fillRect(0, paint.y1, width, height, BLACK);
        sink.fillRect(0, paint.y0, paint.x0, paint.y1, BLACK);
        sink.fillRect(paint.x1, paint.y0, width, paint.y1, BLACK);
    }

    // The rows and columns of blocks that meet the painted rectangle; rows run from the top.
    const BlockGrid grid(windowWidth, windowHeight, blockSize, options.layout);
    Span span{0, 0, 0, 0};
    {
        int first = -1, last = -1;
        for (int r = 0; r < grid.rows(); ++r)
            if (grid.y(r) < paint.y1 && grid.y(r) + grid.height(r) > paint.y0) {
                if (first < 0) first = r;
                last = r;
            }
        if (first >= 0) span.firstRow = first, span.rows = last - first + 1;
        first = last = -1;
        for (int c = 0; c < grid.columns(); ++c)
            if (grid.x(c) < paint.x1 && grid.x(c) + grid.width(c) > paint.x0) {
                if (first < 0) first = c;
                last = c;
            }
        if (first >= 0) span.firstColumn = first, span.columns = last - first + 1;
        // An empty region traces nothing at all.
        if (paint.x0 == paint.x1 || paint.y0 == paint.y1) span.rows = span.columns = 0;
    }
    blocksDone.store(0, std::memory_order_relaxed);
    raysShot.store(0, std::memory_order_relaxed);
    blockCount.store(std::uint64_t(span.rows) * std::uint64_t(span.columns),
                     std::memory_order_relaxed);

    const BlockPainter finishAt{sink, paint, pixels, width};
    auto finish = [&](int column, int row, const ColorRGB& colour) {
        finishAt(grid.x(column), grid.y(row), grid.width(column), grid.height(row), colour);
    };

    if (!plan) {
        std::uint64_t done = 0;
        const bool centres = centresOnly(options);
        CentreRays centre(camera, halfWidth, halfHeight, context, std::max(options.bundleSize, 1),
                          dx, dy);
        for (int k = 0; k < span.rows; ++k) {
            const int row = span.firstRow + k;
            const int y = grid.y(row), h = grid.height(row);
            centre.toRow(y, h);
            for (int c = 0; c < span.columns; ++c) {
                const int column = span.firstColumn + c;
                const int x = grid.x(column), w = grid.width(column);
                finishAt(x, y, w, h,
                         centres ? scene.shade(centre.through(x, w), context)
                                 : blockColour(context, sampleRays, x, y, w, h, options, dx, dy));
                blocksDone.store(++done, std::memory_order_relaxed);
                raysShot.store(context.rayCount, std::memory_order_relaxed);
            }
            sink.rowFinished(k + 1, span.rows);
            sink.finalFrom(y);
            if (sink.stopRequested()) return false;
        }
    } else {
        // A sink that takes concurrent fills is painted by the workers: the run's thread then
        // only tells it of the rows, and no colours are kept per block.
        const bool direct = sink.fillsConcurrently();
        const bool finished =
            traceInParallel(grid, span, dx, dy, options, *plan, direct ? &finishAt : nullptr,
                            [&](int k, const ColorRGB* colours) {
                                if (colours)
                                    for (int c = 0; c < span.columns; ++c)
                                        finish(span.firstColumn + c, span.firstRow + k, colours[c]);
                                sink.rowFinished(k + 1, span.rows);
                                sink.finalFrom(grid.y(span.firstRow + k));
                                return !sink.stopRequested();
                            });
        raysShot.store(context.rayCount, std::memory_order_relaxed);
        if (!finished) return false;
    }

    if (options.normalizeIntensity && normalizeIntensity(pixels, options.intensityTarget))
        sink.imageNormalized(pixels);
    return true;
}

namespace {

// (seed, block number) as one key; the generator mixes it at the block's first draw.
std::uint64_t blockKey(std::uint32_t seed, std::size_t index) {
    return (std::uint64_t(seed) << 32) ^ std::uint64_t(index);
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

bool BlockTracer::traceInParallel(const BlockGrid& grid, const Span& span, double dx, double dy,
                                  const TraceOptions& options, const ParallelPlan& plan,
                                  const BlockPainter* paint,
                                  const std::function<bool(int, const ColorRGB*)>& deliverRow) {
    const int rows = span.rows, columns = span.columns;
    const std::size_t count = std::size_t(rows) * std::size_t(columns);
    const int threads = std::max(1, plan.threads);
    if (count == 0) {
        for (int row = 0; row < rows; ++row)
            if (!deliverRow(row, nullptr)) return false;
        return true;
    }
    // Held for the run's thread to paint; none when the workers paint.
    std::vector<ColorRGB> colours(paint ? 0 : count);
    std::unique_ptr<RowCounter[]> remaining(new RowCounter[std::size_t(rows)]);
    for (int row = 0; row < rows; ++row) remaining[std::size_t(row)].remaining.store(columns);

    // Workers take runs of consecutive blocks, one step of the shared counter a run: long
    // runs while much is left, since every run writes the shared counters (runs of 32 pixels
    // cost a tenth of the time at 15 threads), shorter ones as the blocks run out, so that the
    // last still spread over every worker.
    const std::size_t share = std::size_t(threads) * 16;
    std::atomic<std::size_t> next{0};
    auto runLength = [&] {
        const std::size_t taken = next.load(std::memory_order_relaxed);
        return std::clamp<std::size_t>(taken < count ? (count - taken) / share : 0, 1, 1024);
    };
    std::mutex failureLock;
    std::exception_ptr failure;
    // Set when the run fails or is stopped: workers leave even a long run at its next block.
    std::atomic<bool> halted{false};
    // Inside a catch block: the run stops, wakes the delivering thread and hands it on.
    auto fail = [&] {
        {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
        halted = true;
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
            const bool centres = centresOnly(options);
            CentreRays centre(camera, halfWidth, halfHeight, ctx, std::max(options.bundleSize, 1),
                              dx, dy);
            int centreRow = -1;
            std::uint64_t published = 0;
            try {
                for (;;) {
                    const std::size_t length = runLength();
                    const std::size_t first = next.fetch_add(length);
                    if (first >= count) break;
                    const std::size_t end = std::min(count, first + length);
                    // Row by row: what a row shares is worked out once per row.
                    std::size_t k = first;
                    int row = span.firstRow + int(k / std::size_t(columns));
                    int column = span.firstColumn + int(k % std::size_t(columns));
                    while (k < end) {
                        const int y = grid.y(row), h = grid.height(row);
                        if (centres && row != centreRow) centre.toRow(y, h);
                        centreRow = row;
                        const std::size_t rowEnd =
                            std::min(end, k + std::size_t(span.firstColumn + columns - column));
                        // The block's number in the whole grid, whatever part is traced.
                        std::size_t number =
                            std::size_t(row) * std::size_t(grid.columns()) + std::size_t(column);
                        for (; k < rowEnd; ++k, ++column, ++number) {
                            if (halted.load(std::memory_order_relaxed)) return;
                            seedRandomLazily(blockKey(plan.seed, number));
                            const int x = grid.x(column), w = grid.width(column);
                            const ColorRGB colour =
                                centres ? scene.shade(centre.through(x, w), ctx)
                                        : blockColour(ctx, rays, x, y, w, h, options, dx, dy);
                            if (paint)
                                (*paint)(x, y, w, h, colour);
                            else
                                colours[k] = colour;
                        }
                        ++row;
                        column = span.firstColumn;
                    }
                    blocksDone.fetch_add(end - first, std::memory_order_relaxed);
                    raysShot.fetch_add(ctx.rayCount - published, std::memory_order_relaxed);
                    published = ctx.rayCount;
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
        if (!deliverRow(row, paint ? nullptr
                                   : colours.data() + std::size_t(row) * std::size_t(columns))) {
            halted = true; // the workers leave their runs and take no more
            next = count;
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
    const BlockGrid grid(windowWidth, windowHeight, options.blockSize, options.layout);
    const std::size_t number =
        std::size_t(place.row) * std::size_t(grid.columns()) + std::size_t(place.column);
    seedRandomLazily(blockKey(seed, number));
    std::array<Ray, 9> rays;
    return blockColour(ctx, rays, place.x, place.y, place.width, place.height, options,
                       2 * halfWidth / windowWidth, 2 * halfHeight / windowHeight);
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
