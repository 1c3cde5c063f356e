// What one batch render is asked to do, read from its command line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "trace/BlockTracer.h"

struct RenderSettings {
    std::string sceneFile;
    std::string outputFile; // empty: the scene's base name with ".png"
    int width = 320, height = 240;
    TraceOptions trace; // the viewer's defaults
    bool seedGiven = false;
    std::uint32_t seed = 0;
    int threads = 0; // 0: the viewer's single sequence of random numbers, no workers
    bool quiet = false;
    bool stats = false;
    // --pick x,y: the ray tree of that pixel (from the top-left corner) instead of an image.
    bool pick = false;
    int pickX = 0, pickY = 0;
};

enum class CommandLineResult { Render, Help, Error };

// Reads the arguments into settings. Help goes to out; an unusable argument gives one line on
// err.
CommandLineResult parseRenderCommandLine(int argc, const char* const* argv,
                                         RenderSettings& settings, std::ostream& out,
                                         std::ostream& err);

// "scenes/room.sdl" renders to "room.png" in the working directory.
std::string defaultOutputName(const std::string& sceneFile);
