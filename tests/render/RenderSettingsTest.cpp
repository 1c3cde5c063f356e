// The batch renderer's command line: defaults, every option, refusals, default output name.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "render/RenderSettings.h"

namespace {
struct Parsed {
    CommandLineResult result;
    RenderSettings settings;
    std::string out, err;
};

Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "sdlrender");
    Parsed p;
    std::ostringstream out, err;
    p.result = parseRenderCommandLine(int(args.size()), args.data(), p.settings, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}
} // namespace

TEST(RenderSettings, DefaultsAreTheViewers) {
    const Parsed p = parse({"scenes/room.sdl"});
    ASSERT_EQ(p.result, CommandLineResult::Render);
    const RenderSettings& s = p.settings;
    EXPECT_EQ(s.sceneFile, "scenes/room.sdl");
    EXPECT_EQ(s.outputFile, "room.png");
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    EXPECT_EQ(s.trace.blockSize, 8);
    EXPECT_EQ(s.trace.bundleSize, 10);
    EXPECT_EQ(s.trace.shadowMode, 1);
    EXPECT_EQ(s.trace.lightSize, 0.05);
    EXPECT_EQ(s.trace.antiAliasingMode, 0);
    EXPECT_FALSE(s.trace.jitterSamples);
    EXPECT_EQ(s.trace.jitterFraction, 0.1);
    EXPECT_FALSE(s.trace.normalizeIntensity);
    EXPECT_EQ(s.trace.intensityTarget, 1.1);
    EXPECT_FALSE(s.trace.recordNormals);
    EXPECT_FALSE(s.trace.recordRays);
    EXPECT_FALSE(s.seedGiven);
    EXPECT_FALSE(s.quiet);
    EXPECT_FALSE(s.stats);
    EXPECT_EQ(s.threads, 0) << "no workers unless asked";
    EXPECT_TRUE(p.err.empty());
}

TEST(RenderSettings, EveryOption) {
    const Parsed p =
        parse({"a.sdl",   "-o",         "out/pic.BMP", "--width",     "64",        "--height=48",
               "--block", "2",          "--aa",        "2",           "--jitter",  "--shadows",
               "2",       "--bundle",   "3",           "--normalize", "--target",  "0.9",
               "--seed",  "4294967295", "--quiet",     "--stats",     "--threads", "7"});
    ASSERT_EQ(p.result, CommandLineResult::Render) << p.err;
    const RenderSettings& s = p.settings;
    EXPECT_EQ(s.outputFile, "out/pic.BMP");
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.height, 48);
    EXPECT_EQ(s.trace.blockSize, 2);
    EXPECT_EQ(s.trace.antiAliasingMode, 2);
    EXPECT_TRUE(s.trace.jitterSamples);
    EXPECT_EQ(s.trace.shadowMode, 2);
    EXPECT_EQ(s.trace.bundleSize, 3);
    EXPECT_TRUE(s.trace.normalizeIntensity);
    EXPECT_EQ(s.trace.intensityTarget, 0.9);
    EXPECT_TRUE(s.seedGiven);
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_TRUE(s.quiet);
    EXPECT_TRUE(s.stats);
    EXPECT_EQ(s.threads, 7);
}

TEST(RenderSettings, UnusableArgumentsGiveOneLine) {
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"a.sdl", "b.sdl"},
        {"a.sdl", "--width", "0"},
        {"a.sdl", "--height", "-5"},
        {"a.sdl", "--width", "abc"},
        {"a.sdl", "--width", "20000"},
        {"a.sdl", "--width", "16384", "--height", "16384"},
        {"a.sdl", "--block", "0"},
        {"a.sdl", "--aa", "3"},
        {"a.sdl", "--shadows", "-1"},
        {"a.sdl", "--bundle", "0"},
        {"a.sdl", "--bundle", "1001"},
        {"a.sdl", "--target", "0"},
        {"a.sdl", "--target", "nan"},
        {"a.sdl", "--target", "-nan"},
        {"a.sdl", "--target", "inf"},
        {"a.sdl", "-o", ""},
        {"a.sdl", "--seed", "-1"},
        {"a.sdl", "--seed", "4294967296"},
        {"a.sdl", "--threads", "0"},
        {"a.sdl", "--threads", "300"},
        {"a.sdl", "-o"},
        {"a.sdl", "--frobnicate"},
        {"a.sdl", "--pick", "3"},
        {"a.sdl", "--pick", "3,"},
        {"a.sdl", "--pick", "-1,2"},
        {"a.sdl", "--pick", "1,2,3"},
        {"a.sdl", "--pick", "x,2"},
        {"a.sdl", "--pick", "320,0"},
        {"a.sdl", "--pick", "0,48", "--height", "48"},
    };
    for (const auto& args : cases) {
        const Parsed p = parse(args);
        std::string line;
        for (const char* a : args) line += std::string(a) + " ";
        EXPECT_EQ(p.result, CommandLineResult::Error) << line;
        EXPECT_EQ(p.err.rfind("sdlrender -> ", 0), 0u) << p.err;
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        EXPECT_TRUE(p.out.empty()) << line;
    }
}

TEST(RenderSettings, PickAPixel) {
    const Parsed none = parse({"a.sdl"});
    EXPECT_FALSE(none.settings.pick);
    const Parsed p = parse({"a.sdl", "--pick", "319,0", "--width", "320"});
    ASSERT_EQ(p.result, CommandLineResult::Render) << p.err;
    EXPECT_TRUE(p.settings.pick);
    EXPECT_EQ(p.settings.pickX, 319);
    EXPECT_EQ(p.settings.pickY, 0);
}

TEST(RenderSettings, Help) {
    for (const char* flag : {"--help", "-h"}) {
        const Parsed p = parse({flag});
        EXPECT_EQ(p.result, CommandLineResult::Help);
        EXPECT_NE(p.out.find("Usage: sdlrender"), std::string::npos);
        EXPECT_NE(p.out.find("--seed"), std::string::npos);
        EXPECT_TRUE(p.err.empty());
    }
}

TEST(RenderSettings, DefaultOutputName) {
    struct Case {
        const char* scene;
        const char* output;
    } cases[] = {{"room.sdl", "room.png"},
                 {"scenes/showcase.sdl", "showcase.png"},
                 {"../x/two.parts.sdl", "two.parts.png"},
                 {"noext", "noext.png"},
                 {"dir/", "render.png"}};
    for (const Case& c : cases) EXPECT_EQ(defaultOutputName(c.scene), c.output) << c.scene;
}
