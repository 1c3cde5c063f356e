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
    // Entered objects, oldest first. Only the first numInside entries are ever written or read:
    // a ray is made for every primary ray, feeler and secondary ray, most of which enter
    // nothing, so the list is neither cleared when a ray is made nor copied beyond its count.
    const GeometricObject* inside[MAX_INSIDE];
    int numSamples = 1;
    double weight = 1.0;
    bool recorded = false;
    ColorRGB traceColour;
    // The moment and settings the ray's hit tests see; none: everything at rest.
    const HitContext* hitContext = nullptr;

    Ray() {}
    explicit Ray(const Point3D& s) : start(s) {}
    Ray(const Point3D& s, const Vector3D& d) : start(s), dir(d) {}
    // Every field, the valid entries of inside among them.
    Ray(const Ray& o) { copyFrom(o); }
    Ray& operator=(const Ray& o) {
        copyFrom(o);
        return *this;
    }

    void reset() { *this = Ray(); }
    Point3D pointAt(double t) const { return start + dir * t; }
    Point3D pointAlong(const Vector3D& v, double t) const { return start + v * t; }

private:
    void copyFrom(const Ray& o) {
        start = o.start;
        dir = o.dir;
        recurseLevel = o.recurseLevel;
        row = o.row;
        col = o.col;
        isReflected = o.isReflected;
        isInside = o.isInside;
        numInside = o.numInside;
        const int n = numInside < 0 ? 0 : numInside < MAX_INSIDE ? numInside : MAX_INSIDE;
        for (int i = 0; i < n; ++i) inside[i] = o.inside[i];
        numSamples = o.numSamples;
        weight = o.weight;
        recorded = o.recorded;
        traceColour = o.traceColour;
        hitContext = o.hitContext;
    }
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
