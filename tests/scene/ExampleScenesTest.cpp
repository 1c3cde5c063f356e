// The example scenes: each loads without an error message and makes the objects it describes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "scene/Scene.h"
#include "support/TestSupport.h"

namespace {

// Top-level objects of each scene, those handed over by INCLUDE included.
const std::map<std::string, std::size_t> expectedObjects = {
    {"scenes/primitives.sdl", 6},   {"scenes/materials.sdl", 7},  {"scenes/textures.sdl", 6},
    {"scenes/definitions.sdl", 22}, {"scenes/csg.sdl", 4},        {"scenes/motionblur.sdl", 5},
    {"scenes/showcase.sdl", 29},    {"scenes/parts/lamp.sdl", 3}, {"scenes/terrain.sdl", 3},
    {"scenes/surfaces.sdl", 12},    {"scenes/meshes.sdl", 10},
};

} // namespace

TEST(ExampleScenes, EachLoadsWithoutAnErrorMessage) {
    for (const auto& [file, objects] : expectedObjects) {
        SCOPED_TRACE(file);
        Scene s;
        const std::string out = testsupport::captureStdout([&] { s.readFromFile(file); });
        EXPECT_TRUE(s.isLoaded());
        // Error messages name a class operation: "Class::operation() -> ...".
        EXPECT_EQ(out.find("() -> "), std::string::npos) << out;
        EXPECT_EQ(s.objects.size(), objects);
        EXPECT_FALSE(s.lights.empty());
    }
}

TEST(ExampleScenes, EveryScenesFileIsListedAndStartsWithItsDescription) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator("scenes")) {
        if (entry.path().extension() != ".sdl") continue;
        const std::string name = entry.path().generic_string();
        EXPECT_EQ(expectedObjects.count(name), 1u) << name << " is not in the table";
        EXPECT_EQ(testsupport::readFile(name).rfind("! ", 0), 0u) << name;
    }
}
