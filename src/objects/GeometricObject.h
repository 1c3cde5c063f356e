// The base of every scene object: extent, material and the virtual operations the scene uses.
#pragma once

#include <memory>

#include "math/Ray.h"
#include "objects/Extent.h"
#include "objects/HitList.h"
#include "objects/ObjectPainter.h"
#include "scene/Material.h"

class GeometricObject {
public:
    std::unique_ptr<Extent> extent; // world-space bounds, only for costly shapes
    Material material;

    GeometricObject() = default;
    GeometricObject(const GeometricObject&) = delete;
    GeometricObject& operator=(const GeometricObject&) = delete;

    virtual ~GeometricObject();
    virtual void makeExtent();
    virtual void drawOpenGL(ObjectPainter& painter) const;
    virtual void setGLMaterial(ObjectPainter& painter) const;
    // Hits of a world ray, ascending and all after its start. On false, inter may be unchanged.
    virtual bool hit(const Ray& ray, HitList& inter) const;
    virtual void surfaceCoordinates(const HitRecord& h, double& u, double& v) const;
    virtual void moveToTime(double t, double shutter);
    virtual void restoreTransformation();

    // Surface coordinates with the material's texture offset and repetitions, in [0, 1).
    void textureCoordinates(const HitRecord& h, double& u, double& v) const;
    void drawExtent(ObjectPainter& painter) const;
};
