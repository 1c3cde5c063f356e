// Rays with the bookkeeping of recursive shading, and bundles of rays spread around one ray.
#pragma once

#include <vector>

#include "math/AffineMatrix.h"
#include "math/ColorRGB.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

class GeometricObject;
struct HitContext;

class Ray {
public:
    static constexpr int MAX_INSIDE = 50;

    Point3D start;
    Vector3D dir;         // not necessarily of unit length: hit times are in units of dir
    int recurseLevel = 1; // 1 primary, parent + 1 for secondary rays, 0 for shadow feelers
    int row = 0, col = 0;
    bool isReflected = false;
    bool isInside = false;
    int numInside = 0;
    const GeometricObject* inside[MAX_INSIDE] = {}; // entered objects, oldest first
    int numSamples = 1;
    double weight = 1.0;
    bool recorded = false;
    ColorRGB traceColour;
    // The moment and settings the ray's hit tests see; none: everything at rest.
    const HitContext* hitContext = nullptr;

    Ray() = default;
    explicit Ray(const Point3D& s) : start(s) {}
    Ray(const Point3D& s, const Vector3D& d) : start(s), dir(d) {}

    void reset() { *this = Ray(); }
    Point3D pointAt(double t) const { return start + dir * t; }
    Point3D pointAlong(const Vector3D& v, double t) const { return start + v * t; }
};

// Start and direction taken through M, the hit context kept; every other field has its
// initial value.
inline Ray transformRay(const AffineMatrix& M, const Ray& ray) {
    Ray r(transformPoint(M, ray.start), transformVector(M, ray.dir));
    r.hitContext = ray.hitContext;
    return r;
}

// Replaces bundle by ray.numSamples rays: the normalised central ray, then rays on a circle
// of radius spread one unit along it, jittered by spread/4.
void makeRayBundle(std::vector<Ray>& bundle, const Ray& ray, double spread);

inline double dot(const Vector3D& a, const Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double dot(const Point3D& a, const Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double dot(const Point3D& a, const Point3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
