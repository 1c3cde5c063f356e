// Assembling tile files into the picture of their render, refusing anything that would not
// give exactly the picture of a single run.
#include "render/TileMerge.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "render/ImageOutput.h"
#include "render/RenderFingerprint.h"
#include "render/TileFile.h"
#include "trace/BlockTracer.h"
#include "trace/TraceCanvas.h"
#include "util/CommandLine.h"
#include "util/ShownText.h"

namespace {

// Returns 1, the exit status for a refused merge, so a caller can print the reason and leave in a
// single return statement.
int noImage(const std::string& why) {
    std::cerr << "sdlrender: no image written: " << why << std::endl;
    return 1;
}

std::string shown(const std::string& file) {
    return "[" + shownFileName(file) + "]";
}

// What differs between the first tile and another ("its seed differs"); "" if nothing.
std::string difference(const TileImage& a, const TileImage& b) {
    // Only what all tiles of a render share is compared; k, y0 and y1 are left out because they
    // differ from tile to tile. The header fields come before the fingerprint, so a tile that
    // differs in both is reported by its header field.
    if (a.width != b.width || a.height != b.height) return "its picture size differs";
    if (a.blockSize != b.blockSize || a.layout != b.layout) return "its block grid differs";
    if (a.normalize != b.normalize || a.target != b.target) return "its rescaling differs";
    if (a.n != b.n) return "its number of tiles differs";
    // The key of a differing fingerprint line goes into the message as it is: "seed" becomes "its
    // seed differs". The key "trace" has its own wording, in the plural.
    const std::string key = fingerprintDifference(a.fingerprint, b.fingerprint);
    if (key.empty()) return "";
    if (key == "trace") return "its trace options differ";
    return "its " + key + " differs";
}

// "3", "2 and 5", "2, 3, 5 and 9", at most ten numbers and how many more.
std::string listed(const std::vector<int>& numbers) {
    std::string text;
    const std::size_t shown = std::min<std::size_t>(numbers.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) {
        // The " and " goes before the very last number only. With 12 numbers the loop stops at the
        // tenth, so all ten are joined by commas and the line after the loop adds " and 2 more".
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    if (shown < numbers.size()) text += " and " + std::to_string(numbers.size() - shown) + " more";
    return text;
}

// Reads one tile at a time and copies its rows into the whole picture, starting at y0 * width: row
// 120 of a picture 640 wide begins at colour 76800. The output is written only after all tiles
// have passed their checks, so a refusal leaves it untouched. Returns the exit status, 0 or 1.
int merge(const std::vector<std::string>& names, const std::string& output, int pngLevel,
          bool quiet) {
    TileImage first;
    std::vector<std::string> fileOf; // by tile number - 1
    std::vector<ColorRGB> pixels;
    for (const std::string& name : names) {
        TileImage tile;
        std::string problem;
        if (!readTileFile(name, tile, problem))
            return noImage("not a usable tile file: " + problem + " " + shown(name));
        // fileOf is empty only before the first tile, which sets the size of the picture and the
        // number of tiles for the rest. Its colours are dropped from first, since only its header
        // is needed later.
        if (fileOf.empty()) {
            first = tile;
            first.colours.clear();
            fileOf.resize(std::size_t(tile.n));
            pixels.assign(std::size_t(tile.width) * std::size_t(tile.height), BLACK);
        } else {
            const std::string what = difference(first, tile);
            if (!what.empty())
                return noImage("the tile file " + shown(name) + " is of another render than " +
                               shown(names.front()) + ": " + what);
        }
        // The index is in range because the reader checks k against n, and difference has just
        // made sure that n is the one fileOf was sized with.
        std::string& seen = fileOf[std::size_t(tile.k - 1)];
        // Must come before the copy below, or a second tile would overwrite the rows of the first.
        // Naming the same file twice ends here too, as it does not differ from itself.
        if (!seen.empty())
            return noImage("tile " + std::to_string(tile.k) + " of " + std::to_string(tile.n) +
                           " is given twice " + shown(seen) + " " + shown(name));
        seen = name;
        // The reader checked that the rows are those of the tile, inside the picture.
        std::copy(tile.colours.begin(), tile.colours.end(),
                  pixels.begin() + std::ptrdiff_t(tile.y0) * tile.width);
    }
    // With repeats already refused, no empty name here means that each of the n tiles was given
    // exactly once, and no pixel keeps its initial black.
    std::vector<int> missing;
    for (std::size_t k = 0; k < fileOf.size(); ++k)
        if (fileOf[k].empty()) missing.push_back(int(k + 1));
    if (!missing.empty())
        return noImage((missing.size() == 1 ? "tile " : "tiles ") + listed(missing) + " of " +
                       std::to_string(first.n) + (missing.size() == 1 ? " is" : " are") +
                       " missing");

    // What a single run does after its last block: rescale, then the 8-bit picture.
    if (first.normalize) normalizeIntensity(pixels, first.target);
    TraceCanvas canvas(first.width, first.height);
    // A canvas of another size than asked for is taken as one that could not get its memory.
    if (canvas.getWidth() != first.width || canvas.getHeight() != first.height)
        return noImage("not enough memory to merge a picture of " + std::to_string(first.width) +
                       " x " + std::to_string(first.height) + " pixels");
    canvas.imageNormalized(pixels);
    // Nothing else runs: every core compresses.
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (!writeImageFile(canvas.getImage(), pixels, PixelRect{0, 0, first.width, first.height},
                        output, pngLevel, threads))
        return noImage("the file could not be written " + shown(output));
    if (!quiet) std::cerr << "sdlrender: wrote " << shownFileName(output) << std::endl;
    return 0;
}

} // namespace

int runTileMerge(int argc, const char* const* argv) {
    CLI::App app("Assembles the tile files of one render (sdlrender --tile K/N) into its "
                 "picture, the same bytes a single run with --threads writes. Refuses, with "
                 "nothing written, a tile missing or given twice and tiles of different "
                 "scenes, sizes, cameras, seeds or options.",
                 "sdlrender merge");
    app.get_formatter()->column_width(34);
    std::vector<std::string> tiles;
    std::string output;
    bool quiet = false;
    app.add_option("tiles", tiles, "the tile files, in any order, every tile of the render once")
        ->required();
    app.add_option("-o,--output", output,
                   "the picture: PNG, BMP or PFM (linear floating-point colours) by its "
                   "extension")
        ->required();
    int pngLevel = BATCH_PNG_LEVEL;
    // A level outside 0 to 9 fails the parse, so it ends with status 2 rather than 1.
    app.add_option("--png-level", pngLevel,
                   "zlib's compression level of a PNG picture, 0 to 9, as sdlrender's")
        ->check(CLI::Range(0, 9))
        ->capture_default_str();
    app.add_flag("--quiet", quiet, "no closing line on standard error (default: off)");
    switch (parseCommandLine(app, argc, argv, "sdlrender merge", std::cout, std::cerr)) {
    case CommandLineParse::Parsed:
        break;
    case CommandLineParse::Help:
        return 0;
    case CommandLineParse::Error:
        return 2;
    }
    // Checked before the tiles are read, so an unusable output name is reported without that work.
    const std::string problem = outputProblem(output);
    if (!problem.empty()) return noImage(problem);
    try {
        return merge(tiles, output, pngLevel, quiet);
    } catch (const std::bad_alloc&) {
        // By now merge's buffers have been released by the unwinding, which leaves room to build
        // this message.
        return noImage("not enough memory to merge the tiles " + shown(output));
    }
}
