// Writing a pixmap as an 8-bit RGB PNG file (the batch renderer's image output), whole or row by
// row as the rows are finished.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"

// zlib's levels: 0 stores, 9 compresses most; libpng's own default is 6.
constexpr int DEFAULT_PNG_LEVEL = 6;
// The batch renderer's: the fastest. At 2560 x 1920 on 15 threads level 6 takes longer to
// compress the picture than to trace it; its files are about 30 % smaller.
constexpr int BATCH_PNG_LEVEL = 1;

// The PNG's first row is the image's top row (pixmap row 0 is the bottom); alpha is dropped.
// A failure prints one line and returns false; no partial file is left behind.
bool writePNGFile(const RGBApixmap& image, const std::string& fileName,
                  int level = DEFAULT_PNG_LEVEL);

// A PNG file written a row at a time from the top, so that compressing can go on while later
// rows are still being made. The file is complete only after finish(); a stream dropped before
// removes what it wrote.
class PngRowWriter {
public:
    PngRowWriter(const std::string& fileName, int width, int height, int level);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Whether everything so far went well.
    bool good() const { return ok; }
    // The next row from the top: pixmap row image.getNumRows() - 1 - rowsWritten().
    void writeRow(const RGBA* pixels);
    int rowsWritten() const { return written; }
    // Ends the file when every row was written; false (with one line, no file left) otherwise.
    bool finish();

private:
    struct State;
    std::string fileName;
    int width, height;
    int written = 0;
    bool ok = true, finished = false, reported = false;
    std::FILE* file = nullptr;
    std::unique_ptr<State> state;
    std::vector<unsigned char> row;

    void fail();
};
