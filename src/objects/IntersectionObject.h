// CSG intersection: the ray is inside when it is inside both operands.
#pragma once

#include "objects/BooleanObject.h"

class IntersectionObject : public BooleanObject {
public:
    bool hit(const Ray& ray, HitList& inter) const override;
    // Nothing is reported unless both operands are hit.
    void requiredBounds(double rayStartBound, const Box* own, std::vector<Box>& out) const override;
};
