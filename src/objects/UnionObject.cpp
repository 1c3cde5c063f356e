// CSG union: the merge of both operands' crossings.
#include "objects/UnionObject.h"

// Asks both operands for their crossings, treats an absent or missed one as an empty list, and
// lets the merge combine them by the either-inside rule.
bool UnionObject::hit(const Ray& ray, HitList& inter) const {
    HitList l, r;
    const bool lHit = left && left->hit(ray, l);
    if (!lHit) l.numHits = 0;
    const bool rHit = right && right->hit(ray, r);
    if (!rHit) r.numHits = 0;
    if (!lHit && !rHit) return false;
    static constexpr MergeRule rule{[](bool inL, bool inR) { return inL || inR; }, true, true,
                                    nullptr};
    return merge(l, r, inter, rule, ray);
}
