// Polyline files: what is read from whole, damaged and hostile files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "support/TestSupport.h"
#include "trace/PolylineFile.h"

namespace {

using testsupport::TempDir;

// Checks how PolylineFile turns text into polylines and which PolylineRead it reports. Each table
// row is written to a temporary file and loaded into a fresh object, and polylinesOf copies the
// result into nested vectors that compare with the expected lines in one step. Another test loads
// twice into the same object to see the old contents go, and the last offers a pipe and a device.
std::vector<std::vector<Point2D>> polylinesOf(const PolylineFile& f) {
    std::vector<std::vector<Point2D>> all;
    for (std::size_t i = 0; i < f.polylineCount(); ++i) {
        const auto line = f.polyline(i);
        all.emplace_back(line.begin(), line.end());
    }
    return all;
}

TEST(PolylineFile, WhatAFileGives) {
    using R = PolylineRead;
    using Lines = std::vector<std::vector<Point2D>>;
    // The lines are checked whatever the status, so a Truncated load must still leave what came
    // before the break: in "0 0 1 x 2 2" the point (0, 0) stays, while the 1 is dropped because
    // its y can't be read.
    struct Case {
        const char* name;
        const char* content;
        Lines lines;
        PolylineRead how;
    };
    const Case cases[] = {
        {"two polylines",
         "2\n3\n0 0 10 0 10 10\n2\n20 20 30 30\n",
         {{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 30}}},
         R::Complete},
        // The points of the interrupted polyline are kept, as drawing kept them.
        {"ends inside a polyline", "2\n3\n0 0 10 0\n", {{{0, 0}, {10, 0}}}, R::Truncated},
        {"ends inside a point", "1\n2\n0 0 10\n", {{{0, 0}}}, R::Truncated},
        {"ends before a count", "3\n2\n0 0 10 0\n", {{{0, 0}, {10, 0}}}, R::Truncated},
        {"stops at a malformed number", "1\n3\n0 0 1 x 2 2\n", {{{0, 0}}}, R::Truncated},
        {"empty polylines", "3\n0\n-7\n1\n5 6\n", {{}, {}, {{5, 6}}}, R::Complete},
        {"no polylines", "0\n", {}, R::Complete},
        {"a negative count", "-3\n2\n1 1 2 2\n", {}, R::Complete},
        // Counts are promises: nothing is allocated by them.
        {"huge counts",
         "2000000000\n1000000000\n0 0 10 10 20 0\n",
         {{{0, 0}, {10, 10}, {20, 0}}},
         R::Truncated},
        {"not numbers", "two\n3\n0 0 1 1 2 2\n", {}, R::NoCount},
        {"empty", "", {}, R::NoCount},
    };
    TempDir dir;
    for (const Case& k : cases) {
        PolylineFile f;
        EXPECT_EQ(f.load(dir.write("lines.txt", k.content)), k.how) << k.name;
        EXPECT_EQ(polylinesOf(f), k.lines) << k.name;
    }
}

TEST(PolylineFile, ALoadForgetsThePreviousFile) {
    TempDir dir;
    PolylineFile f;
    f.load(dir.write("a.txt", "1\n2\n1 1 2 2\n"));
    // Unless the first load left points behind, the zeros expected after the failed one would
    // prove nothing.
    ASSERT_EQ(f.pointCount(), 2u);
    EXPECT_EQ(f.statedCount(), 1);
    EXPECT_EQ(f.load(dir.path() + "/missing.txt"), PolylineRead::CannotOpen);
    EXPECT_EQ(f.polylineCount(), 0u);
    EXPECT_EQ(f.pointCount(), 0u);
    EXPECT_EQ(f.statedCount(), 0);
    // A directory is reported like a missing file, not as NotRegular.
    EXPECT_EQ(f.load(dir.path()), PolylineRead::CannotOpen);
}

// A FIFO would block the open until a writer comes, a device the reads: neither is read.
TEST(PolylineFile, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.path() + "/lines.txt";
    // Without the pipe the name would be missing, and the load would no longer test the file's
    // kind.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        PolylineFile f;
        EXPECT_EQ(f.load(name), PolylineRead::NotRegular) << name;
        EXPECT_EQ(f.polylineCount(), 0u);
    }
}

} // namespace
