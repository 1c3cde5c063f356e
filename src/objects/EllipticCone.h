// The double cone x^2 + y^2 - z^2 = 0 around the z axis.
#pragma once

#include "objects/AlgebraicSurface.h"

class EllipticCone : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
