// The quartic x^4 + y^4 + z^4 + 5xyz = 0: four lobes meeting at the origin.
#pragma once

#include "objects/AlgebraicSurface.h"

class FourLobes : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
