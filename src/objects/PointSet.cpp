// Point sets for building extents.
#include "objects/PointSet.h"

Point3D PointSet::centroid() const {
    Point3D c;
    // Without points the default point is returned, as the division below would be by zero.
    if (count == 0) return c;
    for (const Point3D& p : points) c.x += p.x, c.y += p.y, c.z += p.z;
    return Point3D(c.x / count, c.y / count, c.z / count);
}

void PointSet::transformAll(const AffineMatrix& M) {
    // Replaces the points, so a second call adds to the first.
    for (Point3D& p : points) p = transformPoint(M, p);
}

void PointSet::translateAll(const AffineMatrix& M) {
    for (Point3D& p : points) p = translatePoint(M, p);
}
