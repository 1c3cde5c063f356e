// The published jitter tables: sizes, ranges, balance and their reference rows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "app/JitterTable.h"

namespace {

// Checks the offsets a JitterTable gives for a pass count in three ways: by properties that hold
// for a whole table, by some rows written out here, and by each row of a reference text file. A
// count without a table is expected to give size 0, so the tests assert the size before they index
// into a table.
TEST(JitterTable, SupportedCountsAreSmallBalancedOffsets) {
    for (int count : {2, 3, 4, 8, 15, 24, 66}) {
        SCOPED_TRACE(count);
        const JitterTable t(count);
        ASSERT_EQ(t.size(), count);
        double sx = 0, sy = 0;
        for (int i = 0; i < count; ++i) {
            EXPECT_GT(t.jitterX(i), -0.5);
            EXPECT_LT(t.jitterX(i), 0.5);
            EXPECT_GT(t.jitterY(i), -0.5);
            EXPECT_LT(t.jitterY(i), 0.5);
            sx += t.jitterX(i);
            sy += t.jitterY(i);
        }
        // The passes of one frame must leave the camera where it was.
        EXPECT_NEAR(sx, 0, 1e-5);
        // The six-decimal offsets need not cancel exactly, hence the tolerance: for count 3 the y
        // values -0.250550, 0.368119 and -0.117570 add up to -0.000001.
        EXPECT_NEAR(sy, 0, 1e-5);
        // No offset repeats: a repeated pass would weigh one position twice.
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                EXPECT_FALSE(t.jitterX(i) == t.jitterX(j) && t.jitterY(i) == t.jitterY(j))
                    << i << " and " << j;
    }
}

TEST(JitterTable, ReferenceRows) {
    struct Row {
        int count, index;
        double x, y;
    };
    // Counts 2, 3 and 4 are listed in full, the larger ones by their first and last row, which
    // shows a table that is shifted or cut short.
    const Row rows[] = {
        {2, 0, 0.246490, 0.249999},    {2, 1, -0.246490, -0.249999}, {3, 0, -0.373411, -0.250550},
        {3, 1, 0.256263, 0.368119},    {3, 2, 0.117148, -0.117570},  {4, 0, -0.208147, 0.353730},
        {4, 1, 0.203849, -0.353780},   {4, 2, -0.292626, -0.149945}, {4, 3, 0.296924, 0.149994},
        {8, 0, -0.334818, 0.435331},   {8, 7, 0.164216, -0.054399},  {15, 0, 0.285561, 0.188437},
        {15, 14, -0.370610, 0.387504}, {24, 0, 0.030245, 0.136384},  {24, 23, 0.297997, -0.417965},
        {66, 0, 0.266377, -0.218171},  {66, 65, 0.145087, 0.221726},
    };
    for (const Row& r : rows) {
        const JitterTable t(r.count);
        ASSERT_GT(t.size(), r.index);
        // EXPECT_DOUBLE_EQ allows only 4 units in the last place, so offsets that had passed
        // through float would fail.
        EXPECT_DOUBLE_EQ(t.jitterX(r.index), r.x) << r.count << "/" << r.index;
        EXPECT_DOUBLE_EQ(t.jitterY(r.index), r.y) << r.count << "/" << r.index;
    }
}

TEST(JitterTable, EveryOffsetIsThePublishedOne) {
    // The reference file: lines "table N", each followed by its N offsets "x y".
    std::ifstream in("tests/data/app/jitter-tables.txt");
    // The path is relative, so the test has to run from the project's root.
    ASSERT_TRUE(in) << "reference tables missing";
    std::string line;
    int tables = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream header(line);
        std::string word;
        int count = 0;
        ASSERT_TRUE(header >> word >> count && word == "table") << line;
        const JitterTable t(count);
        ASSERT_EQ(t.size(), count);
        for (int i = 0; i < count; ++i) {
            double x = 0, y = 0;
            ASSERT_TRUE(in >> x >> y) << "table " << count << " row " << i;
            EXPECT_DOUBLE_EQ(t.jitterX(i), x) << "table " << count << " row " << i;
            EXPECT_DOUBLE_EQ(t.jitterY(i), y) << "table " << count << " row " << i;
        }
        std::getline(in, line); // the end of the last row
        ++tables;
    }
    // A file that is empty or cut off between tables would pass the loop above; the count of
    // tables catches it.
    EXPECT_EQ(tables, 7);
}

TEST(JitterTable, OtherCountsGiveEmptyTables) {
    // Mostly direct neighbours of supported counts (1 beside 2, 16 beside 15, 65 and 67 around
    // 66), so a lookup that rounds to the nearest table would fail.
    for (int count : {0, 1, 5, 7, 16, 65, 67, -2}) EXPECT_EQ(JitterTable(count).size(), 0) << count;
    EXPECT_EQ(JitterTable().size(), 0);
}

} // namespace
