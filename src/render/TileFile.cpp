// Writing and reading tile files.
#include "render/TileFile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "render/RenderSettings.h"
#include "trace/TileBand.h"
#include "util/OutputFile.h"
#include "util/ShownText.h"

namespace {

// Stores one tile of a picture as a file and reads it back. writeTileFile() puts a text header
// (this first line, five fixed lines, the fingerprint lines and a closing "pixels") before the raw
// rows of doubles. readTileFile() expects the same lines in the same order, recomputes the tile's
// rows from its number and compares the size of the data before reading it. The two functions
// mirror each other, so a change to the format has to be made in both.
const char* const MAGIC = "sdlrender tile 1";

// std::to_chars ignores the locale and writes no terminating zero, so the length comes from r.ptr.
// The shortest form of a double takes at most 24 characters, well within the buffer.
std::string numberText(double value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value); // shortest that reads back
    return std::string(text, r.ptr);
}

// Writes the least significant byte first, whatever the machine's own byte order. For 1.0, whose
// bits are 3FF0000000000000 in hex, p[6] is F0, p[7] is 3F and the others are 0. memcpy gets at
// the bits without breaking the aliasing rules.
void putDouble(unsigned char* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(bits >> (8 * k));
}

double getDouble(const unsigned char* p) {
    std::uint64_t bits = 0;
    // The byte is widened before the shift; shifting a promoted int by up to 56 bits would be
    // undefined.
    for (int k = 0; k < 8; ++k) bits |= std::uint64_t(p[k]) << (8 * k);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool validKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (c < 'a' || c > 'z') return false;
    return true;
}

bool printable(const std::string& text) {
    // Bytes from 0x80 up are refused whether char is signed or not: as negative values they fail
    // the first test, as large ones the second.
    for (char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

// Whole numbers of at most nine digits, nothing else.
bool wholeNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return true;
}

// "key a b": the key, then exactly the words given.
bool fields(const std::string& line, const char* key, std::vector<std::string>& words,
            std::size_t count) {
    words.clear();
    std::size_t start = 0;
    // The <= matters: after a trailing space, start equals the line's size and one more, empty
    // word is added. Together with the checks below this allows single spaces only, so "tile 3 16"
    // gives "3" and "16", while a doubled or trailing space is refused.
    while (start <= line.size()) {
        const std::size_t space = line.find(' ', start);
        const std::size_t end = space == std::string::npos ? line.size() : space;
        words.push_back(line.substr(start, end - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (words.size() != count + 1 || words[0] != key) return false;
    words.erase(words.begin());
    for (const std::string& w : words)
        if (w.empty()) return false;
    return true;
}

} // namespace

bool writeTileFile(const TileImage& tile, const std::string& fileName) {
    const std::size_t width = std::size_t(tile.width > 0 ? tile.width : 0);
    const std::size_t rows = std::size_t(tile.y1 > tile.y0 ? tile.y1 - tile.y0 : 0);
    // Checked before the file is opened, because opening with "wb" empties an existing file; a
    // tile that is empty or whose colours don't match its size leaves the file alone.
    bool ok = width > 0 && rows > 0 && tile.colours.size() == width * rows;
    FILE* file = ok ? std::fopen(fileName.c_str(), "wb") : nullptr;
    ok = ok && file != nullptr;
    if (ok) {
        std::string header = std::string(MAGIC) + "\n";
        header +=
            "picture " + std::to_string(tile.width) + " " + std::to_string(tile.height) + "\n";
        header += "grid " + std::to_string(tile.blockSize) + " " +
                  (tile.layout == FrameLayout::Viewer ? "viewer" : "full") + "\n";
        header += "normalize " + std::string(tile.normalize ? "1 " : "0 ") +
                  numberText(tile.target) + "\n";
        header += "tile " + std::to_string(tile.k) + " " + std::to_string(tile.n) + "\n";
        header += "rows " + std::to_string(tile.y0) + " " + std::to_string(tile.y1) + "\n";
        // Written as they come. To be read back, a line needs a key of lower-case letters, a space
        // and printable text.
        for (const std::string& line : tile.fingerprint) header += line + "\n";
        header += "pixels\n";
        ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
        // Three doubles of eight bytes make 24 bytes a pixel. The buffer holds one row and is
        // reused.
        std::vector<unsigned char> row(width * 24);
        for (std::size_t y = 0; y < rows && ok; ++y) {
            const ColorRGB* in = tile.colours.data() + y * width;
            for (std::size_t x = 0; x < width; ++x) {
                putDouble(&row[x * 24], in[x].r);
                putDouble(&row[x * 24 + 8], in[x].g);
                putDouble(&row[x * 24 + 16], in[x].b);
            }
            ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
        }
        // Buffered data reaches the disk only here; a full disk shows up now.
        ok = std::fclose(file) == 0 && ok;
        // The file is closed by now, even after a failed write. A file that could not be opened
        // never gets here, so nothing is removed for it.
        if (!ok) removePartialOutput(fileName);
    }
    if (!ok)
        std::cout << "writeTileFile() -> can't write file [" << shownFileName(fileName) << "]."
                  << std::endl;
    return ok;
}

// result is assigned only on success, so a failed read leaves the caller's tile as it was. Each
// failure puts its reason into problem.
bool readTileFile(const std::string& fileName, TileImage& result, std::string& problem) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        problem = "can't open the file";
        return false;
    }
    // One header line of at most MAX_TILE_LINE bytes, without its line end.
    auto readLine = [&](std::string& line) {
        line.clear();
        // c is an int so that the byte 0xFF stays distinct from EOF. A line cut off by the end of
        // the file fails, even when its text is complete.
        for (int c; (c = in.get()) != EOF;) {
            if (c == '\n') return true;
            if (int(line.size()) >= MAX_TILE_LINE) return false;
            line.push_back(char(c));
        }
        return false;
    };
    std::string line;
    if (!readLine(line) || line != MAGIC) {
        problem = "not a tile file";
        return false;
    }
    TileImage tile;
    std::vector<std::string> w;
    int lineNumber = 2;
    auto damaged = [&](const char* what) {
        problem =
            std::string("a damaged header: ") + what + " (line " + std::to_string(lineNumber) + ")";
        return false;
    };
    // The fixed lines, in their order.
    if (!readLine(line) || !fields(line, "picture", w, 2) || !wholeNumber(w[0], tile.width) ||
        !wholeNumber(w[1], tile.height))
        return damaged("the picture's size expected");
    // These limits come before the grid is built and before any size is computed from the header.
    if (tile.width < 1 || tile.height < 1 || tile.width > MAX_PICTURE_EDGE ||
        tile.height > MAX_PICTURE_EDGE || (long long)tile.width * tile.height > MAX_PICTURE_PIXELS)
        return damaged("the picture's size is out of range");
    ++lineNumber;
    if (!readLine(line) || !fields(line, "grid", w, 2) || !wholeNumber(w[0], tile.blockSize) ||
        tile.blockSize < 1 || tile.blockSize > MAX_PICTURE_EDGE ||
        (w[1] != "full" && w[1] != "viewer"))
        return damaged("the block grid expected");
    tile.layout = w[1] == "viewer" ? FrameLayout::Viewer : FrameLayout::Full;
    ++lineNumber;
    if (!readLine(line) || !fields(line, "normalize", w, 2) || (w[0] != "0" && w[0] != "1"))
        return damaged("the rescaling expected");
    tile.normalize = w[0] == "1";
    {
        const auto r = std::from_chars(w[1].data(), w[1].data() + w[1].size(), tile.target);
        // Text left over after the number is an error. The range is written as a negation so that
        // "nan", which std::from_chars accepts, fails as well.
        if (r.ec != std::errc() || r.ptr != w[1].data() + w[1].size() ||
            !(tile.target >= 0.1 && tile.target <= 1e6))
            return damaged("a rescaling target from 0.1 to 1000000 expected");
    }
    ++lineNumber;
    if (!readLine(line) || !fields(line, "tile", w, 2) || !wholeNumber(w[0], tile.k) ||
        !wholeNumber(w[1], tile.n))
        return damaged("the tile's number expected");
    const BlockGrid grid(tile.width, tile.height, tile.blockSize, tile.layout);
    // The rows follow from the grid and the tile's number. They are recomputed here, and the rows
    // line of the header has to agree with them, since the data size and the row loop below rely
    // on y0 and y1.
    TileBand band;
    if (!tileBand(grid, tile.k, tile.n, band))
        return damaged("no such tile of the picture's block rows");
    ++lineNumber;
    if (!readLine(line) || !fields(line, "rows", w, 2) || !wholeNumber(w[0], tile.y0) ||
        !wholeNumber(w[1], tile.y1))
        return damaged("the rows held expected");
    if (tile.y0 != band.y0 || tile.y1 != band.y1)
        return damaged("the rows are not those of the tile");
    for (;;) {
        ++lineNumber;
        if (lineNumber > MAX_TILE_HEADER_LINES) return damaged("the header is too long");
        if (!readLine(line)) return damaged("a line of at most 4096 characters expected");
        // Tested before the search for a space, as this closing line has none. The loop ends here
        // or with an error, and the line limit bounds how many lines a file can make it keep.
        if (line == "pixels") break;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || !validKey(line.substr(0, space)) || !printable(line))
            return damaged("a fingerprint line \"key value\" expected");
        tile.fingerprint.push_back(line);
    }

    // The pixels: exactly what the header promises, checked before memory is taken.
    const std::streamoff start = in.tellg();
    // Measures what is left by going to the end and back; the stream must stand at start again for
    // the reads below. A failed tellg() gives -1, which the test on start and end catches.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(start);
    const std::size_t count = std::size_t(tile.width) * std::size_t(tile.y1 - tile.y0);
    // 640 pixels by 30 rows make 19200 pixels, so exactly 460800 bytes have to follow the header.
    const std::uint64_t expected = std::uint64_t(count) * 24;
    if (start < 0 || end < start || !in) {
        problem = "the file can't be read";
        return false;
    }
    const std::uint64_t actual = std::uint64_t(end - start);
    if (actual != expected) {
        problem = actual < expected ? "the pixel data ends early"
                                    : "the file goes on after the pixel data";
        return false;
    }
    tile.colours.resize(count);
    std::vector<unsigned char> row(std::size_t(tile.width) * 24);
    for (int y = tile.y0; y < tile.y1; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()))) {
            problem = "the pixel data ends early";
            return false;
        }
        // y counts rows of the whole picture, while colours begins with the tile's first row,
        // hence the subtraction of y0.
        ColorRGB* out = tile.colours.data() + std::size_t(y - tile.y0) * std::size_t(tile.width);
        for (int x = 0; x < tile.width; ++x) {
            const unsigned char* p = &row[std::size_t(x) * 24];
            out[x] = ColorRGB(getDouble(p), getDouble(p + 8), getDouble(p + 16));
        }
    }
    result = std::move(tile);
    return true;
}
