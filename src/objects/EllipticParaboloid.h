// The paraboloid x^2 + y^2 - z = 0: a bowl opening up the z axis.
#pragma once

#include "objects/AlgebraicSurface.h"

class EllipticParaboloid : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
