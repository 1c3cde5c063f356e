// CSG difference: left's crossings outside right, and right's crossings inside left.
#include "objects/DifferenceObject.h"

#include "objects/Primitive.h"

// Turns a record of right's surface into one of the cut surface of leftPrim. The shader takes
// hitNormal to world space with leftPrim's inverse (its transpose), so the world normal is
// expressed through leftPrim's forward matrix; the hit point goes through world space. Both
// are placed where the ray's moment puts them.
static void carryIntoLeft(HitRecord& h, const Primitive* leftPrim, const Ray& ray) {
    const Primitive* rightPrim = h.hitObject;
    if (leftPrim && rightPrim &&
        !(leftPrim->transformationFor(ray) == rightPrim->transformationFor(ray))) {
        const Vector3D world = transformNormal(rightPrim->inverseFor(ray), h.hitNormal);
        h.hitNormal = transformNormal(leftPrim->transformationFor(ray), world);
        h.hitPoint = transformPoint(leftPrim->inverseFor(ray),
                                    transformPoint(rightPrim->transformationFor(ray), h.hitPoint));
    }
    h.hitNormal.negate();
    if (leftPrim) h.hitObject = leftPrim;
}

bool DifferenceObject::hit(const Ray& ray, HitList& inter) const {
    HitList l, r;
    if (!left || !left->hit(ray, l) || l.numHits == 0) return false;
    const bool rHit = right && right->hit(ray, r) && r.numHits > 0;
    if (!rHit) {
        inter = l;
        return inter.numHits > 0;
    }
    // Beyond right's last crossing the ray is outside right: left's crossings bound it. Either
    // kind of kept record from right (entering the difference by leaving right, or leaving it
    // by entering right) has right's outward normal pointing into the difference.
    static constexpr MergeRule rule{[](bool inL, bool inR) { return inL && !inR; }, true, false,
                                    carryIntoLeft};
    return merge(l, r, inter, rule, ray);
}

void DifferenceObject::requiredBounds(double rayStartBound, const Box*,
                                      std::vector<Box>& out) const {
    if (left) left->requiredBounds(rayStartBound, nullptr, out);
}
