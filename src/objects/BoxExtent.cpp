// Box extents: the bounds of a point set and the slab test.
#include "objects/BoxExtent.h"

#include <algorithm>

#include "math/ScalarFunctions.h"

// Folds the points into a minimum and maximum per axis, widened by the margin; a ray is then
// tested by narrowing one parameter interval through the three axes in turn. The ray test and the
// wire drawing both rely on the bounds and empty flag set here.
void BoxExtent::build(const PointSet& pts, double margin) {
    const int n = std::min<int>(pts.count, int(pts.points.size()));
    empty = n <= 0;
    if (empty) {
        xMin = xMax = yMin = yMax = zMin = zMax = 0;
        return;
    }
    const Point3D& p0 = pts.points[0];
    xMin = xMax = p0.x;
    yMin = yMax = p0.y;
    zMin = zMax = p0.z;
    for (int i = 1; i < n; ++i) {
        const Point3D& p = pts.points[i];
        if (p.x < xMin)
            xMin = p.x;
        else if (p.x > xMax)
            xMax = p.x;
        if (p.y < yMin)
            yMin = p.y;
        else if (p.y > yMax)
            yMax = p.y;
        if (p.z < zMin)
            zMin = p.z;
        else if (p.z > zMax)
            zMax = p.z;
    }
    // Half goes on each side, so a margin of 0.2 widens each axis by 0.2 in total.
    const double h = margin / 2;
    xMin -= h, xMax += h;
    yMin -= h, yMax += h;
    zMin -= h, zMax += h;
}

// One slab of the box: narrows [tNear, tFar] and tells whether the ray can still meet the box.
static inline bool clipSlab(double s, double d, double lo, double hi, double& tNear, double& tFar) {
    if (absValue(d) > 1e-12) {
        double t1 = (lo - s) / d;
        double t2 = (hi - s) / d;
        // With d negative, hi is reached first: s = 3, d = -1 against [-1, 1] gives 4 and 2,
        // swapped to 2 and 4.
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) tNear = t1;
        if (t2 < tFar) tFar = t2;
        // A start inside the box makes tNear negative and still passes.
        return !(tNear > tFar || tFar < 0);
    }
    return !(s < lo || s > hi);
}

bool BoxExtent::intersects(const Ray& ray) const {
    if (empty) return false;
    double tNear = -1e100, tFar = 1e100;
    return clipSlab(ray.start.x, ray.dir.x, xMin, xMax, tNear, tFar) &&
           clipSlab(ray.start.y, ray.dir.y, yMin, yMax, tNear, tFar) &&
           clipSlab(ray.start.z, ray.dir.z, zMin, zMax, tNear, tFar);
}

void BoxExtent::drawWire(ObjectPainter& painter) const {
    if (empty) return;
    painter.wireBox(Point3D((xMin + xMax) / 2, (yMin + yMax) / 2, (zMin + zMax) / 2),
                    absValue(xMax - xMin), absValue(yMax - yMin), absValue(zMax - zMin));
}
