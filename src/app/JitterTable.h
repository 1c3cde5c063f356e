// Sub-pixel offsets for the passes of accumulation-buffer anti-aliasing.
#pragma once

#include <vector>

#include "math/Point2D.h"

class JitterTable {
public:
    JitterTable() = default;
    // Counts 2, 3, 4, 8, 15, 24 and 66 have tables; any other count gives an empty table.
    explicit JitterTable(int count);

    int size() const { return int(offsets.size()); }
    // The caller keeps 0 <= i < size().
    double jitterX(int i) const { return offsets[i].x; }
    double jitterY(int i) const { return offsets[i].y; }

private:
    std::vector<Point2D> offsets;
};
