// The viewer's command line: the scene file among the options, the options, refusals, help.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "app/ViewerCommandLine.h"

namespace {
// Runs the viewer's command line parser on argument lists and compares what comes back: the start
// decision, the parsed settings and the text written to the two streams. The parse helper gathers
// all of these into one value, so a test can check that nothing else was printed as well as what
// was. The cases cover runs, refusals and help in turn.
struct Parsed {
    ViewerStart start;
    ViewerCommandLine line;
    std::string out, err;
};

// The list is taken by value because the program name is put in front of it, as in a real argv;
// the cases therefore hold only what follows that name.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "sdlview");
    Parsed p;
    std::ostringstream out, err;
    p.start = parseViewerCommandLine(int(args.size()), args.data(), p.line, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}
} // namespace

TEST(ViewerCommandLine, SceneFileAndOptions) {
    // hardware_concurrency() may return 0 when the number is unknown; the expected default is then
    // one thread.
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    // The first of two file names wins. After "--" nothing is an option any more: -odd.sdl is the
    // scene, and the last --threads is not refused for its missing value. A lone "-" is a scene
    // name too, and 256 is the highest count accepted.
    const struct {
        std::vector<const char*> args;
        std::string scene;
        int threads;
        bool watch;
    } cases[] = {
        {{}, "scene.sdl", cores, false},
        {{"a.sdl", "b.sdl"}, "a.sdl", cores, false},
        {{"--threads", "3", "a.sdl"}, "a.sdl", 3, false},
        {{"a.sdl", "--threads=1", "--watch"}, "a.sdl", 1, true},
        {{"--watch", "--", "-odd.sdl", "--threads"}, "-odd.sdl", cores, true},
        {{"-", "--threads", "256"}, "-", 256, false},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.start, ViewerStart::Run) << p.err;
        EXPECT_EQ(p.line.sceneFile, c.scene);
        EXPECT_EQ(p.line.threads, c.threads) << c.scene;
        EXPECT_EQ(p.line.watch, c.watch) << c.scene;
        EXPECT_TRUE(p.out.empty() && p.err.empty());
    }
}

TEST(ViewerCommandLine, UnusableArgumentsGiveOneLine) {
    // 0 and 257 lie just outside the range on either side, and 2x starts with a valid number but
    // does not end with it. Both spellings, "--threads N" and "--threads=N", must give the same
    // message.
    const struct {
        std::vector<const char*> args;
        std::string err;
    } cases[] = {
        {{"--threads", "0"}, "sdlview -> --threads takes a whole number from 1 to 256 [0].\n"},
        {{"a.sdl", "--threads=257"},
         "sdlview -> --threads takes a whole number from 1 to 256 [257].\n"},
        {{"--threads", "2x"}, "sdlview -> --threads takes a whole number from 1 to 256 [2x].\n"},
        {{"a.sdl", "--threads"}, "sdlview -> --threads needs a number of threads (see --help).\n"},
        {{"--fast", "a.sdl"}, "sdlview -> unknown option [--fast] (see --help).\n"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.start, ViewerStart::Error);
        // Comparing the whole text also proves that there is one line only and that it ends with a
        // newline.
        EXPECT_EQ(p.err, c.err);
        EXPECT_TRUE(p.out.empty());
    }
}

TEST(ViewerCommandLine, HelpListsTheOptionsKeysAndMouse) {
    for (const char* flag : {"--help", "-h"}) {
        // --bogus alone would be refused as an unknown option; placed after the help flag it must
        // not turn help into an error.
        const Parsed p = parse({"a.sdl", flag, "--bogus"});
        EXPECT_EQ(p.start, ViewerStart::Help);
        EXPECT_TRUE(p.err.empty());
        // The fragments that start with a newline and two spaces match only at the start of a help
        // line, so a key letter inside a sentence does not count.
        for (const char* text :
             {"usage: sdlview [--threads N] [--watch] [scene.sdl]", "--threads N", "--watch",
              "\n  R r ", "\n  o O ", "\n  q ", "\n  Q ", "\n  0 ", "\n  space ", "\n  J j ",
              "\n  T t ", "\n  Esc ", "left click", "left drag", "right drag"})
            EXPECT_NE(p.out.find(text), std::string::npos) << text;
    }
}
