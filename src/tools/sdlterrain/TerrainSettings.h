// What one sdlterrain run is asked to do, read from its command line.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "math/Rect2D.h"

struct TerrainSettings {
    enum class Source { Generate, Image };
    Source source = Source::Generate;
    // generate
    int size = 0;
    std::array<double, 4> corners{}; // h00, h01, h10, h11
    double amplitude = 0;
    double roughness = 0;
    std::uint32_t seed = 0;
    // from-bmp
    std::string imageFile;
    double heightScale = 0;
    // both
    Rect2D rect;
    bool seaLevelGiven = false;
    double seaLevel = 0;
    double waveHeight = 5; // the terrain's own
    bool rockLevelGiven = false;
    double rockLevel = 0;
    std::string outputFile;
    std::string previewFile; // empty: no preview
};

enum class TerrainCommandLineResult { Run, Help, Error };

// Reads the arguments into settings. Help goes to out; an unusable argument gives one line on
// err.
TerrainCommandLineResult parseTerrainCommandLine(int argc, const char* const* argv,
                                                 TerrainSettings& settings, std::ostream& out,
                                                 std::ostream& err);
