// The four-lobed surface: its quartic along a ray and its gradient.
#include "objects/FourLobes.h"

void FourLobes::computeCoefficients(const Ray& genericRay, double c[5]) const {
    const Point3D& s = genericRay.start;
    const Vector3D& d = genericRay.dir;
    for (int k = 0; k < 5; ++k) c[k] = 0;
    addFourth(s.x, d.x, 1, c);
    addFourth(s.y, d.y, 1, c);
    addFourth(s.z, d.z, 1, c);
    addProduct(s, d, 5, c);
}

Vector3D FourLobes::normalAt(const Point3D& p) const {
    return {4 * p.x * p.x * p.x + 5 * p.y * p.z, 4 * p.y * p.y * p.y + 5 * p.x * p.z,
            4 * p.z * p.z * p.z + 5 * p.x * p.y};
}
