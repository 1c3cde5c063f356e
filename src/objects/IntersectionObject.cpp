// CSG intersection: the crossings of either operand that lie inside the other.
#include "objects/IntersectionObject.h"

bool IntersectionObject::hit(const Ray& ray, HitList& inter) const {
    HitList l, r;
    const bool lHit = left && left->hit(ray, l);
    const bool rHit = right && right->hit(ray, r);
    if (!lHit || !rHit || l.numHits == 0 || r.numHits == 0) return false;

    bool inL = !l.hits[0].isEntering;
    bool inR = !r.hits[0].isEntering;
    bool inC = inL && inR;
    const double horizon = mergeHorizon(l, r);

    inter.numHits = 0;
    int i = 0, j = 0;
    // Once either list is exhausted the ray cannot be inside both again.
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
        if (h->hitTime > horizon) break;
        const bool c = inL && inR;
        if (c == inC) continue;
        inC = c;
        if (!appendCrossing(inter, *h, c)) break;
    }
    return inter.numHits > 0;
}
