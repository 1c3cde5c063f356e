// The batch renderer's run: settings, scene, camera, trace, report, image file.
#include "render/BatchRender.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
#include "render/BatchCanvas.h"
#include "render/ImageOutput.h"
#include "render/PickRender.h"
#include "render/ReadReport.h"
#include "render/RenderFingerprint.h"
#include "render/RenderProgress.h"
#include "render/RenderSettings.h"
#include "render/TileFile.h"
#include "render/TileMerge.h"
#include "scene/Scene.h"
#include "scene/SceneReader.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/CameraPath.h"
#include "trace/TileBand.h"
#include "trace/Timer.h"
#include "trace/TraceCanvas.h"
#include "util/OutputFile.h"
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
struct Timings {
    double reading = 0, hierarchy = 0;
};
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A PNG's bands are compressed on as many threads as trace: the writer starts them only as
// bands wait, and the bands of the last rows are compressed together once the trace is over.
// Without workers one thread takes the compressing off the tracing one.
int pngThreads(const RenderSettings& settings) {
    return std::max(settings.threads, 1);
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
    if (argc >= 2 && std::string(argv[1]) == "merge") return runTileMerge(argc - 1, argv + 1);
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
    if (settings.tile) {
        const BlockGrid grid(settings.width, settings.height, settings.trace.blockSize,
                             settings.trace.layout);
        TileBand band;
        const int k = settings.tileK, n = settings.tileN, rows = grid.rows();
        if (rows == 0) return noImage("the picture has no rows of blocks to cut into tiles");
        if (n < 1 || n > rows)
            return noImage("the picture can't be cut into " + std::to_string(n) +
                           " tiles: it has " + std::to_string(rows) + " rows of blocks, so 1 to " +
                           std::to_string(rows) + " tiles");
        if (!tileBand(grid, k, n, band))
            return noImage("there is no tile " + std::to_string(k) + " of " + std::to_string(n) +
                           ": the tiles are numbered 1 to " + std::to_string(n));
    }
    if (settings.oneFrame && (settings.frame < 1 || settings.frame > settings.frames))
        return noImage("there is no frame " + std::to_string(settings.frame) + " of " +
                       std::to_string(settings.frames) + ": the frames are numbered 1 to " +
                       std::to_string(settings.frames));
    const std::string firstOutput =
        settings.tile || settings.frames == 0
            ? settings.outputFile
            : frameFileName(settings.outputFile, settings.oneFrame ? settings.frame : 1,
                            settings.frames);
    const std::string problem = settings.pick   ? ""
                                : settings.tile ? outputFileProblem(firstOutput)
                                                : outputProblem(firstOutput);
    if (!problem.empty()) return noImage(problem);
    // The pictures of a large window, a large scene or large ray bundles may not fit.
    try {
        return render(settings);
    } catch (const std::bad_alloc&) {
        return noMemory(settings);
    }
}

namespace {

// One picture, or one tile of it, traced with this camera and written.
int renderPicture(const Scene& scene, const Camera& camera, const RenderSettings& settings,
                  std::uint32_t seed, const std::string& outputFile, const NamedFiles& files,
                  const Timings& read) {
    TraceOptions options = settings.trace;
    // The workers share the one scene read.
    ParallelPlan plan;
    plan.seed = seed;
    plan.threads = settings.threads;
    const ParallelPlan* usePlan = settings.threads > 0 ? &plan : nullptr;
    TileBand band;
    if (settings.tile) {
        const BlockGrid grid(settings.width, settings.height, options.blockSize, options.layout);
        tileBand(grid, settings.tileK, settings.tileN, band); // checked before the reading
        // Per-block random numbers whatever the thread count, so the tiles fit together.
        plan.threads = std::max(1, settings.threads);
        usePlan = &plan;
        options.useRegion = true;
        options.region = {0, band.y0, settings.width, band.y1};
        // Only the whole picture knows its brightest colour: the merge rescales.
        options.normalizeIntensity = false;
    }

    // Full colours only for what needs them: floating-point output, tiles, rescaling.
    const ImageType type = imageTypeOf(outputFile);
    options.keepColours = settings.tile || type == ImageType::PFM;
    BatchCanvas canvas(settings.width, settings.height);
    if (canvas.getWidth() != settings.width || canvas.getHeight() != settings.height)
        return noMemory(settings);
    // A PNG of the whole picture is compressed while the later rows are traced; a rescaled one
    // is known only at the end.
    if (type == ImageType::PNG && !settings.tile && !settings.crop && !options.normalizeIntensity)
        canvas.streamTo(outputFile, settings.pngLevel, pngThreads(settings));
    std::array<Ray, 9> sampleRays;
    BlockTracer tracer(scene, camera, sampleRays);

    RenderProgress progress(std::cerr, RenderProgress::styleFor(STDERR_FILENO, settings.quiet));
    Timer timer;
    timer.startTiming();
    const Clock::time_point traceStart = Clock::now();
    {
        ProgressWatch watch(progress, tracer);
        tracer.run(settings.width, settings.height, options, canvas, usePlan);
    }
    const double traceSeconds = secondsSince(traceStart);
    timer.stopTiming();
    const std::uint64_t rays = tracer.getRayCount();
    std::cout << renderReport(timer.elapsedSeconds(), rays) << std::endl;

    const Clock::time_point writeStart = Clock::now();
    bool written = false;
    if (settings.tile) {
        TileImage tile;
        tile.width = settings.width;
        tile.height = settings.height;
        tile.blockSize = std::max(1, options.blockSize);
        tile.layout = options.layout;
        tile.normalize = settings.trace.normalizeIntensity;
        tile.target = settings.trace.intensityTarget;
        tile.k = settings.tileK;
        tile.n = settings.tileN;
        tile.y0 = band.y0;
        tile.y1 = band.y1;
        tile.fingerprint = renderFingerprint(files, options, seed, camera);
        const std::vector<ColorRGB>& pixels = tracer.getPixels();
        const auto from = pixels.begin() + std::ptrdiff_t(band.y0) * settings.width;
        tile.colours.assign(from, from + std::ptrdiff_t(band.y1 - band.y0) * settings.width);
        written = writeTileFile(tile, outputFile);
    } else if (canvas.isStreaming()) {
        written = canvas.finishStream();
    } else {
        const PixelRect part = settings.crop ? settings.trace.region
                                             : PixelRect{0, 0, settings.width, settings.height};
        written = writeImageFile(canvas.getImage(), tracer.getPixels(), part, outputFile,
                                 settings.pngLevel, pngThreads(settings));
    }
    const double writeSeconds = secondsSince(writeStart);

    if (settings.stats) {
        const double perSecond = traceSeconds > 0 ? double(rays) / traceSeconds : 0;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::cerr << std::fixed << std::setprecision(3) << "sdlrender: wall time " << traceSeconds
                  << " s, " << rays << " rays, " << std::setprecision(0) << perSecond
                  << " rays/s, peak memory " << (usage.ru_maxrss + 512) / 1024 << " MB\n"
                  << std::setprecision(3) << "sdlrender: reading " << read.reading
                  << " s, hierarchy " << read.hierarchy << " s, tracing " << traceSeconds
                  << " s, writing " << writeSeconds + canvas.secondsWritingDuringRun() << " s ("
                  << canvas.secondsWritingDuringRun() << " s of it while tracing)"
                  << std::defaultfloat << std::endl;
    }
    if (!written)
        return noImage("the file could not be written [" + shownFileName(outputFile) + "]");
    if (!settings.quiet) std::cerr << "sdlrender: wrote " << shownFileName(outputFile) << std::endl;
    return 0;
}

int render(const RenderSettings& settings) {
    // Before the scene, so that a fly-through without a path costs no reading.
    CameraPath path;
    if (settings.frames > 0) {
        path.load(settings.pathFile);
        if (path.count() == 0)
            return noImage("no camera path in the file (a count of at least 2, then as many "
                           "points x y z) [" +
                           shownFileName(settings.pathFile) + "]");
    }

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
    Timings timings;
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
    timings.reading = secondsSince(readStart);
    if (!scene.isLoaded())
        return noImage("the scene file can't be read [" + shownFileName(settings.sceneFile) + "]");
    const std::string summary = report.summary();
    if (!summary.empty()) {
        if (settings.strict) return noImage(summary + " (--strict)");
        std::cerr << "sdlrender: " << summary << std::endl;
    }
    applySceneCamera(camera, scene);
    if (settings.eye) camera.setCamera(*settings.eye, camera.look, camera.up);
    if (settings.look) camera.setCamera(camera.eye, *settings.look, camera.up);
    if (settings.angle)
        camera.setShape(*settings.angle, camera.aspectRatio, camera.nearDist, camera.farDist);
    if (settings.up) camera.setCamera(camera.eye, camera.look, *settings.up);
    auto cameraOfFrame = [&](int k) {
        Camera c = camera;
        if (k > 0) c.setCamera(path.framePoint(k, settings.frames), c.look, c.up);
        return c;
    };

    // The frames to render: the scene's own view, one frame of a path, or all of them.
    const int first = settings.frames == 0 ? 0 : settings.oneFrame ? settings.frame : 1;
    const int last = settings.frames == 0 ? 0
                     : settings.oneFrame  ? settings.frame
                                          : settings.frames;

    const Clock::time_point hierarchyStart = Clock::now();
    try {
        // Around the first frame's eye: the later frames of a path walk the hierarchy.
        scene.prepareSearch(settings.threads, cameraOfFrame(first).eye);
    } catch (const std::bad_alloc&) {
        return noImage(noMemoryToRead);
    }
    timings.hierarchy = secondsSince(hierarchyStart);
    if (settings.pick)
        return printPick(scene, cameraOfFrame(settings.oneFrame ? settings.frame : 0), settings,
                         seed);

    NamedFiles files{{settings.sceneFile, settings.sceneFile}};
    if (settings.tile)
        files.insert(files.end(), report.namedFiles().begin(), report.namedFiles().end());

    // Every frame starts from the random state the reading left, so that a frame rendered
    // alone is the frame of the whole fly-through without --threads too.
    const RandomState afterReading = getRandomState();
    for (int k = first; k <= last; ++k) {
        setRandomState(afterReading);
        const std::string output = settings.tile || k == 0
                                       ? settings.outputFile
                                       : frameFileName(settings.outputFile, k, settings.frames);
        const int status =
            renderPicture(scene, cameraOfFrame(k), settings, seed, output, files, timings);
        if (status != 0) return status;
    }
    return 0;
}

} // namespace
