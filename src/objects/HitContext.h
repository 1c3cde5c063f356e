// What hit tests need besides the ray: where the moving primitives are at the ray's moment of
// the shutter interval, and the scene's tolerance for mesh triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "math/AffineMatrix.h"
#include "objects/BoxExtent.h"

// A primitive's transformation pair at one moment, and its extent there if it keeps one.
struct Placement {
    AffineMatrix transformation;
    AffineMatrix inverseTransformation;
    bool hasExtent = false;
    BoxExtent extent;
};

// Objects never move: a trace that samples the shutter interval fills a context of its own
// with the placements of that moment, and its rays carry it. A ray without a context sees
// every object at rest and the default tolerance.
struct HitContext {
    bool moved = false;                // placements hold a moment of the shutter interval
    std::vector<Placement> placements; // by the primitives' motion slots
    std::uint64_t moment = 0;          // changes with every new moment, for caches
    double meshEpsilon = 0.000001;
};
