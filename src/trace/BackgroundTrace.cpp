// A ray-trace run on a thread of its own, its rows handed over through a shared picture.
#include "trace/BackgroundTrace.h"

#include <algorithm>
#include <cstring>

#include "scene/Scene.h"
#include "trace/TraceCanvas.h"

std::vector<int> coarseToFinePasses(int chosen) {
    if (chosen < 1) chosen = 1;
    std::vector<int> sizes;
    for (int b = 16; b > chosen; b /= 2) sizes.push_back(b);
    sizes.push_back(chosen);
    return sizes;
}

namespace {
// The thread traces deep ray trees itself when there is no plan: room for the deepest
// recursion the shader allows, as BlockTracer gives its workers.
constexpr std::size_t THREAD_STACK_BYTES = std::size_t(64) << 20;
} // namespace

// Paints a canvas of its own and, after each row, copies the rows painted since into the
// shared picture: the other thread never waits for more than that copy.
class BackgroundTrace::Sink : public TraceCanvas {
public:
    Sink(BackgroundTrace& owner, const RGBApixmap& picture)
        : TraceCanvas(owner.width, owner.height), owner(owner) {
        if (picture.getNumRows() == getHeight() && picture.getNumCols() == getWidth())
            getImage() = picture;
    }

    void fillRect(int x1, int y1, int x2, int y2, const ColorRGB& colour) override {
        TraceCanvas::fillRect(x1, y1, x2, y2, colour);
        low = std::min(low, std::max(y1, 0));
        high = std::max(high, std::min(y2, getHeight()));
    }
    void rowFinished(int, int) override { hand(); }
    // The rows painted are tracked as fills come, on one thread.
    bool fillsConcurrently() const override { return false; }
    void imageNormalized(const std::vector<ColorRGB>& pixels) override {
        TraceCanvas::imageNormalized(pixels);
        low = 0;
        high = getHeight();
        hand();
    }
    bool stopRequested() override { return owner.stop.load(); }

    // What was painted since the last row (a frame without rows, say) goes over too.
    void hand() {
        if (high > low) {
            const std::size_t w = std::size_t(getWidth());
            std::lock_guard<std::mutex> guard(owner.lock);
            std::memcpy(owner.shared.getPixels() + std::size_t(low) * w,
                        getImage().getPixels() + std::size_t(low) * w,
                        std::size_t(high - low) * w * sizeof(RGBA));
            owner.changed = true;
        }
        owner.progress.notify_all();
        low = getHeight();
        high = 0;
    }

private:
    BackgroundTrace& owner;
    int low = 0, high = 0; // the rows painted since the last hand-over
};

bool BackgroundTrace::start(const Scene& sc, const Camera& cam, int w, int h,
                            const TraceOptions& opts, const ParallelPlan* p,
                            const RGBApixmap& picture, const RandomState& r) {
    cancel();
    scene = &sc;
    camera = cam;
    width = std::max(w, 0);
    height = std::max(h, 0);
    options = opts;
    parallel = p != nullptr;
    if (p) plan = *p;
    random = r;
    firstPicture = picture;
    shared = RGBApixmap(height, width);
    if (picture.getNumRows() == height && picture.getNumCols() == width) shared = picture;
    changed = false;
    result = Result();
    stop = false;
    done = false;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, THREAD_STACK_BYTES);
    pthread_t t;
    const bool started = pthread_create(&t, &attr, runThread, this) == 0;
    pthread_attr_destroy(&attr);
    if (started) thread = t;
    return started;
}

void* BackgroundTrace::runThread(void* self) {
    static_cast<BackgroundTrace*>(self)->run();
    return nullptr;
}

void BackgroundTrace::run() {
    setRandomState(random);
    Result r;
    try {
        Sink sink(*this, firstPicture);
        BlockTracer tracer(*scene, camera, sampleRays);
        r.complete = tracer.run(width, height, options, sink, parallel ? &plan : nullptr);
        if (r.complete) sink.hand();
        r.rays = tracer.getRayCount();
        if (r.complete) r.paths = tracer.getPathSegments();
    } catch (...) {
        // A picture that cannot be held (memory) ends the run as one stopped: nothing to show.
        r.complete = false;
    }
    r.random = getRandomState();
    {
        std::lock_guard<std::mutex> guard(lock);
        result = std::move(r);
    }
    done = true;
    progress.notify_all();
}

bool BackgroundTrace::waitForProgress(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> guard(lock);
    progress.wait_for(guard, most, [&] { return changed || done.load(); });
    return changed;
}

void BackgroundTrace::copyPicture(RGBApixmap& out) {
    std::lock_guard<std::mutex> guard(lock);
    out = shared;
    changed = false;
}

BackgroundTrace::Result BackgroundTrace::collect() {
    if (thread) {
        pthread_join(*thread, nullptr);
        thread.reset();
    }
    std::lock_guard<std::mutex> guard(lock);
    return std::move(result);
}

void BackgroundTrace::cancel() {
    if (!thread) return;
    stop = true;
    pthread_join(*thread, nullptr);
    thread.reset();
}
