// CSG nodes: drawing and bounds reach both operands; the hit tests are the subclasses'.
#include "objects/BooleanObject.h"

void BooleanObject::drawOpenGL(ObjectPainter& painter) const {
    // Each shape sets its own material before drawing.
    if (left) left->drawOpenGL(painter);
    if (right) right->drawOpenGL(painter);
}

bool BooleanObject::hit(const Ray&, HitList&) const {
    return false;
}

bool BooleanObject::worldBounds(double rayStartBound, const HitContext* context, Box& box) const {
    Box r;
    if (!left || !right || !left->worldBounds(rayStartBound, context, box) ||
        !right->worldBounds(rayStartBound, context, r))
        return false;
    box.grow(r);
    return true;
}

void BooleanObject::worldBoundsAtRest(const double rayStartBound[2], Box box[2],
                                      bool found[2]) const {
    found[0] = found[1] = false;
    if (!left || !right) return;
    Box r[2];
    bool foundRight[2];
    left->worldBoundsAtRest(rayStartBound, box, found);
    if (!found[0] && !found[1]) return;
    right->worldBoundsAtRest(rayStartBound, r, foundRight);
    for (int k = 0; k < 2; ++k) {
        found[k] = found[k] && foundRight[k];
        if (found[k]) box[k].grow(r[k]);
    }
}

bool BooleanObject::sweptBounds(double rayStartBound, double timeBound, double shutter,
                                Box& box) const {
    Box r;
    if (!left || !right || !left->sweptBounds(rayStartBound, timeBound, shutter, box) ||
        !right->sweptBounds(rayStartBound, timeBound, shutter, r))
        return false;
    box.grow(r);
    return true;
}

void BooleanObject::collectPrimitives(std::vector<const Primitive*>& out) const {
    if (left) left->collectPrimitives(out);
    if (right) right->collectPrimitives(out);
}

void BooleanObject::collectPrimitives(std::vector<Primitive*>& out) {
    if (left) left->collectPrimitives(out);
    if (right) right->collectPrimitives(out);
}

namespace {
double mergeHorizon(const HitList& l, const HitList& r) {
    double h = 1e100;
    if (l.numHits >= HitList::MAX_HITS) h = l.hits[HitList::MAX_HITS - 1].hitTime;
    if (r.numHits >= HitList::MAX_HITS && r.hits[HitList::MAX_HITS - 1].hitTime < h)
        h = r.hits[HitList::MAX_HITS - 1].hitTime;
    return h;
}

// Appends r with the given flag; false when inter is full, since every later crossing of the
// merge is farther and would be dropped.
bool appendCrossing(HitList& inter, const HitRecord& r, bool entering) {
    if (inter.numHits >= HitList::MAX_HITS) return false;
    inter.append(r);
    inter.hits[inter.numHits - 1].isEntering = entering;
    return true;
}

// The remaining crossings of one list, each flipping its operand's state; false when the merge
// ends on the way.
bool appendTail(const HitList& list, int from, bool inside, double horizon, HitList& inter) {
    for (int i = from; i < list.numHits; ++i) {
        inside = !inside;
        if (list.hits[i].hitTime > horizon || !appendCrossing(inter, list.hits[i], inside))
            return false;
    }
    return true;
}
} // namespace

bool BooleanObject::merge(const HitList& l, const HitList& r, HitList& inter, const MergeRule& rule,
                          const Ray& ray) {
    // A first crossing that leaves an operand means the ray starts inside it.
    bool inL = l.numHits > 0 && !l.hits[0].isEntering;
    bool inR = r.numHits > 0 && !r.hits[0].isEntering;
    bool inC = rule.inside(inL, inR);
    const Primitive* lastLeft = l.numHits > 0 ? l.hits[0].hitObject : nullptr;
    const double horizon = mergeHorizon(l, r);

    inter.numHits = 0;
    int i = 0, j = 0;
    while (i < l.numHits && j < r.numHits) {
        const HitRecord* h;
        const bool fromRight = l.hits[i].hitTime > r.hits[j].hitTime;
        if (fromRight) {
            h = &r.hits[j++];
            inR = !inR;
        } else {
            h = &l.hits[i++];
            inL = !inL;
            lastLeft = h->hitObject;
        }
        if (h->hitTime > horizon) return inter.numHits > 0;
        const bool c = rule.inside(inL, inR);
        if (c == inC) continue;
        inC = c;
        if (!appendCrossing(inter, *h, c)) return true;
        if (fromRight && rule.keptFromRight)
            rule.keptFromRight(inter.hits[inter.numHits - 1], lastLeft, ray);
    }
    // Outside the exhausted operand every crossing of the other one is a boundary.
    if (rule.tailOfLeft && !appendTail(l, i, inL, horizon, inter)) return inter.numHits > 0;
    if (rule.tailOfRight) appendTail(r, j, inR, horizon, inter);
    return inter.numHits > 0;
}
