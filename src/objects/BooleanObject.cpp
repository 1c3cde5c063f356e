// CSG nodes: drawing and motion blur reach both operands; the hit tests are the subclasses'.
#include "objects/BooleanObject.h"

void BooleanObject::drawOpenGL() {
    // Each shape sets its own material before drawing.
    if (left) left->drawOpenGL();
    if (right) right->drawOpenGL();
}

bool BooleanObject::hit(const Ray&, HitList&) const {
    return false;
}

void BooleanObject::moveToTime(double t, double shutter) {
    if (left) left->moveToTime(t, shutter);
    if (right) right->moveToTime(t, shutter);
}

void BooleanObject::restoreTransformation() {
    if (left) left->restoreTransformation();
    if (right) right->restoreTransformation();
}

double BooleanObject::mergeHorizon(const HitList& l, const HitList& r) {
    double h = 1e100;
    if (l.numHits >= HitList::MAX_HITS) h = l.hits[HitList::MAX_HITS - 1].hitTime;
    if (r.numHits >= HitList::MAX_HITS && r.hits[HitList::MAX_HITS - 1].hitTime < h)
        h = r.hits[HitList::MAX_HITS - 1].hitTime;
    return h;
}

bool BooleanObject::appendCrossing(HitList& inter, const HitRecord& r, bool entering) {
    if (inter.numHits >= HitList::MAX_HITS) return false;
    inter.append(r);
    inter.hits[inter.numHits - 1].isEntering = entering;
    return true;
}
