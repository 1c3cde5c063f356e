// Writing a pixmap as an 8-bit RGB PNG file (the batch renderer's image output).
#pragma once

#include <string>

#include "image/RGBApixmap.h"

// The PNG's first row is the image's top row (pixmap row 0 is the bottom); alpha is dropped.
// A failure prints one line and returns false; no partial file is left behind.
bool writePNGFile(const RGBApixmap& image, const std::string& fileName);
