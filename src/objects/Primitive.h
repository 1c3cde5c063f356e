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
    bool hit(const Ray& ray, HitList& inter) const override;
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override;
    void moveToTime(double t, double shutter) override;
    void restoreTransformation() override;
};
