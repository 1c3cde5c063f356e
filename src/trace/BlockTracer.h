// The ray-trace run without a window: primary rays per block, block order, motion-blur samples,
// the pixel array and its rescaling; a sink shows or stores what is finished.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "math/ColorRGB.h"
#include "math/Ray.h"
#include "scene/TraceContext.h"
#include "trace/TraceOptions.h"

class Camera;
class Scene;

// Receives the picture as it grows, on the thread that runs the tracer. Window pixels, origin
// at the lower-left corner.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // Pixels x1 <= x < x2, y1 <= y < y2 take the colour: first what stays black (the frame of
    // the viewer's layout, the picture outside a region), then each block.
    virtual void fillRect(int x1, int y1, int x2, int y2, const ColorRGB& colour) = 0;
    // After each row of blocks traced; rowsDone counts from 1 up to rowCount.
    virtual void rowFinished(int rowsDone, int rowCount) = 0;
    // The rescaled picture, one colour per pixel, row-major from the bottom row.
    virtual void imageNormalized(const std::vector<ColorRGB>& pixels) = 0;
    // Asked after each row of blocks: true abandons the run there.
    virtual bool stopRequested() { return false; }
    // After each row of blocks, following rowFinished: every pixel row at or above window
    // row y is final (what a run traces, it traces from the top down).
    virtual void finalFrom(int y) { (void)y; }
    // True when fillRect may be called by the workers of a run at the same time, each for a
    // block of its own (rectangles that never overlap): a sink that only stores pixels. The
    // other calls stay on the run's thread, in order.
    virtual bool fillsConcurrently() const { return false; }
};

// The blocks of a picture in the driver's order, rows from the top and each row from the left;
// block (row, column) has the number row * columns() + column, whatever part of the picture a
// run traces.
class BlockGrid {
public:
    BlockGrid(int width, int height, int blockSize, FrameLayout layout);
    int rows() const { return rowCount; }
    int columns() const { return columnCount; }
    // The lower-left pixel and the size of a block's column and row.
    int x(int column) const;
    int width(int column) const;
    int y(int row) const;
    int height(int row) const;

private:
    int pictureWidth, pictureHeight, size;
    FrameLayout layout;
    int rowCount = 0, columnCount = 0;
};

// How far a run has come; readable from any thread while it runs.
struct TraceProgress {
    std::uint64_t blocksDone = 0, blockCount = 0, rays = 0;
};

// Tracing with worker threads, each with a context of its own on the one shared scene. Every
// block draws from its own sequence, made from (seed, block number), so the picture is the
// same for any number of workers.
struct ParallelPlan {
    int threads = 1;
    std::uint32_t seed = 0;
};

class BlockTracer {
public:
    // Traces the scene as the camera sees it; the sample rays are reused for the five- and
    // nine-ray blocks.
    BlockTracer(const Scene& scene, const Camera& camera, std::array<Ray, 9>& sampleRays);

    // Sets the context's switches, traces every block in order and rescales when asked.
    // Timing and the report are the caller's. With a plan, workers trace the blocks. False
    // when the sink stopped the run: its picture, rays and paths are incomplete.
    bool run(int windowWidth, int windowHeight, const TraceOptions& options, TraceSink& sink,
             const ParallelPlan* plan = nullptr);

    // The run's context: its switches, and the rays and paths of the last run (those of all
    // workers).
    TraceContext& getContext() { return context; }
    std::uint64_t getRayCount() const { return context.rayCount; }
    const std::vector<PathSegment>& getPathSegments() const { return context.pathSegments; }

    // The switches of a run, the camera's eye, a ray count of zero and no paths.
    void prepareContext(TraceContext& ctx, const TraceOptions& options) const;

    // The block at (x, y), averaged over the motion-blur samples when the scene has them.
    ColorRGB blockColour(int x, int y, const TraceOptions& options, double dx, double dy) {
        const int size = options.blockSize < 1 ? 1 : options.blockSize;
        return blockColour(context, sampleRays, x, y, size, size, options, dx, dy);
    }
    // The colour of the block whose lower-left pixel is (x, y), at the context's moment.
    ColorRGB traceBlock(int mode, bool jitter, int y, int x, int bundleSize, int blockSize,
                        double dx, double dy, double fraction) {
        return traceBlock(context, sampleRays, mode, jitter, y, x, bundleSize, blockSize, blockSize,
                          dx, dy, fraction);
    }

    // The block colours of the last run (black frame included), after any rescaling; empty
    // when the options kept none.
    const std::vector<ColorRGB>& getPixels() const { return pixels; }

    // The blocks traced and the rays shot so far, of how many blocks; safe to ask from another
    // thread while run() is busy.
    TraceProgress progress() const;

    // Block rows of a window in the viewer's layout: the first starts 2*blockSize + 1 below
    // the top.
    static int blockRowCount(int windowHeight, int blockSize);
    // Block columns: from blockSize up to the last that starts before width - blockSize.
    static int blockColumnCount(int windowWidth, int blockSize);

    // The block that paints window pixel (x, y), origin at the lower left: its row and column
    // in the grid of the layout, its lower-left pixel and its size. False for a pixel of the
    // viewer's black frame.
    struct BlockPlace {
        int row = 0, column = 0, x = 0, y = 0, width = 0, height = 0;
    };
    static bool blockOfPixel(int windowWidth, int windowHeight, int blockSize, FrameLayout layout,
                             int x, int y, BlockPlace& place);
    // The colour a run with a plan of this seed gives the block, traced in ctx (prepared by
    // prepareContext) on the calling thread.
    ColorRGB traceSeededBlock(TraceContext& ctx, int windowWidth, int windowHeight,
                              const TraceOptions& options, const BlockPlace& place,
                              std::uint32_t seed);

private:
    // The rows and columns of the grid that a run traces.
    struct Span {
        int firstRow, rows, firstColumn, columns;
    };
    // One ray per block and the scene at rest: blocks are traced through CentreRays.
    bool centresOnly(const TraceOptions& options) const;
    ColorRGB blockColour(TraceContext& ctx, std::array<Ray, 9>& rays, int x, int y, int width,
                         int height, const TraceOptions& options, double dx, double dy) const;
    ColorRGB traceBlock(TraceContext& ctx, std::array<Ray, 9>& rays, int mode, bool jitter, int y,
                        int x, int bundleSize, int width, int height, double dx, double dy,
                        double fraction) const;
    // Paints a finished block, given its lower-left pixel and size, within the painted
    // rectangle: into the sink and, when the run keeps them, into the colours.
    struct BlockPainter {
        TraceSink& sink;
        PixelRect rect;
        std::vector<ColorRGB>& colours;
        int width;
        void operator()(int x, int y, int w, int h, const ColorRGB& colour) const {
            const int x1 = std::max(x, rect.x0), x2 = std::min(x + w, rect.x1);
            const int y1 = std::max(y, rect.y0), y2 = std::min(y + h, rect.y1);
            if (x1 >= x2 || y1 >= y2) return;
            sink.fillRect(x1, y1, x2, y2, colour);
            const std::size_t count = colours.size();
            if (count == 0) return; // no colours kept
            for (int j = y1; j < y2; ++j)
                for (int i = x1; i < x2; ++i) {
                    const std::size_t index = std::size_t(j) * std::size_t(width) + std::size_t(i);
                    if (index < count) colours[index] = colour;
                }
        }
    };
    // False when deliverRow asked to stop. With paint, the workers paint each block
    // themselves and deliverRow gets no colours; without it, deliverRow gets the row's.
    bool traceInParallel(const BlockGrid& grid, const Span& span, double dx, double dy,
                         const TraceOptions& options, const ParallelPlan& plan,
                         const BlockPainter* paint,
                         const std::function<bool(int row, const ColorRGB* colours)>& deliverRow);

    const Scene& scene;
    const Camera& camera;
    std::array<Ray, 9>& sampleRays;
    TraceContext context;
    double halfWidth, halfHeight; // of the near-plane window, twice the camera's shape
    std::vector<ColorRGB> pixels;
    std::atomic<std::uint64_t> blocksDone{0}, raysShot{0}, blockCount{0};
};

// "Render-time (HH:MM:SS), #rays shot : N", the line that ends every run.
std::string renderReport(long seconds, std::uint64_t rays);

// Rescales so that the largest finite component becomes target, when any finite component
// exceeds 1. Returns whether it rescaled.
bool normalizeIntensity(std::vector<ColorRGB>& pixels, double target);
