// A position in the plane.
#pragma once

// Holds two coordinates that start at 0 and compare exactly, without a tolerance.
class Point2D {
public:
    double x = 0, y = 0;

    constexpr Point2D() = default;
    constexpr Point2D(double x_, double y_) : x(x_), y(y_) {}
    void set(double x_, double y_) { x = x_, y = y_; }
    bool operator==(const Point2D&) const = default;
};
