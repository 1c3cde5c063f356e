// Implicit polynomial surfaces F(x, y, z) = 0 of degree two to four, limited for the ray tracer
// only by a box of size sizeA x sizeB x sizeC that every ray must pass first.
#pragma once

#include "objects/Box.h"
#include "objects/Primitive.h"

class AlgebraicSurface : public Primitive {
public:
    double sizeA = 1.0, sizeB = 1.0, sizeC = 1.0; // the box's edges in x, y and z

    // A box of size a x b x c at the object's position, margin 0: only the translation of the
    // transformation applies, so the box stays axis-aligned whatever the rotation and scaling.
    bool makeExtentFor(const AffineMatrix& placed, BoxExtent& out) const override;
    // Every positive root of F along the ray, also where it lies outside the box; the flags
    // alternate from the first one on, as if the ray started outside.
    bool hit(const Ray& ray, HitList& inter) const override;
    // The angle around the z axis and the height in the box.
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;

    // c[k] is the coefficient of t^k of F along the object-space ray, zero above the surface's
    // degree. The coefficients go to the caller's array: the scene is shared by the threads
    // that trace it, so the object keeps no state of a ray.
    virtual void computeCoefficients(const Ray& genericRay, double coefficients[5]) const;
    // The gradient of F, not of unit length.
    virtual Vector3D normalAt(const Point3D& p) const;

    // The hits of a ray given in object coordinates (start s, direction d).
    bool hitLocal(const Point3D& s, const Vector3D& d, HitList& inter) const;
    // Unbounded: the box only rejects rays, hits may lie anywhere beyond it.
    bool localBounds(Box&) const override { return false; }

protected:
    // The coefficients of one term of F along the ray x(t) = s + d t (per coordinate), times
    // f, added to c: x, x^2, x^3 and x^4 of one coordinate, x^2 y^2 and x y z of several.
    static void addLinear(double s, double d, double f, double c[5]) {
        c[0] += f * s;
        c[1] += f * d;
    }
    static void addSquare(double s, double d, double f, double c[5]) {
        c[0] += f * s * s;
        c[1] += f * 2 * s * d;
        c[2] += f * d * d;
    }
    static void addCube(double s, double d, double f, double c[5]) {
        c[0] += f * s * s * s;
        c[1] += f * 3 * s * s * d;
        c[2] += f * 3 * s * d * d;
        c[3] += f * d * d * d;
    }
    static void addFourth(double s, double d, double f, double c[5]) {
        c[0] += f * s * s * s * s;
        c[1] += f * 4 * s * s * s * d;
        c[2] += f * 6 * s * s * d * d;
        c[3] += f * 4 * s * d * d * d;
        c[4] += f * d * d * d * d;
    }
    static void addSquareProduct(double sx, double dx, double sy, double dy, double f,
                                 double c[5]) {
        c[0] += f * sx * sx * sy * sy;
        c[1] += f * 2 * (sx * dx * sy * sy + sx * sx * sy * dy);
        c[2] += f * (dx * dx * sy * sy + 4 * sx * dx * sy * dy + sx * sx * dy * dy);
        c[3] += f * 2 * (sx * dx * dy * dy + dx * dx * sy * dy);
        c[4] += f * dx * dx * dy * dy;
    }
    static void addProduct(const Point3D& s, const Vector3D& d, double f, double c[5]) {
        c[0] += f * s.x * s.y * s.z;
        c[1] += f * (d.x * s.y * s.z + s.x * d.y * s.z + s.x * s.y * d.z);
        c[2] += f * (d.x * d.y * s.z + d.x * s.y * d.z + s.x * d.y * d.z);
        c[3] += f * d.x * d.y * d.z;
    }
};
