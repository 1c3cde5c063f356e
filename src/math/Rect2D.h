// An axis-aligned rectangle given by two corners (left, top, right, bottom).
#pragma once

// Stores two corners as given, without sorting them; width and height are absolute differences, so
// left = 4 and right = 1 still give 3.
class Rect2D {
public:
    double left = 0, top = 0, right = 0, bottom = 0;

    constexpr Rect2D() = default;
    constexpr Rect2D(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    void set(double l, double t, double r, double b) { left = l, top = t, right = r, bottom = b; }

    double width() const { return left > right ? left - right : right - left; }
    double height() const { return top > bottom ? top - bottom : bottom - top; }
    // A height of 0 gives infinity, or NaN if the width is 0 too.
    double aspect() const { return width() / height(); }
    bool operator==(const Rect2D&) const = default;
};
