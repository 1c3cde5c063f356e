// Horizontal bands of block rows as the tiles of a picture.
#include "trace/TileBand.h"

bool tileBand(const BlockGrid& grid, int k, int n, TileBand& band) {
    const int rows = grid.rows();
    if (n < 1 || k < 1 || k > n || n > rows) return false;
    // In 64 bits: k * rows may not fit into an int.
    const auto start = [&](long long i) { return int(i * rows / n); };
    const int first = start(k - 1), end = start(k);
    const int last = end - 1;
    band.firstRow = first;
    band.rows = end - first;
    band.y0 = grid.y(last);
    band.y1 = grid.y(first) + grid.height(first);
    return true;
}
