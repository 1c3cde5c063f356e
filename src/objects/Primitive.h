// Transformable objects: transformation with its exact inverse, rest matrices, motion blur.
#pragma once

#include "math/AffineMatrix.h"
#include "math/Vector3D.h"
#include "objects/GeometricObject.h"

class Primitive : public GeometricObject {
public:
    AffineMatrix transformation;        // object to world
    AffineMatrix inverseTransformation; // world to object
    AffineMatrix restTransformation;    // as read from the scene file
    AffineMatrix restInverse;
    double mbRotateAngle = 0; // degrees per unit of shutter time
    Vector3D mbRotateAxis{0, 1, 0};
    Vector3D mbTranslate{0, 0, 0}; // per unit of shutter time
    Vector3D mbScale{1, 1, 1};     // reached at the end of the shutter interval

    void setGLMaterial(ObjectPainter& painter) const override;
    // The shape's box in its own coordinates: every point where hit reports a hit lies in it.
    // False for a shape without one.
    virtual bool localBounds(Box& box) const;
    // That box taken through the transformation, without any allowance for rounding.
    bool rawWorldBounds(Box& box) const;
    bool worldBounds(double rayStartBound, Box& box) const override;
    void collectPrimitives(std::vector<const Primitive*>& out) const override;
    bool hit(const Ray& ray, HitList& inter) const override;
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;
    void moveToTime(double t, double shutter) override;
    void restoreTransformation() override;
};
