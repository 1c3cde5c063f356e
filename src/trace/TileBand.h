// The tiles of a picture for rendering it in pieces: horizontal bands of whole block rows.
#pragma once

#include "trace/BlockTracer.h"

// Tile k of n (1 <= k <= n <= grid rows) holds the block rows firstRow ... firstRow + rows - 1,
// counted from the top as the driver orders them, and every pixel of those blocks: window rows
// y0 <= y < y1 (origin at the bottom) across the whole width. Rows are dealt out as evenly as
// whole rows allow, the tiles from the top down, so together they hold every block once.
struct TileBand {
    int firstRow = 0, rows = 0;
    int y0 = 0, y1 = 0;
};

// False, with band untouched, unless 1 <= k <= n <= grid.rows().
bool tileBand(const BlockGrid& grid, int k, int n, TileBand& band);
