// The drawing vocabulary the objects show themselves with; the window library draws it with
// OpenGL, so the objects themselves need no window.
#pragma once

#include "math/AffineMatrix.h"
#include "math/ColorRGB.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

// Every operation acts in the current model coordinates, as the OpenGL calls of the same
// names do.
class ObjectPainter {
public:
    virtual ~ObjectPainter() = default;

    // The front material; each colour with alpha 1.
    virtual void setMaterial(const ColorRGB& ambient, const ColorRGB& diffuse,
                             const ColorRGB& specular, const ColorRGB& emissive,
                             double shininess) = 0;
    // Model coordinates times m until the matching popTransformation.
    virtual void pushTransformation(const AffineMatrix& m) = 0;
    virtual void popTransformation() = 0;

    virtual void solidCube(double edge) = 0;
    virtual void solidSphere(double radius, int slices, int stacks) = 0;
    // The open wall from radius base at z = 0 to radius top at z = height.
    virtual void solidCylinder(double base, double top, double height, int slices, int stacks) = 0;
    // A ring about the z axis: tube radius inner, ring radius outer.
    virtual void solidTorus(double inner, double outer, int sides, int rings) = 0;
    // One planar polygon, a normal per corner.
    virtual void polygon(int count, const Point3D* corners, const Vector3D* normals) = 0;

    // Wire frames: a cube of the given edges around centre, a sphere around centre.
    virtual void wireBox(const Point3D& centre, double ex, double ey, double ez) = 0;
    virtual void wireSphere(const Point3D& centre, double radius, int slices, int stacks) = 0;
};
