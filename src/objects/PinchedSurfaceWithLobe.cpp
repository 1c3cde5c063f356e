// The pinched surface with a lobe: its cubic along a ray and its gradient.
#include "objects/PinchedSurfaceWithLobe.h"

void PinchedSurfaceWithLobe::computeCoefficients(const Ray& genericRay, double c[5]) const {
    const Point3D& s = genericRay.start;
    const Vector3D& d = genericRay.dir;
    for (int k = 0; k < 5; ++k) c[k] = 0;
    addSquare(s.x, d.x, 1, c);
    addSquare(s.y, d.y, -1, c);
    addSquare(s.z, d.z, 1, c);
    addCube(s.y, d.y, 1, c);
}

Vector3D PinchedSurfaceWithLobe::normalAt(const Point3D& p) const {
    return {2 * p.x, 3 * p.y * p.y - 2 * p.y, 2 * p.z};
}
