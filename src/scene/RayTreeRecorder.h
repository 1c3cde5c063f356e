// What the shading tells an observer of one ray tree: each ray as it starts, its hit, the
// colour it returns, and each shadow feeler cast from a hit.
#pragma once

#include "math/ColorRGB.h"
#include "math/Point3D.h"
#include "math/Ray.h"
#include "math/Vector3D.h"
#include "objects/HitList.h"

class RayTreeRecorder {
public:
    virtual ~RayTreeRecorder() = default;
    // Rays nest: every ray started before the current one ended is its child.
    virtual void rayStarted(const Ray& ray) = 0;
    // The nearest hit, its world point and the normal the shading uses.
    virtual void rayHit(const HitRecord& hit, const Point3D& point, const Vector3D& normal) = 0;
    virtual void rayEnded(const ColorRGB& colour) = 0;
    // The feeler (or the centre of its bundle) and the light's share that passes.
    virtual void feelerCast(const Ray& feeler, double visibility) = 0;
};
