// An unbounded RGB colour and the fourteen named colours.
#pragma once

#include "math/ScalarFunctions.h"

// Holds a colour as three doubles and does its arithmetic channel by channel, against another
// colour or one scalar. Results may leave the range 0 to 1, in either direction, and stay there
// until clamp is called. The exporters write four elements, the last being a constant 1, so
// callers must supply arrays of at least four.
class ColorRGB {
public:
    double r = 0, g = 0, b = 0;

    constexpr ColorRGB() = default;
    constexpr ColorRGB(double r_, double g_, double b_) : r(r_), g(g_), b(b_) {}
    void set(double r_, double g_, double b_) { r = r_, g = g_, b = b_; }

    ColorRGB operator+(const ColorRGB& d) const { return {r + d.r, g + d.g, b + d.b}; }
    ColorRGB operator-(const ColorRGB& d) const { return {r - d.r, g - d.g, b - d.b}; }
    ColorRGB operator*(const ColorRGB& d) const { return {r * d.r, g * d.g, b * d.b}; }
    // Nothing tests the divisor: in IEEE arithmetic a zero channel of d gives infinity, or NaN for
    // 0 / 0, in that channel alone.
    ColorRGB operator/(const ColorRGB& d) const { return {r / d.r, g / d.g, b / d.b}; }
    ColorRGB operator+(double s) const { return {r + s, g + s, b + s}; }
    ColorRGB operator-(double s) const { return {r - s, g - s, b - s}; }
    ColorRGB operator*(double s) const { return {r * s, g * s, b * s}; }
    ColorRGB operator/(double s) const { return {r / s, g / s, b / s}; }
    // Each channel reads only its own counterpart, so d may be this same object in the compound
    // operators.
    ColorRGB& operator+=(const ColorRGB& d) { r += d.r, g += d.g, b += d.b; return *this; }
    ColorRGB& operator-=(const ColorRGB& d) { r -= d.r, g -= d.g, b -= d.b; return *this; }
    ColorRGB& operator*=(const ColorRGB& d) { r *= d.r, g *= d.g, b *= d.b; return *this; }
    ColorRGB& operator/=(const ColorRGB& d) { r /= d.r, g /= d.g, b /= d.b; return *this; }
    ColorRGB& operator+=(double s) { r += s, g += s, b += s; return *this; }
    ColorRGB& operator-=(double s) { r -= s, g -= s, b -= s; return *this; }
    ColorRGB& operator*=(double s) { r *= s, g *= s, b *= s; return *this; }
    ColorRGB& operator/=(double s) { r /= s, g /= s, b /= s; return *this; }

    // The weights add up to 1, so a grey keeps its value: white gives 1, pure green 0.59.
    static double luminance(const ColorRGB& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
    static ColorRGB greyOf(const ColorRGB& c) {
        double l = luminance(c);
        return {l, l, l};
    }
    void clamp() {
        // Each channel is cut off by itself, so proportions can change: (2, 1, 0.5) becomes (1, 1,
        // 0.5). A NaN fails both comparisons and stays NaN.
        r = r < 0 ? 0 : (r > 1 ? 1 : r);
        g = g < 0 ? 0 : (g > 1 ? 1 : g);
        b = b < 0 ? 0 : (b > 1 ? 1 : b);
    }
    void getDoubles(double out[4]) const { out[0] = r, out[1] = g, out[2] = b, out[3] = 1.0; }
    void getFloats(float out[4]) const {
        out[0] = toFloat(r), out[1] = toFloat(g), out[2] = toFloat(b), out[3] = 1.0f;
    }
    bool operator==(const ColorRGB&) const = default;
};

inline constexpr ColorRGB BLACK{0, 0, 0};
inline constexpr ColorRGB BLUE{0, 0, 1};
inline constexpr ColorRGB GREEN{0, 1, 0};
inline constexpr ColorRGB CYAN{0, 1, 1};
inline constexpr ColorRGB RED{1, 0, 0};
inline constexpr ColorRGB MAGENTA{1, 0, 1};
inline constexpr ColorRGB SADDLE_BROWN{0.54, 0.27, 0.07};
inline constexpr ColorRGB SIENNA{0.62, 0.32, 0.18};
inline constexpr ColorRGB PERU{0.8, 0.52, 0.25};
inline constexpr ColorRGB DARK_GREY{0.25, 0.25, 0.25};
inline constexpr ColorRGB GREY{0.5, 0.5, 0.5};
inline constexpr ColorRGB LIGHT_GREY{0.75, 0.75, 0.75};
inline constexpr ColorRGB YELLOW{1, 1, 0};
inline constexpr ColorRGB WHITE{1, 1, 1};
