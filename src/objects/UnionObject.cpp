// CSG union: the merge of both operands' crossings.
#include "objects/UnionObject.h"

bool UnionObject::hit(const Ray& ray, HitList& inter) const {
    HitList l, r;
    const bool lHit = left && left->hit(ray, l);
    if (!lHit) l.numHits = 0;
    const bool rHit = right && right->hit(ray, r);
    if (!rHit) r.numHits = 0;
    if (!lHit && !rHit) return false;

    bool inL = l.numHits > 0 && !l.hits[0].isEntering;
    bool inR = r.numHits > 0 && !r.hits[0].isEntering;
    bool inC = inL || inR;
    const double horizon = mergeHorizon(l, r);

    inter.numHits = 0;
    int i = 0, j = 0;
    while (i < l.numHits && j < r.numHits) {
        const HitRecord* h;
        // On equal times the left crossing goes first.
        if (l.hits[i].hitTime > r.hits[j].hitTime) {
            h = &r.hits[j++];
            inR = !inR;
        } else {
            h = &l.hits[i++];
            inL = !inL;
        }
        if (h->hitTime > horizon) return inter.numHits > 0;
        const bool c = inL || inR;
        if (c == inC) continue;
        inC = c;
        if (!appendCrossing(inter, *h, c)) return true;
    }
    // Outside the exhausted operand every crossing of the other one is a boundary.
    for (; i < l.numHits; ++i) {
        inL = !inL;
        if (l.hits[i].hitTime > horizon || !appendCrossing(inter, l.hits[i], inL)) break;
    }
    for (; j < r.numHits; ++j) {
        inR = !inR;
        if (r.hits[j].hitTime > horizon || !appendCrossing(inter, r.hits[j], inR)) break;
    }
    return inter.numHits > 0;
}
