// Pixmap construction, BMP reading and writing, progress output, hostile files, chroma keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"
#include "support/TestSupport.h"

using testsupport::captureStdout;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// The shifts fix the byte order as low byte first whatever the host uses, and bits above the
// sixteenth are dropped. 24 becomes 18 00 in hex.
void append16(std::string& s, std::uint32_t v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
// Low byte first as well, so 54 becomes 36 00 00 00. A negative int converted to uint32_t by the
// caller comes out in two's complement.
void append32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
}

// The colour the test files give pixel (x, y): distinct in every channel.
RGBA patternPixel(int x, int y) {
    // The casts reduce each channel modulo 256, so wide images repeat the pattern every 256
    // columns. Pixel (2, 1) is r = 14 + 3 + 1 = 18, g = 13, b = 31.
    return RGBA((unsigned char)(x * 7 + y * 3 + 1), (unsigned char)(y * 11 + 2),
                (unsigned char)(x * 13 + 5));
}

// A 24-bit BMP as the writer is expected to produce it: 54-byte header, zero pads.
// extraHeader bytes sit between the header and the pixels (a larger info header).
std::string makeBmp(int width, int height, int rowBytes, bool padLastRow = true,
                    int extraHeader = 0) {
    // rowBytes comes from the caller instead of being derived from width, so the test tables state
    // the padding rule on their own. The size fields count the last row's pad even when padLastRow
    // is false and the bytes are left out.
    const std::uint32_t imageBytes = std::uint32_t(rowBytes) * std::uint32_t(height);
    const std::uint32_t offset = 54 + extraHeader;
    std::string s = "BM";
    append32(s, offset + imageBytes);
    append16(s, 0);
    append16(s, 0);
    append32(s, offset);
    // The info header size grows by the same amount as the pixel offset, so the two fields agree
    // on where the header ends.
    append32(s, 40 + extraHeader);
    append32(s, std::uint32_t(width));
    append32(s, std::uint32_t(height));
    append16(s, 1);
    append16(s, 24);
    append32(s, 0);
    append32(s, imageBytes);
    for (int i = 0; i < 4; ++i) append32(s, 0);
    // The filler is non-zero and unlike the pattern, so a reader that started at byte 54
    // regardless of the offset field would load wrong colours and be noticed.
    s.append(std::size_t(extraHeader), '\x55');
    // With a positive height a BMP stores its bottom row first, so y = 0 is the bottom row here
    // and in the pixmap. Each pixel is stored as blue, green, red.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            RGBA p = patternPixel(x, y);
            s += char(p.b);
            s += char(p.g);
            s += char(p.r);
        }
        // rowBytes must be at least 3 * width, since a negative difference would convert to an
        // enormous size_t. Width 3 with rowBytes 12 gives 12 - 9 = 3 pad bytes.
        if (padLastRow || y + 1 < height) s.append(std::size_t(rowBytes - 3 * width), '\0');
    }
    return s;
}

// The dimensions are asserted first so that the loop reads no pixel outside the pixmap. A failed
// ASSERT leaves only this helper, and the calling test carries on.
void expectPattern(const RGBApixmap& pm, int width, int height) {
    ASSERT_EQ(pm.getNumCols(), width);
    ASSERT_EQ(pm.getNumRows(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            RGBA want = patternPixel(x, y);
            want.a = 0;
            ASSERT_EQ(pm.getPixel(x, y), want) << "pixel " << x << "," << y;
        }
}

// A small image distinct from every test file, to see that a failed load leaves it alone.
RGBApixmap sentinelPixmap() {
    // The constructor takes rows before columns, while setPixel takes the column before the row,
    // so this is one row of two pixels. Their alphas are non-zero, unlike those of a pixel loaded
    // from a file.
    RGBApixmap pm(1, 2);
    pm.setPixel(0, 0, RGBA(9, 8, 7, 6));
    pm.setPixel(1, 0, RGBA(1, 2, 3, 4));
    return pm;
}

void expectSentinel(const RGBApixmap& pm) {
    ASSERT_EQ(pm.getNumRows(), 1);
    ASSERT_EQ(pm.getNumCols(), 2);
    EXPECT_EQ(pm.getPixel(0, 0), RGBA(9, 8, 7, 6));
    EXPECT_EQ(pm.getPixel(1, 0), RGBA(1, 2, 3, 4));
}

} // namespace

TEST(RGBApixmap, ConstructionGivesZeroedPixelsOrAnEmptyPixmap) {
    RGBApixmap empty;
    EXPECT_EQ(empty.getNumRows(), 0);
    EXPECT_EQ(empty.getNumCols(), 0);
    EXPECT_EQ(empty.getTextureName(), 0u);

    RGBApixmap pm(2, 3);
    ASSERT_EQ(pm.getNumRows(), 2);
    ASSERT_EQ(pm.getNumCols(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pm.getPixel(x, y), RGBA(0, 0, 0, 0));
    // Pixel (col, row) is element col + row * nCols.
    pm.setPixel(2, 1, RGBA(1, 2, 3, 4));
    EXPECT_EQ(pm.getPixels()[2 + 1 * 3], RGBA(1, 2, 3, 4));

    // Memory given back and handed out again, small, large or mapped on its own, still comes
    // zeroed.
    const int mappedSide =
        int(std::sqrt(double(ZeroedAllocator<RGBA>::MAPPED_BYTES / sizeof(RGBA)))) + 1;
    // Truncating the square root and adding one makes the square exceed the quotient: 1000 would
    // give 31 + 1 = 32, and 32 * 32 = 1024. The assertion confirms that the largest side below
    // really takes the mapped path.
    ASSERT_TRUE(ZeroedAllocator<RGBA>::mapped(std::size_t(mappedSide) * std::size_t(mappedSide)));
    for (int side : {3, 700, mappedSide}) {
        {
            // The inner scope destroys this pixmap before the next one is built, so the allocator
            // has a chance to hand out the same memory. It is filled with non-zero values so that
            // leftovers would show.
            RGBApixmap used(side, side);
            for (int i = 0; i < side * side; ++i) used.getPixels()[i] = RGBA(9, 8, 7, 6);
        }
        RGBApixmap fresh(side, side);
        int painted = 0;
        // Counting the dirty pixels gives one failure line per size instead of one for each pixel.
        for (int i = 0; i < side * side; ++i) painted += !(fresh.getPixels()[i] == RGBA());
        EXPECT_EQ(painted, 0) << side << " x " << side;
    }

    struct Case {
        int rows, cols;
    };
    // Both dimensions must end up zero even if only one was unusable, as in 3 x 0. The last case
    // asks for 2^40 pixels, a product that is 0 when cut to 32 bits, so a check done in int could
    // miss it.
    for (Case c : {Case{0, 3}, Case{3, 0}, Case{-1, 2}, Case{2, -5}, Case{1 << 20, 1 << 20}}) {
        RGBApixmap bad(c.rows, c.cols);
        EXPECT_EQ(bad.getNumRows(), 0) << c.rows << " x " << c.cols;
        EXPECT_EQ(bad.getNumCols(), 0) << c.rows << " x " << c.cols;
    }
}

TEST(RGBApixmap, RgbaAccessors) {
    RGBA p(51, 102, 255);
    EXPECT_EQ(p.a, 0);
    double r, g, b;
    // Channels are scaled by 1/255: 51 / 255 = 0.2 and 102 / 255 = 0.4. The comparison allows for
    // rounding in the last places.
    p.getRGB(r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.2);
    EXPECT_DOUBLE_EQ(g, 0.4);
    EXPECT_DOUBLE_EQ(b, 1.0);
    p.set(1, 2, 3, 51);
    EXPECT_EQ(p, RGBA(1, 2, 3, 51));
    EXPECT_DOUBLE_EQ(p.getAlpha(), 0.2);

    RGBApixmap pm(1, 1);
    pm.setPixel(0, 0, RGBA(255, 0, 51, 9));
    pm.getPixelColor(0, 0, r, g, b);
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(g, 0.0);
    EXPECT_DOUBLE_EQ(b, 0.2);
}

// Widths around the padding rule: rows are padded to a multiple of four bytes.
struct LayoutCase {
    int width, height, rowBytes;
};
// The pads are 1, 1, 2, 3, 0, 1 and 3 bytes. Width 5 needs 15 bytes and is padded to 16; width 4
// needs exactly 12 and gets none.
const LayoutCase layoutCases[] = {{1, 1, 4},  {1, 3, 4},  {2, 2, 8}, {3, 2, 12},
                                  {4, 2, 12}, {5, 3, 16}, {7, 1, 24}};

TEST(RGBApixmap, LoadsRowsBottomFirstSkippingPadsWithAlphaZero) {
    TempDir dir;
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string file = dir.write("in.bmp", makeBmp(c.width, c.height, c.rowBytes));
        RGBApixmap pm;
        bool ok = false;
        // A successful load prints a progress line, which is captured here to keep it out of the
        // test output.
        captureStdout([&] { ok = pm.loadFromBMPFile(file); });
        EXPECT_TRUE(ok);
        expectPattern(pm, c.width, c.height);
    }
}

TEST(RGBApixmap, WritingALoadedFileReproducesItsBytes) {
    TempDir dir;
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string original = makeBmp(c.width, c.height, c.rowBytes);
        std::string in = dir.write("in.bmp", original);
        RGBApixmap pm;
        // The result is not checked here, because a failed load would show up in the comparison of
        // the written bytes.
        captureStdout([&] { pm.loadFromBMPFile(in); });
        std::string out = dir.path() + "/out.bmp";
        std::string printed = captureStdout([&] { EXPECT_TRUE(pm.writeToBMPFile(out)); });
        EXPECT_EQ(printed, "");
        std::string written = readFile(out);
        EXPECT_EQ(written.size(), std::size_t(54 + c.rowBytes * c.height));
        // Equality covers the header fields and the zero pads as well as the pixels. A row order
        // reversed in both reader and writer would cancel out here; the loading test above is what
        // pins it down.
        EXPECT_EQ(written, original);
    }
}

TEST(RGBApixmap, WritingReplacesAnExistingFileAndDropsAlpha) {
    TempDir dir;
    // The old content is far longer than the 58 bytes to be written, so a writer that did not
    // truncate would leave a visible tail.
    std::string out = dir.write("out.bmp", std::string(5000, 'x'));
    RGBApixmap pm(1, 1);
    pm.setPixel(0, 0, RGBA(10, 20, 30, 200));
    ASSERT_TRUE(pm.writeToBMPFile(out));
    std::string bytes = readFile(out);
    ASSERT_EQ(bytes.size(), 58u);
    // The length is passed explicitly because the string ends in a zero byte, which the plain
    // constructor would take as the terminator. The bytes are blue 30, green 20, red 10 and one
    // pad; the alpha of 200 appears nowhere.
    EXPECT_EQ(bytes.substr(54), std::string("\x1e\x14\x0a\x00", 4));
}

TEST(RGBApixmap, ProgressMarksAlternateNineTimesAtMost) {
    struct Case {
        int rows;
        const char* marks;
    };
    // The table fits one mark per completed step of rows / 9 rows, in integer division and at
    // least 1. 17 rows give step 1 and 17 marks, 18 rows give step 2 and 9 marks, and 100 rows
    // give step 11, completed 9 times.
    const Case cases[] = {
        {1, "-"},
        {2, "-="},
        {8, "-=-=-=-="},
        {9, "-=-=-=-=-"},
        {17, "-=-=-=-=-=-=-=-=-"},
        {18, "-=-=-=-=-"},
        {90, "-=-=-=-=-"},
        {100, "-=-=-=-=-"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string file = dir.write("p.bmp", makeBmp(1, c.rows, 4));
        RGBApixmap pm;
        std::string printed = captureStdout([&] { pm.loadFromBMPFile(file); });
        EXPECT_EQ(printed, "Loading [" + file + "] " + c.marks + " done.\n") << c.rows << " rows";
    }
}

// Rows whose length no longer fits 16 bits must still be written whole.
TEST(RGBApixmap, WideImagesAreWrittenAndReadBack) {
    TempDir dir;
    struct Case {
        int width;
        std::size_t rowBytes;
    };
    // 21844 pixels take 65532 bytes, the longest padded row that fits 16 bits. 21845 take 65535,
    // padded to 65536, which would wrap to 0. 30000 lies well beyond.
    for (Case c : {Case{21844, 65532}, Case{21845, 65536}, Case{30000, 90000}}) {
        SCOPED_TRACE(c.width);
        RGBApixmap pm(2, c.width);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.width; ++x) {
                RGBA p = patternPixel(x, y);
                p.a = 0;
                pm.setPixel(x, y, p);
            }
        std::string out = dir.path() + "/wide.bmp";
        ASSERT_TRUE(pm.writeToBMPFile(out));
        EXPECT_EQ(std::filesystem::file_size(out), 54 + 2 * c.rowBytes);
        RGBApixmap back;
        captureStdout([&] { EXPECT_TRUE(back.loadFromBMPFile(out)); });
        expectPattern(back, c.width, 2);
    }
}

TEST(RGBApixmap, WriteFailuresAreReported) {
    RGBApixmap pm(1, 1);
    // The parent directory does not exist, so the file cannot be created and the failure comes
    // from the open.
    std::string printed =
        captureStdout([&] { EXPECT_FALSE(pm.writeToBMPFile("no-such-dir/x.bmp")); });
    EXPECT_EQ(printed, "RGBApixmap::writeToBMPFile() -> can't open file [no-such-dir/x.bmp].\n");

    // GTEST_SKIP returns from the test, so the check of the failed open has to come before it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Opening succeeds, every write fails: not a success.
    RGBApixmap big(64, 64);
    // Output is usually buffered, so the error may surface only when the data is flushed. The
    // writer has to check the stream after that point to return false.
    printed = captureStdout([&] { EXPECT_FALSE(big.writeToBMPFile("/dev/full")); });
    EXPECT_EQ(printed, "RGBApixmap::writeToBMPFile() -> can't write file [/dev/full].\n");
    // A writer that cleaned up by deleting its failed output would remove the device node itself.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST(RGBApixmap, AMissingFileOrADirectoryLeavesThePixmapUnchanged) {
    RGBApixmap pm = sentinelPixmap();
    // Starting from the opposite of the expected result means that the check passes only if the
    // load really assigned false.
    bool ok = true;
    std::string printed = captureStdout([&] { ok = pm.loadFromBMPFile("no-such-file.bmp"); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed, "RGBApixmap::loadFromBMPFile() -> can't open file [no-such-file.bmp].\n");
    expectSentinel(pm);

    TempDir dir;
    // On Linux a directory can be opened for reading and fails only when read, yet it must give
    // the same message as a file that cannot be opened.
    printed = captureStdout([&] { ok = pm.loadFromBMPFile(dir.path()); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed, "RGBApixmap::loadFromBMPFile() -> can't open file [" + dir.path() + "].\n");
    expectSentinel(pm);
}

// Every file of the hostile corpus is refused with one line, reads nothing out of bounds,
// allocates nothing for sizes the file cannot hold, and leaves the pixmap as it was.
TEST(RGBApixmap, HostileFilesAreRefusedAndChangeNothing) {
    // The path is relative, so the test has to run from the directory that contains tests/. The
    // same string is part of the expected messages, which are compared in full.
    const std::string dir = "tests/data/image/hostile/";
    const std::string pre = "RGBApixmap::loadFromBMPFile() -> ";
    auto size = [&](const std::string& wh, const std::string& file) {
        return pre + "unsupported image size [" + wh + "] in file [" + dir + file +
               "], width and height must be positive.\n";
    };
    auto large = [&](const std::string& wh, const std::string& file) {
        return pre + "image too large [" + wh + "] in file [" + dir + file +
               "], at most 67108864 pixels.\n";
    };
    auto truncated = [&](const std::string& wh, const std::string& file) {
        return pre + "truncated pixel data for [" + wh + "] pixels in file [" + dir + file + "].\n";
    };
    auto header = [&](const std::string& file) {
        return pre + "truncated header in file [" + dir + file + "].\n";
    };
    struct Case {
        std::string file, message;
    };
    // 46341 squared is 2147488281, just above the largest 32-bit int, while 46340 squared is
    // 2147395600 and still fits. The pair separates overflow in the product from the plain limit
    // of 67108864 pixels, and both must give the same kind of message.
    const Case cases[] = {
        {"bits8.bmp",
         pre + "incorrect #bits per pixel [8] in file [" + dir + "bits8.bmp], should be 24.\n"},
        {"bits32.bmp",
         pre + "incorrect #bits per pixel [32] in file [" + dir + "bits32.bmp], should be 24.\n"},
        {"zero-width.bmp", size("0 x 2", "zero-width.bmp")},
        {"zero-height.bmp", size("2 x 0", "zero-height.bmp")},
        {"negative-width.bmp", size("-3 x 2", "negative-width.bmp")},
        {"negative-height.bmp", size("3 x -2", "negative-height.bmp")},
        {"huge-both.bmp", large("2147483647 x 2147483647", "huge-both.bmp")},
        {"square-overflow.bmp", large("46341 x 46341", "square-overflow.bmp")},
        {"too-many-pixels.bmp", large("46340 x 46340", "too-many-pixels.bmp")},
        {"huge-width-one-row.bmp", large("536870911 x 1", "huge-width-one-row.bmp")},
        {"huge-height.bmp", large("1 x 100000000", "huge-height.bmp")},
        {"short-rows.bmp", truncated("4 x 4", "short-rows.bmp")},
        {"short-last-row.bmp", truncated("3 x 2", "short-last-row.bmp")},
        {"offset-beyond-end.bmp", truncated("2 x 2", "offset-beyond-end.bmp")},
        {"short-header.bmp", header("short-header.bmp")},
        {"empty.bmp", header("empty.bmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this check, a wrong working directory would show up only as a series of
        // mismatched messages.
        ASSERT_TRUE(std::filesystem::exists(dir + c.file));
        RGBApixmap pm = sentinelPixmap();
        bool ok = true;
        std::string printed = captureStdout([&] { ok = pm.loadFromBMPFile(dir + c.file); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(printed, c.message);
        expectSentinel(pm);
    }
}

// A header may ask for more than memory holds while the file passes every test of its length:
// a sparse file of a few KB on disk. Sizes are refused by their pixel count before anything is
// allocated; the largest image allowed loads.
TEST(RGBApixmap, ImagesAreLimitedInPixelsWhateverTheFileLength) {
    TempDir dir;
    // Builds a 54-byte header whose file size and image size fields are zero, then extends the
    // file to the length its dimensions call for. The 8192 x 8192 case therefore loads only if the
    // reader does not rely on those two fields.
    auto sparse = [&](const std::string& name, std::int64_t width, std::int64_t height) {
        std::string header = "BM";
        append32(header, 0);
        append32(header, 0);
        append32(header, 54);
        append32(header, 40);
        append32(header, std::uint32_t(width));
        append32(header, std::uint32_t(height));
        append16(header, 1);
        append16(header, 24);
        header.append(24, '\0');
        const std::string file = dir.write(name, header);
        // Rounds the row up to a multiple of four: width 8193 needs 24579 bytes and gets 24580.
        // The arithmetic is 64-bit because 46340 rows of 139020 bytes come to 6442186800.
        const std::uint64_t rowBytes = 4 * ((3 * std::uint64_t(width) + 3) / 4);
        // Growing a file this way fills it with zero bytes without writing them, and on file
        // systems with sparse files the gap takes no disk space.
        std::filesystem::resize_file(file, 54 + rowBytes * std::uint64_t(height));
        return file;
    };
    // The limit of 67108864 is 8192 * 8192. One more column gives 67117056 and must be refused, so
    // the last two cases sit on either side of the boundary.
    struct Case {
        std::int64_t width, height;
        bool loads;
    } cases[] = {
        {46340, 46340, false}, // 8.6 GB asked for
        {20000, 20000, false}, // 1.5 GB
        {8193, 8192, false},
        {8192, 8192, true},
    };
    for (const Case& c : cases) {
        const std::string wh = std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(wh);
        const std::string file = sparse("big.bmp", c.width, c.height);
        RGBApixmap pm = sentinelPixmap();
        bool ok = !c.loads;
        const std::string printed = captureStdout([&] { ok = pm.loadFromBMPFile(file); });
        EXPECT_EQ(ok, c.loads);
        if (c.loads) {
            // The product is formed in 64 bits and must equal the limit exactly, which shows that
            // the limit itself is allowed.
            EXPECT_EQ(std::int64_t(pm.getNumCols()) * pm.getNumRows(), MAX_IMAGE_PIXELS);
            // The far corner is read to show that the whole image is addressable. It comes from
            // the extended part of the file, hence all zero.
            EXPECT_EQ(pm.getPixel(8191, 8191), RGBA(0, 0, 0, 0));
        } else {
            EXPECT_EQ(printed, "RGBApixmap::loadFromBMPFile() -> image too large [" + wh +
                                   "] in file [" + file + "], at most 67108864 pixels.\n");
            expectSentinel(pm);
        }
    }
}

// FIFOs and devices are refused at once, never waited for: a FIFO without a writer would block
// the open for ever, a device the reads.
TEST(RGBApixmap, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.path() + "/texture.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both elements must be std::string for the braced list to have a single type. /dev/zero never
    // reaches an end of file, and the FIFO's .bmp name shows that the kind of file decides, not
    // its extension.
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        RGBApixmap pm = sentinelPixmap();
        bool ok = true;
        const std::string printed = captureStdout([&] { ok = pm.loadFromBMPFile(name); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(printed, "RGBApixmap::loadFromBMPFile() -> not a regular file [" + name + "].\n");
        expectSentinel(pm);
    }
}

// The last row's pad carries no pixels, so a file that stops right after the last pixel is
// whole.
TEST(RGBApixmap, AFileWithoutTheLastRowsPadLoads) {
    TempDir dir;
    // The file holds 54 + 12 + 9 = 75 bytes, while its header still announces 78.
    std::string file = dir.write("nopad.bmp", makeBmp(3, 2, 12, false));
    RGBApixmap pm;
    bool ok = false;
    captureStdout([&] { ok = pm.loadFromBMPFile(file); });
    EXPECT_TRUE(ok);
    expectPattern(pm, 3, 2);
}

// A larger info header moves the pixel rows; the offset field says where they start.
TEST(RGBApixmap, PixelsAreTakenFromTheOffsetWhenItIsBeyondTheHeader) {
    TempDir dir;
    // The extra bytes make info headers of 40, 108 and 124 bytes, the last two being the sizes of
    // the V4 and V5 headers. The pixels then start at 54, 122 and 138.
    for (int extra : {0, 68, 84}) {
        SCOPED_TRACE(extra);
        std::string file = dir.write("v.bmp", makeBmp(3, 2, 12, true, extra));
        RGBApixmap pm;
        bool ok = false;
        captureStdout([&] { ok = pm.loadFromBMPFile(file); });
        EXPECT_TRUE(ok);
        expectPattern(pm, 3, 2);
    }
}

TEST(RGBApixmap, ALoadReplacesThePreviousImage) {
    TempDir dir;
    std::string file = dir.write("in.bmp", makeBmp(5, 3, 16));
    // The old image is larger in both directions, so a dimension left over from it would be
    // noticed.
    RGBApixmap pm(40, 40);
    captureStdout([&] { EXPECT_TRUE(pm.loadFromBMPFile(file)); });
    expectPattern(pm, 5, 3);
}

TEST(RGBApixmap, ChromaKeyClearsAlphaOfMatchingPixelsOnly) {
    struct Case {
        RGBA pixel;
        int keyR, keyG, keyB;
        unsigned char alpha;
    };
    // Alpha is set either way: 0 on a match and 255 otherwise, whatever it was before. (0, 0, 1)
    // goes from 0 to 255 because a difference of one in a single channel is no match.
    const Case cases[] = {
        {RGBA(0, 0, 0, 77), 0, 0, 0, 0},        {RGBA(0, 0, 1, 0), 0, 0, 0, 255},
        {RGBA(1, 0, 0, 0), 0, 0, 0, 255},       {RGBA(255, 255, 255, 0), 0, 0, 0, 255},
        {RGBA(10, 20, 30, 255), 10, 20, 30, 0}, {RGBA(10, 20, 31, 9), 10, 20, 30, 255},
        {RGBA(255, 0, 255, 0), 255, 0, 255, 0},
    };
    for (const Case& c : cases) {
        RGBApixmap pm(1, 1);
        pm.setPixel(0, 0, c.pixel);
        pm.setChromaKey(c.keyR, c.keyG, c.keyB);
        // Starting from the input pixel also checks that the colour channels are left alone.
        RGBA want = c.pixel;
        want.a = c.alpha;
        EXPECT_EQ(pm.getPixel(0, 0), want)
            << int(c.pixel.r) << "," << int(c.pixel.g) << "," << int(c.pixel.b);
    }
}
