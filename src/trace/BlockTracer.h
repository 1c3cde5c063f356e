// The ray-trace run without a window: primary rays per block, block order, motion-blur samples,
// the pixel array and its rescaling; a sink shows or stores what is finished.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "math/ColorRGB.h"
#include "math/Ray.h"

class Camera;
class Scene;

struct TraceOptions {
    int blockSize = 8;
    int bundleSize = 10;
    int shadowMode = 1; // 0 none, 1 simple feelers, 2 area-light bundles
    double lightSize = 0.05;
    int antiAliasingMode = 0; // 0 one ray per block, 1 five, 2 nine
    bool jitterSamples = false;
    double jitterFraction = 0.1;
    bool normalizeIntensity = false;
    double intensityTarget = 1.1;
    bool recordNormals = false;
    double normalProbability = 0.001;
    bool recordRays = false;
    double rayProbability = 0.001;
};

// Receives the picture as it grows. Window pixels, origin at the lower-left corner.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // Pixels x1 <= x < x2, y1 <= y < y2 take the colour: first the black frame, then each block.
    virtual void fillRect(int x1, int y1, int x2, int y2, const ColorRGB& colour) = 0;
    // After each row of blocks; rowsDone counts from 1 up to rowCount.
    virtual void rowFinished(int rowsDone, int rowCount) = 0;
    // The rescaled picture, one colour per pixel, row-major from the bottom row.
    virtual void imageNormalized(const std::vector<ColorRGB>& pixels) = 0;
};

// Parallel tracing: one worker per scene, each scene read from the same file with the same
// seed (objects move under motion blur, and each run counts its rays, so workers share
// nothing). Every block draws from its own sequence, seeded from (seed, block index).
struct ParallelPlan {
    std::vector<Scene*> scenes; // distinct; the tracer's own scene may be one of them
    std::uint32_t seed = 0;
};

class BlockTracer {
public:
    // Traces the scene as the camera sees it; the sample rays are reused for the five- and
    // nine-ray blocks.
    BlockTracer(Scene& scene, const Camera& camera, std::array<Ray, 9>& sampleRays);

    // Sets the scene's switches, traces every block in order and rescales when asked. Timing
    // and the report are the caller's. With a plan, workers trace the blocks, each with its
    // own scene; the picture is then the same for any number of workers.
    void run(int windowWidth, int windowHeight, const TraceOptions& options, TraceSink& sink,
             const ParallelPlan* plan = nullptr);

    // The switches of a run, the camera's eye, and a ray count of zero.
    void prepareScene(const TraceOptions& options);

    // The block at (x, y), averaged over the motion-blur samples when the scene has them.
    ColorRGB blockColour(int x, int y, const TraceOptions& options, double dx, double dy);

    // The colour of the block whose lower-left pixel is (x, y).
    ColorRGB traceBlock(int mode, bool jitter, int y, int x, int bundleSize, int blockSize,
                        double dx, double dy, double fraction);

    // The block colours of the last run (black frame included), after any rescaling.
    const std::vector<ColorRGB>& getPixels() const { return pixels; }

    // Block rows of a window: the first starts 2*blockSize + 1 below the top.
    static int blockRowCount(int windowHeight, int blockSize);

private:
    void
    traceInParallel(std::size_t count, const ParallelPlan& plan, const TraceOptions& options,
                    const std::function<ColorRGB(std::size_t, Scene&, std::array<Ray, 9>&)>& trace,
                    const std::function<void(std::size_t, const ColorRGB&)>& deliver);

    Scene& scene;
    const Camera& camera;
    std::array<Ray, 9>& sampleRays;
    double halfWidth, halfHeight; // of the near-plane window, twice the camera's shape
    std::vector<ColorRGB> pixels;
};

// "Render-time (HH:MM:SS), #rays shot : N", the line that ends every run.
std::string renderReport(long seconds, std::uint64_t rays);

// Rescales so that the largest finite component becomes target, when any finite component
// exceeds 1. Returns whether it rescaled.
bool normalizeIntensity(std::vector<ColorRGB>& pixels, double target);
