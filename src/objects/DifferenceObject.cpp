// CSG difference: left's crossings outside right, and right's crossings inside left.
#include "objects/DifferenceObject.h"

#include "objects/Primitive.h"

// Turns a record of right's surface into one of the cut surface of leftPrim. The shader takes
// hitNormal to world space with leftPrim's inverse (its transpose), so the world normal is
// expressed through leftPrim's forward matrix; the hit point goes through world space.
static void carryIntoLeft(HitRecord& h, const Primitive* leftPrim) {
    const Primitive* rightPrim = h.hitObject;
    if (leftPrim && rightPrim && !(leftPrim->transformation == rightPrim->transformation)) {
        const Vector3D world = transformNormal(rightPrim->inverseTransformation, h.hitNormal);
        h.hitNormal = transformNormal(leftPrim->transformation, world);
        h.hitPoint = transformPoint(leftPrim->inverseTransformation,
                                    transformPoint(rightPrim->transformation, h.hitPoint));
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

    bool inL = !l.hits[0].isEntering;
    bool inR = !r.hits[0].isEntering;
    bool inC = inL && !inR;
    const Primitive* lastLeft = l.hits[0].hitObject;
    const double horizon = mergeHorizon(l, r);

    inter.numHits = 0;
    int i = 0, j = 0;
    while (i < l.numHits && j < r.numHits) {
        const HitRecord* h;
        bool fromRight;
        // On equal times the left crossing goes first.
        if (l.hits[i].hitTime > r.hits[j].hitTime) {
            h = &r.hits[j++];
            inR = !inR;
            fromRight = true;
        } else {
            h = &l.hits[i++];
            inL = !inL;
            lastLeft = h->hitObject;
            fromRight = false;
        }
        if (h->hitTime > horizon) return inter.numHits > 0;
        const bool c = inL && !inR;
        if (c == inC) continue;
        inC = c;
        if (!appendCrossing(inter, *h, c)) return true;
        // Entering the difference by leaving right, or leaving it by entering right: either
        // way right's outward normal points into the difference.
        if (fromRight) carryIntoLeft(inter.hits[inter.numHits - 1], lastLeft);
    }
    // Beyond right's last crossing the ray is outside right: left's crossings bound it.
    for (; i < l.numHits; ++i) {
        inL = !inL;
        if (l.hits[i].hitTime > horizon || !appendCrossing(inter, l.hits[i], inL)) break;
    }
    return inter.numHits > 0;
}
