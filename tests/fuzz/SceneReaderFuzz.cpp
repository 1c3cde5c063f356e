// libFuzzer target of the scene reader and the tracer: every input is read as an SDL file and,
// when it loads, traced into a picture of 16 x 12 pixels, so that shading, CSG and the
// searches see what the reader builds from fuzzed text.
//
// Run it from the fuzz working directory (build/fuzz/fuzzwd, a copy of data/, scenes/ and
// tests/data/), where the names the example scenes and fixtures use (INCLUDE, IMAGETEXTURE)
// resolve; scripts/fuzz does.
//
// The reader runs with every limit it has, as the programs run it. A documented exit of the
// program (a malformed number, a missing file name, an image that cannot be loaded) throws in
// this build and ends the input; it is not a finding. The trace is kept small by design, not
// to hide anything of the reader: how long a trace takes grows with the scene's own settings
// (reflection and transmission double the rays per level, bundles multiply them, motion-blur
// samples and lights too), which is the tracer's documented cost. So the trace follows at most
// 3 levels, 2 motion-blur samples and the first 4 lights, with bundles of 2 rays, and traces the
// first objects of at most 1000 primitives: a ray tests every one of many objects in one place
// (definitions doubling a sphere give half a million in 300 bytes), which the searches cannot
// avoid.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "math/Random.h"
#include "objects/Primitive.h"
#include "scene/Scene.h"
#include "trace/BlockTracer.h"
#include "trace/Camera.h"
#include "trace/TraceCanvas.h"
#include "util/ProgramExit.h"

namespace {
std::string path;
std::ostringstream* printed;

void check(bool condition, const char* what) {
    fuzzsupport::check(condition, "scene_fuzz", what);
}

// The run's options come from the input's bytes, so that each stays reproducible.
TraceOptions optionsFor(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    TraceOptions o;
    o.blockSize = 1;
    o.bundleSize = 2;
    o.shadowMode = int(h % 3);
    o.antiAliasingMode = int(h / 3 % 2);
    o.jitterSamples = h / 6 % 2;
    o.normalizeIntensity = h / 12 % 2;
    o.recordRays = h / 24 % 2;
    o.recordNormals = h / 48 % 2;
    return o;
}
// Keeps the top-level objects, in order, that together hold at most limit primitives; the
// scene gives the moving ones their motion slots anew.
void keepFirstPrimitives(Scene& scene, std::size_t limit) {
    std::size_t total = 0;
    bool fits = true;
    for (const auto& o : scene.objects) {
        std::vector<Primitive*> prims;
        o->collectPrimitives(prims);
        total += prims.size();
        fits = fits && total <= limit;
    }
    if (fits) return;
    std::vector<std::unique_ptr<GeometricObject>> objects = std::move(scene.objects);
    const std::vector<Light> lights = scene.lights;
    scene.clearLightsAndObjects();
    scene.lights = lights;
    total = 0;
    for (auto& o : objects) {
        std::vector<Primitive*> prims;
        o->collectPrimitives(prims);
        if (total + prims.size() > limit) continue;
        total += prims.size();
        scene.addObject(std::move(o));
    }
    scene.prepareSearch();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = fuzzsupport::inputFile("scene_fuzz", ".sdl");
    printed = &fuzzsupport::captureStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeInput(path, data, size);
    printed->str("");
    seedRandom(0);
    auto scene = std::make_unique<Scene>();
    try {
        scene->readFromFile(path);
    } catch (const ProgramExitRequest& e) {
        check(e.status == 0 || e.status == 1, "an exit status the program does not use");
        return 0;
    }
    const std::string out = printed->str();
    check(!out.empty() && out.back() == '\n', "a message without its line end");
    if (!scene->isLoaded()) return 0;
    check(out.rfind("Loading SDL-file [" + path + "]...\n", 0) == 0, "no loading line");

    scene->maxRecursionDepth = std::min(scene->maxRecursionDepth, 3);
    scene->motionBlurSamples = std::min(scene->motionBlurSamples, 2);
    if (scene->lights.size() > 4) scene->lights.resize(4);
    keepFirstPrimitives(*scene, 1000);

    Camera camera = startCamera(16, 12);
    applySceneCamera(camera, *scene);
    TraceCanvas canvas(16, 12);
    check(canvas.getImage().getNumCols() == 16, "no canvas");
    std::array<Ray, 9> rays;
    BlockTracer tracer(*scene, camera, rays);
    tracer.run(16, 12, optionsFor(data, size), canvas);
    check(tracer.getPixels().size() == 16 * 12, "a picture of another size");
    check(tracer.getRayCount() >= std::uint64_t(BlockTracer::blockRowCount(12, 1)) *
                                      std::uint64_t(BlockTracer::blockColumnCount(16, 1)),
          "fewer rays than blocks");
    return 0;
}
