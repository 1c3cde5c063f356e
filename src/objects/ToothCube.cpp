// The tooth cube: its quartic along a ray and its gradient.
#include "objects/ToothCube.h"

// Sums fourth powers and negated squares of the coordinates along a ray into c, cleared first
// because each call adds to it.
void ToothCube::computeCoefficients(const Ray& genericRay, double c[5]) const {
    const Point3D& s = genericRay.start;
    const Vector3D& d = genericRay.dir;
    for (int k = 0; k < 5; ++k) c[k] = 0;
    addFourth(s.x, d.x, 1, c);
    addFourth(s.y, d.y, 1, c);
    addFourth(s.z, d.z, 1, c);
    addSquare(s.x, d.x, -1, c);
    addSquare(s.y, d.y, -1, c);
    addSquare(s.z, d.z, -1, c);
}

Vector3D ToothCube::normalAt(const Point3D& p) const {
    // The gradient 4x^3 - 2x per axis, factored: (1, 0, 0) gives (2, 0, 0), not unit length.
    return {2 * p.x * (2 * p.x * p.x - 1), 2 * p.y * (2 * p.y * p.y - 1),
            2 * p.z * (2 * p.z * p.z - 1)};
}
