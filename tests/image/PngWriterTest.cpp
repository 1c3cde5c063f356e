// PNG output: pixels and orientation read back through libpng, and the failures.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
    printed = captureStdout([&] {
        RGBApixmap big(256, 256);
        PngRowWriter w("/dev/full", 256, 256, 0);
        for (int r = 255; r >= 0; --r) w.writeRow(big.getPixels() + r * 256);
        EXPECT_FALSE(w.finish());
    });
    EXPECT_EQ(printed, "writePNGFile() -> can't write file [/dev/full].\n");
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
        const bool finished = w.finish();
        _exit(!finished && std::filesystem::exists(kept) ? 0 : 1);
    };
    EXPECT_EXIT(writeWithoutDescriptors(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testsupport::readFile(kept), "earlier picture");
}
