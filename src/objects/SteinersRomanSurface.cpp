// The Roman surface: its quartic along a ray and its gradient.
#include "objects/SteinersRomanSurface.h"

// Expands the surface's quartic along a ray into five coefficients, term by term, and supplies its
// gradient as the normal.
void SteinersRomanSurface::computeCoefficients(const Ray& genericRay, double c[5]) const {
    const Point3D& s = genericRay.start;
    const Vector3D& d = genericRay.dir;
    for (int k = 0; k < 5; ++k) c[k] = 0;
    addSquareProduct(s.x, d.x, s.y, d.y, 1, c);
    addSquareProduct(s.y, d.y, s.z, d.z, 1, c);
    addSquareProduct(s.z, d.z, s.x, d.x, 1, c);
    addProduct(s, d, -1, c);
}

Vector3D SteinersRomanSurface::normalAt(const Point3D& p) const {
    // Not normalised, and zero on the coordinate axes: (0.3, 0, 0) gives (0, 0, 0).
    return {2 * p.x * (p.y * p.y + p.z * p.z) - p.y * p.z,
            2 * p.y * (p.x * p.x + p.z * p.z) - p.x * p.z,
            2 * p.z * (p.x * p.x + p.y * p.y) - p.x * p.y};
}
