// What one batch render is asked to do, read from its command line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "image/PngWriter.h"

#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "trace/BlockTracer.h"

// Big enough for posters, small enough that the colour and 8-bit pictures fit in memory.
constexpr int MAX_PICTURE_EDGE = 16384;
constexpr long long MAX_PICTURE_PIXELS = 8192LL * 8192LL;

struct RenderSettings {
    std::string sceneFile;
    std::string outputFile; // empty: the scene's base name with ".png"
    int width = 640, height = 480;
    // The viewer's options, but one-pixel blocks over the whole picture (--viewer-frame: the
    // viewer's layout with its black frame).
    TraceOptions trace = [] {
        TraceOptions o;
        o.blockSize = 1;
        o.layout = FrameLayout::Full;
        return o;
    }();
    bool seedFromClock = false; // --seed clock
    std::uint32_t seed = 0;
    int threads = 0;                // 0: the viewer's single sequence of random numbers, no workers
    int pngLevel = BATCH_PNG_LEVEL; // zlib's level for PNG files
    bool quiet = false;
    bool stats = false;
    bool strict = false; // any problem while reading: no picture
    // What the camera becomes after the scene file's settings.
    std::optional<Point3D> eye, look;
    std::optional<Vector3D> up;
    std::optional<double> angle;
    // --region in picture pixels from the top-left corner, x0 <= x < x1, y0 <= y < y1; the
    // window rectangle the trace takes is in trace.region.
    bool region = false;
    int regionX0 = 0, regionY0 = 0, regionX1 = 0, regionY1 = 0;
    bool crop = false; // write only the region
    // --pick x,y: the ray tree of that pixel (from the top-left corner) instead of an image.
    bool pick = false;
    int pickX = 0, pickY = 0;
    // --tile K/N: one band of the picture into a tile file (trace/TileBand.h). The numbers
    // are checked against the picture by the run.
    bool tile = false;
    int tileK = 0, tileN = 0;
    // --path FILE --frames N [--frame K]: a fly-through of N frames along the camera path,
    // or its frame K alone (oneFrame; the run checks K); frames 0 without a path.
    std::string pathFile;
    int frames = 0;
    bool oneFrame = false;
    int frame = 0;
};

enum class CommandLineResult { Render, Help, Error };

// Reads the arguments into settings. Help goes to out; an unusable argument gives one line on
// err.
CommandLineResult parseRenderCommandLine(int argc, const char* const* argv,
                                         RenderSettings& settings, std::ostream& out,
                                         std::ostream& err);

// "scenes/room.sdl" renders to "room.png" in the working directory.
std::string defaultOutputName(const std::string& sceneFile);

// The file of frame k of a fly-through of `frames` frames: the number before the extension,
// with at least four digits ("fly/out.png" gives "fly/out_0007.png").
std::string frameFileName(const std::string& outputFile, int k, int frames);

// The default name of tile k of n: "room_03of16.tile", with the frame's number for a frame of
// a fly-through ("room_0007_03of16.tile").
std::string defaultTileName(const std::string& sceneFile, int k, int n, int frame, int frames);
