// What hit tests need besides the ray: where the moving primitives are at the ray's moment of
// the shutter interval, and the scene's tolerance for mesh triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "math/AffineMatrix.h"
#include "objects/BoxExtent.h"

// A primitive's transformation pair at one moment, and its extent there if it keeps one.
struct Placement {
    std::uint64_t moment = 0; // the context's moment it was made for, when made on demand
    AffineMatrix transformation;
    AffineMatrix inverseTransformation;
    bool hasExtent = false;
    BoxExtent extent;
};

// Objects never move: a trace that samples the shutter interval fills a context of its own
// with the placements of that moment, and its rays carry it. A ray without a context sees
// every object at rest and the default tolerance.
// With onDemand set, a placement is made the first time a ray of the moment needs it, at time
// of a shutter interval of length shutter: rays far from a mover never pay for it. The context
// belongs to one worker, so the placements may change behind its rays' const pointers.
struct HitContext {
    bool moved = false;                        // placements hold a moment of the shutter interval
    mutable std::vector<Placement> placements; // by the primitives' motion slots
    std::uint64_t moment = 0;                  // changes with every new moment, for caches
    double meshEpsilon = 0.000001;
    bool onDemand = false;
    double time = 0, shutter = 1;
};
