// The batch renderer's run: settings, scene, camera, trace, report, image file.
#include "render/BatchRender.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "math/Random.h"
#include "render/ImageOutput.h"
#include "render/PickRender.h"
#include "render/ReadReport.h"
#include "render/RenderProgress.h"
#include "render/RenderSettings.h"
#include "scene/Scene.h"
#include "scene/SceneReader.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/Timer.h"
#include "trace/TraceCanvas.h"
#include "util/ProgramExit.h"
#include "util/ShownText.h"

namespace {

int render(const RenderSettings& settings);

// Every run that writes no picture ends with this line and status 1.
int noImage(const std::string& why) {
    std::cerr << "sdlrender: no image written: " << why << std::endl;
    return 1;
}

int noMemory(const RenderSettings& settings) {
    return noImage("not enough memory to render a picture of " + std::to_string(settings.width) +
                   " x " + std::to_string(settings.height) + " pixels [" +
                   shownFileName(settings.sceneFile) + "]");
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The reader ends the program where the viewer would (a missing file name, an image that
// cannot be loaded: status 0 there); here no picture was made, so that is a failure. Set
// while the scene is read.
class ReadingExit {
public:
    explicit ReadingExit(const ReadReport& report) {
        setExitHook([&report](int) {
            return noImage(report.endedFatally()
                               ? "the scene's reading ended at " + report.fatalPlace()
                               : std::string("the scene's reading ended"));
        });
    }
    ~ReadingExit() { setExitHook(nullptr); }
    ReadingExit(const ReadingExit&) = delete;
    ReadingExit& operator=(const ReadingExit&) = delete;
};

} // namespace

int runBatchRender(int argc, const char* const* argv) {
    RenderSettings settings;
    switch (parseRenderCommandLine(argc, argv, settings, std::cout, std::cerr)) {
    case CommandLineResult::Help:
        return 0;
    case CommandLineResult::Error:
        return 2;
    case CommandLineResult::Render:
        break;
    }
    // Found before the scene is read or traced, so that no work is lost.
    const std::string problem = settings.pick ? "" : outputProblem(settings.outputFile);
    if (!problem.empty()) return noImage(problem);
    // The pictures of a large window, a large scene or large ray bundles may not fit.
    try {
        return render(settings);
    } catch (const std::bad_alloc&) {
        return noMemory(settings);
    }
}

namespace {

int render(const RenderSettings& settings) {
    // Reading the scene draws random numbers (the noise tables), so the seed comes first, as
    // in the viewer.
    Scene scene;
    const std::uint32_t seed =
        settings.seedFromClock ? std::uint32_t(std::time(nullptr)) : settings.seed;
    seedRandom(seed);

    // The viewer's camera: its start-up defaults, then what the file sets, then the command
    // line, in the same order.
    Camera camera = startCamera(settings.width, settings.height);
    ReadReport report(std::cerr);
    const Clock::time_point readStart = Clock::now();
    const std::string noMemoryToRead =
        "not enough memory to read the scene [" + shownFileName(settings.sceneFile) + "]";
    try {
        const ReadingExit exit(report);
        SceneReader reader(scene);
        reader.setListener(&report);
        reader.readFromFile(settings.sceneFile);
        if (reader.ranOutOfMemory()) return noImage(noMemoryToRead);
    } catch (const std::bad_alloc&) {
        return noImage(noMemoryToRead);
    }
    const double readSeconds = secondsSince(readStart);
    if (!scene.isLoaded())
        return noImage("the scene file can't be read [" + shownFileName(settings.sceneFile) + "]");
    const std::string summary = report.summary();
    if (!summary.empty()) {
        if (settings.strict) return noImage(summary + " (--strict)");
        std::cerr << "sdlrender: " << summary << std::endl;
    }
    const Clock::time_point hierarchyStart = Clock::now();
    try {
        scene.prepareSearch();
    } catch (const std::bad_alloc&) {
        return noImage(noMemoryToRead);
    }
    const double hierarchySeconds = secondsSince(hierarchyStart);

    applySceneCamera(camera, scene);
    if (settings.eye) camera.setCamera(*settings.eye, camera.look, camera.up);
    if (settings.look) camera.setCamera(camera.eye, *settings.look, camera.up);
    if (settings.angle)
        camera.setShape(*settings.angle, camera.aspectRatio, camera.nearDist, camera.farDist);
    if (settings.up) camera.setCamera(camera.eye, camera.look, *settings.up);
    if (settings.pick) return printPick(scene, camera, settings, seed);

    // The workers share the one scene read.
    ParallelPlan plan;
    plan.seed = seed;
    plan.threads = settings.threads;

    TraceCanvas canvas(settings.width, settings.height);
    if (canvas.getWidth() != settings.width || canvas.getHeight() != settings.height)
        return noMemory(settings);
    std::array<Ray, 9> sampleRays;
    BlockTracer tracer(scene, camera, sampleRays);

    RenderProgress progress(std::cerr, RenderProgress::styleFor(STDERR_FILENO, settings.quiet));
    Timer timer;
    timer.startTiming();
    const Clock::time_point traceStart = Clock::now();
    {
        ProgressWatch watch(progress, tracer);
        tracer.run(settings.width, settings.height, settings.trace, canvas,
                   settings.threads > 0 ? &plan : nullptr);
    }
    const double traceSeconds = secondsSince(traceStart);
    timer.stopTiming();
    const std::uint64_t rays = tracer.getRayCount();
    std::cout << renderReport(timer.elapsedSeconds(), rays) << std::endl;

    const PixelRect part =
        settings.crop ? settings.trace.region : PixelRect{0, 0, settings.width, settings.height};
    const Clock::time_point writeStart = Clock::now();
    const bool written =
        writeImageFile(canvas.getImage(), tracer.getPixels(), part, settings.outputFile);
    const double writeSeconds = secondsSince(writeStart);

    if (settings.stats) {
        const double perSecond = traceSeconds > 0 ? double(rays) / traceSeconds : 0;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::cerr << std::fixed << std::setprecision(3) << "sdlrender: wall time " << traceSeconds
                  << " s, " << rays << " rays, " << std::setprecision(0) << perSecond
                  << " rays/s, peak memory " << (usage.ru_maxrss + 512) / 1024 << " MB\n"
                  << std::setprecision(3) << "sdlrender: reading " << readSeconds
                  << " s, hierarchy " << hierarchySeconds << " s, tracing " << traceSeconds
                  << " s, writing " << writeSeconds << " s" << std::defaultfloat << std::endl;
    }
    if (!written)
        return noImage("the file could not be written [" + shownFileName(settings.outputFile) +
                       "]");
    if (!settings.quiet)
        std::cerr << "sdlrender: wrote " << shownFileName(settings.outputFile) << std::endl;
    return 0;
}

} // namespace
