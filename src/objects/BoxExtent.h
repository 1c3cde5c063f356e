// An axis-aligned box in world coordinates around a set of points.
#pragma once

#include "objects/Extent.h"

class BoxExtent : public Extent {
public:
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    // Built from no points at all: the box has no volume and no ray meets it.
    bool empty = false;

    void build(const PointSet& pts, double margin) override;
    bool intersects(const Ray& ray) const override;
    void drawWire(ObjectPainter& painter) const override;
};
