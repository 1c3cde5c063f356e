// A direction or displacement in the plane.
#pragma once

#include <cmath>

#include "math/Point2D.h"

class Vector2D {
public:
    double x = 0, y = 0;

    constexpr Vector2D() = default;
    constexpr Vector2D(double x_, double y_) : x(x_), y(y_) {}
    explicit constexpr Vector2D(const Point2D& p) : x(p.x), y(p.y) {}
    void set(double x_, double y_) { x = x_, y = y_; }

    double length() const { return std::sqrt(x * x + y * y); }
    void normalize() {
        double len = length();
        if (len != 0) x /= len, y /= len;
    }
    void negate() { x = -x, y = -y; }

    Vector2D operator+(const Vector2D& b) const { return {x + b.x, y + b.y}; }
    Vector2D operator-(const Vector2D& b) const { return {x - b.x, y - b.y}; }
    Vector2D operator*(double s) const { return {x * s, y * s}; }
    Vector2D operator/(double s) const { return {x / s, y / s}; }
    Vector2D& operator+=(const Vector2D& b) { x += b.x, y += b.y; return *this; }
    Vector2D& operator-=(const Vector2D& b) { x -= b.x, y -= b.y; return *this; }
    Vector2D& operator*=(double s) { x *= s, y *= s; return *this; }
    Vector2D& operator/=(double s) { x /= s, y /= s; return *this; }

    double dot(const Vector2D& b) const { return x * b.x + y * b.y; }
    // Angle in radians between normalised copies of both vectors.
    double angle(const Vector2D& b) const {
        Vector2D a1 = *this, b1 = b;
        a1.normalize(), b1.normalize();
        // Rounding can put the dot of two unit vectors a hair beyond 1, where acos has no value.
        const double c = a1.dot(b1);
        return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
    }
    bool operator==(const Vector2D&) const = default;
};
