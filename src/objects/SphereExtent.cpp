// Sphere extents: centroid and farthest point, and the line test.
#include "objects/SphereExtent.h"

#include <algorithm>
#include <cmath>

// Encloses a point set in a sphere around its centroid and tests rays against it. build sets the
// centre, radius and empty flag that the line test and the drawing read.
void SphereExtent::build(const PointSet& pts, double margin) {
    const int n = std::min<int>(pts.count, int(pts.points.size()));
    empty = n <= 0;
    if (empty) {
        center = Point3D();
        radius = 0;
        return;
    }
    center = pts.centroid();
    radius = 0;
    for (int i = 0; i < n; ++i) {
        const double d = (pts.points[i] - center).length();
        if (d > radius) radius = d;
    }
    radius += margin / 2;
}

bool SphereExtent::intersects(const Ray& ray) const {
    if (empty) return false;
    const Vector3D p = ray.start - center;
    const double a = dot(ray.dir, ray.dir);
    const double b = dot(p, ray.dir);
    const double c = dot(p, p) - radius * radius;
    // The discriminant of |p + t d| = radius, with no root taken; equality accepts tangents. With
    // p = (0, 0, 5), d = (1, 0, 0) and radius 2, 0 >= 21 fails.
    return b * b >= a * c;
}

void SphereExtent::drawWire(ObjectPainter& painter) const {
    if (empty) return;
    painter.wireSphere(center, radius, 40, 40);
}
