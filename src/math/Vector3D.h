// A direction, displacement or surface normal in space, and point/vector arithmetic.
#pragma once

#include "math/ScalarFunctions.h"

#include <cmath>

#include "math/Point3D.h"

class Vector3D {
public:
    double x = 0, y = 0, z = 0;

    constexpr Vector3D() = default;
    constexpr Vector3D(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit constexpr Vector3D(const Point3D& p) : x(p.x), y(p.y), z(p.z) {}
    void set(double x_, double y_, double z_) { x = x_, y = y_, z = z_; }

    double length() const { return std::sqrt(x * x + y * y + z * z); }
    void normalize() {
        double len = length();
        if (len != 0) x /= len, y /= len, z /= len;
    }
    void negate() { x = -x, y = -y, z = -z; }

    Vector3D operator+(const Vector3D& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vector3D operator-(const Vector3D& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vector3D operator-() const { return {-x, -y, -z}; }
    Vector3D operator*(double s) const { return {x * s, y * s, z * s}; }
    Vector3D operator/(double s) const { return {x / s, y / s, z / s}; }
    Vector3D& operator+=(const Vector3D& b) { x += b.x, y += b.y, z += b.z; return *this; }
    Vector3D& operator-=(const Vector3D& b) { x -= b.x, y -= b.y, z -= b.z; return *this; }
    Vector3D& operator*=(double s) { x *= s, y *= s, z *= s; return *this; }
    Vector3D& operator/=(double s) { x /= s, y /= s, z /= s; return *this; }

    double dot(const Vector3D& b) const { return x * b.x + y * b.y + z * b.z; }
    Vector3D cross(const Vector3D& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    // Angle in radians between normalised copies of both vectors.
    double angle(const Vector3D& b) const {
        Vector3D a1 = *this, b1 = b;
        a1.normalize(), b1.normalize();
        // Rounding can put the dot of two unit vectors a hair beyond 1, where acos has no value.
        const double c = a1.dot(b1);
        return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
    }

    void getDoubles(double out[4]) const { out[0] = x, out[1] = y, out[2] = z, out[3] = 1.0; }
    void getFloats(float out[4]) const {
        out[0] = toFloat(x), out[1] = toFloat(y), out[2] = toFloat(z), out[3] = 1.0f;
    }
    bool operator==(const Vector3D&) const = default;
};

inline Vector3D operator*(double s, const Vector3D& v) { return v * s; }
inline Vector3D cross(const Vector3D& a, const Vector3D& b) { return a.cross(b); }
inline Vector3D normalized(Vector3D v) { v.normalize(); return v; }

// Points have no algebra of their own; these are the displacements between them.
inline Point3D operator+(const Point3D& p, const Vector3D& v) {
    return {p.x + v.x, p.y + v.y, p.z + v.z};
}
inline Point3D operator-(const Point3D& p, const Vector3D& v) {
    return {p.x - v.x, p.y - v.y, p.z - v.z};
}
inline Vector3D operator-(const Point3D& a, const Point3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Newell normals: not normalised; length twice the area, counter-clockwise side.
Vector3D newellNormal(const Point3D& p1, const Point3D& p2, const Point3D& p3);
Vector3D newellNormal(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4);
