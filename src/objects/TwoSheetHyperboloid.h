// The hyperboloid of two sheets, x^2 - y^2 - z^2 - 1 = 0: two bowls opening along the x axis.
#pragma once

#include "objects/AlgebraicSurface.h"

class TwoSheetHyperboloid : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
