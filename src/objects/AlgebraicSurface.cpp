// The common part of the algebraic surfaces: their box, the roots along a ray, texture
// coordinates, and the expansion of the terms of F along a ray.
#include "objects/AlgebraicSurface.h"

#include <algorithm>
#include <cmath>

#include "math/RootSolvers.h"
#include "math/ScalarFunctions.h"
#include "objects/BoxExtent.h"

namespace {

// Of unit length without overflowing: a gradient of degree three at a far hit can exceed the
// range when squared. A gradient that vanishes (a singular point) stays zero.
Vector3D unitNormal(const Vector3D& n) {
    const double m = std::max({absValue(n.x), absValue(n.y), absValue(n.z)});
    if (!(m > 0)) return n;
    Vector3D u(n.x / m, n.y / m, n.z / m);
    u.normalize();
    return u;
}

} // namespace

bool AlgebraicSurface::makeExtentFor(const AffineMatrix& placed, BoxExtent& out) const {
    // A box without volume holds no part of any surface: nothing is traced, rather than what a
    // ray that happens to pass through a face of no thickness would show. A negative size is
    // an edge of that length all the same.
    const bool flat = sizeA == 0 || sizeB == 0 || sizeC == 0;
    PointSet pts(flat ? 0 : 2);
    if (!flat) {
        pts.points[0] = Point3D(-sizeA / 2, -sizeB / 2, -sizeC / 2);
        pts.points[1] = Point3D(sizeA / 2, sizeB / 2, sizeC / 2);
        pts.translateAll(placed);
    }
    out.build(pts, 0);
    return true;
}

bool AlgebraicSurface::hit(const Ray& ray, HitList& inter) const {
    const Extent* e = extentFor(ray);
    if (e && !e->intersects(ray)) return false;
    // The ray in the shape's own coordinates, without copying a whole ray.
    Point3D s;
    Vector3D d;
    localRay(ray, s, d);
    return hitLocal(s, d, inter);
}

bool AlgebraicSurface::hitLocal(const Point3D& s, const Vector3D& d, HitList& inter) const {
    const double dd = dot(d, d);
    if (!(dd > 0) || !std::isfinite(dd)) return false;

    // The polynomial is set up from the point of the ray nearest to the object's origin, along
    // the unit direction: from a far start its coefficients would cancel in the digits that
    // place the hits. Its roots are those of the ray's own polynomial, shifted and scaled:
    // t = t0 + w / |d|. The degree is the same, as the leading coefficient depends on the
    // direction alone.
    const double t0 = -dot(s, d) / dd;
    const double len = std::sqrt(dd);
    // One ray per thread to pass the two vectors in: a new one would clear its list of
    // entered objects for every test.
    thread_local Ray nearest;
    nearest.start = s + d * t0;
    nearest.dir = d / len;
    double c[5];
    computeCoefficients(nearest, c);
    bool vanishes = true;
    for (double ck : c) {
        if (!std::isfinite(ck)) return false;
        if (absValue(ck) >= 1e-50) vanishes = false;
    }
    // A ray that runs in the surface (along a line of a cone or a cylinder) has the root 0 of
    // its own polynomial, its start, which is not ahead of it; from the nearest point the root
    // 0 would lie ahead, so such a ray is no hit here either.
    if (vanishes) return false;

    double t[4];
    int n;
    if (c[4] != 0)
        n = solveQuartic(c, t);
    else if (c[3] != 0)
        n = solveCubic(c, t);
    else
        n = solveQuadratic(c, t);
    for (int i = 0; i < n; ++i) t[i] = t0 + t[i] / len;
    // Exchange sort: equal times keep their order.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (t[j] < t[i]) std::swap(t[i], t[j]);

    inter.numHits = 0;
    for (int i = 0; i < n; ++i) {
        if (!(t[i] > 0)) continue;
        const Point3D hp = s + d * t[i];
        const Vector3D normal = unitNormal(normalAt(hp));
        // Hits so far out that the point or its gradient leaves the number range are left out.
        if (!std::isfinite(hp.x + hp.y + hp.z) || !std::isfinite(normal.x + normal.y + normal.z))
            continue;
        HitRecord& h = inter.hits[inter.numHits];
        h = HitRecord();
        h.hitTime = t[i];
        h.hitObject = this;
        h.isEntering = inter.numHits % 2 == 0;
        h.hitPoint = hp;
        h.hitNormal = normal;
        ++inter.numHits;
    }
    return inter.numHits > 0;
}

void AlgebraicSurface::surfaceCoordinates(const HitRecord& h, double& u, double& v) const {
    u = fullAngle(h.hitPoint.y, h.hitPoint.x) / (2 * PI);
    // A flat box gives no hits; its middle stands in for the height a division by 0 lacks.
    const double c = absValue(sizeC);
    v = c != 0 ? 1 - (c / 2 + h.hitPoint.z) / c : 0.5;
}

void AlgebraicSurface::computeCoefficients(const Ray&, double coefficients[5]) const {
    for (int k = 0; k < 5; ++k) coefficients[k] = 0;
}

Vector3D AlgebraicSurface::normalAt(const Point3D&) const {
    return {1, 1, 1};
}
