// The saddle: its quadratic along a ray and its gradient.
#include "objects/HyperbolicParaboloid.h"

void HyperbolicParaboloid::computeCoefficients(const Ray& genericRay, double c[5]) const {
    const Point3D& s = genericRay.start;
    const Vector3D& d = genericRay.dir;
    c[0] = s.x * s.x - s.y * s.y - s.z;
    c[1] = 2 * (s.x * d.x - s.y * d.y) - d.z;
    c[2] = d.x * d.x - d.y * d.y;
    c[3] = c[4] = 0;
}

Vector3D HyperbolicParaboloid::normalAt(const Point3D& p) const {
    return {2 * p.x, -2 * p.y, -1};
}
