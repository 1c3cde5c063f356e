// Quadratic, Cardano's cubic and Ferrari's quartic solutions, each root polished by Newton steps.
#include "math/RootSolvers.h"

#include <algorithm>
#include <cmath>

#include "math/ScalarFunctions.h"

namespace {

inline bool isZero(double x) {
    return absValue(x) < 1e-50;
}

// Closed forms lose digits where roots lie close together or the coefficients span many
// magnitudes (a torus seen edge-on from afar). Newton's method on the polynomial itself gains
// them back in a step or two from such a start. From between two close roots its first step
// can overshoot before it settles, so the steps go on past a worse value, twice at most, and
// the best value seen is kept: a root can only improve, and the steps are bounded.
constexpr int POLISH_STEPS = 8;

// The degree is a template argument so that the evaluations unroll; the arithmetic is the same.
template <int degree> [[gnu::always_inline]] inline double polish(const double* c, double t) {
    auto evaluate = [&](double x, double& p, double& dp) {
        p = c[degree];
        dp = 0;
        for (int k = degree - 1; k >= 0; --k) {
            dp = dp * x + p;
            p = p * x + c[k];
        }
    };
    double p, dp;
    evaluate(t, p, dp);
    double best = t, bestValue = absValue(p);
    int worse = 0;
    for (int i = 0; i < POLISH_STEPS && p != 0 && dp != 0; ++i) {
        const double step = p / dp;
        t -= step;
        evaluate(t, p, dp);
        if (absValue(p) < bestValue) {
            best = t;
            bestValue = absValue(p);
            worse = 0;
        } else if (++worse == 2) {
            break;
        }
        if (absValue(step) <= 1e-15 * absValue(t)) break;
    }
    return best;
}

// A root whose polynomial value is not small beside the sizes of its terms is none: rounding
// can make a closed form invent roots, for a quartic without real roots whose resolvent loses a
// double root (a torus seen along its axis) for example. Rounding alone leaves values many
// orders of magnitude below this.
constexpr double RESIDUAL = 1e-6;

template <int degree> bool isRoot(const double* c, double t) {
    double p = c[degree], size = absValue(c[degree]);
    const double a = absValue(t);
    for (int k = degree - 1; k >= 0; --k) {
        p = p * t + c[k];
        size = size * a + absValue(c[k]);
    }
    return absValue(p) <= RESIDUAL * size;
}

// Polishes the n roots on the polynomial of that degree and keeps those that are roots of it
// and finite (coefficients near the limits of the number range can make a closed form
// overflow).
template <int degree> int finish(const double* c, double* roots, int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const double t = polish<degree>(c, roots[i]);
        if (std::isfinite(t) && isRoot<degree>(c, t)) roots[kept++] = t;
    }
    return kept;
}

int quadraticRoots(const double c[3], double roots[2]) {
    if (isZero(c[2])) {
        if (isZero(c[1])) {
            if (isZero(c[0])) {
                roots[0] = 0;
                return 1;
            }
            return 0;
        }
        roots[0] = -c[0] / c[1];
        return 1;
    }
    const double disc = c[1] * c[1] - 4 * c[2] * c[0];
    if (isZero(disc)) {
        roots[0] = (-c[1] / c[2]) * 0.5;
        return 1;
    }
    if (disc < 0) return 0;
    // (-c1 + s) / 2c2 first, then (-c1 - s) / 2c2. The one whose numerator adds two magnitudes
    // is taken as it stands; the other from the product of the roots, c0 / c2, since its
    // numerator would cancel.
    const double s = std::sqrt(disc);
    if (c[1] >= 0) {
        const double q = -(c[1] + s) / 2;
        roots[0] = c[0] / q;
        roots[1] = q / c[2];
    } else {
        const double q = (s - c[1]) / 2;
        roots[0] = q / c[2];
        roots[1] = c[0] / q;
    }
    return 2;
}

// With onlyLargest, the largest real root alone: what the quartic needs of its resolvent.
[[gnu::always_inline]] inline int cubicRoots(const double c[4], double roots[3],
                                             bool onlyLargest = false) {
    if (isZero(c[3])) return quadraticRoots(c, roots);
    const double A = c[2] / c[3], B = c[1] / c[3], C = c[0] / c[3];
    // y^3 + 3p y + 2q = 0 for y = t + A/3.
    const double p = (B - A * A / 3) / 3;
    const double q = ((2.0 / 27) * A * A * A - A * B / 3 + C) / 2;
    const double D = q * q + p * p * p;
    int n;
    if (isZero(D)) {
        if (isZero(q)) {
            roots[0] = 0;
            n = 1;
        } else {
            const double u = std::cbrt(-q);
            roots[0] = 2 * u;
            roots[1] = -u;
            n = 2;
            if (onlyLargest) {
                roots[0] = std::max(2 * u, -u);
                n = 1;
            }
        }
    } else if (D < 0) {
        // Rounding can put the cosine a hair beyond +-1, where acos has no value.
        double cosine = -q / std::sqrt(-p * p * p);
        if (cosine > 1)
            cosine = 1;
        else if (cosine < -1)
            cosine = -1;
        const double phi = std::acos(cosine) / 3;
        const double m = 2 * std::sqrt(-p);
        roots[0] = m * std::cos(phi); // the largest, as phi lies in [0, pi/3]
        n = 1;
        if (!onlyLargest) {
            roots[1] = -m * std::cos(phi + PI / 3);
            roots[2] = -m * std::cos(phi - PI / 3);
            n = 3;
        }
    } else {
        // cbrt(w - q) - cbrt(w + q): the term whose radicand adds magnitudes is taken as it
        // stands, the other as -p over it (the two cube roots multiply to -p), since its
        // radicand would cancel.
        const double w = std::sqrt(D);
        const double a = std::cbrt(q >= 0 ? -q - w : w - q);
        roots[0] = a - p / a;
        n = 1;
    }
    for (int i = 0; i < n; ++i) roots[i] -= A / 3;
    return n;
}

// The roots of y^2 + b y + c, one of the depressed quartic's two factors. A factor whose roots
// lie close together (a ray that grazes a surface) has a discriminant near zero, which the
// rounding of b and c can make negative; within that rounding it counts as zero, a double
// root given twice, so that the pair is not lost. The roots are checked against the quartic
// afterwards.
int factorRoots(double b, double c, double roots[2]) {
    double disc = b * b - 4 * c;
    if (disc < 0 && disc >= -1e-10 * (b * b + 4 * absValue(c))) disc = 0;
    if (disc < 0) return 0;
    if (isZero(disc)) {
        roots[0] = roots[1] = -b / 2;
        return 2;
    }
    // As in the quadratic: the root whose numerator would cancel from the product c.
    const double s = std::sqrt(disc);
    const double q = b >= 0 ? -(b + s) / 2 : (s - b) / 2;
    roots[0] = q;
    roots[1] = c / q;
    return 2;
}

// A factor's two roots close together come from a discriminant with few exact digits, and
// Newton's method stalls between them, where the slope of y^4 + p y^2 + q y + r vanishes. The
// quartic's own second-order expansion about their midpoint places them apart again; where it
// has no real roots the pair stays a double root.
void separatePair(double p, double q, double r, double& y1, double& y2) {
    const double m = (y1 + y2) / 2;
    if (!(absValue(y1 - y2) <= 1e-3 * (1 + absValue(m)))) return;
    const double mm = m * m;
    const double P = ((mm + p) * m + q) * m + r;
    const double dP = (4 * mm + 2 * p) * m + q;
    const double ddP = 12 * mm + 2 * p;
    const double disc = dP * dP - 2 * P * ddP;
    if (ddP == 0 || !(disc > 0)) return;
    const double s = std::sqrt(disc);
    y1 = m + (-dP - s) / ddP;
    y2 = m + (s - dP) / ddP;
}

int quarticRoots(const double c[5], double roots[4]) {
    if (isZero(c[4])) return cubicRoots(c, roots);
    const double A = c[3] / c[4], B = c[2] / c[4], C = c[1] / c[4], D = c[0] / c[4];
    const double AA = A * A;
    // y^4 + p y^2 + q y + r = 0 for y = t + A/4.
    const double p = B - (3.0 / 8) * AA;
    const double q = AA * A / 8 - A * B / 2 + C;
    const double r = (AA / 16) * B - (3.0 / 256) * AA * AA - A * C / 4 + D;
    int n = 0;
    if (isZero(r)) {
        const double cubic[4] = {q, p, 0, 1};
        n = cubicRoots(cubic, roots);
        roots[n++] = 0;
    } else {
        // The resolvent cubic, of which only the largest root z is needed (the first of the
        // trigonometric case): with it both z^2 - r and 2z - p are >= 0 in exact arithmetic
        // (8 times the resolvent is 4(2z - p)(z^2 - r) - q^2, negative at z = p/2). A negative
        // value is thus rounding and counts as zero: taken as "no real root" it would punch
        // holes into surfaces wherever the two factors are nearly tangent. Where rounding
        // loses that root itself (a double root of the resolvent split into a complex pair)
        // the factors are wrong, and their roots fail the check against the quartic.
        const double resolvent[4] = {r * p / 2 - q * q / 8, -r, -p / 2, 1};
        double zs[3];
        cubicRoots(resolvent, zs, true);
        const double z = polish<3>(resolvent, zs[0]);
        const double uu = z * z - r, vv = 2 * z - p;
        if (std::isnan(uu) || std::isnan(vv)) return 0;
        const double u = uu > 0 && !isZero(uu) ? std::sqrt(uu) : 0;
        const double v = vv > 0 && !isZero(vv) ? std::sqrt(vv) : 0;
        const double s = q < 0 ? -1 : 1;
        n = factorRoots(s * v, z - u, roots);
        n += factorRoots(-s * v, z + u, roots + n);
        for (int i = 0; i + 1 < n; i += 2) separatePair(p, q, r, roots[i], roots[i + 1]);
    }
    for (int i = 0; i < n; ++i) roots[i] -= A / 4;
    return n;
}

} // namespace

int solveQuadratic(const double c[3], double roots[2]) {
    return finish<2>(c, roots, quadraticRoots(c, roots));
}

int solveCubic(const double c[4], double roots[3]) {
    return finish<3>(c, roots, cubicRoots(c, roots));
}

int solveQuartic(const double c[5], double roots[4]) {
    return finish<4>(c, roots, quarticRoots(c, roots));
}
