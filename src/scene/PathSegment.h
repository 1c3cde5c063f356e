// A line recorded while ray tracing (a ray or a normal), drawn over the traced image.
#pragma once

#include "math/ColorRGB.h"
#include "math/Point3D.h"

struct PathSegment {
    Point3D from;
    Point3D to;
    ColorRGB colour;
};
