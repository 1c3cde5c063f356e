// Flat textures: procedural patterns and bilinear image lookup at surface coordinates (u, v).
#pragma once

#include "math/ColorRGB.h"

class RGBApixmap;

class ProceduralTexture {
public:
    // The colour of type 1 (checkerboard) or 2 (radial gradient) with the six parameters.
    ColorRGB colour(int type, double u, double v, const double params[6]) const;

    static ColorRGB checkerboard(double u, double v, int nu, int nv);
    static ColorRGB radialGradient(double u, double v, const ColorRGB& c1, const ColorRGB& c2);
};

// Bilinear lookup; v = 0 is the bottom row of the picture.
ColorRGB imageColour(const RGBApixmap& image, double u, double v);
