// Writing a pixmap as an 8-bit RGB PNG file (the batch renderer's image output), whole or row by
// row as the rows are finished, compressed in bands on a few threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"

// zlib's levels: 0 stores, 9 compresses most; 6 is zlib's own default.
constexpr int DEFAULT_PNG_LEVEL = 6;
// The batch renderer's: the fastest. At 2560 x 1920 level 6 takes about three times the
// processor time of level 1 to compress; its files are 15 to 35 % smaller.
constexpr int BATCH_PNG_LEVEL = 1;

// The rows of one compressed band of a picture this wide: about 256 KB of filtered rows, at
// least one row. Bands are counted from the top, so the file does not depend on who compresses.
int pngBandRows(int width);
// The rows of the band that starts at row first (from the top) of a picture this large: full
// bands, but the last two full bands' worth of rows go in bands of an eighth, so that what is
// left to compress when the last row comes is small and spread over the threads.
int pngBandRowsFrom(int width, int height, int first);

// The PNG's first row is the image's top row (pixmap row 0 is the bottom); alpha is dropped.
// threads compress the bands (0: the caller's own). A failure prints one line and returns false;
// no partial file is left behind.
bool writePNGFile(const RGBApixmap& image, const std::string& fileName,
                  int level = DEFAULT_PNG_LEVEL, int threads = 0);

// A PNG file written a row at a time from the top, so that compressing can go on while later
// rows are still being made. Every full band of rows goes to up to threads threads of the
// writer's own, started as bands wait for one (none: compressed in writeRow); the file's bytes
// are the same for any number of them. The file is complete only after finish(); a stream
// dropped before stops its threads and removes what it wrote.
class PngRowWriter {
public:
    using Clock = std::chrono::steady_clock;

    PngRowWriter(const std::string& fileName, int width, int height, int level, int threads = 0);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Whether everything so far went well.
    bool good() const;
    // The next row from the top: pixmap row image.getNumRows() - 1 - rowsWritten().
    void writeRow(const RGBA* pixels);
    int rowsWritten() const { return written; }
    // Ends the file when every row was written; false (with one line, no file left) otherwise.
    bool finish();
    // The time the writer's threads spent filtering, compressing and writing bands before the
    // moment given, summed over the threads (in seconds); inline compression is not counted.
    double threadSecondsBefore(Clock::time_point moment) const;

private:
    struct Shared;
    std::string fileName;
    int width, height;
    int written = 0;
    int bandEnd = 0, bandCount = 0; // the row after the band being filled, and the bands begun
    bool ok = true, finished = false, reported = false;
    std::unique_ptr<Shared> shared;

    void handOver();
    void fail();
};
