// Transformable objects: transformation with its exact inverse, material, motion blur.
#pragma once

#include "math/AffineMatrix.h"
#include "math/Ray.h"
#include "math/Vector3D.h"
#include "objects/GeometricObject.h"
#include "objects/HitContext.h"

class Primitive : public GeometricObject {
public:
    AffineMatrix transformation;        // object to world, as read from the scene file
    AffineMatrix inverseTransformation; // world to object
    double mbRotateAngle = 0;           // degrees per unit of shutter time
    Vector3D mbRotateAxis{0, 1, 0};
    Vector3D mbTranslate{0, 0, 0}; // per unit of shutter time
    Vector3D mbScale{1, 1, 1};     // reached at the end of the shutter interval
    // The primitive's placement in a hit context, given by the scene to the primitives whose
    // material moves; -1 for those at rest.
    int motionSlot = -1;

    void makeExtent() override;
    void setGLMaterial(ObjectPainter& painter) const override;
    // The shape's box in its own coordinates: every point where hit reports a hit lies in it.
    // False for a shape without one.
    virtual bool localBounds(Box& box) const;
    // That box taken through the transformation at rest, without any allowance for rounding.
    bool rawWorldBounds(Box& box) const;
    // Final: worldBoundsAtRest gives the same boxes without calling it.
    bool worldBounds(double rayStartBound, const HitContext* context, Box& box) const final;
    void worldBoundsAtRest(const double rayStartBound[2], Box box[2], bool found[2]) const override;
    void collectPrimitives(std::vector<const Primitive*>& out) const override;
    void collectPrimitives(std::vector<Primitive*>& out) override;
    bool hit(const Ray& ray, HitList& inter) const override;
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;

    // Where the primitive is at moment t of a shutter interval of the given length: its
    // transformation followed by the motion of that moment (at rest while the material does
    // not move), and the extent there.
    void moveToTime(double t, double shutter, Placement& moved) const;
    // The extent a shape keeps for the given transformation; false for shapes without one.
    virtual bool makeExtentFor(const AffineMatrix& placed, BoxExtent& out) const;

    // The transformation pair and extent a ray sees: those of its moment when the primitive
    // moves and the ray carries one, the resting ones otherwise.
    const AffineMatrix& transformationFor(const Ray& ray) const {
        const Placement* p = movedPlacement(ray.hitContext);
        return p ? p->transformation : transformation;
    }
    const AffineMatrix& inverseFor(const Ray& ray) const {
        const Placement* p = movedPlacement(ray.hitContext);
        return p ? p->inverseTransformation : inverseTransformation;
    }
    // The ray's start and direction in the primitive's own coordinates: the values
    // transformPoint and transformVector give with inverseFor(ray), a zero's sign aside. An
    // inverse that only scales and translates, as most placed shapes have, takes only the
    // products that are not zero, 3 % of the instructions of a render of spheres on a floor.
    void localRay(const Ray& ray, Point3D& s, Vector3D& d) const {
        const Placement* p = movedPlacement(ray.hitContext);
        if (!p && scalesAndTranslatesOnly) {
            const double* m = inverseTransformation.m;
            s = {m[0] * ray.start.x + m[12], m[5] * ray.start.y + m[13],
                 m[10] * ray.start.z + m[14]};
            d = {m[0] * ray.dir.x, m[5] * ray.dir.y, m[10] * ray.dir.z};
            return;
        }
        const AffineMatrix& inverse = p ? p->inverseTransformation : inverseTransformation;
        s = transformPoint(inverse, ray.start);
        d = transformVector(inverse, ray.dir);
    }
    // A normal of the primitive's own coordinates in the world's, by the transpose of
    // inverseFor(ray): the values transformNormal gives, a zero's sign aside.
    Vector3D worldNormal(const Ray& ray, const Vector3D& n) const {
        const Placement* p = movedPlacement(ray.hitContext);
        if (!p && scalesAndTranslatesOnly) {
            const double* m = inverseTransformation.m;
            return {m[0] * n.x, m[5] * n.y, m[10] * n.z};
        }
        return transformNormal(p ? p->inverseTransformation : inverseTransformation, n);
    }
    const Extent* extentFor(const Ray& ray) const {
        const Placement* p = movedPlacement(ray.hitContext);
        return p ? (p->hasExtent ? &p->extent : nullptr) : extent.get();
    }
    // The placement of the context's moment, or none while the primitive is at rest there.
    const Placement* movedPlacement(const HitContext* context) const {
        if (motionSlot < 0 || !context || !context->moved) return nullptr;
        std::vector<Placement>& p = context->placements;
        if (std::size_t(motionSlot) >= p.size()) return nullptr;
        Placement& q = p[std::size_t(motionSlot)];
        if (context->onDemand && q.moment != context->moment) place(*context, q);
        return &q;
    }

    bool sweptBounds(double rayStartBound, double timeBound, double shutter,
                     Box& box) const override;

protected:
    // Notes whether the resting inverse has no other linear terms than its diagonal, for
    // localRay; makeExtent calls it, and until then every ray takes the whole matrix.
    void classifyInverse();

private:
    void place(const HitContext& context, Placement& q) const;
    bool scalesAndTranslatesOnly = false;
};
