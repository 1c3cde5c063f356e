// One vertex of a terrain grid: its height, normal, image colour and water mark.
#pragma once

#include "math/ColorRGB.h"
#include "math/Vector3D.h"

struct TerrainCell {
    double height = 0;
    Vector3D normal;
    ColorRGB color; // the image's colour, shown when the terrain uses its cell colours
    bool isWater = false;
};
