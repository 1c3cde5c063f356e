// Writing linear colours as a floating-point PFM file (the batch renderer's output for
// post-processing).
#pragma once

#include <string>
#include <vector>

#include "math/ColorRGB.h"

// width x height colours, row-major from the bottom row, as PFM stores them: the header
// "PF\n<width> <height>\n-1\n" (a negative scale: little-endian), then three 32-bit floats
// per pixel, bottom row first. The values are those traced, before any 8-bit conversion;
// beyond the range of a float they become infinite. A failure prints one line and returns
// false; no partial file is left behind.
bool writePFMFile(const std::vector<ColorRGB>& pixels, int width, int height,
                  const std::string& fileName);
