// Tokenizer throughput on a large generated scene text: tokens with classification, and numbers.
#include <benchmark/benchmark.h>

#include <string>

#include "scene/Scene.h"
#include "scene/SceneReader.h"

namespace {

// About 6 MB of typical scene text: statements, numbers, comments, definitions.
const std::string& sceneText() {
    static const std::string text = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) {
            s += "! object " + std::to_string(i) + "\n";
            s += "DIFFUSE 0.8 0.25 1e-1 TRANSLATE " + std::to_string(i % 97) + ".5 -2 3\n";
            // The names cycle through ball0 to ball12 while USE asks for ball; that does not
            // matter here, because the text is only split and classified, never executed.
            s += "DEF ball" + std::to_string(i % 13) + " { SPHERE } USE ball\n";
        }
        return s;
    }();
    return text;
}

void tokensAndKinds(benchmark::State& state) {
    Scene scene;
    SceneReader reader(scene);
    std::size_t tokens = 0;
    for (auto _ : state) {
        reader.setInput(sceneText());
        // A single space is the token that marks the end of the input and stops the loop.
        for (std::string t = reader.readToken(); t != " "; t = reader.readToken()) {
            benchmark::DoNotOptimize(SceneReader::classifyToken(t));
            ++tokens;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * sceneText().size()));
    // tokens counts over all iterations, and kIsRate divides it by the elapsed time.
    state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(tokensAndKinds)->Unit(benchmark::kMillisecond);

void numbers(benchmark::State& state) {
    std::string text;
    // For i = 7 this appends "7.25e-1 ", which reads as 0.725; the space separates the numbers.
    for (int i = 0; i < 1000000; ++i) text += std::to_string(i % 1000) + ".25e-1 ";
    Scene scene;
    SceneReader reader(scene);
    for (auto _ : state) {
        reader.setInput(text);
        // Reads exactly as many numbers as were written, so the input never runs out within an
        // iteration.
        for (int i = 0; i < 1000000; ++i) benchmark::DoNotOptimize(reader.getDouble());
    }
    state.counters["numbers/s"] =
        benchmark::Counter(double(state.iterations()) * 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(numbers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
