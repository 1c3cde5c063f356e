// Painting a ray-trace run into an 8-bit picture.
#include "trace/TraceCanvas.h"

#include <algorithm>
#include <cmath>

TraceCanvas::TraceCanvas(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)), image(height, width) {
    // A picture too large to hold stays empty and ignores the painting.
    if (image.getNumCols() != width || image.getNumRows() != height) width = height = 0;
}

void TraceCanvas::fillRect(int x1, int y1, int x2, int y2, const ColorRGB& colour) {
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, width), y2 = std::min(y2, height);
    const RGBA p = colourPixel(colour);
    if (x2 == x1 + 1 && y2 == y1 + 1) { // a block of one pixel, the batch renderer's default
        image.setPixel(x1, y1, p);
        return;
    }
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) image.setPixel(x, y, p);
}

void TraceCanvas::rowFinished(int, int) {}

void TraceCanvas::imageNormalized(const std::vector<ColorRGB>& pixels) {
    if (pixels.size() != std::size_t(width) * std::size_t(height)) return;
    RGBA* out = image.getPixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = colourPixel(pixels[i]);
}
