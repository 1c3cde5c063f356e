// A CSG node: two operands, no shape, transformation or material of its own.
#pragma once

#include <memory>

#include "objects/GeometricObject.h"

class BooleanObject : public GeometricObject {
public:
    std::unique_ptr<GeometricObject> left;
    std::unique_ptr<GeometricObject> right;

    void drawOpenGL(ObjectPainter& painter) const override; // both operands, whatever the operation
    bool hit(const Ray& ray, HitList& inter) const override;
    // Every record of a node is one of its operands', so their two boxes together hold them.
    // (The records a difference takes from its right operand lie inside the left one only when
    // the operands' entering flags agree with their shapes; this does not rely on that.)
    // Final: worldBoundsAtRest gives the same boxes without calling it.
    bool worldBounds(double rayStartBound, const HitContext* context, Box& box) const final;
    void worldBoundsAtRest(const double rayStartBound[2], Box box[2], bool found[2]) const override;
    bool sweptBounds(double rayStartBound, double timeBound, double shutter,
                     Box& box) const override;
    void collectPrimitives(std::vector<const Primitive*>& out) const override;
    void collectPrimitives(std::vector<Primitive*>& out) override;

protected:
    // How an operation combines its operands while both lists are merged.
    struct MergeRule {
        bool (*inside)(bool inLeft, bool inRight); // the combined solid's state
        bool tailOfLeft, tailOfRight; // crossings left after the other list ran out count too
        // Called on a kept record taken from right, with the left primitive the ray crossed
        // last; may be null.
        void (*keptFromRight)(HitRecord& h, const Primitive* lastLeft, const Ray& ray);
    };

    // The merge every operation shares: both sorted lists in time order, left first on equal
    // times, a crossing kept (its flag set to the new combined state) when it changes the
    // combined state; then the tails the rule names, each crossing flagging its own operand's
    // state. A full operand list may have lost records beyond its last one, so nothing is known
    // past that time: the merge stops at the earlier such time of the two lists. The combined
    // list keeps the nearest HitList::MAX_HITS crossings. Returns whether inter holds any.
    static bool merge(const HitList& l, const HitList& r, HitList& inter, const MergeRule& rule,
                      const Ray& ray);
};
