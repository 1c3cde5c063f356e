// PNG output through libpng.
#include "image/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <vector>

#include "util/OutputFile.h"
#include "util/ShownText.h"

namespace {

// libpng reports through these; the caller prints the one message of its own.
void pngError(png_structp png, png_const_charp) {
    longjmp(png_jmpbuf(png), 1);
}
void pngWarning(png_structp, png_const_charp) {}

// libpng tries all five row filters on every row unless told otherwise, which costs more than
// the fast levels' compression itself. The fast levels take the one filter that does best on
// rendered pictures (each pixel against its left neighbour: at level 1 the files of the
// benchmark scenes come out 1 % smaller to 7 % larger, in less than half the time); stored
// rows need none; the thorough levels keep libpng's choice per row.
void chooseFilters(png_structp png, int level) {
    if (level <= 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    else if (level <= 3)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
}

// Everything libpng may jump out of lives in these three, with no C++ objects of their own, so
// the longjmp skips no destructor; the jump buffer is set in each.
bool startStream(FILE* file, png_structp& png, png_infop& info, int cols, int rows, int level) {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    info = png_create_info_struct(png);
    if (!info) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_compression_level(png, level);
    chooseFilters(png, level);
    png_set_IHDR(png, info, png_uint_32(cols), png_uint_32(rows), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    return true;
}

bool streamRow(png_structp png, unsigned char* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_row(png, row);
    return true;
}

bool endStream(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, nullptr);
    return true;
}

// Removes a half-written image; devices and pipes are left alone.

} // namespace

struct PngRowWriter::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~State() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

PngRowWriter::PngRowWriter(const std::string& name, int w, int h, int level)
    : fileName(name), width(w), height(h), state(std::make_unique<State>()) {
    if (width <= 0 || height <= 0) {
        std::cout << "writePNGFile() -> can't write an empty image to file ["
                  << shownFileName(fileName) << "]." << std::endl;
        ok = false;
        finished = reported = true;
        return;
    }
    row.resize(std::size_t(width) * 3);
    file = std::fopen(fileName.c_str(), "wb");
    if (!file || !startStream(file, state->png, state->info, width, height, level)) fail();
}

PngRowWriter::~PngRowWriter() {
    state.reset();
    if (file) {
        std::fclose(file);
        if (!finished) removePartialOutput(fileName);
    }
}

void PngRowWriter::writeRow(const RGBA* in) {
    if (!ok || written >= height) return;
    unsigned char* p = row.data();
    for (int x = 0; x < width; ++x, ++in, p += 3) {
        p[0] = in->r;
        p[1] = in->g;
        p[2] = in->b;
    }
    if (!streamRow(state->png, row.data())) return fail();
    ++written;
}

bool PngRowWriter::finish() {
    if (ok && !finished && (written != height || !endStream(state->png))) fail();
    if (!ok) {
        if (!reported)
            std::cout << "writePNGFile() -> can't write file [" << shownFileName(fileName) << "]."
                      << std::endl;
        reported = true;
        return false;
    }
    if (finished) return true;
    state.reset();
    // Buffered data reaches the disk only here; a full disk shows up now.
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    finished = true;
    if (!closed) {
        removePartialOutput(fileName);
        std::cout << "writePNGFile() -> can't write file [" << shownFileName(fileName) << "]."
                  << std::endl;
        ok = false;
        reported = true;
    }
    return ok;
}

// The message waits for finish(), so that it comes where a file written at the end would give
// it: after the run's report.
void PngRowWriter::fail() {
    if (!ok && finished) return;
    ok = false;
    finished = true;
    state.reset();
    // A file that could not be opened was never truncated: whatever stands there stays.
    if (file) {
        std::fclose(file);
        file = nullptr;
        removePartialOutput(fileName);
    }
}

bool writePNGFile(const RGBApixmap& image, const std::string& fileName, int level) {
    const int cols = image.getNumCols(), rows = image.getNumRows();
    PngRowWriter writer(fileName, cols, rows, level);
    for (int r = rows - 1; r >= 0 && writer.good(); --r)
        writer.writeRow(image.getPixels() + std::size_t(r) * std::size_t(cols));
    return writer.finish();
}
