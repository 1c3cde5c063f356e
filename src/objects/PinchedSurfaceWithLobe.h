// The cubic x^2 - y^2 + z^2 + y^3 = 0: a horn along the y axis, pinched at the origin, and a lobe
// that closes at y = 1.
#pragma once

#include "objects/AlgebraicSurface.h"

class PinchedSurfaceWithLobe : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
