// The objects' drawing vocabulary in OpenGL, GLU and GLUT calls.
#pragma once

#include "objects/ObjectPainter.h"

// Lets objects draw through the ObjectPainter interface while the calls go to OpenGL. It has no
// data members, so its effects live in the OpenGL context, which must be current before a method
// is called.
class GLObjectPainter : public ObjectPainter {
public:
    // Sets front faces only. OpenGL refuses a shininess outside 0 to 128 and keeps the previous
    // one.
    void setMaterial(const ColorRGB& ambient, const ColorRGB& diffuse, const ColorRGB& specular,
                     const ColorRGB& emissive, double shininess) override;
    void pushTransformation(const AffineMatrix& m) override;
    void popTransformation() override;
    void solidCube(double edge) override;
    void solidSphere(double radius, int slices, int stacks) override;
    void solidCylinder(double base, double top, double height, int slices, int stacks) override;
    void solidTorus(double inner, double outer, int sides, int rings) override;
    void polygon(int count, const Point3D* corners, const Vector3D* normals) override;
    void wireBox(const Point3D& centre, double ex, double ey, double ez) override;
    void wireSphere(const Point3D& centre, double radius, int slices, int stacks) override;
};

// The painter the viewer draws its scene with.
GLObjectPainter& glPainter();
