// libFuzzer target of the tile reader (sdlrender merge's input): every input is written to a
// file and read.
//
// scripts/fuzz builds and runs it (scripts/fuzz 300 tile_fuzz for five minutes); an input that
// fails is kept under build/fuzz/fuzz-runs/tile_fuzz/ and belongs under
// tests/data/render/ as a regression fixture with a test.
//
// Besides the sanitizers' checks, a read must either give a tile whose band is that of its
// number, with exactly its pixels, that writes and reads back the same, or fail with a reason
// and the tile left as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "render/TileFile.h"
#include "trace/TileBand.h"

namespace {

std::string inPath, outPath;
std::ostringstream printed;

void check(bool condition, const char* what) {
    if (!condition) {
        std::cerr << "tile_fuzz: " << what << std::endl;
        std::abort();
    }
}

bool sameBits(const ColorRGB& a, const ColorRGB& b) {
    return std::memcmp(&a.r, &b.r, sizeof(double)) == 0 &&
           std::memcmp(&a.g, &b.g, sizeof(double)) == 0 &&
           std::memcmp(&a.b, &b.b, sizeof(double)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string base = "/tmp/tile_fuzz." + std::to_string(getpid());
    inPath = base + ".in.tile";
    outPath = base + ".out.tile";
    std::cout.rdbuf(printed.rdbuf());
    std::atexit([] {
        std::remove(inPath.c_str());
        std::remove(outPath.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream f(inPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    printed.str("");
    TileImage tile;
    tile.k = -7;
    std::string problem;
    const bool ok = readTileFile(inPath, tile, problem);
    check(printed.str().empty(), "the reader printed");
    if (!ok) {
        check(!problem.empty(), "a failure without a reason");
        check(tile.k == -7 && tile.colours.empty(), "a failed read changed the tile");
        return 0;
    }
    const std::size_t count = std::size_t(tile.width) * std::size_t(tile.y1 - tile.y0);
    check(tile.colours.size() == count, "colours not those of the band");
    check(count * 24 <= size, "more pixels than bytes");
    TileBand band;
    check(tileBand(BlockGrid(tile.width, tile.height, tile.blockSize, tile.layout), tile.k, tile.n,
                   band),
          "a tile that does not exist");
    check(band.y0 == tile.y0 && band.y1 == tile.y1, "rows not those of the tile");

    check(writeTileFile(tile, outPath), "a tile read cannot be written");
    TileImage back;
    check(readTileFile(outPath, back, problem), "a written tile cannot be read");
    check(back.width == tile.width && back.height == tile.height &&
              back.blockSize == tile.blockSize && back.layout == tile.layout &&
              back.normalize == tile.normalize && back.target == tile.target && back.k == tile.k &&
              back.n == tile.n && back.y0 == tile.y0 && back.y1 == tile.y1 &&
              back.fingerprint == tile.fingerprint,
          "the header changed");
    for (std::size_t i = 0; i < count; ++i)
        check(sameBits(back.colours[i], tile.colours[i]), "a colour changed");
    std::remove(outPath.c_str());
    return 0;
}
