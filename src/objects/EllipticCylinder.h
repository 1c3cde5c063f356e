// The cylinder x^2 + y^2 - 1 = 0 around the z axis, without end.
#pragma once

#include "objects/AlgebraicSurface.h"

class EllipticCylinder : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
