// The points an extent is built around, taken to world coordinates first.
#pragma once

#include <vector>

#include "math/AffineMatrix.h"
#include "math/Point3D.h"

class PointSet {
public:
    int count = 0;
    std::vector<Point3D> points;

    explicit PointSet(int n) : count(n < 0 ? 0 : n), points(count) {}
    Point3D centroid() const;
    void transformAll(const AffineMatrix& M);
    void translateAll(const AffineMatrix& M);
};
