// Flat textures: the checkerboard, the radial gradient and the bilinear image lookup.
#include "scene/ProceduralTexture.h"

#include <cmath>

#include "image/RGBApixmap.h"
#include "math/ScalarFunctions.h"

namespace {

int clampIndex(int i, int size) {
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

ColorRGB pixelColour(const RGBApixmap& image, int col, int row) {
    ColorRGB c;
    image.getPixelColor(clampIndex(col, image.getNumCols()), clampIndex(row, image.getNumRows()),
                        c.r, c.g, c.b);
    return c;
}

ColorRGB lerpColour(const ColorRGB& a, const ColorRGB& b, double t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)};
}

} // namespace

// Types other than 1 and 2 give white, the colour that leaves a material unchanged.
ColorRGB ProceduralTexture::colour(int type, double u, double v, const double params[6]) const {
    switch (type) {
    case 1:
        return checkerboard(u, v, truncToInt(params[0]), truncToInt(params[1]));
    case 2:
        return radialGradient(u, v, ColorRGB(params[0], params[1], params[2]),
                              ColorRGB(params[3], params[4], params[5]));
    default:
        return WHITE;
    }
}

ColorRGB ProceduralTexture::checkerboard(double u, double v, int nu, int nv) {
    const long long n = static_cast<long long>(floorToInt(nu * u)) + floorToInt(nv * v);
    return n % 2 != 0 ? WHITE : BLACK;
}

ColorRGB ProceduralTexture::radialGradient(double u, double v, const ColorRGB& c1,
                                           const ColorRGB& c2) {
    const double r = std::sqrt(sqr(u - 0.5) + sqr(v - 0.5));
    return c1 + (c2 - c1) * (r / std::sqrt(2.0));
}

// The four pixels are clamped to the image: for ordinary images and u, v in [0, 1) this changes
// nothing, while an image of one row or column is read as that row or column stretched out
// instead of outside its pixels. An image without pixels gives black.
ColorRGB imageColour(const RGBApixmap& image, double u, double v) {
    const int w = image.getNumCols(), h = image.getNumRows();
    if (w <= 0 || h <= 0 || image.getPixels() == nullptr) return BLACK;
    const double x = (w - 2) * u, y = (h - 2) * v;
    const int i = floorToInt(x), j = floorToInt(y);
    double fx = frac(x), fy = frac(y);
    if (!(fx == fx)) fx = 0;
    if (!(fy == fy)) fy = 0;
    const int i1 = i < w - 1 ? i + 1 : w - 1, j1 = j < h - 1 ? j + 1 : h - 1;
    const ColorRGB c00 = pixelColour(image, i, j);
    const ColorRGB c10 = pixelColour(image, i1, j);
    const ColorRGB c01 = pixelColour(image, i, j1);
    const ColorRGB c11 = pixelColour(image, i1, j1);
    const ColorRGB top = lerpColour(c00, c10, fx);
    const ColorRGB bottom = lerpColour(c01, c11, fx);
    return lerpColour(top, bottom, fy);
}
