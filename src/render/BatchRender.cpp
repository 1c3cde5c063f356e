// The batch renderer's run: settings, scene, camera, trace, report, image file.
#include "render/BatchRender.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "math/Random.h"
#include "render/ImageOutput.h"
#include "render/PickRender.h"
#include "render/RenderProgress.h"
#include "render/RenderSettings.h"
#include "scene/Scene.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/Timer.h"

namespace {

int render(const RenderSettings& settings);

void reportNoMemory(const RenderSettings& settings) {
    std::cerr << "sdlrender -> not enough memory to render a picture of " << settings.width << " x "
              << settings.height << " pixels [" << settings.sceneFile << "]." << std::endl;
}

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
    if (!problem.empty()) {
        std::cerr << "sdlrender -> " << problem << "." << std::endl;
        return 1;
    }
    // The pictures of a large window, a large scene or large ray bundles may not fit.
    try {
        return render(settings);
    } catch (const std::bad_alloc&) {
        reportNoMemory(settings);
        return 1;
    }
}

namespace {

int render(const RenderSettings& settings) {
    // Reading the scene draws random numbers (the noise tables), so the seed comes first, as
    // in the viewer.
    Scene scene;
    const std::uint32_t seed =
        settings.seedGiven ? settings.seed : std::uint32_t(std::time(nullptr));
    seedRandom(seed);

    // The viewer's camera: its start-up defaults, then what the file sets.
    Camera camera = startCamera(settings.width, settings.height);
    scene.readFromFile(settings.sceneFile);
    if (!scene.isLoaded()) return 1; // the reader has said why
    applySceneCamera(camera, scene);
    if (settings.pick) return printPick(scene, camera, settings, seed);

    // The workers share the one scene read.
    ParallelPlan plan;
    plan.seed = seed;
    plan.threads = settings.threads;

    RenderProgress progress(std::cerr, RenderProgress::styleFor(STDERR_FILENO, settings.quiet));
    BatchSink sink(settings.width, settings.height, progress);
    if (sink.getWidth() != settings.width || sink.getHeight() != settings.height) {
        reportNoMemory(settings);
        return 1;
    }
    std::array<Ray, 9> sampleRays;
    BlockTracer tracer(scene, camera, sampleRays);

    Timer timer;
    timer.startTiming();
    const auto wallStart = std::chrono::steady_clock::now();
    tracer.run(settings.width, settings.height, settings.trace, sink,
               settings.threads > 0 ? &plan : nullptr);
    const auto wallEnd = std::chrono::steady_clock::now();
    timer.stopTiming();
    progress.finish();
    const std::uint64_t rays = tracer.getRayCount();
    std::cout << renderReport(timer.elapsedSeconds(), rays) << std::endl;

    if (settings.stats) {
        const double seconds = std::chrono::duration<double>(wallEnd - wallStart).count();
        const double perSecond = seconds > 0 ? double(rays) / seconds : 0;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::cerr << "sdlrender: wall time " << std::fixed << std::setprecision(3) << seconds
                  << " s, " << rays << " rays, " << std::setprecision(0) << perSecond
                  << " rays/s, peak memory " << (usage.ru_maxrss + 512) / 1024 << " MB"
                  << std::defaultfloat << std::endl;
    }

    if (!writeImageFile(sink.getImage(), settings.outputFile)) return 1;
    if (!settings.quiet) std::cerr << "sdlrender: wrote " << settings.outputFile << std::endl;
    return 0;
}

} // namespace
