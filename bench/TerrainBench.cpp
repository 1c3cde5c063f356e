// Terrain making and 3VN writing at about a million vertices: generation, image heights, water,
// normals and the file, alone and together.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "image/RGBApixmap.h"
#include "math/Random.h"
#include "terrain/TerrainMap.h"

namespace {

// Times the terrain steps over one fixed 1000 x 1000 rectangle, so that the benchmarks differ only
// in where heights come from and whether a file is written. Generated terrain is seeded with the
// same number before each generate call, which makes the passes repeatable. The writing benchmarks
// overwrite a single temporary file, which report measures and then deletes.
const Rect2D rect(-500, -500, 500, 500);

std::string outputFile() {
    return (std::filesystem::temp_directory_path() / "sdlview-terrain-bench.3vn").string();
}

// Must follow the last write, since it reads the file's size before removing it. The error_code
// overloads report failures without throwing.
void report(benchmark::State& state, const TerrainMap& map) {
    state.counters["vertices"] = double(map.getNumX()) * map.getNumZ();
    std::error_code ec;
    state.counters["MB"] = double(std::filesystem::file_size(outputFile(), ec)) / 1e6;
    std::filesystem::remove(outputFile(), ec);
}

// The largest grid the generator makes up to 1025 vertices a side: 1024 x 1024.
void generateAndWrite(benchmark::State& state) {
    TerrainMap map;
    for (auto _ : state) {
        seedRandom(1);
        map.generate(1024, 0, 10, 20, 30, 200, 0.55, rect);
        map.setSeaLevel(20);
        map.writeTo3VNMeshFile(outputFile());
    }
    report(state, map);
}

void generateOnly(benchmark::State& state) {
    TerrainMap map;
    for (auto _ : state) {
        seedRandom(1);
        map.generate(1024, 0, 10, 20, 30, 200, 0.55, rect);
        benchmark::DoNotOptimize(map.getMaxHeight());
    }
}

void writeOnly(benchmark::State& state) {
    TerrainMap map;
    seedRandom(1);
    map.generate(1024, 0, 10, 20, 30, 200, 0.55, rect);
    // The map is made once beforehand, so only the writing is timed.
    for (auto _ : state) map.writeTo3VNMeshFile(outputFile());
    report(state, map);
}

// 1025 x 1025 vertices from an image of that size.
void imageAndWrite(benchmark::State& state) {
    RGBApixmap image(1025, 1025);
    // The casts keep the low eight bits: at c = 1024 and r = 1 both the xor and the sum are 1025,
    // stored as 1.
    for (int c = 0; c < 1025; ++c)
        for (int r = 0; r < 1025; ++r)
            image.setPixel(c, r, RGBA((unsigned char)(c ^ r), (unsigned char)(c + r), 128));
    TerrainMap map;
    for (auto _ : state) {
        map.loadFromPixmap(image, 100, rect);
        map.setSeaLevel(40);
        map.writeTo3VNMeshFile(outputFile());
    }
    report(state, map);
}

} // namespace

// Five fixed iterations replace the library's own choice of a count.
BENCHMARK(generateAndWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(generateOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(writeOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(imageAndWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
