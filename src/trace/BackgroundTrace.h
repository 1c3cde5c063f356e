// One ray-trace run on a thread of its own, painted into a picture that another thread copies
// out as it grows, and abandoned after the current row when asked.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "image/RGBApixmap.h"
#include "math/Random.h"
#include "math/Ray.h"
#include "scene/PathSegment.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/TraceOptions.h"

class Scene;

// The block sizes of coarse-to-fine tracing: 16, 8, 4, 2, 1 down to the chosen size, or the
// chosen size alone when it is 16 or more.
std::vector<int> coarseToFinePasses(int chosenBlockSize);

class BackgroundTrace {
public:
    BackgroundTrace() = default;
    ~BackgroundTrace() { cancel(); }
    BackgroundTrace(const BackgroundTrace&) = delete;
    BackgroundTrace& operator=(const BackgroundTrace&) = delete;

    // Starts a run of the scene as the camera sees it (both copied or kept: the scene must
    // stay as it is until the run is collected or cancelled). The run paints over a copy of
    // picture. Without a plan it draws from a sequence that starts at random; with one, from
    // the plan's seed, as BlockTracer does. False when no thread could be started.
    bool start(const Scene& scene, const Camera& camera, int width, int height,
               const TraceOptions& options, const ParallelPlan* plan, const RGBApixmap& picture,
               const RandomState& random);
    bool active() const { return thread.has_value(); }
    // Waits at most the given time for a row or the end of the run; true when the picture
    // changed since it was last copied out.
    bool waitForProgress(std::chrono::milliseconds most);
    // True once the run has ended (completed or stopped).
    bool ended() const { return done.load(); }
    void copyPicture(RGBApixmap& out);

    struct Result {
        bool complete = false;
        std::uint64_t rays = 0;
        std::vector<PathSegment> paths;
        RandomState random{}; // where the run's own sequence ended
    };
    // After ended() or cancel(): joins the thread and hands over what the run gave.
    Result collect();
    // Asks the run to stop after its current row and waits for it; its result then tells
    // whether it got to the end.
    void cancel();

private:
    class Sink;
    static void* runThread(void* self);
    void run();

    // What the thread works with.
    const Scene* scene = nullptr;
    Camera camera;
    int width = 0, height = 0;
    TraceOptions options;
    bool parallel = false;
    ParallelPlan plan;
    RandomState random{};
    std::array<Ray, 9> sampleRays;
    RGBApixmap firstPicture;

    std::optional<pthread_t> thread;
    std::atomic<bool> stop{false}, done{false};
    std::mutex lock;
    std::condition_variable progress;
    RGBApixmap shared; // the picture so far, under lock
    bool changed = false;
    Result result;
};
