// A bounding sphere in world coordinates around a set of points.
#pragma once

#include "math/Point3D.h"
#include "objects/Extent.h"

class SphereExtent : public Extent {
public:
    Point3D center;
    double radius = 0;
    // Built from no points at all: no ray meets it.
    bool empty = false;

    void build(const PointSet& pts, double margin) override;
    // Tests the whole line, so a sphere behind the ray's start is accepted too.
    bool intersects(const Ray& ray) const override;
    void drawWire(ObjectPainter& painter) const override;
};
