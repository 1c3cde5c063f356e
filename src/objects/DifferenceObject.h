// CSG difference: the ray is inside when it is inside left and not inside right.
#pragma once

#include "objects/BooleanObject.h"

class DifferenceObject : public BooleanObject {
public:
    // Crossings of right's surface bound the difference with the opposite side out and show
    // the left primitive the ray is in: such a record names that primitive and carries the
    // negated normal and the hit point over into that primitive's coordinates.
    bool hit(const Ray& ray, HitList& inter) const override;
    // Nothing is reported unless the left operand is hit.
    void requiredBounds(double rayStartBound, const Box* own, std::vector<Box>& out) const override;
};
