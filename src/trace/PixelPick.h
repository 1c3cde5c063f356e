// Picking one pixel: its block traced again with a recorder, as a run with workers traces it,
// giving the ray tree as text and as lines to draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/ColorRGB.h"
#include "scene/PathSegment.h"
#include "trace/BlockTracer.h"
#include "trace/TraceOptions.h"

class Camera;
class Scene;

struct PixelPick {
    bool traced = false; // false for the black frame and outside the window
    BlockTracer::BlockPlace place;
    ColorRGB colour; // the block's
    std::string text;
    std::vector<PathSegment> lines;
};

// Pixel (x, y) counts from the window's top-left corner, as the mouse and image files do. The
// block draws from (seed, its number), so its colour is the one a run with a plan of that seed
// paints; the calling thread's random sequence is left as it was.
PixelPick pickPixel(const Scene& scene, const Camera& camera, int windowWidth, int windowHeight,
                    const TraceOptions& options, std::uint32_t seed, int x, int y);
