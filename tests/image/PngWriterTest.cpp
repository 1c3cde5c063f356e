// PNG output: pixels and orientation read back through libpng, the file's structure and row
// filters read with zlib, the bytes on any number of threads, and the failures.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "image/PngWriter.h"
#include "support/TestSupport.h"

using testsupport::captureStdout;
using testsupport::TempDir;

namespace {

struct Decoded {
    bool ok = false;
    unsigned width = 0, height = 0;
    png_byte colourType = 0, bitDepth = 0;
    std::vector<unsigned char> rgb; // rows as stored in the file, first row first
};

// Everything libpng may jump out of, with the file opened and closed by the caller.
bool readPng(FILE* f, Decoded& d) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.colourType = png_get_color_type(png, info);
    d.bitDepth = png_get_bit_depth(png, info);
    bool ok = d.colourType == PNG_COLOR_TYPE_RGB && d.bitDepth == 8;
    if (ok) {
        d.rgb.resize(std::size_t(d.width) * d.height * 3);
        for (unsigned y = 0; y < d.height; ++y)
            png_read_row(png, d.rgb.data() + std::size_t(y) * d.width * 3, nullptr);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

Decoded decode(const std::string& file) {
    Decoded d;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return d;
    d.ok = readPng(f, d);
    std::fclose(f);
    return d;
}

std::uint32_t bigEndian(const std::string& s, std::size_t at) {
    const auto b = [&](std::size_t i) { return std::uint32_t((unsigned char)s[at + i]); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The chunks' types in order and the IDATs' data joined, each chunk's CRC checked; "" for a
// file that is not a sound sequence of chunks.
struct Chunks {
    std::vector<std::string> types;
    std::string idat;
};
bool readChunks(const std::string& file, Chunks& c) {
    const std::string bytes = testsupport::readFile(file);
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    for (std::size_t at = 8; at < bytes.size();) {
        if (bytes.size() - at < 12) return false;
        const std::size_t length = bigEndian(bytes, at);
        if (bytes.size() - at - 12 < length) return false;
        const auto* typeAndData = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        if (crc32(0, typeAndData, uInt(4 + length)) != bigEndian(bytes, at + 8 + length))
            return false;
        c.types.push_back(bytes.substr(at + 4, 4));
        if (c.types.back() == "IDAT") c.idat += bytes.substr(at + 8, length);
        at += 12 + length;
    }
    return true;
}

// The rows as the file holds them, each its filter type and the filtered bytes, through zlib
// (which checks the stream's end and its Adler-32).
std::string filteredRows(const std::string& idat, std::size_t size) {
    std::string rows(size, '\0');
    uLongf length = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &length,
                   reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())) != Z_OK ||
        length != size)
        return "";
    return rows;
}

// Smooth runs, edges and noise side by side, so that every filter wins somewhere.
RGBApixmap testPicture(int cols, int rows) {
    RGBApixmap image(rows, cols);
    std::uint32_t noise = 12345;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const unsigned char n = (unsigned char)(noise >> 24);
            switch ((x / 7 + y / 5) % 4) {
            case 0:
                image.setPixel(x, y, RGBA((unsigned char)x, (unsigned char)(2 * y), 40, 255));
                break;
            case 1:
                image.setPixel(x, y, RGBA(n, (unsigned char)(n / 2), (unsigned char)y, 255));
                break;
            case 2:
                image.setPixel(x, y, RGBA(200, (unsigned char)(x + y), (unsigned char)(n & 7), 9));
                break;
            default:
                image.setPixel(x, y, RGBA((unsigned char)(y * 3), 17, (unsigned char)(x * y), 0));
            }
        }
    return image;
}

// Row by row from the top, as a run delivers them.
bool writeRows(const RGBApixmap& image, const std::string& file, int level, int threads) {
    const int cols = image.getNumCols(), rows = image.getNumRows();
    PngRowWriter w(file, cols, rows, level, threads);
    for (int r = rows - 1; r >= 0; --r) w.writeRow(image.getPixels() + std::size_t(r) * cols);
    return w.finish();
}

bool samePixels(const Decoded& d, const RGBApixmap& image) {
    const int cols = image.getNumCols(), rows = image.getNumRows();
    if (!d.ok || d.width != unsigned(cols) || d.height != unsigned(rows)) return false;
    for (int fileRow = 0; fileRow < rows; ++fileRow)
        for (int x = 0; x < cols; ++x) {
            const unsigned char* p = d.rgb.data() + (std::size_t(fileRow) * cols + x) * 3;
            const RGBA want = image.getPixel(x, rows - 1 - fileRow);
            if (p[0] != want.r || p[1] != want.g || p[2] != want.b) return false;
        }
    return true;
}

} // namespace

TEST(PngWriter, WritesEightBitRgbWithTheTopRowFirst) {
    struct Case {
        int rows, cols;
    };
    TempDir dir;
    for (Case c : {Case{1, 1}, Case{2, 3}, Case{5, 4}, Case{3, 1001}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        RGBApixmap image(c.rows, c.cols);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.cols; ++x)
                image.setPixel(x, y,
                               RGBA((unsigned char)(x * 5 + 1), (unsigned char)(y * 50 + 2),
                                    (unsigned char)(x + y), (unsigned char)(x * 3)));
        std::string file = dir.path() + "/out.png";
        std::string printed = captureStdout([&] { EXPECT_TRUE(writePNGFile(image, file)); });
        EXPECT_EQ(printed, "");

        Decoded d = decode(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(d.bitDepth, 8);
        ASSERT_EQ(d.width, unsigned(c.cols));
        ASSERT_EQ(d.height, unsigned(c.rows));
        for (int fileRow = 0; fileRow < c.rows; ++fileRow) {
            int y = c.rows - 1 - fileRow; // the file's first row is the pixmap's top row
            for (int x = 0; x < c.cols; ++x) {
                const unsigned char* p = d.rgb.data() + (std::size_t(fileRow) * c.cols + x) * 3;
                RGBA want = image.getPixel(x, y);
                ASSERT_EQ(p[0], want.r) << x << "," << y;
                ASSERT_EQ(p[1], want.g) << x << "," << y;
                ASSERT_EQ(p[2], want.b) << x << "," << y;
            }
        }
    }
}

TEST(PngWriter, FailuresAreReportedAndLeaveNoFile) {
    TempDir dir;
    RGBApixmap image(2, 2);
    std::string missing = dir.path() + "/no-such-dir/out.png";
    std::string printed = captureStdout([&] { EXPECT_FALSE(writePNGFile(image, missing)); });
    EXPECT_EQ(printed, "writePNGFile() -> can't write file [" + missing + "].\n");

    std::string emptyOut = dir.path() + "/empty.png";
    printed = captureStdout([&] { EXPECT_FALSE(writePNGFile(RGBApixmap(), emptyOut)); });
    EXPECT_EQ(printed,
              "writePNGFile() -> can't write an empty image to file [" + emptyOut + "].\n");
    EXPECT_FALSE(std::filesystem::exists(emptyOut));

    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    RGBApixmap big(64, 64);
    printed = captureStdout([&] { EXPECT_FALSE(writePNGFile(big, "/dev/full")); });
    EXPECT_EQ(printed, "writePNGFile() -> can't write file [/dev/full].\n");
    EXPECT_TRUE(std::filesystem::exists("/dev/full")); // a device is never removed
}

// Written a row at a time from the top, the file holds the picture the whole-image writer
// writes, at any level; a stream not finished, or failing, leaves no file and says so once, at
// its end.
TEST(PngWriter, RowsWrittenOneByOneGiveThePicture) {
    TempDir dir;
    RGBApixmap image(7, 300);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x)
            image.setPixel(x, y, RGBA((unsigned char)(x * 7), (unsigned char)(y * 30), 9, 255));
    for (int level : {0, 1, 9}) {
        const std::string whole = dir.path() + "/whole.png", rows = dir.path() + "/rows.png";
        ASSERT_TRUE(writePNGFile(image, whole, level));
        const std::string printed = captureStdout([&] {
            PngRowWriter w(rows, 300, 7, level);
            for (int r = 6; r >= 0; --r) w.writeRow(image.getPixels() + r * 300);
            EXPECT_EQ(w.rowsWritten(), 7);
            EXPECT_TRUE(w.finish());
        });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(testsupport::readFile(rows), testsupport::readFile(whole)) << level;
    }

    const std::string dropped = dir.path() + "/dropped.png";
    {
        PngRowWriter w(dropped, 300, 7, 1);
        w.writeRow(image.getPixels());
    }
    EXPECT_FALSE(std::filesystem::exists(dropped)) << "a stream dropped before its end";
    // The file is replaced only as the first band goes in: a stream dropped before that leaves
    // the file that stood there as it was.
    std::ofstream(dropped) << "the picture before";
    {
        PngRowWriter w(dropped, 300, 7, 1);
        w.writeRow(image.getPixels());
    }
    EXPECT_EQ(testsupport::readFile(dropped), "the picture before");
    std::filesystem::remove(dropped);
    // A run stopped with bands at the threads: they are joined, the file goes.
    const RGBApixmap tall = testPicture(300, 5 * pngBandRows(300));
    for (int threads : {1, 4}) {
        {
            PngRowWriter w(dropped, 300, tall.getNumRows(), 9, threads);
            for (int r = 0; r < 3 * pngBandRows(300) + 2; ++r)
                w.writeRow(tall.getPixels() + std::size_t(r) * 300);
        }
        EXPECT_FALSE(std::filesystem::exists(dropped)) << threads << " threads";
    }

    const std::string shortOne = dir.path() + "/short.png";
    std::string printed = captureStdout([&] {
        PngRowWriter w(shortOne, 300, 7, 1);
        w.writeRow(image.getPixels());
        EXPECT_FALSE(w.finish()) << "rows missing";
        EXPECT_FALSE(w.finish());
    });
    EXPECT_EQ(printed, "writePNGFile() -> can't write file [" + shortOne + "].\n");
    EXPECT_FALSE(std::filesystem::exists(shortOne));

    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Written by the caller, or by a compressing thread while the caller goes on.
    for (int threads : {0, 3}) {
        printed = captureStdout([&] {
            PngRowWriter w("/dev/full", 300, tall.getNumRows(), 0, threads);
            for (int r = tall.getNumRows() - 1; r >= 0; --r)
                w.writeRow(tall.getPixels() + std::size_t(r) * 300);
            EXPECT_FALSE(w.finish());
        });
        EXPECT_EQ(printed, "writePNGFile() -> can't write file [/dev/full].\n") << threads;
    }
}

// A file the writer cannot open (here: no descriptor left, which holds even for root) was never
// truncated, so what stands there is kept.
TEST(PngWriter, AFileThatCannotBeOpenedIsLeftAlone) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need descriptors";
#endif
    TempDir dir;
    const std::string kept = dir.path() + "/kept.png";
    std::ofstream(kept) << "earlier picture";
    const auto writeWithoutDescriptors = [&] {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &limit);
        PngRowWriter w(kept, 2, 2, 1);
        const RGBA row[2] = {};
        w.writeRow(row); // the band goes in: the file is to be opened now
        w.writeRow(row);
        const bool finished = w.finish();
        _exit(!finished && std::filesystem::exists(kept) ? 0 : 1);
    };
    EXPECT_EXIT(writeWithoutDescriptors(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testsupport::readFile(kept), "earlier picture");
}

// The rows are compressed in bands of a fixed height, smaller ones at the end: pictures one
// row, one band or one row more or less than a band high, some bands and a few rows more, a
// single column, an odd width and rows longer than a band decode to their pixels at every
// level, with the chunks in order and sound.
TEST(PngWriter, EveryLevelDecodesToThePixelsAtTheBandEdges) {
    TempDir dir;
    const std::string file = dir.path() + "/bands.png";
    std::set<std::pair<int, int>> sizes;
    for (int cols : {1, 333, 90001}) {
        const int band = pngBandRows(cols);
        for (int rows : {1, band - 1, band, band + 1, 2 * band + 1, 3 * band + 5})
            if (rows > 0) sizes.insert({cols, rows});
    }
    EXPECT_EQ(pngBandRows(90001), 1) << "a row longer than a band is a band";
    // The bands cover every row once: full ones from the top, then the small ones.
    for (const auto& [cols, rows] : sizes) {
        int covered = 0, smaller = 0;
        for (int n; (n = pngBandRowsFrom(cols, rows, covered)) > 0; covered += n) {
            if (n < pngBandRows(cols)) ++smaller;
            EXPECT_TRUE(n == pngBandRows(cols) || rows - covered <= 2 * pngBandRows(cols))
                << cols << " x " << rows << " at row " << covered;
        }
        EXPECT_EQ(covered, rows) << cols << " x " << rows;
        if (rows > 2 * pngBandRows(cols) && pngBandRows(cols) >= 8) {
            EXPECT_GE(smaller, 8) << cols << " x " << rows;
        }
    }
    for (const auto& [cols, rows] : sizes) {
        const RGBApixmap image = testPicture(cols, rows);
        for (int level = 0; level <= 9; ++level) {
            SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows) + " at level " +
                         std::to_string(level));
            ASSERT_TRUE(writeRows(image, file, level, 3));
            ASSERT_TRUE(samePixels(decode(file), image));
            Chunks chunks;
            ASSERT_TRUE(readChunks(file, chunks));
            ASSERT_GE(chunks.types.size(), 3u);
            EXPECT_EQ(chunks.types.front(), "IHDR");
            EXPECT_EQ(chunks.types.back(), "IEND");
            for (std::size_t i = 1; i + 1 < chunks.types.size(); ++i)
                EXPECT_EQ(chunks.types[i], "IDAT");
            const std::size_t size = std::size_t(rows) * (1 + 3 * std::size_t(cols));
            EXPECT_EQ(filteredRows(chunks.idat, size).size(), size) << "one zlib stream";
        }
    }
}

// Bands are compressed on any number of threads and arrive in any order; the file is the same.
TEST(PngWriter, TheBytesDoNotDependOnTheThreads) {
    TempDir dir;
    const RGBApixmap image = testPicture(333, 4 * pngBandRows(333) + 5);
    for (int level : {0, 1, 6, 9}) {
        const std::string inCaller = dir.path() + "/caller.png";
        ASSERT_TRUE(writeRows(image, inCaller, level, 0));
        const std::string bytes = testsupport::readFile(inCaller);
        for (int threads : {1, 2, 7, 15}) {
            const std::string file = dir.path() + "/t" + std::to_string(threads) + ".png";
            ASSERT_TRUE(writeRows(image, file, level, threads));
            EXPECT_TRUE(testsupport::readFile(file) == bytes)
                << threads << " threads at level " << level;
        }
        EXPECT_TRUE(samePixels(decode(inCaller), image));
    }
}

// Level 0 stores the rows, the fast levels filter every row with Sub and the thorough ones take
// the filter of the smallest bytes, against the row above also at a band's first row.
TEST(PngWriter, RowFiltersByLevelAcrossBands) {
    const int cols = 333, rows = 2 * pngBandRows(cols) + 3;
    RGBApixmap sameRows(rows, cols), flatRows(rows, cols);
    std::uint32_t noise = 99;
    for (int x = 0; x < cols; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const RGBA c((unsigned char)(noise >> 24), (unsigned char)(noise >> 16),
                     (unsigned char)(noise >> 8), 255);
        for (int y = 0; y < rows; ++y) sameRows.setPixel(x, y, c);
    }
    // Flat rows far apart in colour: Sub leaves only the first pixel, the others more.
    for (int y = 0; y < rows; ++y) {
        const unsigned char v = y % 2 ? 129 : 1;
        for (int x = 0; x < cols; ++x) flatRows.setPixel(x, y, RGBA(v, v, v, 255));
    }
    struct Case {
        const char* name;
        const RGBApixmap& image;
        int level;
        int filter; // of every row but the first
    } cases[] = {
        {"stored", sameRows, 0, 0},
        {"fast", sameRows, 1, 1},
        {"fast", flatRows, 3, 1},
        {"noisy rows repeated", sameRows, 4, 2},
        {"noisy rows repeated", sameRows, 9, 2},
        {"flat rows far apart", flatRows, 6, 1},
    };
    TempDir dir;
    const std::string file = dir.path() + "/filters.png";
    const std::size_t stride = 1 + 3 * std::size_t(cols);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(c.level));
        ASSERT_TRUE(writeRows(c.image, file, c.level, 4));
        Chunks chunks;
        ASSERT_TRUE(readChunks(file, chunks));
        const std::string filtered = filteredRows(chunks.idat, rows * stride);
        ASSERT_EQ(filtered.size(), rows * stride);
        for (int r = 1; r < rows; ++r) ASSERT_EQ(int(filtered[r * stride]), c.filter) << r;
    }
}
