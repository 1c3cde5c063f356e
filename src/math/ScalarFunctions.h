// Scalar helpers shared by geometry, shading and textures.
#pragma once

#include <cfloat>
#include <cmath>

inline constexpr double PI = 3.141592653589793;

// Single precision for OpenGL: values beyond its range saturate instead of being converted with
// undefined behaviour.
inline float toFloat(double x) {
    if (x > FLT_MAX) return FLT_MAX;
    if (x < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(x);
}

inline double absValue(double x) {
    return x >= 0 ? x : -x;
}
inline double sqr(double x) {
    return x * x;
}
inline double cube(double x) {
    return x * x * x;
}
inline double pow4(double x) {
    return x * x * x * x;
}

// base^exponent. Whole exponents n up to 1024 (the shininess and spot exponents materials and
// lights use) by repeated squaring: several times faster than std::pow, with a relative error
// of at most about n units in the last place (exact for 0, 1 and 2), far below a colour's
// resolution. Other exponents through std::pow.
inline double power(double base, double exponent) {
    if (!(exponent >= 0 && exponent <= 1024)) return std::pow(base, exponent);
    unsigned n = static_cast<unsigned>(exponent);
    if (n != exponent) return std::pow(base, exponent);
    double result = 1;
    for (;;) {
        if (n & 1) result *= base;
        n >>= 1;
        if (n == 0) return result;
        base *= base;
    }
}

inline double cubeRoot(double x) {
    if (x > 0) return std::pow(x, 1.0 / 3.0);
    if (x < 0) return -std::pow(-x, 1.0 / 3.0);
    return 0.0;
}

// x - floor(x) rounds to exactly 1 for a negative x a hair below an integer (-1e-17, say); the
// largest double below 1 keeps the result in [0, 1), as texture lookups need.
// Truncation toward zero to a 32-bit int; values beyond its range saturate and NaN gives 0,
// where a plain conversion would be undefined.
inline int truncToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}
inline int floorToInt(double x) {
    return truncToInt(std::floor(x));
}

inline double frac(double x) {
    const double f = x - std::floor(x);
    return f == 1 ? 0x1.fffffffffffffp-1 : f;
}
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
inline double radToDeg(double x) {
    return x * 180.0 / PI;
}
inline double degToRad(double x) {
    return x * PI / 180.0;
}

// Polar angle of (x, y) in [0, 2*pi); the angle of (0, 0) is pi/2.
inline double fullAngle(double y, double x) {
    if (absValue(x) <= 1e-12) return y >= 0 ? PI / 2 : 3 * PI / 2;
    double t = std::atan(y / x);
    if (x < 0)
        t += PI;
    else if (y < 0)
        t += 2 * PI;
    return t;
}

// phi is acos(z) without dividing by r: callers pass unit vectors.
inline void toSpherical(double x, double y, double z, double& r, double& theta, double& phi) {
    r = std::sqrt(x * x + y * y + z * z);
    theta = fullAngle(y, x);
    phi = std::acos(z);
}
