// The files a scene is read from, found through its includes, and the changes to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "math/Random.h"
#include "scene/SceneFileWatch.h"
#include "scene/SceneTestSupport.h"

using scenetest::relativeName;
using testsupport::TempDir;

// Writes small scene trees and checks which files a watch collects from them and when it reports a
// change. The call to watch() sets the list and the state to compare with; a changed() that
// returns true also takes the new state as its base, so the next call returns false until
// something else happens.
TEST(SceneFileWatch, FindsTheFilesThroughIncludesAndDefinitions) {
    TempDir dir;
    const std::string a = relativeName(dir, "a.sdl"), b = relativeName(dir, "b.sdl"),
                      c = relativeName(dir, "c.sdl");
    dir.write("a.sdl", "! INCLUDE not-this.sdl\n"
                       "INCLUDE " +
                           b +
                           "\n"
                           "DEF d { IMAGETEXTURE img.bmp 1 1 1 }\n"
                           "MESH bunny.3vn 1\n"
                           "INCLUDE " +
                           b + "\n");
    dir.write("b.sdl", "INCLUDE " + c + " INCLUDE " + a + "\n"); // circular: found once
    dir.write("c.sdl", "IMAGETEXTURE wood.bmp 0 1 1\nINCLUDE missing.sdl\n");
    seedRandom(4);
    const RandomState before = getRandomState();
    SceneFileWatch watch;
    watch.watch(a);
    // The order is level by level: first what a.sdl names, then what b.sdl adds, then c.sdl. The
    // commented-out INCLUDE is left out, the second b.sdl is not repeated, and files the test
    // never writes, such as missing.sdl, are listed all the same.
    const std::vector<std::string> expected = {a, b,          "img.bmp",    "bunny.3vn",
                                               c, "wood.bmp", "missing.sdl"};
    EXPECT_EQ(watch.getFiles(), expected);
    EXPECT_EQ(getRandomState().x0, before.x0) << "watching draws no random numbers";
}

TEST(SceneFileWatch, EachChangeIsSeenOnce) {
    TempDir dir;
    const std::string a = relativeName(dir, "a.sdl"), b = relativeName(dir, "b.sdl");
    dir.write("a.sdl", "INCLUDE " + b + " SPHERE\n");
    dir.write("b.sdl", "CUBE\n");
    SceneFileWatch watch;
    watch.watch(a);
    EXPECT_FALSE(watch.changed());

    // The steps run in order on the same files: the last one needs the removal before it.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"an included file rewritten", [&] { dir.write("b.sdl", "CUBE CUBE\n"); }},
        {"the scene file's time alone",
         [&] {
             namespace fs = std::filesystem;
             // The contents stay as they are, so only the time can give this change away.
             fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(3));
         }},
        {"an included file removed", [&] { std::filesystem::remove(b); }},
        {"and made again", [&] { dir.write("b.sdl", "CUBE\n"); }},
    };
    for (const auto& c : changes) {
        c.change();
        EXPECT_TRUE(watch.changed()) << c.name;
        EXPECT_FALSE(watch.changed()) << c.name << ": seen once";
    }
}
