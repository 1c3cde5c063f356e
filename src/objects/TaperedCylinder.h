// The solid between z = 0 and z = 1 whose radius runs linearly from 1 to smallRadius.
#pragma once

#include "objects/Primitive.h"

class TaperedCylinder : public Primitive {
public:
    double smallRadius = 0.0;      // radius of the cap disc at z = 1
    bool stretchCapTexture = true; // map each disc onto the whole texture square

    void drawOpenGL(ObjectPainter& painter) const override;
    // Wall, base and cap records sorted by time. A convex solid gives at most two: one record
    // leaves (the ray starts inside), of two the first enters. A negative smallRadius (two
    // cones meeting at a point) gives up to four; their flags come from the direction of the
    // ray against each outward normal, so they alternate along the ray.
    bool hit(const Ray& ray, HitList& inter) const override;
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;
    // [-r, r]^2 x [0, 1] with r the larger radius; none for a radius that is not finite.
    bool localBounds(Box& box) const override;
};
