// Tile files: one band of a picture rendered in pieces, with what identifies its render, for
// the merge to assemble.
#pragma once

#include <string>
#include <vector>

#include "math/ColorRGB.h"
#include "trace/TraceOptions.h"

// A tile file is a text header of lines, then the colours:
//
//   sdlrender tile 1
//   picture <width> <height>
//   grid <block size> full|viewer
//   normalize 0|1 <target>
//   tile <k> <n>
//   rows <y0> <y1>
//   <key> <value>          any number of fingerprint lines, at most MAX_TILE_HEADER_LINES in all
//   pixels
//
// followed by width * (y1 - y0) colours, window rows y0 to y1 - 1 (origin at the bottom), each
// row from the left, each colour three IEEE 754 doubles (r, g, b) of 8 little-endian bytes:
// the colours exactly as traced, before any rescaling or 8-bit conversion, so the merged
// picture is the one a single run makes, bytes and all. The rows are those of tile k of n
// (trace/TileBand.h); the normalize line is what the merge does to the whole picture.
struct TileImage {
    int width = 0, height = 0; // of the whole picture
    int blockSize = 1;
    FrameLayout layout = FrameLayout::Full;
    bool normalize = false;
    double target = 1.1;
    int k = 0, n = 0;
    int y0 = 0, y1 = 0;
    // "key value" lines that must be the same in every tile of a render: keys of lower-case
    // letters, values of printable ASCII characters.
    std::vector<std::string> fingerprint;
    std::vector<ColorRGB> colours;
};

// The limits a tile file is read within: the batch renderer's picture limits, and a header
// no longer than this many lines of at most MAX_TILE_LINE bytes.
constexpr int MAX_TILE_HEADER_LINES = 64;
constexpr int MAX_TILE_LINE = 4096;

// Writes the tile; on failure prints "writeTileFile() -> can't write file [name]." and leaves
// no partial file.
bool writeTileFile(const TileImage& tile, const std::string& fileName);

// Reads a tile written by writeTileFile, trusting nothing: every number is checked against
// the limits, the band against its k and n, the length of the file against the header
// before any pixel memory is taken. On failure tile is left as it was and problem says why
// in a few words ("the pixel data ends early"); nothing is printed.
bool readTileFile(const std::string& fileName, TileImage& tile, std::string& problem);
