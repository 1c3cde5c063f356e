// Defaults of the object operations, texture coordinates and extent drawing.
#include "objects/GeometricObject.h"

#include "math/ScalarFunctions.h"

GeometricObject::~GeometricObject() = default;
void GeometricObject::makeExtent() {}
void GeometricObject::drawOpenGL(ObjectPainter&) const {}
void GeometricObject::setGLMaterial(ObjectPainter&) const {}
bool GeometricObject::hit(const Ray&, HitList&) const {
    return false;
}
void GeometricObject::surfaceCoordinates(const HitRecord&, double& u, double& v) const {
    u = 0;
    v = 0;
}
bool GeometricObject::worldBounds(double, const HitContext*, Box&) const {
    return false;
}
void GeometricObject::worldBoundsAtRest(const double rayStartBound[2], Box box[2],
                                        bool found[2]) const {
    for (int k = 0; k < 2; ++k) found[k] = worldBounds(rayStartBound[k], nullptr, box[k]);
}
void GeometricObject::requiredBounds(double rayStartBound, const Box* own,
                                     std::vector<Box>& out) const {
    Box box;
    if (own)
        out.push_back(*own);
    else if (worldBounds(rayStartBound, nullptr, box))
        out.push_back(box);
}
void GeometricObject::collectPrimitives(std::vector<const Primitive*>&) const {}
void GeometricObject::collectPrimitives(std::vector<Primitive*>&) {}

void GeometricObject::textureCoordinates(const HitRecord& h, double& u, double& v) const {
    // A cube leaves the coordinates alone for a surface index it does not know, as a record
    // that a difference carried over from its right operand may hold; start from the corner
    // rather than from whatever the caller had.
    u = 0;
    v = 0;
    surfaceCoordinates(h, u, v);
    u += material.textureOffsetU;
    if (u > 1) u = frac(u);
    v += material.textureOffsetV;
    if (v > 1) v = frac(v);
    if (u < 0)
        u = 0;
    else if (u > 1)
        u = 1;
    if (v < 0)
        v = 0;
    else if (v > 1)
        v = 1;
    u = frac(u * material.textureScaleU);
    v = frac(v * material.textureScaleV);
}

void GeometricObject::drawExtent(ObjectPainter& painter) const {
    if (extent) extent->drawWire(painter);
}
