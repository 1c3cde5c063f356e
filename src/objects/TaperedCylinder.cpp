// Tapered cylinders: drawing of the wall, the wall quadratic with base and cap discs, and
// cylindrical texture coordinates with optionally stretched discs.
#include "objects/TaperedCylinder.h"

#include <algorithm>
#include <cmath>

#include "math/ScalarFunctions.h"

void TaperedCylinder::drawOpenGL(ObjectPainter& painter) const {
    setGLMaterial(painter);
    painter.pushTransformation(transformation);
    painter.solidCylinder(1.0, smallRadius, 1.0, 20, 24);
    painter.popTransformation();
}

bool TaperedCylinder::hit(const Ray& ray, HitList& inter) const {
    // The ray in the shape's own coordinates, without copying a whole ray.
    Point3D s;
    Vector3D d;
    localRay(ray, s, d);
    const double m = smallRadius - 1;

    inter.numHits = 0;
    auto add = [&](double t, int part) {
        HitRecord& h = inter.hits[inter.numHits++];
        h = HitRecord();
        h.hitTime = t;
        h.hitObject = this;
        h.surface = part;
    };
    auto addWall = [&](double t) {
        const double z = d.z * t + s.z;
        if (t > 1e-12 && z >= 0 && z <= 1) add(t, 0);
    };

    // Wall: x^2 + y^2 = (m z + 1)^2 along the ray, A t^2 + 2 B t + C = 0.
    const double f = m * d.z;
    const double g = m * s.z + 1;
    const double a = d.x * d.x + d.y * d.y - f * f;
    const double b = d.x * s.x + d.y * s.y - f * g;
    const double c = s.x * s.x + s.y * s.y - g * g;
    if (a != 0) {
        const double disc = b * b - a * c;
        if (disc > 0) {
            const double w = std::sqrt(disc);
            addWall((-b - w) / a);
            addWall((w - b) / a);
        }
    } else if (b != 0) {
        // A ray parallel to a line of a cone crosses its wall once.
        addWall(-c / (2 * b));
    }

    if (d.z != 0) {
        const double tb = -s.z / d.z;
        if (tb > 1e-12) {
            const double x = s.x + d.x * tb, y = s.y + d.y * tb;
            if (x * x + y * y < 1) add(tb, 1);
        }
        const double tc = (1 - s.z) / d.z;
        if (tc > 1e-12) {
            const double x = s.x + d.x * tc, y = s.y + d.y * tc;
            if (x * x + y * y < smallRadius * smallRadius) add(tc, 2);
        }
    }
    if (inter.numHits == 0) return false;

    // The parts were tested one after another: order by time, keeping the part order on ties.
    for (int i = 1; i < inter.numHits; ++i) {
        const HitRecord h = inter.hits[i];
        int j = i;
        for (; j > 0 && inter.hits[j - 1].hitTime > h.hitTime; --j)
            inter.hits[j] = inter.hits[j - 1];
        inter.hits[j] = h;
    }
    for (int i = 0; i < inter.numHits; ++i) {
        HitRecord& h = inter.hits[i];
        h.hitPoint = s + d * h.hitTime;
        if (h.surface == 0)
            h.hitNormal = Vector3D(h.hitPoint.x, h.hitPoint.y, -m * (m * h.hitPoint.z + 1));
        else if (h.surface == 1)
            h.hitNormal = Vector3D(0, 0, -1);
        else
            h.hitNormal = Vector3D(0, 0, 1);
    }

    if (inter.numHits == 1) {
        inter.hits[0].isEntering = false; // the ray started inside
    } else if (inter.numHits == 2) {
        inter.hits[0].isEntering = true;
        inter.hits[1].isEntering = false;
    } else {
        // Only two cones meeting at a point give more: each crossing enters where the ray
        // runs against the outward normal.
        for (int i = 0; i < inter.numHits; ++i)
            inter.hits[i].isEntering = dot(d, inter.hits[i].hitNormal) < 0;
    }
    return true;
}

// The point where the direction of (x, y) meets the boundary of the square [-1, 1]^2.
static void squareBoundary(double x, double y, double& mx, double& my) {
    const double a = fullAngle(y, x);
    const double ca = std::cos(a), sa = std::sin(a);
    const double k = absValue(ca) > absValue(sa) ? absValue(ca) : absValue(sa);
    mx = ca / k;
    my = sa / k;
}

void TaperedCylinder::surfaceCoordinates(const HitRecord& h, double& u, double& v) const {
    const double x = h.hitPoint.x, y = h.hitPoint.y, z = h.hitPoint.z;
    if (absValue(z - 1) < 1e-12) {
        // A cone's cap is a single point: give it the centre of the square.
        if (absValue(smallRadius) < 1e-12) {
            u = v = 0.5;
        } else if (stretchCapTexture) {
            double mx, my;
            squareBoundary(x, y, mx, my);
            const double rho = std::sqrt(x * x + y * y) / smallRadius;
            u = (rho * mx + 1) / 2;
            v = (rho * my + 1) / 2;
        } else {
            u = (x + smallRadius) / (2 * smallRadius);
            v = (y + smallRadius) / (2 * smallRadius);
        }
    } else if (absValue(z) >= 1e-12) {
        u = fullAngle(y, x) / (2 * PI);
        v = z;
    } else if (stretchCapTexture) {
        double mx, my;
        squareBoundary(x, y, mx, my);
        const double rho = std::sqrt(x * x + y * y);
        // Mirrored in u, so that the base seen from below is not mirrored.
        u = (1 - rho * mx) / 2;
        v = (1 + rho * my) / 2;
    } else {
        u = (1 - x) / 2;
        v = (1 + y) / 2;
    }
}

bool TaperedCylinder::localBounds(Box& box) const {
    if (!std::isfinite(smallRadius)) return false;
    const double r = std::max(1.0, std::fabs(smallRadius));
    box = {{-r, -r, 0}, {r, r, 1}};
    return true;
}
