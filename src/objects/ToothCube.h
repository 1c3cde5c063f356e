// The quartic x^4 + y^4 + z^4 - x^2 - y^2 - z^2 = 0: a cube with rounded edges and corners.
#pragma once

#include "objects/AlgebraicSurface.h"

class ToothCube : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
