// Nearest-hit searches and shadow feelers in the benchmark scenes: every object in order
// against the hierarchy (and the cells around the eye), and the cost of building the hierarchy.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "math/Random.h"
#include "scene/Scene.h"

namespace {

// Measures searches over rays prepared in advance, so that the plain loop and the hierarchy answer
// the same questions. A scene is read once per name, a grid of primaries is shot from its eye, and
// each plain hit yields a feeler if the scene has a light. The search benchmarks build their
// hierarchy before the timed loop; build times that step itself. The Workload owns the scene whose
// objects the searches are handed.
struct Workload {
    std::unique_ptr<Scene> scene;
    std::vector<Ray> primaries; // from the scene's eye over its view
    std::vector<Ray> feelers;   // from the primaries' hits to the first light
};

// The scene read quietly, with rays through a 64 x 48 grid of its view.
const Workload& workload(const std::string& name) {
    // A std::map keeps its elements in place as others are added, so the references returned
    // earlier stay valid for the whole run.
    static std::map<std::string, Workload> loaded;
    auto found = loaded.find(name);
    if (found != loaded.end()) return found->second;
    Workload& w = loaded[name];
    std::ostringstream muted;
    std::streambuf* shown = std::cout.rdbuf(muted.rdbuf());
    // Seeded before the scene is read, so that anything random in the reading starts from the same
    // state whichever benchmark asks first.
    seedRandom(1);
    w.scene = std::make_unique<Scene>(std::string(SDLVIEW_SOURCE_DIR) + "/bench/scenes/" + name);
    // The buffer goes back before muted is destroyed, which would leave std::cout dangling.
    std::cout.rdbuf(shown);

    Scene& s = *w.scene;
    // n points from the view point back to the eye, so the rays look along -n; u and v span the
    // view sideways and upwards.
    Vector3D n = s.eyePoint - s.viewPoint;
    n.normalize();
    Vector3D u = cross(s.upDirection, n);
    u.normalize();
    // Needs no normalizing, as n and u are perpendicular unit vectors.
    const Vector3D v = cross(n, u);
    for (int j = 0; j < 48; ++j)
        for (int i = 0; i < 64; ++i) {
            Ray r(s.eyePoint);
            // The sideways slopes run from -32/70, about -0.457, to 31/70, about 0.443, and the
            // upward ones from about -0.343 to 0.329.
            r.dir = n * -1.0 + u * ((i - 32) / 70.0) + v * ((j - 24) / 70.0);
            r.dir.normalize();
            w.primaries.push_back(r);
            HitRecord h;
            if (!s.lights.empty() && SceneIntersector::plainNearestHit(s.objects, r, h)) {
                // Steps back 1e-6 along the unit direction, so that the feeler starts just in
                // front of the surface rather than on it.
                const Point3D p = r.pointAt(h.hitTime) - r.dir * 1e-6;
                // The direction is left unnormalized: its length is the distance to the light,
                // which the feeler benchmarks pass on as r.dir.length().
                w.feelers.emplace_back(p, s.lights[0].position - p);
            }
        }
    return w;
}

void nearestPlain(benchmark::State& state, const char* name) {
    const Workload& w = workload(name);
    HitRecord h;
    for (auto _ : state)
        for (const Ray& r : w.primaries)
            benchmark::DoNotOptimize(SceneIntersector::plainNearestHit(w.scene->objects, r, h));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.primaries.size()));
}

// The nearest hits of the primaries through the hierarchy, and with the cells around the eye
// listed too, as the batch renderer has them.
void nearestSearch(benchmark::State& state, const char* name, bool eyeCells) {
    const Workload& w = workload(name);
    // Built outside the timed loop, so only the searches count.
    SceneIntersector acc;
    acc.build(w.scene->objects);
    if (eyeCells)
        acc.buildLightDirections({}, 0, LightDirections::MAX_LIGHT_ENTRIES, false,
                                 w.scene->eyePoint);
    HitRecord h;
    // One cache lives through all rays and iterations, so a search can find what the ones before
    // it left there.
    SearchCache cache;
    for (auto _ : state)
        for (const Ray& r : w.primaries)
            benchmark::DoNotOptimize(acc.nearestHit(w.scene->objects, r, h, cache));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.primaries.size()));
}
void nearestHierarchy(benchmark::State& state, const char* name) {
    nearestSearch(state, name, false);
}
void nearestFromTheEye(benchmark::State& state, const char* name) {
    nearestSearch(state, name, true);
}

// The baseline for feelersHierarchy, with the same feelers and the same distance limits.
void feelersPlain(benchmark::State& state, const char* name) {
    const Workload& w = workload(name);
    for (auto _ : state)
        for (const Ray& r : w.feelers)
            benchmark::DoNotOptimize(
                SceneIntersector::plainTransmittedFraction(w.scene->objects, r, r.dir.length()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.feelers.size()));
}

void feelersHierarchy(benchmark::State& state, const char* name) {
    const Workload& w = workload(name);
    SceneIntersector acc;
    acc.build(w.scene->objects);
    SearchCache cache;
    for (auto _ : state)
        for (const Ray& r : w.feelers)
            benchmark::DoNotOptimize(
                acc.transmittedFraction(w.scene->objects, r, r.dir.length(), cache));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.feelers.size()));
}

// In the given number of threads.
void build(benchmark::State& state, const char* name) {
    const Workload& w = workload(name);
    SceneIntersector acc;
    // The same intersector is rebuilt in each iteration, and range(0) is the thread count given by
    // Arg.
    for (auto _ : state)
        acc.build(w.scene->objects, BoundingVolumeHierarchy::bestInstructions(),
                  int(state.range(0)));
    // Items are objects here, not rays, so the rate reads as objects built in per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.scene->objects.size()));
}

} // namespace

// Benchmarks of one scene share its Workload, which is read by whichever of them runs first.
BENCHMARK_CAPTURE(nearestPlain, spheres, "spheres.sdl");
BENCHMARK_CAPTURE(nearestHierarchy, spheres, "spheres.sdl");
BENCHMARK_CAPTURE(nearestFromTheEye, spheres, "spheres.sdl");
BENCHMARK_CAPTURE(feelersPlain, spheres, "spheres.sdl");
BENCHMARK_CAPTURE(feelersHierarchy, spheres, "spheres.sdl");
BENCHMARK_CAPTURE(nearestPlain, csg, "csg.sdl");
BENCHMARK_CAPTURE(nearestHierarchy, csg, "csg.sdl");
BENCHMARK_CAPTURE(nearestFromTheEye, csg, "csg.sdl");
BENCHMARK_CAPTURE(feelersPlain, csg, "csg.sdl");
BENCHMARK_CAPTURE(feelersHierarchy, csg, "csg.sdl");
BENCHMARK_CAPTURE(nearestPlain, grid, "grid.sdl");
BENCHMARK_CAPTURE(nearestHierarchy, grid, "grid.sdl");
BENCHMARK_CAPTURE(nearestFromTheEye, grid, "grid.sdl");
BENCHMARK_CAPTURE(feelersPlain, grid, "grid.sdl");
BENCHMARK_CAPTURE(feelersHierarchy, grid, "grid.sdl");
// Runs the build with 1, 4 and 15 threads to show how it scales.
BENCHMARK_CAPTURE(build, grid, "grid.sdl")->Arg(1)->Arg(4)->Arg(15);
BENCHMARK_CAPTURE(build, grid27k, "grid27k.sdl")->Arg(1)->Arg(4)->Arg(15);
BENCHMARK_MAIN();
