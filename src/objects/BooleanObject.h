// A CSG node: two operands, no shape, transformation or material of its own.
#pragma once

#include <memory>

#include "objects/GeometricObject.h"

class BooleanObject : public GeometricObject {
public:
    std::unique_ptr<GeometricObject> left;
    std::unique_ptr<GeometricObject> right;

    void drawOpenGL() override; // both operands in full, whatever the operation
    bool hit(const Ray& ray, HitList& inter) const override;
    void moveToTime(double t, double shutter) override;
    void restoreTransformation() override;
};
