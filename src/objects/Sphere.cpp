// The sphere: drawing, the quadratic ray test, spherical texture coordinates.
#include "objects/Sphere.h"

#include <cmath>

#include "math/ScalarFunctions.h"

void Sphere::drawOpenGL(ObjectPainter& painter) const {
    setGLMaterial(painter);
    painter.pushTransformation(transformation);
    painter.solidSphere(1.0, 40, 40);
    painter.popTransformation();
}

// Made twice, for each value of firstOnly.
[[gnu::always_inline]] inline bool Sphere::hitRecords(const Ray& ray, HitList& inter,
                                                      bool firstOnly) const {
    // The ray in the shape's own coordinates, without copying a whole ray.
    Point3D s;
    Vector3D d;
    localRay(ray, s, d);

    const double a = dot(d, d);
    if (a <= 0) return false;
    const double b = dot(s, d);
    const double c = dot(s, s) - 1;
    // A start outside the sphere (c > 0) moving away from it (b > 0) meets it only behind the
    // start: then w <= b below (sqrt of a rounded b^2 is b while b^2 is a normal number), so
    // neither time is positive. Left out: the square root and the divisions.
    if (c > 0 && b >= 1e-100 && b <= 1e100) return false;
    const double disc = b * b - a * c;
    if (disc < 0) return false;

    inter.numHits = 0;
    const double w = std::sqrt(disc);
    auto add = [&](double t, bool entering) {
        HitRecord& h = inter.hits[inter.numHits++];
        h = HitRecord();
        h.hitTime = t;
        h.hitObject = this;
        h.isEntering = entering;
        h.hitPoint = s + d * t;
        h.hitNormal = Vector3D(h.hitPoint);
    };
    const double t1 = (-b - w) / a;
    if (t1 > 0) {
        add(t1, true);
        if (firstOnly) return true;
    }
    const double t2 = (w - b) / a;
    if (t2 > 0) add(t2, false);
    return inter.numHits > 0;
}

bool Sphere::hit(const Ray& ray, HitList& inter) const {
    return hitRecords(ray, inter, false);
}

bool Sphere::firstHit(const Ray& ray, HitList& inter) const {
    return hitRecords(ray, inter, true);
}

void Sphere::surfaceCoordinates(const HitRecord& h, double& u, double& v) const {
    // Rounding can put a pole a hair outside the unit sphere, where acos has no value.
    double z = h.hitPoint.z;
    if (z > 1)
        z = 1;
    else if (z < -1)
        z = -1;
    double r, theta, phi;
    toSpherical(h.hitPoint.x, h.hitPoint.y, z, r, theta, phi);
    u = theta / (2 * PI);
    v = 1 - phi / PI;
}

bool Sphere::localBounds(Box& box) const {
    box = {{-1, -1, -1}, {1, 1, 1}};
    return true;
}
