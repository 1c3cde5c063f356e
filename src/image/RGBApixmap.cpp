// RGBA pixmaps: construction and 24-bit BMP reading and writing.
#include "image/RGBApixmap.h"

#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

#include "util/OutputFile.h"
#include "util/ShownText.h"

#include "util/InputFile.h"

namespace {

constexpr std::uint64_t headerSize = 54;

// The BMP row length: three bytes a pixel, padded to the next multiple of four. 64 bits, so no
// width of a 32-bit header can wrap it.
std::uint64_t bmpRowBytes(std::uint64_t cols) {
    return 4 * ((3 * cols + 3) / 4);
}

std::uint32_t get16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xff;
}

// Width and height are signed in BMP headers; a value with the top bit set is negative.
std::int64_t asSigned(std::uint32_t v) {
    return v <= INT32_MAX ? v : std::int64_t(v) - 4294967296LL;
}

// Pixel indices are ints (col + row * nCols), so a pixmap never holds more than INT_MAX pixels.
bool sizeFitsIndex(std::int64_t rows, std::int64_t cols) {
    return rows >= 0 && cols >= 0 && (rows == 0 || cols <= INT_MAX / rows);
}

} // namespace

RGBApixmap::RGBApixmap(int rows, int cols) {
    if (rows <= 0 || cols <= 0 || !sizeFitsIndex(rows, cols)) return;
    try {
        pixels.resize(std::size_t(rows) * std::size_t(cols));
    } catch (const std::bad_alloc&) {
        return;
    }
    nRows = rows;
    nCols = cols;
}

namespace {
// A message built with the stream operators.
struct TextOf {
    std::ostringstream text;
    template <class T> TextOf& operator<<(const T& v) {
        text << v;
        return *this;
    }
    operator std::string() const { return text.str(); }
};
TextOf textOf() {
    return {};
}
} // namespace

bool RGBApixmap::loadFromBMPFile(const std::string& fileName) {
    return loadFromBMPFile(fileName, fileName, nullptr);
}

bool RGBApixmap::loadFromBMPFile(const std::string& path, const std::string& shownName,
                                 std::string* problem) {
    const std::string where = "RGBApixmap::loadFromBMPFile() -> ";
    const std::string fileName = shownFileName(shownName);
    // Every failure is one line, also handed to the caller.
    auto fail = [&](const std::string& text) {
        std::cout << where << text << std::endl;
        if (problem) *problem = where + text;
        return false;
    };
    InputFile file(path);
    if (file.status() == InputFile::Status::NotRegular)
        return fail(textOf() << "not a regular file [" << fileName << "].");
    if (!file.isOpen()) {
        return fail(textOf() << "can't open file [" << fileName << "].");
    }
    std::istream& in = file.stream();

    unsigned char header[headerSize];
    in.read(reinterpret_cast<char*>(header), headerSize);
    if (in.gcount() != std::streamsize(headerSize)) {
        return fail(textOf() << "truncated header in file [" << fileName << "].");
    }
    std::uint32_t dataOffset = get32(header + 10);
    std::int64_t width = asSigned(get32(header + 18));
    std::int64_t height = asSigned(get32(header + 22));
    std::uint32_t bitsPerPixel = get16(header + 28);

    if (bitsPerPixel != 24) {
        return fail(textOf() << "incorrect #bits per pixel [" << bitsPerPixel << "] in file ["
                             << fileName << "], should be 24.");
    }
    // Rows are read bottom row first; a negative height (rows stored top first) would come out
    // upside down, so it is refused like the other sizes this reader cannot honour.
    if (width <= 0 || height <= 0) {
        return fail(textOf() << "unsupported image size [" << width << " x " << height
                             << "] in file [" << fileName
                             << "], width and height must be positive.");
    }
    if (height * width > MAX_IMAGE_PIXELS) {
        return fail(textOf() << "image too large [" << width << " x " << height << "] in file ["
                             << fileName << "], at most " << MAX_IMAGE_PIXELS << " pixels.");
    }

    // Pixel rows normally follow the 54-byte header directly. A larger offset means a bigger
    // info header or a colour table in front of them; reading from 54 would shift every pixel.
    const std::uint64_t start = dataOffset > headerSize ? dataOffset : headerSize;
    const std::uint64_t cols = std::uint64_t(width), rows = std::uint64_t(height);
    const std::uint64_t rowBytes = bmpRowBytes(cols);
    const std::uint64_t pad = rowBytes - 3 * cols;

    // Check the size before allocating, so a lying header costs nothing. The pad of the last
    // row carries no pixels; a file that omits it still holds the whole image.
    const std::uint64_t needed = start + rowBytes * (rows - 1) + 3 * cols;
    if (file.size() < needed) {
        return fail(textOf() << "truncated pixel data for [" << width << " x " << height
                             << "] pixels in file [" << fileName << "].");
    }
    in.seekg(std::streamoff(start));

    Pixels fresh;
    std::vector<unsigned char> row;
    try {
        fresh.resize(std::size_t(rows * cols));
        row.resize(std::size_t(rowBytes));
    } catch (const std::bad_alloc&) {
        pixels = Pixels();
        nRows = nCols = 0;
        return fail("memory allocation failed.");
    }

    std::cout << "Loading [" << fileName << "] ";
    const std::uint64_t step = rows / 9;
    std::uint64_t c = 0, m = 0;
    RGBA* out = fresh.data();
    for (std::uint64_t r = 0; r < rows; ++r) {
        if (++c >= step) {
            c = 0;
            std::cout << (m % 2 == 0 ? "-" : "=") << std::flush;
            ++m;
        }
        const std::uint64_t want = r + 1 < rows ? rowBytes : rowBytes - pad;
        in.read(reinterpret_cast<char*>(row.data()), std::streamsize(want));
        if (std::uint64_t(in.gcount()) != want) {
            // The file shrank after its size was checked, or could not be read.
            std::cout << std::endl;
            return fail(textOf() << "truncated pixel data for [" << width << " x " << height
                                 << "] pixels in file [" << fileName << "].");
        }
        const unsigned char* p = row.data();
        for (std::uint64_t x = 0; x < cols; ++x, p += 3) *out++ = RGBA(p[2], p[1], p[0], 0);
    }
    std::cout << " done." << std::endl;

    pixels = std::move(fresh);
    nRows = int(height);
    nCols = int(width);
    return true;
}

bool RGBApixmap::writeToBMPFile(const std::string& fileName) const {
    const std::string where = "RGBApixmap::writeToBMPFile() -> ";
    const std::uint64_t rowBytes = bmpRowBytes(std::uint64_t(nCols));
    const std::uint64_t imageBytes = rowBytes * std::uint64_t(nRows);
    // The header's sizes are 32-bit; a larger image cannot be described.
    if (headerSize + imageBytes > UINT32_MAX) {
        std::cout << where << "image too large [" << nCols << " x " << nRows << "] for file ["
                  << shownFileName(fileName) << "]." << std::endl;
        return false;
    }

    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cout << where << "can't open file [" << shownFileName(fileName) << "]." << std::endl;
        return false;
    }

    unsigned char header[headerSize] = {};
    put16(header + 0, 19778); // "BM"
    put32(header + 2, std::uint32_t(headerSize + imageBytes));
    put32(header + 10, std::uint32_t(headerSize));
    put32(header + 14, 40);
    put32(header + 18, std::uint32_t(nCols));
    put32(header + 22, std::uint32_t(nRows));
    put16(header + 26, 1);
    put16(header + 28, 24);
    put32(header + 34, std::uint32_t(imageBytes));
    out.write(reinterpret_cast<const char*>(header), headerSize);

    std::vector<unsigned char> row(std::size_t(rowBytes), 0); // the pad bytes stay 0
    const RGBA* in = pixels.data();
    for (int r = 0; r < nRows && out; ++r) {
        unsigned char* p = row.data();
        for (int x = 0; x < nCols; ++x, ++in, p += 3) {
            p[0] = in->b;
            p[1] = in->g;
            p[2] = in->r;
        }
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(rowBytes));
    }
    out.close();
    if (!out) {
        removePartialOutput(fileName);
        std::cout << where << "can't write file [" << shownFileName(fileName) << "]." << std::endl;
        return false;
    }
    return true;
}

void RGBApixmap::setChromaKey(int r, int g, int b) {
    for (RGBA& p : pixels) p.a = (p.r == r && p.g == g && p.b == b) ? 0 : 255;
}

void* mapZeroedPages(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void unmapZeroedPages(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}
