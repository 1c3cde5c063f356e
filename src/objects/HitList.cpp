// The full-list case of appending a hit record.
#include "objects/HitList.h"

void HitList::replaceFarthest(const HitRecord& h) {
    int farthest = 0;
    for (int i = 1; i < MAX_HITS; ++i)
        if (hits[i].hitTime > hits[farthest].hitTime) farthest = i;
    if (h.hitTime < hits[farthest].hitTime) hits[farthest] = h;
}
