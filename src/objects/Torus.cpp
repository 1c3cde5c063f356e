// The torus: its quartic along a ray, normals, extent, bounds and texture coordinates.
#include "objects/Torus.h"

#include <algorithm>
#include <cmath>

#include "math/RootSolvers.h"
#include "math/ScalarFunctions.h"
#include "objects/BoxExtent.h"

namespace {

// The radii in units of the larger one, so that neither 1e300 nor 1e-300 leaves the number
// range in the fourth powers of the quartic. Only their squares enter the surface, so a
// negative radius means its magnitude.
struct UnitTorus {
    double scale; // the larger magnitude
    double R, r;  // the radii divided by it
    bool solid;   // false: no area to hit (tube 0) or sizes without a value
};

UnitTorus unitTorus(double tubeRadius, double ringRadius) {
    const double R = absValue(ringRadius), r = absValue(tubeRadius);
    const double scale = std::max(R, r);
    UnitTorus u{scale, 0, 0, false};
    if (!(r > 0) || !std::isfinite(scale)) return u;
    u.R = R / scale;
    u.r = r / scale;
    u.solid = true;
    return u;
}

// A ring this small beside the tube leaves the sphere of the tube's radius, counted twice, to
// within 1e-8 of its size; the quartic's pairs of roots that close together are no more exact
// than that (and a ring of 0 gives only double roots), so that sphere is traced instead.
bool isSphere(const UnitTorus& u) {
    return u.R <= 1e-8 * u.r;
}

// Relative slack of the bounds for the rounding of roots and hit points.
constexpr double BOUNDS_SLACK = 1e-7;

} // namespace

bool Torus::makeExtentFor(const AffineMatrix& placed, BoxExtent& out) const {
    const double r = absValue(tubeRadius), outer = absValue(ringRadius) + r;
    PointSet pts(8);
    for (int i = 0; i < 8; ++i)
        pts.points[std::size_t(i)] =
            Point3D(i & 1 ? outer : -outer, i & 2 ? outer : -outer, i & 4 ? r : -r);
    pts.transformAll(placed);
    out.build(pts, 0.1);
    return true;
}

void Torus::drawOpenGL(ObjectPainter& painter) const {
    // Drawn with the radii the ray tracer uses. A tube without radius has nothing to show, and
    // sizes beyond single precision would reach OpenGL as infinities.
    const double r = absValue(tubeRadius), R = absValue(ringRadius);
    if (!(r > 0) || !(R + r <= 1e30)) return;
    setGLMaterial(painter);
    painter.pushTransformation(transformation);
    painter.solidTorus(r, R, 20, 24);
    painter.popTransformation();
}

bool Torus::localBounds(Box& box) const {
    const double r = absValue(tubeRadius), outer = absValue(ringRadius) + r;
    const double slack = BOUNDS_SLACK * outer;
    const double h[3] = {outer + slack, outer + slack, r + slack};
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = -h[k];
        box.hi[k] = h[k];
    }
    return std::isfinite(outer);
}

// The extent is asked only about rays with hits: it decides nothing for the others, which miss
// either way, and most rays that reach the torus come through the scene's boxes, which have
// tested nearly the same box already.
bool Torus::hitRecords(const Ray& ray, HitList& inter, bool firstOnly) const {
    // The ray in the shape's own coordinates, without copying a whole ray.
    Point3D s;
    Vector3D d;
    localRay(ray, s, d);
    double t[4];
    const int n = hitTimes(s, d, t);
    if (n == 0) return false;
    const Extent* e = extentFor(ray);
    if (e && !e->intersects(ray)) return false;
    inter.numHits = firstOnly ? 1 : n;
    for (int i = 0; i < inter.numHits; ++i) record(s, d, t[i], i % 2 == 0, inter.hits[i]);
    return true;
}

bool Torus::hit(const Ray& ray, HitList& inter) const {
    return hitRecords(ray, inter, false);
}

bool Torus::firstHit(const Ray& ray, HitList& inter) const {
    return hitRecords(ray, inter, true);
}

bool Torus::hitLocal(const Point3D& s, const Vector3D& d, HitList& inter) const {
    double t[4];
    const int n = hitTimes(s, d, t);
    for (int i = 0; i < n; ++i) record(s, d, t[i], i % 2 == 0, inter.hits[i]);
    inter.numHits = n;
    return n > 0;
}

void Torus::record(const Point3D& s, const Vector3D& d, double t, bool entering,
                   HitRecord& h) const {
    h = HitRecord();
    h.hitTime = t;
    h.hitObject = this;
    h.isEntering = entering;
    h.hitPoint = s + d * t;
    h.hitNormal = normalized(normalAt(h.hitPoint));
}

int Torus::hitTimes(const Point3D& s, const Vector3D& d, double times[4]) const {
    const UnitTorus ut = unitTorus(tubeRadius, ringRadius);
    if (!ut.solid) return 0;
    const double dd = dot(d, d);
    if (!(dd > 0) || !std::isfinite(dd)) return 0;

    // The quartic is set up from the point of the ray nearest to the centre, along the unit
    // direction, in units of the torus: from a far start its coefficients would cancel in
    // every digit that decides where a thin tube is hit. Its roots are those of the ray's own
    // quartic, shifted and scaled: t = t0 + w * scale / |d|.
    const double t0 = -dot(s, d) / dd;
    const double len = std::sqrt(dd);
    const double toUnit = 1 / ut.scale;
    const Point3D p((s.x + d.x * t0) * toUnit, (s.y + d.y * t0) * toUnit,
                    (s.z + d.z * t0) * toUnit);
    const double toUnitLength = 1 / len;
    const Vector3D e(d.x * toUnitLength, d.y * toUnitLength, d.z * toUnitLength);
    const double reach = ut.R + ut.r;
    // A line that passes the torus's bounding sphere meets nothing; this also keeps the
    // coefficients of the lines the extent lets pass near a tiny torus in range.
    const double pp = dot(p, p);
    const double reach2 = reach * reach * (1 + BOUNDS_SLACK);
    if (!(pp <= reach2)) return 0;

    // Cheaper than the quartic, and exact: the solid lies in that sphere, in the slab
    // |z| <= r and, for a ring torus, outside the cylinder of radius R - r around the axis.
    // A ray that meets sphere and slab together only behind its start, or only inside that
    // cylinder (through the hole), misses. The line runs through p + w e.
    const double half = std::sqrt(reach2 - pp);
    const double wStart = -t0 * len * toUnit;
    double lo = std::max(-half, wStart - 1e-9 * (absValue(wStart) + reach)), hi = half;
    const double zLimit = ut.r * (1 + BOUNDS_SLACK);
    if (e.z != 0) {
        double w1 = (-zLimit - p.z) / e.z, w2 = (zLimit - p.z) / e.z;
        if (w1 > w2) std::swap(w1, w2);
        lo = std::max(lo, w1);
        hi = std::min(hi, w2);
    } else if (absValue(p.z) > zLimit) {
        return 0;
    }
    if (!(lo <= hi)) return 0;
    if (ut.R > ut.r) {
        const double hole = sqr((ut.R - ut.r) * (1 - BOUNDS_SLACK));
        auto rho2 = [&](double w) { return sqr(p.x + w * e.x) + sqr(p.y + w * e.y); };
        if (rho2(lo) < hole && rho2(hi) < hole) return 0; // rho^2 is convex along the line
    }

    const double R2 = ut.R * ut.R;
    const double f = 2 * dot(p, e);
    const double k = pp + R2 - ut.r * ut.r;
    double roots[4];
    int n;
    if (isSphere(ut)) {
        const double c[3] = {pp - ut.r * ut.r, f, 1};
        n = solveQuadratic(c, roots);
    } else {
        const double c[5] = {
            k * k - 4 * R2 * (p.x * p.x + p.y * p.y),
            2 * f * k - 8 * R2 * (p.x * e.x + p.y * e.y),
            f * f + 2 * k - 4 * R2 * (e.x * e.x + e.y * e.y),
            2 * f,
            1,
        };
        n = solveQuartic(c, roots);
    }

    double t[4];
    const double unitTime = ut.scale / len;
    for (int i = 0; i < n; ++i) t[i] = t0 + roots[i] * unitTime;
    // Exchange sort: equal times keep their order.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (t[j] < t[i]) std::swap(t[i], t[j]);

    // Roots that rounding put away from the surface (near-tangent pairs of a degenerate torus)
    // are dropped by the bounds, so that no hit lies outside them.
    const double slack = BOUNDS_SLACK * reach;
    const double xyMax = reach + slack, zMax = ut.r + slack;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (!(t[i] > 0)) continue;
        const Point3D hp = s + d * t[i];
        if (!(absValue(hp.x * toUnit) <= xyMax && absValue(hp.y * toUnit) <= xyMax &&
              absValue(hp.z * toUnit) <= zMax))
            continue;
        times[kept++] = t[i];
    }
    return kept;
}

Vector3D Torus::normalAt(const Point3D& point) const {
    const UnitTorus ut = unitTorus(tubeRadius, ringRadius);
    const double toUnit = ut.scale > 0 && std::isfinite(ut.scale) ? 1 / ut.scale : 1;
    const double x = point.x * toUnit, y = point.y * toUnit, z = point.z * toUnit;
    if (ut.solid && isSphere(ut)) return {2 * x, 2 * y, 2 * z};
    // On the axis, where the ring torus never reaches: the tips of a spindle torus.
    if (!(absValue(x) >= 1e-12 || absValue(y) >= 1e-12)) return {0, 0, z < 0 ? -1.0 : 1.0};
    const double rho = std::sqrt(x * x + y * y);
    // A tube wider than the ring (a spindle torus) also has an inner surface, the part of the
    // tube around the opposite side of the ring that reaches across the axis; there the
    // normal belongs to that circle, and the solid (between the two) lies outside it.
    if (ut.r > ut.R) {
        const double outer = sqr(rho - ut.R) + z * z - ut.r * ut.r;
        const double inner = sqr(rho + ut.R) + z * z - ut.r * ut.r;
        if (absValue(inner) < absValue(outer)) {
            const double g = -2 * (rho + ut.R) / rho;
            return {x * g, y * g, -2 * z};
        }
    }
    const double g = 2 * (rho - ut.R) / rho;
    return {x * g, y * g, 2 * z};
}

void Torus::surfaceCoordinates(const HitRecord& h, double& u, double& v) const {
    const double x = h.hitPoint.x, y = h.hitPoint.y, z = h.hitPoint.z;
    u = fullAngle(y, x) / (2 * PI);
    const double rho = std::sqrt(x * x + y * y);
    const double w = -(rho - absValue(ringRadius)) / absValue(tubeRadius);
    if (w > 1)
        v = 0;
    else if (w >= -1)
        v = std::acos(w) / (2 * PI);
    else
        v = 0.5; // also for the NaN of a tube without radius
    if (z > 0) v = 1 - v;
}
