// CSG intersection: the crossings of either operand that lie inside the other.
#include "objects/IntersectionObject.h"

bool IntersectionObject::hit(const Ray& ray, HitList& inter) const {
    HitList l, r;
    const bool lHit = left && left->hit(ray, l);
    const bool rHit = right && right->hit(ray, r);
    if (!lHit || !rHit || l.numHits == 0 || r.numHits == 0) return false;
    // Once either list is exhausted the ray cannot be inside both again: no tails.
    static constexpr MergeRule rule{[](bool inL, bool inR) { return inL && inR; }, false, false,
                                    nullptr};
    return merge(l, r, inter, rule, ray);
}

void IntersectionObject::requiredBounds(double rayStartBound, const Box*,
                                        std::vector<Box>& out) const {
    if (left) left->requiredBounds(rayStartBound, nullptr, out);
    if (right) right->requiredBounds(rayStartBound, nullptr, out);
}
