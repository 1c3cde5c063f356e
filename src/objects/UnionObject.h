// CSG union: the ray is inside when it is inside either operand.
#pragma once

#include "objects/BooleanObject.h"

class UnionObject : public BooleanObject {
public:
    bool hit(const Ray& ray, HitList& inter) const override;
};
