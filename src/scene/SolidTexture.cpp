// Solid textures: value noise, turbulence, the marble spline and the nine colour functions.
#include "scene/SolidTexture.h"

#include <climits>
#include <cmath>

#include "math/Random.h"
#include "math/ScalarFunctions.h"

namespace {

// n rem 2 with the sign of n, as a grey level (so negative odd n gives -1).
ColorRGB greyOfRem2(long long n) {
    const double m = static_cast<double>(n % 2);
    return {m, m, m};
}

ColorRGB greyOfRem2(int n) {
    return greyOfRem2(static_cast<long long>(n));
}

} // namespace

// Until this has run, both tables hold only zeros and noise() returns 0 everywhere.
void SolidTexture::fillTables() {
    // Starting from the identity and only exchanging entries keeps each of 0 ... 255 in the table
    // exactly once.
    for (int i = 0; i < 256; ++i) perm[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 256; ++i) {
        // The index stays inside the table only as long as randomInt() returns no negative number.
        const int j = randomInt() % 256;
        const unsigned char t = perm[i];
        perm[i] = perm[j];
        perm[j] = t;
    }
    for (double& v : values) v = randomUnit();
}

// Unsigned sums: only the low eight bits matter, and lattice indices next to INT_MAX must not
// overflow.
double SolidTexture::latticeValue(int i, int j, int k) const {
    // Each index is added to the entry found for the one before, so all three decide the result.
    // The mask makes the lattice repeat every 256 steps and maps -1 to 255.
    const unsigned a = perm[static_cast<unsigned>(k) & 255u];
    const unsigned b = perm[(static_cast<unsigned>(j) + a) & 255u];
    const unsigned c = perm[(static_cast<unsigned>(i) + b) & 255u];
    return values[c];
}

// Blends the random values at the eight corners of the lattice cell around the scaled point. The
// shift by 10000 keeps ordinary coordinates positive: -0.25 becomes 9999.75, which is cell 9999
// with fraction 0.75.
double SolidTexture::noise(double s, const Point3D& p) const {
    const double qx = s * p.x + 10000, qy = s * p.y + 10000, qz = s * p.z + 10000;
    const int i = floorToInt(qx), j = floorToInt(qy), k = floorToInt(qz);
    const double fx = frac(qx), fy = frac(qy), fz = frac(qz);
    // Steps in unsigned arithmetic, since n + 1 would overflow at INT_MAX.
    const auto next = [](int n) { return static_cast<int>(static_cast<unsigned>(n) + 1u); };
    const int i1 = next(i), j1 = next(j), k1 = next(k);

    // Four blends along x come first; the digits in the names are the y and z steps of the edge.
    // Two along y and one along z follow.
    const double x00 = lerp(latticeValue(i, j, k), latticeValue(i1, j, k), fx);
    const double x10 = lerp(latticeValue(i, j1, k), latticeValue(i1, j1, k), fx);
    const double x01 = lerp(latticeValue(i, j, k1), latticeValue(i1, j, k1), fx);
    const double x11 = lerp(latticeValue(i, j1, k1), latticeValue(i1, j1, k1), fx);
    const double y0 = lerp(x00, x10, fy);
    const double y1 = lerp(x01, x11, fy);
    return lerp(y0, y1, fz);
}

double SolidTexture::turbulence(double s, const Point3D& p) const {
    // The weights add up to 15/16, so the sum stays below 0.9375.
    return noise(s, p) / 2 + noise(2 * s, p) / 4 + noise(4 * s, p) / 8 + noise(8 * s, p) / 16;
}

double SolidTexture::marbleSpline(double x) {
    // Three parabolas that meet near 0.5 at -0.4 and 0.4, with lows of 0.15 at -0.75 and 0.26 at
    // 0.7 and a peak of 0.95 at 0.
    if (x < -0.4) return 0.15 + 2.857 * sqr(x + 0.75);
    if (x < 0.4) return 0.95 - 2.8125 * sqr(x);
    return 0.26 + 2.666 * sqr(x - 0.7);
}

// Types outside 1 ... 9 give white, the colour that leaves a material unchanged.
ColorRGB SolidTexture::colour(int type, const Point3D& p, const double params[11]) const {
    // The meaning of a parameter depends on the type: params[0] is a cell size for type 1 but an
    // axis for type 4.
    switch (type) {
    case 1:
        return checker3D(p, params);
    case 2:
        return triangleWave(p, params);
    case 3:
        return sawtooth(p, params);
    case 4:
        return slabs(p, params);
    case 5:
        return planePattern(p, params);
    case 6:
        return shells(p, params);
    case 7:
        return woodRings(p, params);
    case 8:
        return marbleVeins(p, params);
    case 9:
        return noisyRings(p, params);
    default:
        return WHITE;
    }
}

ColorRGB SolidTexture::checker3D(const Point3D& p, const double params[11]) const {
    // The first cast makes the whole sum 64-bit, as three large ints could overflow. With offset
    // 100, -0.5 and 0.5 truncate to 99 and 100; without it both would give 0 and the cell at the
    // origin would be twice as wide.
    const long long n = static_cast<long long>(truncToInt(p.x / params[0] + offset)) +
                        truncToInt(p.y / params[1] + offset) + truncToInt(p.z / params[2] + offset);
    return greyOfRem2(n);
}

ColorRGB SolidTexture::triangleWave(const Point3D& p, const double params[11]) const {
    const double w = params[0];
    // Each channel is 0 at multiples of w and 1 halfway between: a fraction of 0.25 gives 1 - |0.5
    // - 1| = 0.5.
    return {1 - absValue(2 * frac(p.x / w) - 1), 1 - absValue(2 * frac(p.y / w) - 1),
            1 - absValue(2 * frac(p.z / w) - 1)};
}

ColorRGB SolidTexture::sawtooth(const Point3D& p, const double params[11]) const {
    // A whole offset leaves the phase alone: 2.25 becomes 102.25, still 0.25. A fractional one
    // would shift the ramps.
    return {frac(p.x / params[0] + offset), frac(p.y / params[1] + offset),
            frac(p.z / params[2] + offset)};
}

ColorRGB SolidTexture::slabs(const Point3D& p, const double params[11]) const {
    const int axis = truncToInt(params[0]);
    const double c = axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
    return greyOfRem2(truncToInt(c / params[1] + offset));
}

ColorRGB SolidTexture::planePattern(const Point3D& p, const double params[11]) const {
    const int plane = truncToInt(params[0]);
    const int pattern = truncToInt(params[1]);
    const double s1 = params[2], s2 = params[3];
    double a, b;
    if (plane == 0) {
        a = p.x;
        b = p.y;
    } else if (plane == 1) {
        a = p.y;
        b = p.z;
    } else {
        a = p.x;
        b = p.z;
    }
    double d;
    // For patterns 0 and 1, s1 and s2 stretch the rings or diamonds. For the others they divide
    // the waves' height, not their length: at 1 and 1 the product stays within -1 ... 1, and 0.5
    // gives 100 (black), -0.5 gives 99 (white).
    if (pattern == 0)
        d = std::sqrt(sqr(a / s1) + sqr(b / s2));
    else if (pattern == 1)
        d = absValue(a / s1) + absValue(b / s2);
    else if (pattern == 2)
        d = (std::sin(a) / s1) * (std::sin(b) / s2);
    else
        d = (std::sin(a) / s1) * (std::cos(b) / s2);
    return greyOfRem2(truncToInt(d + offset));
}

ColorRGB SolidTexture::shells(const Point3D& p, const double params[11]) const {
    // The parameter is truncated first, so 0.5 still selects the ellipsoids.
    const bool octahedral = truncToInt(params[0]) != 0;
    const double x = p.x / params[1], y = p.y / params[2], z = p.z / params[3];
    const double d =
        octahedral ? absValue(x) + absValue(y) + absValue(z) : std::sqrt(x * x + y * y + z * z);
    return greyOfRem2(truncToInt(d + offset));
}

ColorRGB SolidTexture::woodRings(const Point3D& p, const double params[11]) const {
    const double w = params[0], wobble = params[1], twist = params[3];
    // A whole number of lobes lets the sine close after a full turn; a fraction would leave a seam
    // where the angle wraps.
    const int lobes = truncToInt(params[2]);
    const ColorRGB c1(params[4], params[5], params[6]);
    const ColorRGB c2(params[7], params[8], params[9]);
    const bool smooth = params[10] != 0;
    const double theta = fullAngle(p.y, p.x);
    const double r =
        std::sqrt(p.x * p.x + p.y * p.y) / w + wobble * std::sin(lobes * theta + twist * p.z);
    if (smooth) {
        // Each ring runs from c2 at its start towards c1 and then jumps back: f = 0.25 gives a
        // quarter of c1.
        const double f = frac(r);
        return c1 * f + c2 * (1 - f);
    }
    // The wobble can push r below 0, so floor comes before the truncation: -0.5 belongs to ring
    // -1. Its remainder is -1, hence the test against 0 and not 1.
    return truncToInt(std::floor(r)) % 2 != 0 ? c2 : c1;
}

// An axis other than 0, 1 or 2 uses z, as the other axis choices of these textures do.
ColorRGB SolidTexture::marbleVeins(const Point3D& p, const double params[11]) const {
    const int axis = truncToInt(params[0]);
    const double e = axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
    const double a = params[1], b = params[2], c = params[3], d = params[4];
    // One turbulence value serves all three channels, so they are distorted together; equal b, c
    // and d give grey veins.
    const double t = turbulence(10, p);
    return {marbleSpline(std::sin(a * t + b * e)), marbleSpline(std::sin(a * t + c * e)),
            marbleSpline(std::sin(a * t + d * e))};
}

ColorRGB SolidTexture::noisyRings(const Point3D& p, const double params[11]) const {
    const double d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // The noise can lift the argument to almost 1.5, where the spline's last piece reaches about
    // 1.97. Both sides of the comparison are squares, so the sign of params[0] has no effect, and
    // a size below 0.15 gives white everywhere.
    const double f = sqr(marbleSpline(std::sin(d) + noise(10, p) / 2));
    return sqr(params[0]) > f ? BLACK : WHITE;
}
