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

protected:
    // The merge of two operand lists. A full operand list may have lost records beyond its
    // last one, so nothing is known past that time: the merge stops at the earlier such time
    // of the two lists. The combined list keeps the nearest HitList::MAX_HITS crossings.
    static double mergeHorizon(const HitList& l, const HitList& r);
    // Appends r with the given flag; false when inter is full, since every later crossing
    // of the merge is farther and would be dropped.
    static bool appendCrossing(HitList& inter, const HitRecord& r, bool entering);
};
