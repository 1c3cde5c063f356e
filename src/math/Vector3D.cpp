// Newell normals of triangles and quadrilaterals.
#include "math/Vector3D.h"

namespace {
Vector3D newell(const Point3D* p, int n) {
    Vector3D r;
    for (int i = 0; i < n; ++i) {
        const Point3D& a = p[i];
        // The modulo pairs the last vertex with the first; without that closing edge the sum would
        // be wrong.
        const Point3D& b = p[(i + 1) % n];
        r.x += (a.y - b.y) * (a.z + b.z);
        r.y += (a.z - b.z) * (a.x + b.x);
        // For (0,0,0), (1,0,0), (0,1,0) the terms are 0, 1 and 0, giving z = 1.
        r.z += (a.x - b.x) * (a.y + b.y);
    }
    return r;
}
} // namespace

Vector3D newellNormal(const Point3D& p1, const Point3D& p2, const Point3D& p3) {
    const Point3D p[3] = {p1, p2, p3};
    return newell(p, 3);
}

// The corners need not be coplanar, since all four edges contribute.
Vector3D newellNormal(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4) {
    const Point3D p[4] = {p1, p2, p3, p4};
    return newell(p, 4);
}
