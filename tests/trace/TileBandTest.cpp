// The tiles of a picture: bands of whole block rows that hold every block and pixel row once.
#include <gtest/gtest.h>

#include "trace/TileBand.h"

TEST(TileBand, BandsHoldEveryBlockRowOnceFromTheTopDown) {
    struct Case {
        int width, height, block;
        FrameLayout layout;
    } cases[] = {
        {96, 64, 1, FrameLayout::Full},     {1920, 1080, 1, FrameLayout::Full},
        {50, 37, 8, FrameLayout::Full},     // a partial row of blocks at the top
        {320, 240, 8, FrameLayout::Viewer}, // rows inside the black frame
        {33, 70, 5, FrameLayout::Viewer},
    };
    for (const Case& c : cases) {
        const BlockGrid grid(c.width, c.height, c.block, c.layout);
        for (int n : {1, 2, 3, 4, 7, 16, grid.rows()}) {
            if (n > grid.rows()) continue;
            int nextRow = 0, smallest = grid.rows(), largest = 0;
            int top = grid.y(0) + grid.height(0);
            for (int k = 1; k <= n; ++k) {
                TileBand b;
                ASSERT_TRUE(tileBand(grid, k, n, b)) << k << "/" << n;
                EXPECT_EQ(b.firstRow, nextRow) << k << "/" << n;
                EXPECT_GE(b.rows, 1);
                smallest = std::min(smallest, b.rows), largest = std::max(largest, b.rows);
                // The band's pixels are exactly those of its blocks, and meet the last band's.
                EXPECT_EQ(b.y1, top) << c.width << "x" << c.height << " " << k << "/" << n;
                EXPECT_EQ(b.y0, grid.y(b.firstRow + b.rows - 1));
                EXPECT_LT(b.y0, b.y1);
                top = b.y0;
                nextRow += b.rows;
            }
            EXPECT_EQ(nextRow, grid.rows()) << "every row in some tile";
            EXPECT_LE(largest - smallest, 1) << "rows dealt out evenly";
            if (c.layout == FrameLayout::Full) {
                EXPECT_EQ(top, 0) << "the bottom row of pixels is in the last tile";
                TileBand first;
                tileBand(grid, 1, n, first);
                EXPECT_EQ(first.y1, c.height) << "the top row of pixels is in the first tile";
            }
        }
    }
}

TEST(TileBand, NoSuchTile) {
    const BlockGrid grid(96, 64, 8, FrameLayout::Full); // 8 rows of blocks
    ASSERT_EQ(grid.rows(), 8);
    for (auto [k, n] :
         {std::pair{0, 4}, {5, 4}, {-1, 4}, {1, 0}, {0, 0}, {1, 9}, {9, 9}, {1, -2}}) {
        TileBand b{7, 7, 7, 7};
        EXPECT_FALSE(tileBand(grid, k, n, b)) << k << "/" << n;
        EXPECT_EQ(b.firstRow, 7) << "untouched";
        EXPECT_EQ(b.y0, 7);
    }
    TileBand b;
    EXPECT_TRUE(tileBand(grid, 8, 8, b));
    EXPECT_EQ(b.rows, 1);
    // A picture without block rows (the viewer's layout of a tiny window) has no tiles.
    EXPECT_FALSE(tileBand(BlockGrid(10, 10, 8, FrameLayout::Viewer), 1, 1, b));
}
