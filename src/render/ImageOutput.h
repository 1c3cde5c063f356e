// Writing the rendered picture as PNG, BMP or PFM, chosen by the file name's extension, whole
// or cropped to a region.
#pragma once

#include <string>
#include <vector>

#include "image/PngWriter.h"
#include "image/RGBApixmap.h"
#include "math/ColorRGB.h"
#include "trace/TraceOptions.h"

enum class ImageType { None, PNG, BMP, PFM };

// By the extension, in any letter case; None for anything else.
ImageType imageTypeOf(const std::string& fileName);

// Why the file could not be written, found before any work is done; empty when it can be.
std::string outputProblem(const std::string& fileName);

// Writes the part of the picture (window pixels, origin at the lower-left corner) through the
// pixmap's, the PNG or the PFM writer, which report their own failures: PNG and BMP from the
// 8-bit picture, PFM from the traced colours (row-major from the bottom row, as image). A PNG is
// compressed on pngThreads threads (0: the caller's).
bool writeImageFile(const RGBApixmap& image, const std::vector<ColorRGB>& colours,
                    const PixelRect& part, const std::string& fileName,
                    int pngLevel = DEFAULT_PNG_LEVEL, int pngThreads = 0);
