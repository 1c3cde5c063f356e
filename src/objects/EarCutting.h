// The order in which a polygon's corners are cut off as triangles.
#pragma once

#include <array>
#include <vector>

#include "math/Point2D.h"

// Cuts the polygon of the n points (taken as counter-clockwise) into n - 2 triangles, appended
// to out as corner positions (previous, cut, next): while more than two corners remain, the
// convex corner (a left turn or straight on) whose neighbours lie closest together is cut off,
// the first in order on equal distances, or the first remaining corner when none is convex.
// Takes O(n log n) steps.
void cutEars(const Point2D* points, int n, std::vector<std::array<int, 3>>& out);

// The same cuts found by scanning every remaining corner before each cut: O(n^2), the plain
// statement of the order, and quicker for the few corners of most faces.
void cutEarsByScanning(const Point2D* points, int n, std::vector<std::array<int, 3>>& out);
