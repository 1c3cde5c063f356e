// The unit sphere around the origin in its own coordinates.
#pragma once

#include "objects/Primitive.h"

class Sphere : public Primitive {
public:
    void drawOpenGL(ObjectPainter& painter) const override;
    // At most two records; hit times are in units of the ray's (unnormalised) direction.
    bool hit(const Ray& ray, HitList& inter) const override;
    // The entry alone when it lies ahead of the start. A shape derived from the sphere that
    // changes hit must change this too.
    bool firstHit(const Ray& ray, HitList& inter) const override;
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;
    bool localBounds(Box& box) const override; // the cube [-1, 1]^3

private:
    bool hitRecords(const Ray& ray, HitList& inter, bool firstOnly) const;
};
