// A position in space: a Point2D extended by z.
#pragma once

#include "math/ScalarFunctions.h"

#include "math/Point2D.h"

// Adds z to the inherited x and y, and exports the point as four values.
class Point3D : public Point2D {
public:
    double z = 0;

    constexpr Point3D() = default;
    constexpr Point3D(double x_, double y_, double z_) : Point2D(x_, y_), z(z_) {}
    // Hides the two-argument set of Point2D for calls on a Point3D.
    void set(double x_, double y_, double z_) { x = x_, y = y_, z = z_; }

    // The fourth value 1 makes a matrix's translation apply.
    void getDoubles(double out[4]) const { out[0] = x, out[1] = y, out[2] = z, out[3] = 1.0; }
    void getFloats(float out[4]) const {
        out[0] = toFloat(x), out[1] = toFloat(y), out[2] = toFloat(z), out[3] = 1.0f;
    }
    bool operator==(const Point3D&) const = default;
};
