// The hyperboloid of one sheet, x^2 + y^2 - z^2 - 1 = 0: a waist around the z axis.
#pragma once

#include "objects/AlgebraicSurface.h"

class OneSheetHyperboloid : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
