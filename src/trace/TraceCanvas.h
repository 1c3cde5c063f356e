// The 8-bit picture of a ray-trace run, painted block by block; the viewer and the batch
// renderer both show exactly these pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "image/RGBApixmap.h"
#include "math/ColorRGB.h"
#include "trace/BlockTracer.h"

// One colour component as an 8-bit value: NaN is 0, the rest is clamped to [0, 1] and
// rounded to the nearest of the 256 steps.
inline std::uint8_t colourByte(double c) {
    if (!(c > 0)) return 0; // NaN too
    if (c >= 1) return 255;
    // std::lround of c * 255 (halves away from zero) without the library call: the fraction of
    // a positive value below 256 is exact.
    const double x = c * 255;
    const int whole = int(x);
    return std::uint8_t(whole + (x - whole >= 0.5 ? 1 : 0));
}
inline RGBA colourPixel(const ColorRGB& c) { // alpha 255
    return RGBA(colourByte(c.r), colourByte(c.g), colourByte(c.b), 255);
}

class TraceCanvas : public TraceSink {
public:
    // A picture of the window's size; its pixels start as they are given (black, or what
    // the OpenGL drawing left).
    TraceCanvas(int width, int height);

    void fillRect(int x1, int y1, int x2, int y2, const ColorRGB& colour) override;
    void rowFinished(int rowsDone, int rowCount) override;
    void imageNormalized(const std::vector<ColorRGB>& pixels) override;
    // Filling only stores pixels: disjoint blocks may be filled at the same time.
    bool fillsConcurrently() const override { return true; }

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    RGBApixmap& getImage() { return image; }
    const RGBApixmap& getImage() const { return image; }

private:
    int width, height;
    RGBApixmap image;
};
