// The extent base: no volume, intersects nothing.
#include "objects/Extent.h"

void Extent::build(const PointSet&, double) {}
bool Extent::intersects(const Ray&) const {
    return false;
}
void Extent::drawWire(ObjectPainter&) const {}
