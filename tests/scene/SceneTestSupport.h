// Reading small scene texts in tests: a temporary directory, the scene and what it printed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "scene/Scene.h"
#include "support/TestSupport.h"

namespace scenetest {

struct Loaded {
    std::unique_ptr<Scene> scene;
    std::string output; // everything the read printed
    std::string file;   // the name it was read under
};

// A path inside dir as the scene language can name it (an identifier: no leading "/" or "..").
inline std::string relativeName(const testsupport::TempDir& dir, const std::string& name) {
    return std::filesystem::relative(dir.path(), std::filesystem::current_path()).string() + "/" +
           name;
}

// Writes sdl and a line end to name in dir (relative to the working directory, so INCLUDE can
// name it) and reads it into a new scene. The line end makes sure the last token is delivered.
inline Loaded load(const testsupport::TempDir& dir, const std::string& sdl,
                   const std::string& name = "scene.sdl") {
    Loaded l;
    dir.write(name, sdl + "\n");
    l.file = relativeName(dir, name);
    l.scene = std::make_unique<Scene>();
    l.output = testsupport::captureStdout([&] { l.scene->readFromFile(l.file); });
    return l;
}

// The two lines around the statements of a file that read without error.
inline std::string loadingLines(const std::string& file, int count, const std::string& inner = "") {
    return "Loading SDL-file [" + file + "]...\n" + inner + "  -> " + std::to_string(count) +
           " geometric objects loaded for [" + file + "].\n";
}

// The parser's message for text at a line.
inline std::string parserMessage(const std::string& text, int line) {
    return "Scene::getGeometricObject() -> " + text + " at line #" + std::to_string(line) + ".\n";
}

} // namespace scenetest
