// The base of every scene object: extent, material and the virtual operations the scene uses.
#pragma once

#include <memory>
#include <vector>

#include "math/Ray.h"
#include "objects/Box.h"
#include "objects/Extent.h"
#include "objects/HitList.h"
#include "objects/ObjectOrigin.h"
#include "objects/ObjectPainter.h"
#include "scene/Material.h"

class Primitive;
struct HitContext;

class GeometricObject {
public:
    std::unique_ptr<Extent> extent; // world-space bounds, only for costly shapes
    Material material;
    ObjectOrigin origin;

    GeometricObject() = default;
    GeometricObject(const GeometricObject&) = delete;
    GeometricObject& operator=(const GeometricObject&) = delete;

    virtual ~GeometricObject();
    virtual void makeExtent();
    virtual void drawOpenGL(ObjectPainter& painter) const;
    virtual void setGLMaterial(ObjectPainter& painter) const;
    // Hits of a world ray, ascending and all after its start. On false, inter may be unchanged.
    virtual bool hit(const Ray& ray, HitList& inter) const;
    // hit for the searches, which look at no record but the first: on true, inter.hits[0] is
    // the first record hit gives, and inter.numHits >= 1 (the other records may be missing).
    // Shapes with many records find that one without the rest.
    virtual bool firstHit(const Ray& ray, HitList& inter) const { return hit(ray, inter); }
    virtual void surfaceCoordinates(const HitRecord& h, double& u, double& v) const;

    // What the scene's searches know of an object. A box that holds every point where hit can
    // report a hit, for rays that start within rayStartBound of the origin in every coordinate
    // and carry the given hit context; false when the object cannot be bounded so (it is then
    // tested on every ray).
    virtual bool worldBounds(double rayStartBound, const HitContext* context, Box& box) const;
    // A box holding the worldBounds of every moment whose time lies within
    // [-timeBound, timeBound] of a shutter interval of the given length; false when there is
    // none or it cannot be vouched for. At rest, the box of rest.
    virtual bool sweptBounds(double rayStartBound, double timeBound, double shutter,
                             Box& box) const {
        (void)timeBound;
        (void)shutter;
        return worldBounds(rayStartBound, nullptr, box);
    }
    // worldBounds at rest for two bounds at once, as two calls give them: found[k] tells
    // whether box[k] was given.
    virtual void worldBoundsAtRest(const double rayStartBound[2], Box box[2], bool found[2]) const;
    // Boxes that every ray the object reports a hit for meets ahead of its start: its own box,
    // or its operands' where a hit needs one (a difference) or both (an intersection). own,
    // when the caller has it, is the object's worldBounds at rest for that bound.
    virtual void requiredBounds(double rayStartBound, const Box* own, std::vector<Box>& out) const;
    // The primitives whose records hit can give, in operand order.
    virtual void collectPrimitives(std::vector<const Primitive*>& out) const;
    virtual void collectPrimitives(std::vector<Primitive*>& out);

    // Surface coordinates with the material's texture offset and repetitions, in [0, 1).
    void textureCoordinates(const HitRecord& h, double& u, double& v) const;
    void drawExtent(ObjectPainter& painter) const;
};
