// Steiner's Roman surface x^2 y^2 + y^2 z^2 + z^2 x^2 - xyz = 0.
#pragma once

#include "objects/AlgebraicSurface.h"

class SteinersRomanSurface : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
