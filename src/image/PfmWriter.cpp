// PFM output, written byte by byte so the file is little-endian on any machine.
#include "image/PfmWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "util/OutputFile.h"
#include "util/ShownText.h"

namespace {
// Encodes an image as a short text header followed by rows of floats, each row built in a byte
// buffer and written with one call. Shifting the float's bits out lowest byte first fixes the byte
// order whatever the machine's own. One ok flag runs through opening, header, rows and closing, so
// the first failure ends the row loop, and a file already opened is closed and then removed.
void putFloat(unsigned char* p, double value) {
    const float f = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(bits >> (8 * k));
}
} // namespace

bool writePFMFile(const std::vector<ColorRGB>& pixels, int width, int height,
                  const std::string& fileName) {
    const std::string where = "writePFMFile() -> ";
    // The signs are tested before the casts, and the product is taken in size_t because 46341 x
    // 46341 already exceeds a 32-bit int.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height)) {
        std::cout << where << "can't write an empty image to file [" << shownFileName(fileName)
                  << "]." << std::endl;
        return false;
    }
    FILE* file = std::fopen(fileName.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok) {
        const std::string header =
            "PF\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1\n";
        ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
        // Three floats of 4 bytes per pixel: pixel 5 starts at byte 60, its green at 64.
        std::vector<unsigned char> row(std::size_t(width) * 12);
        for (int y = 0; y < height && ok; ++y) {
            const ColorRGB* in = pixels.data() + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x) {
                putFloat(&row[std::size_t(x) * 12], in[x].r);
                putFloat(&row[std::size_t(x) * 12 + 4], in[x].g);
                putFloat(&row[std::size_t(x) * 12 + 8], in[x].b);
            }
            ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
        }
        // Buffered data reaches the disk only here; a full disk shows up now.
        ok = std::fclose(file) == 0 && ok;
        if (!ok) removePartialOutput(fileName);
    }
    if (!ok)
        std::cout << where << "can't write file [" << shownFileName(fileName) << "]." << std::endl;
    return ok;
}
