// Reading whole generated scene files of about 1 MB: plain statements, and many USE expansions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "scene/Scene.h"

namespace {

// Statements of every common kind, about 1 MB in all.
std::string plainScene() {
    std::string s;
    for (int i = 0; s.size() < (1u << 20); ++i) {
        s += "! object " + std::to_string(i) + "\n";
        s += "PUSH TRANSLATE " + std::to_string(i % 37) + ".5 -2 " + std::to_string(i % 11) + "\n";
        s += "ROTATE 30 0 1 0 SCALE 0.5 0.5 0.5 DIFFUSE 0.8 0.25 1e-1 SPECULAREXPONENT 20\n";
        s +=
            (i % 3 == 0 ? "SPHERE" : (i % 3 == 1 ? "CUBE" : "CYLINDER 1")) + std::string("\nPOP\n");
    }
    return s;
}

// A short list of definitions, then USE statements until the file is about 1 MB: each one
// expands in front of nearly the whole rest of the file.
std::string usingScene() {
    std::string s = "DEF red { DIFFUSE 1 0 0 }\nDEF ball { USE red SPHERE TRANSLATE 0.01 0 0 }\n"
                    "DEF pair { USE ball USE ball }\n";
    while (s.size() < (1u << 20)) s += "USE pair USE ball\n";
    return s;
}

std::string writeTemp(const std::string& text, const char* name) {
    const std::string file =
        std::string("/tmp/sdlview-bench-") + std::to_string(getpid()) + "-" + name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

void readFile(benchmark::State& state, const std::string& text, const char* name) {
    const std::string file = writeTemp(text, name);
    std::size_t objects = 0;
    std::streambuf* old = std::cout.rdbuf();
    std::ostringstream sink;
    for (auto _ : state) {
        Scene scene;
        std::cout.rdbuf(sink.rdbuf());
        scene.readFromFile(file);
        std::cout.rdbuf(old);
        sink.str("");
        objects = scene.objects.size();
        benchmark::DoNotOptimize(objects);
    }
    std::remove(file.c_str());
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
    state.counters["objects"] = double(objects);
    state.counters["objects/s"] = benchmark::Counter(double(objects) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void plainStatements(benchmark::State& state) {
    static const std::string text = plainScene();
    readFile(state, text, "plain.sdl");
}
BENCHMARK(plainStatements)->Unit(benchmark::kMillisecond);

void manyUses(benchmark::State& state) {
    static const std::string text = usingScene();
    readFile(state, text, "uses.sdl");
}
BENCHMARK(manyUses)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
