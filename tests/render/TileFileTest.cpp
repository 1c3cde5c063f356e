// Tile files: what is written reads back bit for bit, and damaged or hostile files are refused
// with a reason before any memory follows their numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "render/TileFile.h"
#include "support/TestSupport.h"
#include "trace/TileBand.h"

using testsupport::readFile;
using testsupport::TempDir;

namespace {

// Tile 2 of 3 of a 5 x 7 picture of one-pixel blocks: block rows 2 and 3 from the top, window
// rows 3 and 4.
TileImage sampleTile() {
    // Seven block rows in three tiles give the middle one two rows. Window rows count from the
    // bottom and y1 is exclusive, so the band is y0 = 3, y1 = 5 and holds 5 x 2 = 10 colours. The
    // damaged headers below rely on these numbers.
    TileImage t;
    t.width = 5;
    t.height = 7;
    t.blockSize = 1;
    t.normalize = true;
    t.target = 0.7;
    t.k = 2;
    t.n = 3;
    TileBand band;
    EXPECT_TRUE(tileBand(BlockGrid(5, 7, 1, FrameLayout::Full), 2, 3, band));
    t.y0 = band.y0;
    t.y1 = band.y1;
    // Each entry is a lower-case key, a blank and a value; the reader refuses entries of another
    // form.
    t.fingerprint = {"scene 0123456789abcdef", "seed 42", "camera eye 0 2 3"};
    // The values have no short decimal form, and the blue ones are far below what a float can
    // hold, so a detour through rounded text or single precision would change them.
    for (int i = 0; i < t.width * (t.y1 - t.y0); ++i)
        t.colours.emplace_back(i * 0.1, 1.0 / (i + 3), -i * 1e-300);
    return t;
}

// Compares the bytes because == is wrong here in both directions: a NaN differs from itself, and
// 0.0 equals -0.0.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(TileFile, ReadsBackWhatWasWrittenBitForBit) {
    TempDir dir;
    TileImage t = sampleTile();
    // Colours beyond what an 8-bit picture or a float holds stay as they were traced.
    t.colours[0] = ColorRGB(std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e300);
    // The small addend is more than half the gap between neighbouring doubles at 0.1, about
    // 1.4e-17, so the sum is the next double after 0.1. 5e-324 is the smallest positive double,
    // and -0.0 differs from zero in its sign bit alone.
    t.colours[1] = ColorRGB(0.1 + 1e-17, 5e-324, -0.0);
    for (FrameLayout layout : {FrameLayout::Full, FrameLayout::Viewer}) {
        t.layout = layout;
        const std::string name = dir.path() + "/t.tile";
        ASSERT_TRUE(writeTileFile(t, name));
        TileImage back;
        std::string problem;
        if (layout == FrameLayout::Viewer) {
            // Rows of the viewer's grid differ from the full one's: the file says which.
            EXPECT_FALSE(readTileFile(name, back, problem));
            continue;
        }
        ASSERT_TRUE(readTileFile(name, back, problem)) << problem;
        EXPECT_EQ(back.width, 5);
        EXPECT_EQ(back.height, 7);
        EXPECT_EQ(back.layout, FrameLayout::Full);
        EXPECT_TRUE(back.normalize);
        EXPECT_EQ(back.target, 0.7);
        EXPECT_EQ(back.k, 2);
        EXPECT_EQ(back.n, 3);
        EXPECT_EQ(back.y0, t.y0);
        EXPECT_EQ(back.y1, t.y1);
        EXPECT_EQ(back.fingerprint, t.fingerprint);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(back.colours.size(), t.colours.size());
        for (std::size_t i = 0; i < t.colours.size(); ++i) {
            EXPECT_TRUE(sameBits(back.colours[i].r, t.colours[i].r)) << i;
            EXPECT_TRUE(sameBits(back.colours[i].g, t.colours[i].g)) << i;
            EXPECT_TRUE(sameBits(back.colours[i].b, t.colours[i].b)) << i;
        }
    }
}

TEST(TileFile, DamagedFilesAreRefusedWithTheirReason) {
    TempDir dir;
    const std::string good = dir.path() + "/good.tile";
    ASSERT_TRUE(writeTileFile(sampleTile(), good));
    const std::string bytes = readFile(good);
    // The word and its newline are 7 bytes long, so data is where the binary part begins.
    // Everything before it is text that can be edited.
    const std::size_t data = bytes.find("pixels\n") + 7;
    const std::string header = bytes.substr(0, data), pixels = bytes.substr(data);
    // Changes the first match in the header and leaves the pixels as they are. The text to replace
    // must be present: otherwise find returns npos and replace throws, so a case can't quietly
    // test the undamaged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string h = header;
        h.replace(h.find(from), from.size(), to);
        return h + pixels;
    };
    std::string manyLines = header;
    // Each added line is a valid fingerprint entry by itself. Together with the lines already
    // there they exceed the limit, so the count is the one thing wrong with this header.
    for (int i = 0; i < MAX_TILE_HEADER_LINES; ++i)
        manyLines.insert(manyLines.find("pixels\n"), "note " + std::to_string(i) + "\n");
    // Most cases change a single item of a good file, so the reason given can be traced to it. The
    // limits are approached from both sides: a width of 16385 is too wide, while 16384 x 16384
    // fails by its number of pixels; tile 2 of 8 fails because the picture has just 7 block rows.
    struct Case {
        const char* name;
        std::string content;
        const char* problem; // the start of the reason
    } cases[] = {
        {"empty", "", "not a tile file"},
        {"a PNG", "\x89PNG\r\n\x1a\n", "not a tile file"},
        {"another version", replaced("tile 1\n", "tile 2\n"), "not a tile file"},
        {"no picture size", replaced("picture 5 7", "picture 5"), "a damaged header: the picture"},
        {"no width", replaced("picture 5 7", "picture 0 7"),
         "a damaged header: the picture's size"},
        {"too wide", replaced("picture 5 7", "picture 16385 7"), "a damaged header: the picture's"},
        {"too many pixels", replaced("picture 5 7", "picture 16384 16384"),
         "a damaged header: the picture's size is out of range"},
        {"a sign", replaced("picture 5 7", "picture +5 7"), "a damaged header"},
        {"two blanks", replaced("picture 5 7", "picture 5  7"), "a damaged header"},
        {"unknown layout", replaced("grid 1 full", "grid 1 wide"),
         "a damaged header: the block grid"},
        {"no block", replaced("grid 1 full", "grid 0 full"), "a damaged header: the block grid"},
        {"bad target", replaced("normalize 1 0.7", "normalize 1 nan"),
         "a damaged header: a rescaling"},
        {"tiny target", replaced("normalize 1 0.7", "normalize 1 0.01"),
         "a damaged header: a rescaling"},
        {"tile beyond n", replaced("tile 2 3", "tile 4 3"), "a damaged header: no such tile"},
        {"more tiles than rows", replaced("tile 2 3", "tile 2 8"),
         "a damaged header: no such tile"},
        {"tile 0", replaced("tile 2 3", "tile 0 3"), "a damaged header: no such tile"},
        {"rows of another tile", replaced("rows 3 5", "rows 0 2"),
         "a damaged header: the rows are"},
        {"rows beyond the picture", replaced("rows 3 5", "rows 3 400000"),
         "a damaged header: the rows"},
        {"an upper-case key", replaced("seed 42", "Seed 42"), "a damaged header: a fingerprint"},
        {"a key alone", replaced("seed 42", "seed"), "a damaged header: a fingerprint"},
        {"a control character", replaced("seed 42", "seed 4\t2"),
         "a damaged header: a fingerprint"},
        {"a long line", replaced("seed 42", "seed " + std::string(5000, '4')),
         "a damaged header: a line of at most"},
        {"a long header", manyLines, "a damaged header: the header is too long"},
        {"no pixels line", header.substr(0, header.find("pixels\n")), "a damaged header"},
        {"pixels cut short", header + pixels.substr(0, pixels.size() - 1),
         "the pixel data ends early"},
        {"no pixels", header, "the pixel data ends early"},
        {"bytes after the pixels", header + pixels + "x", "the file goes on after the pixel data"},
    };
    for (const Case& c : cases) {
        const std::string name = dir.write("bad.tile", c.content);
        TileImage t;
        t.k = 99; // a failed read leaves the tile as it was
        std::string problem;
        EXPECT_FALSE(readTileFile(name, t, problem)) << c.name;
        // Only the start is compared, as a prefix at position 0, so the rest of a reason may be
        // reworded without touching the table.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
        EXPECT_EQ(t.k, 99) << c.name;
        // Together with the marker in k this shows that the reader hands over its result only
        // after the whole file has passed, even when the fault is in the last byte.
        EXPECT_TRUE(t.colours.empty()) << c.name;
    }
    TileImage t;
    std::string problem;
    EXPECT_FALSE(readTileFile(dir.path() + "/missing.tile", t, problem));
    EXPECT_EQ(problem, "can't open the file");
    // On Linux a directory can be opened for reading and fails only when read, so it takes another
    // path than a missing file. Just the refusal is checked, not its wording.
    EXPECT_FALSE(readTileFile(dir.path(), t, problem)) << "a directory";
}

TEST(TileFile, AFailedWriteLeavesNoFile) {
    TempDir dir;
    std::string printed = testsupport::captureStdout(
        [&] { EXPECT_FALSE(writeTileFile(sampleTile(), dir.path() + "/no/such/dir/t.tile")); });
    // The writer reports on standard output, unlike the reader, which returns its reason to the
    // caller.
    EXPECT_EQ(printed,
              "writeTileFile() -> can't write file [" + dir.path() + "/no/such/dir/t.tile].\n");
    TileImage empty = sampleTile();
    // The band of 5 x 2 pixels now has 9 colours. The folder exists, so the refusal can come from
    // the count alone, and no partly written file may remain.
    empty.colours.pop_back(); // fewer colours than the band has pixels
    printed = testsupport::captureStdout(
        [&] { EXPECT_FALSE(writeTileFile(empty, dir.path() + "/t.tile")); });
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/t.tile"));
    // A full disk shows up at the close.
    if (std::filesystem::exists("/dev/full")) {
        // The device accepts the open, and the error comes when the buffered bytes are flushed, so
        // the writer has to check its close as well. Cleaning up by removing the target's name
        // would, for a privileged user, delete the device itself; the next line checks for that.
        testsupport::captureStdout([&] { EXPECT_FALSE(writeTileFile(sampleTile(), "/dev/full")); });
        EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "devices are left alone";
    }
}
