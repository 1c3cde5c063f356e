// A point or spot light in world coordinates.
#pragma once

#include "math/ColorRGB.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

struct Light {
    Point3D position;
    ColorRGB colour; // used for diffuse and specular light
    bool isSpot = false;
    Vector3D spotDirection; // need not be of unit length
    double spotCutoff = 0;  // half-angle of the cone, degrees
    double spotExponent = 0;
};
