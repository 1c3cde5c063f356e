// The torus around the z axis: a tube of radius tubeRadius around the circle of radius ringRadius.
#pragma once

#include "objects/Box.h"
#include "objects/Primitive.h"

class Torus : public Primitive {
public:
    double tubeRadius = 0.5; // r
    double ringRadius = 1.0; // R

    // The box around the eight transformed corners of the torus's box, margin 0.1.
    bool makeExtentFor(const AffineMatrix& placed, BoxExtent& out) const override;
    void drawOpenGL(ObjectPainter& painter) const override;
    // Up to four records, flags alternating from the first positive root on.
    bool hit(const Ray& ray, HitList& inter) const override;
    // The first of those records alone: no normals for the far side.
    bool firstHit(const Ray& ray, HitList& inter) const override;
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;

    // The hits of a ray given in object coordinates (start s, direction d).
    bool hitLocal(const Point3D& s, const Vector3D& d, HitList& inter) const;
    // The outward normal at an object-space point of the surface, not of unit length.
    Vector3D normalAt(const Point3D& p) const;
    // The object-space box that holds every point where hit reports a hit.
    bool localBounds(Box& box) const override;

private:
    // The times of the hits, ascending: the quartic's positive roots within the bounds.
    int hitTimes(const Point3D& s, const Vector3D& d, double times[4]) const;
    // hit's records, or with firstOnly the first of them alone.
    bool hitRecords(const Ray& ray, HitList& inter, bool firstOnly) const;
    void record(const Point3D& s, const Vector3D& d, double t, bool entering, HitRecord& h) const;
};
