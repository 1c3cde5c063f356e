// Bounding volumes in world coordinates that reject rays before a costly hit test.
#pragma once

#include "math/Ray.h"
#include "objects/ObjectPainter.h"
#include "objects/PointSet.h"

class Extent {
public:
    virtual ~Extent() = default;
    virtual void build(const PointSet& pts, double margin);
    virtual bool intersects(const Ray& ray) const;
    virtual void drawWire(ObjectPainter& painter) const;
};
