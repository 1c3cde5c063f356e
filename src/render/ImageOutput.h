// Writing the rendered picture as PNG or BMP, chosen by the file name's extension.
#pragma once

#include <string>

#include "image/RGBApixmap.h"

enum class ImageType { None, PNG, BMP };

// By the extension, in any letter case; None for anything else.
ImageType imageTypeOf(const std::string& fileName);

// Why the file could not be written, found before any work is done; empty when it can be.
std::string outputProblem(const std::string& fileName);

// Writes through the pixmap's or the PNG writer, which report their own failures.
bool writeImageFile(const RGBApixmap& image, const std::string& fileName);
