// The batch renderer's command line: defaults, every option, refusals, default output name.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "render/RenderSettings.h"

namespace {
// What one parse leaves behind: its result, the settings it filled in and the text it sent to each
// stream.
struct Parsed {
    CommandLineResult result;
    RenderSettings settings;
    std::string out, err;
};

// Runs the parser on the given arguments with the program name put in front, as argv[0] would be.
// Settings start out fresh on each call, so nothing carries over between cases. The array has no
// null pointer at its end, so the parser has to go by the count alone.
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

TEST(RenderSettings, DefaultsSuitBatchWork) {
    const Parsed p = parse({"scenes/room.sdl"});
    ASSERT_EQ(p.result, CommandLineResult::Render);
    const RenderSettings& s = p.settings;
    EXPECT_EQ(s.sceneFile, "scenes/room.sdl");
    // The default name drops the scene's directory, so the picture lands in the current directory
    // and not beside the scene.
    EXPECT_EQ(s.outputFile, "room.png");
    // Every pixel its own ray over the whole picture, reproducible.
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.trace.blockSize, 1);
    EXPECT_EQ(s.trace.layout, FrameLayout::Full);
    EXPECT_FALSE(s.seedFromClock);
    EXPECT_EQ(s.seed, 0u);
    // The rest is the viewer's.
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
    EXPECT_FALSE(s.trace.useRegion);
    EXPECT_FALSE(s.region || s.crop || s.strict || s.quiet || s.stats);
    EXPECT_FALSE(s.eye || s.look || s.up || s.angle) << "the scene's camera";
    // Zero is only the value when the option is absent; "--threads 0" on the command line is
    // refused, as the list of unusable arguments shows.
    EXPECT_EQ(s.threads, 0) << "no workers unless asked";
    EXPECT_TRUE(p.err.empty());
}

TEST(RenderSettings, EveryOption) {
    // Besides covering the options, the values try different spellings: "--height=48" in one word,
    // an extension in capitals, numbers that start with a minus and must not be taken for options,
    // and an exponent, where -1e1 is -10.
    const Parsed p = parse({"a.sdl",       "-o",        "out/pic.PFM", "--width",  "64",
                            "--height=48", "--block",   "2",           "--aa",     "2",
                            "--jitter",    "--shadows", "2",           "--bundle", "3",
                            "--normalize", "--target",  "0.9",         "--seed",   "4294967295",
                            "--quiet",     "--stats",   "--threads",   "7",        "--viewer-frame",
                            "--strict",    "--eye",     "1,2.5,-3",    "--look",   "0,0,-1e1",
                            "--up",        "0,0,1",     "--angle",     "30.5",     "--region",
                            "2,4,10,48",   "--crop"});
    ASSERT_EQ(p.result, CommandLineResult::Render) << p.err;
    const RenderSettings& s = p.settings;
    EXPECT_EQ(s.outputFile, "out/pic.PFM");
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.height, 48);
    EXPECT_EQ(s.trace.blockSize, 2);
    EXPECT_EQ(s.trace.antiAliasingMode, 2);
    EXPECT_TRUE(s.trace.jitterSamples);
    EXPECT_EQ(s.trace.shadowMode, 2);
    EXPECT_EQ(s.trace.bundleSize, 3);
    EXPECT_TRUE(s.trace.normalizeIntensity);
    EXPECT_EQ(s.trace.intensityTarget, 0.9);
    EXPECT_FALSE(s.seedFromClock);
    // This is the largest 32-bit seed; 4294967296, one more, is among the refused values below.
    EXPECT_EQ(s.seed, 4294967295u);
    EXPECT_TRUE(s.quiet);
    EXPECT_TRUE(s.stats);
    EXPECT_EQ(s.threads, 7);
    EXPECT_EQ(s.trace.layout, FrameLayout::Viewer);
    EXPECT_TRUE(s.strict);
    // The lines below dereference these, so the test has to stop here if one of them is unset.
    ASSERT_TRUE(s.eye && s.look && s.up && s.angle);
    EXPECT_EQ(*s.eye, Point3D(1, 2.5, -3));
    EXPECT_EQ(*s.look, Point3D(0, 0, -10));
    EXPECT_EQ(*s.up, Vector3D(0, 0, 1));
    EXPECT_EQ(*s.angle, 30.5);
    // From the top-left corner in the picture, from the bottom in the trace's window.
    EXPECT_TRUE(s.region);
    EXPECT_EQ(s.regionX0, 2);
    EXPECT_EQ(s.regionY0, 4);
    EXPECT_EQ(s.regionX1, 10);
    EXPECT_EQ(s.regionY1, 48);
    EXPECT_TRUE(s.trace.useRegion);
    // The vertical edges are turned over using the height of 48: the region's bottom edge 48
    // becomes 48 - 48 = 0 and its top edge 4 becomes 48 - 4 = 44. The horizontal edges 2 and 10
    // stay as they are.
    EXPECT_EQ(s.trace.region, (PixelRect{2, 0, 10, 44}));
    EXPECT_TRUE(s.crop);

    const Parsed clock = parse({"a.sdl", "--seed", "clock"});
    ASSERT_EQ(clock.result, CommandLineResult::Render) << clock.err;
    EXPECT_TRUE(clock.settings.seedFromClock);
    // An explicit zero is an ordinary seed and must not be mistaken for a request to use the
    // clock.
    const Parsed zero = parse({"a.sdl", "--seed", "0"});
    ASSERT_EQ(zero.result, CommandLineResult::Render) << zero.err;
    EXPECT_FALSE(zero.settings.seedFromClock);
    EXPECT_EQ(zero.settings.seed, 0u);
}

// Each case must be refused with an error result, exactly one line on the error stream and nothing
// on the output stream. Most are near misses of something accepted, so a check that is loosened by
// one step shows up here.
TEST(RenderSettings, UnusableArgumentsGiveOneLine) {
    // Some cases depend on more than one value. 16384 is allowed for either side, but the two
    // together make 268435456 pixels and are refused. Without a size given, regions and picks are
    // held against 640 x 480: a region may end at 640 but not 641, while a picked column ends at
    // 639. Equal eye and look points give no direction to look in, and an up vector of zero gives
    // no direction either.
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
        {"a.sdl", "--seed", "99999999999"},
        {"a.sdl", "--seed", "1e3"},
        {"a.sdl", "--seed", "Clock"},
        {"a.sdl", "--seed", ""},
        {"a.sdl", "--threads", "0"},
        {"a.sdl", "--threads", "300"},
        {"a.sdl", "-o"},
        {"a.sdl", "--frobnicate"},
        {"a.sdl", "--eye", "1,2"},
        {"a.sdl", "--eye", "1,2,3,4"},
        {"a.sdl", "--eye", "1,,3"},
        {"a.sdl", "--eye", "1,2,3,"},
        {"a.sdl", "--look", "a,b,c"},
        {"a.sdl", "--look", "1,2,nan"},
        {"a.sdl", "--up", "0,0,0"},
        {"a.sdl", "--up", "0, 1,0"},
        {"a.sdl", "--eye", "1,1,1", "--look", "1,1,1"},
        {"a.sdl", "--angle", "0"},
        {"a.sdl", "--angle", "180"},
        {"a.sdl", "--angle", "nan"},
        {"a.sdl", "--region", "0,0,0,10"},
        {"a.sdl", "--region", "0,0,641,480"},
        {"a.sdl", "--region", "0,0,10,481"},
        {"a.sdl", "--region", "-1,0,10,10"},
        {"a.sdl", "--region", "1.5,0,10,10"},
        {"a.sdl", "--region", "0,0,10"},
        {"a.sdl", "--crop"},
        {"a.sdl", "--pick", "3"},
        {"a.sdl", "--pick", "3,"},
        {"a.sdl", "--pick", "-1,2"},
        {"a.sdl", "--pick", "1,2,3"},
        {"a.sdl", "--pick", "x,2"},
        {"a.sdl", "--pick", "640,0"},
        {"a.sdl", "--pick", "0,48", "--height", "48"},
        // Tiles and frames.
        {"a.sdl", "--tile", "1x"},
        {"a.sdl", "--tile", "1"},
        {"a.sdl", "--tile", "1/"},
        {"a.sdl", "--tile", "/4"},
        {"a.sdl", "--tile", "-1/4"},
        {"a.sdl", "--tile", "1/4/2"},
        {"a.sdl", "--tile", "1 /4"},
        {"a.sdl", "--tile", "1/4", "-o", "t.png"},
        {"a.sdl", "--tile", "1/4", "-o", "t.tile.png"},
        {"a.sdl", "--tile", "1/4", "--region", "0,0,10,10"},
        {"a.sdl", "--tile", "1/4", "--pick", "1,1"},
        {"a.sdl", "--tile", "1/4", "--path", "p", "--frames", "3"},
        {"a.sdl", "--path", "p", "--frames", "3", "--pick", "1,1"},
        {"a.sdl", "--path", "p"},
        {"a.sdl", "--frames", "3"},
        {"a.sdl", "--frame", "2"},
        {"a.sdl", "--path", "p", "--frames", "0"},
        {"a.sdl", "--path", "p", "--frames", "100001"},
        {"a.sdl", "--path", "p", "--frames", "3", "--frame", "x"},
        {"a.sdl", "--path", "", "--frames", "3"},
        {"a.sdl", "--path", "p", "--frames", "3", "--eye", "1,2,3"},
    };
    for (const auto& args : cases) {
        const Parsed p = parse(args);
        std::string line;
        // The arguments are joined again only to name the case in a failure message.
        for (const char* a : args) line += std::string(a) + " ";
        EXPECT_EQ(p.result, CommandLineResult::Error) << line;
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the rest of the text.
        EXPECT_EQ(p.err.rfind("sdlrender -> ", 0), 0u) << p.err;
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        EXPECT_TRUE(p.out.empty()) << line;
    }
}

TEST(RenderSettings, PickAPixel) {
    const Parsed none = parse({"a.sdl"});
    EXPECT_FALSE(none.settings.pick);
    // Column 319 is the last one of a picture 320 wide. The width comes after the pick here, so
    // the range can only be checked once the whole command line has been read.
    const Parsed p = parse({"a.sdl", "--pick", "319,0", "--width", "320"});
    ASSERT_EQ(p.result, CommandLineResult::Render) << p.err;
    EXPECT_TRUE(p.settings.pick);
    EXPECT_EQ(p.settings.pickX, 319);
    EXPECT_EQ(p.settings.pickY, 0);
}

// The help text is cut into one entry per option, and each expected option must then be found by
// its exact name in an entry that states a default. An option added to the parser is checked only
// once it is in the list here as well.
TEST(RenderSettings, HelpListsEveryOptionWithItsDefault) {
    for (const char* flag : {"--help", "-h"}) {
        const Parsed p = parse({flag});
        EXPECT_EQ(p.result, CommandLineResult::Help);
        EXPECT_NE(p.out.find("Usage: sdlrender"), std::string::npos);
        EXPECT_TRUE(p.err.empty());
    }
    const std::string help = parse({"--help"}).out;
    // Each entry of the option list: from a line starting with "  -" to the next.
    std::vector<std::string> entries;
    // The usage text before the list is skipped. If the heading were missing, substr would throw
    // and the test would fail.
    std::istringstream lines(help.substr(help.find("Options:")));
    for (std::string line; std::getline(lines, line);) {
        // Lines that don't start an entry are its continuation and are joined to it, so a default
        // on a wrapped description line is still found. Lines ahead of the first entry, such as
        // the heading itself, are dropped.
        if (line.rfind("  -", 0) == 0)
            entries.push_back(line);
        else if (!entries.empty())
            entries.back() += " " + line;
    }
    for (const char* option :
         {"--output",  "--width",   "--height", "--block",     "--viewer-frame", "--aa",
          "--jitter",  "--shadows", "--bundle", "--normalize", "--target",       "--seed",
          "--threads", "--eye",     "--look",   "--up",        "--angle",        "--region",
          "--crop",    "--strict",  "--pick",   "--quiet",     "--stats",        "--tile",
          "--path",    "--frames",  "--frame"}) {
        bool found = false;
        for (const std::string& e : entries) {
            // The names come first: "  -o,--output TEXT ..." or "  --crop ...".
            std::string names(1, ',');
            // The names run from the third character to the next space, and a comma goes on both
            // ends: "  -o,--output TEXT" becomes ",-o,--output,". Searching for ",--frame," then
            // can't match the entry of --frames, which a plain search for "--frame" would.
            names.append(e, 2, e.find(' ', 2) - 2);
            names += ',';
            std::string name(1, ',');
            name.append(option);
            name += ',';
            if (names.find(name) == std::string::npos) continue;
            found = true;
            // A default CLI11 shows after the range ("[1 - 16384]=640"), or one the text gives.
            EXPECT_TRUE(e.find("]=") != std::string::npos ||
                        e.find("(default: ") != std::string::npos)
                << e;
        }
        // This catches an option missing from the help altogether, for which the check inside the
        // loop would never have run.
        EXPECT_TRUE(found) << option << "\n" << help;
    }
    EXPECT_NE(help.find("=640"), std::string::npos);
    EXPECT_NE(help.find("=480"), std::string::npos);
    // The line end belongs to the check: without it "=1" would also match a default of 10.
    EXPECT_NE(help.find("--block INT:INT in [1 - 16384]=1\n"), std::string::npos) << help;
    EXPECT_NE(help.find("(default: 0)"), std::string::npos) << "the seed";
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
    // Only the last extension is replaced, so "two.parts.sdl" keeps its first dot, and a name
    // without an extension just gains one. A path that ends in a slash has no file name to build
    // on and falls back to "render.png".
    for (const Case& c : cases) EXPECT_EQ(defaultOutputName(c.scene), c.output) << c.scene;
}

TEST(RenderSettings, TilesAndFrames) {
    const Parsed tile = parse({"scenes/room.sdl", "--tile", "3/16"});
    ASSERT_EQ(tile.result, CommandLineResult::Render) << tile.err;
    EXPECT_TRUE(tile.settings.tile);
    EXPECT_EQ(tile.settings.tileK, 3);
    EXPECT_EQ(tile.settings.tileN, 16);
    // The default name has the tile number padded to two digits, so 3 of 16 becomes 03of16.
    EXPECT_EQ(tile.settings.outputFile, "room_03of16.tile");
    // Out of range: the run says so with status 1, not the command line.
    const Parsed zero = parse({"a.sdl", "--tile", "0/0", "-o", "x/t.tile"});
    ASSERT_EQ(zero.result, CommandLineResult::Render) << zero.err;
    EXPECT_EQ(zero.settings.tileN, 0);
    EXPECT_EQ(zero.settings.outputFile, "x/t.tile");

    // A single frame is chosen here; with --frame left out, frames stays at 120 and the whole path
    // is meant.
    const Parsed fly = parse({"a.sdl", "--path", "p.path", "--frames", "120", "--frame", "7"});
    ASSERT_EQ(fly.result, CommandLineResult::Render) << fly.err;
    EXPECT_EQ(fly.settings.pathFile, "p.path");
    EXPECT_EQ(fly.settings.frames, 120);
    EXPECT_EQ(fly.settings.frame, 7);
    EXPECT_FALSE(fly.settings.tile);
    // A tile can be combined with a path only when one frame is picked: the same options without
    // --frame are in the refused list. Both numbers go into the default name, the frame first.
    const Parsed both =
        parse({"a.sdl", "--path", "p", "--frames", "120", "--frame", "7", "--tile", "2/4"});
    ASSERT_EQ(both.result, CommandLineResult::Render) << both.err;
    EXPECT_EQ(both.settings.outputFile, "a_0007_02of04.tile");
    // Zero frames stands for a plain still picture; "--frames 0" can't be asked for on the command
    // line.
    EXPECT_EQ(parse({"a.sdl"}).settings.frames, 0);
}

// The arguments are the name, the frame and the number of frames. The number goes in before the
// last extension, so "a.b.pfm" keeps its inner dot and "fly/out.png" its directory.
TEST(RenderSettings, NamesOfFramesAndTiles) {
    EXPECT_EQ(frameFileName("out.png", 1, 120), "out_0001.png");
    EXPECT_EQ(frameFileName("fly/out.png", 120, 120), "fly/out_0120.png");
    EXPECT_EQ(frameFileName("a.b.pfm", 7, 9), "a.b_0007.pfm");
    // More digits than four when the count needs them, so the names still sort.
    EXPECT_EQ(frameFileName("out.bmp", 42, 100000), "out_000042.bmp");
    // The scene name is followed by the tile, the tile count, the frame and the frame count; a
    // frame count of zero leaves the frame out of the name.
    EXPECT_EQ(defaultTileName("scenes/showcase.sdl", 3, 16, 0, 0), "showcase_03of16.tile");
    // Tile numbers have at least two digits and widen with the count: 120 has three digits, so 7
    // is written 007.
    EXPECT_EQ(defaultTileName("s.sdl", 7, 120, 0, 0), "s_007of120.tile");
    // The frame keeps its own padding of four digits, whatever the width of the tile numbers: 12
    // becomes 0012 beside 01of04.
    EXPECT_EQ(defaultTileName("s.sdl", 1, 4, 12, 120), "s_0012_01of04.tile");
}
