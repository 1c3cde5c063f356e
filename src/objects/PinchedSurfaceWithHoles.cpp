// The pinched surface with holes: its cubic along a ray and its gradient.
#include "objects/PinchedSurfaceWithHoles.h"

void PinchedSurfaceWithHoles::computeCoefficients(const Ray& genericRay, double c[5]) const {
    const Point3D& s = genericRay.start;
    const Vector3D& d = genericRay.dir;
    for (int k = 0; k < 5; ++k) c[k] = 0;
    addCube(s.x, d.x, 1, c);
    addCube(s.y, d.y, 1, c);
    addCube(s.z, d.z, 1, c);
    addLinear(s.x, d.x, -1, c);
    addLinear(s.y, d.y, -1, c);
    addLinear(s.z, d.z, -1, c);
}

Vector3D PinchedSurfaceWithHoles::normalAt(const Point3D& p) const {
    return {3 * p.x * p.x - 1, 3 * p.y * p.y - 1, 3 * p.z * p.z - 1};
}
