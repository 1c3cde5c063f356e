// The cubic x^3 + y^3 + z^3 - x - y - z = 0: a surface pinched into holes.
#pragma once

#include "objects/AlgebraicSurface.h"

class PinchedSurfaceWithHoles : public AlgebraicSurface {
public:
    void computeCoefficients(const Ray& genericRay, double coefficients[5]) const override;
    Vector3D normalAt(const Point3D& p) const override;
};
