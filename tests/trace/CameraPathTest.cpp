// Camera path files and the eye's walk along a path, including damaged and degenerate files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/TestSupport.h"
#include "trace/Camera.h"
#include "trace/CameraPath.h"

namespace {

using testsupport::TempDir;

Camera pathCamera() {
    Camera c;
    c.setCamera({0, 2, 3}, {0, 0, 50}, {0, 1, 0});
    return c;
}

TEST(CameraPath, WhatAFileGives) {
    using R = CameraPathRead;
    struct Case {
        const char* name;
        const char* content;
        int count;
        CameraPathRead how;
    };
    const Case cases[] = {
        {"count 2", "2\n0 0 0\n10 0 0\n", 2, R::Complete},
        {"count 1", "1\n5 5 5\n", 0, R::CountBelowTwo},
        {"count 0", "0\n", 0, R::CountBelowTwo},
        {"negative count", "-4\n1 2 3\n4 5 6\n", 0, R::CountBelowTwo},
        {"no count", "", 0, R::NoCount},
        {"count not a number", "many\n1 2 3\n4 5 6\n", 0, R::NoCount},
        {"fewer points than counted", "5\n0 0 0\n1 0 0\n2 0 0\n", 3, R::Truncated},
        {"only one point of two", "2\n0 0 0\n", 0, R::Truncated},
        {"last triple incomplete", "3\n0 0 0\n1 1 1\n2 2\n", 2, R::Truncated},
        {"huge count", "2000000000\n0 0 0\n1 0 0\n", 2, R::Truncated},
        {"more points than counted", "2\n0 0 0\n1 0 0\n2 0 0\n", 2, R::Complete},
        // Lengths are measured without squaring the components, so every segment whose length
        // is a finite double counts; only a difference beyond the doubles ends the path.
        {"far, but measurable", "2\n0 0 0\n1e300 0 0\n", 2, R::Complete},
        {"far on every axis", "2\n1e300 1e300 1e300\n-1e300 -1e300 -1e300\n", 2, R::Complete},
        {"first difference overflows", "3\n-1e308 0 0\n1e308 0 0\n5 5 5\n", 0, R::Unmeasurable},
        {"later difference overflows", "4\n0 0 0\n1e308 0 0\n-1e308 0 0\n0 0 0\n", 2,
         R::Unmeasurable},
    };
    TempDir dir;
    for (const Case& k : cases) {
        CameraPath path;
        EXPECT_EQ(path.load(dir.write("path.txt", k.content)), k.how) << k.name;
        EXPECT_EQ(path.count(), k.count) << k.name;
    }
    CameraPath path;
    EXPECT_EQ(path.load(dir.path() + "/missing.txt"), R::CannotOpen);
    EXPECT_EQ(path.load(dir.path()), R::CannotOpen);
    EXPECT_EQ(path.count(), 0);
}

// A FIFO would block the open until a writer comes, a device the reads: neither is read.
TEST(CameraPath, OnlyRegularFilesAreRead) {
    TempDir dir;
    const std::string fifo = dir.path() + "/path.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        CameraPath path;
        EXPECT_EQ(path.load(name), CameraPathRead::NotRegular) << name;
        EXPECT_EQ(path.count(), 0);
    }
}

TEST(CameraPath, WalksAStraightSegmentInSteps) {
    TempDir dir;
    CameraPath path;
    path.load(dir.write("path.txt", "2\n0 0 0\n10 0 0\n"));
    ASSERT_EQ(path.count(), 2);
    Camera c = pathCamera();
    for (double x : {0.0, 4.0, 8.0}) {
        ASSERT_TRUE(path.follow(c, 4));
        EXPECT_NEAR(c.eye.x, x, 1e-12);
        EXPECT_EQ(c.eye.y, 0);
        EXPECT_EQ(c.eye.z, 0);
        // The eye travels; the camera keeps looking at the same point.
        EXPECT_EQ(c.look, Point3D(0, 0, 50));
        EXPECT_EQ(c.up, Vector3D(0, 1, 0));
    }
    EXPECT_EQ(path.index(), 1);
    EXPECT_NEAR(path.distance(), 2, 1e-12);
    const Point3D eye = c.eye;
    EXPECT_FALSE(path.follow(c, 4));
    EXPECT_EQ(c.eye, eye);
}

TEST(CameraPath, LeftoverDistanceCarriesIntoTheNextSegment) {
    TempDir dir;
    CameraPath path;
    path.load(dir.write("path.txt", "3\n0 0 0\n10 0 0\n10 10 0\n"));
    Camera c = pathCamera();
    const double expectedY[] = {0, 0, 0, 2, 6};
    const double expectedX[] = {0, 4, 8, 10, 10};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(path.follow(c, 4)) << i;
        EXPECT_NEAR(c.eye.x, expectedX[i], 1e-12) << i;
        EXPECT_NEAR(c.eye.y, expectedY[i], 1e-12) << i;
    }
}

TEST(CameraPath, EqualConsecutivePointsAreSkipped) {
    TempDir dir;
    CameraPath path;
    path.load(dir.write("path.txt", "4\n0 0 0\n0 0 0\n6 0 0\n6 0 0\n"));
    ASSERT_EQ(path.count(), 4);
    Camera c = pathCamera();
    int steps = 0;
    while (path.follow(c, 2)) {
        ASSERT_TRUE(std::isfinite(c.eye.x) && std::isfinite(c.eye.y) && std::isfinite(c.eye.z));
        EXPECT_NEAR(c.eye.x, 2.0 * steps, 1e-12);
        ASSERT_LT(++steps, 10);
    }
    EXPECT_EQ(steps, 3); // x = 0, 2, 4; the last segment has no length
}

TEST(CameraPath, APathOfOnePlaceDoesNotMoveTheCamera) {
    TempDir dir;
    CameraPath path;
    path.load(dir.write("path.txt", "2\n1 1 1\n1 1 1\n"));
    Camera c = pathCamera();
    EXPECT_FALSE(path.follow(c, 1));
    EXPECT_EQ(c.eye, Point3D(0, 2, 3));
}

TEST(CameraPath, AFarWalkIsMeasuredAndStaysFinite) {
    CameraPath path;
    ASSERT_EQ(path.load("tests/data/trace/far-path.txt"), CameraPathRead::Complete);
    EXPECT_EQ(CameraPath::segmentLength(path.point(0), path.point(1)), 1e300);
    Camera c = pathCamera();
    int steps = 0;
    double lastX = -1;
    while (path.follow(c, 1e299)) {
        ASSERT_TRUE(std::isfinite(c.eye.x)) << "step " << steps;
        EXPECT_NEAR(c.eye.x, steps * 1e299, 1e286) << "step " << steps;
        EXPECT_GT(c.eye.x, lastX);
        lastX = c.eye.x;
        ASSERT_LT(++steps, 20);
    }
    // Ten steps of a tenth, one more if the sum of ten tenths rounds below the length.
    EXPECT_TRUE(steps == 10 || steps == 11) << steps;
}

// Steps so long that the distance carried over overflows used to give the next segment an
// infinite distance, and the eye NaN; such a step now passes all that is left.
TEST(CameraPath, AStepBeyondEveryFiniteDistanceEndsTheWalk) {
    CameraPath path;
    ASSERT_EQ(path.load("tests/data/trace/overflowing-step-path.txt"), CameraPathRead::Complete);
    Camera c = pathCamera();
    int steps = 0;
    while (path.follow(c, 1e308)) {
        ASSERT_TRUE(std::isfinite(c.eye.x) && std::isfinite(c.eye.y) && std::isfinite(c.eye.z))
            << "step " << steps;
        ASSERT_LT(++steps, 10);
    }
    EXPECT_EQ(steps, 2); // x = 0 and 1e308; the second step overflows past the end
    EXPECT_EQ(c.eye, Point3D(1e308, 0, 0));
}

// A long segment followed by a short one: the distance carried into the short one is far
// larger than it, which must not overflow the eye's place.
TEST(CameraPath, ALongCarryIntoATinySegmentStaysFinite) {
    TempDir dir;
    CameraPath path;
    ASSERT_EQ(path.load(dir.write("path.txt", "3\n0 0 0\n1e300 0 0\n1e300 1e-11 0\n")),
              CameraPathRead::Complete);
    Camera c = pathCamera();
    int steps = 0;
    while (path.follow(c, 3e299)) {
        ASSERT_TRUE(std::isfinite(c.eye.x) && std::isfinite(c.eye.y) && std::isfinite(c.eye.z))
            << "step " << steps;
        ASSERT_LT(++steps, 10);
    }
    EXPECT_EQ(steps, 5); // four along the first segment, one on the short one
}

TEST(CameraPath, LoadingStartsAgain) {
    TempDir dir;
    CameraPath path;
    path.load(dir.write("a.txt", "2\n0 0 0\n10 0 0\n"));
    Camera c = pathCamera();
    path.follow(c, 6);
    path.follow(c, 6);
    ASSERT_EQ(path.index(), 1);
    path.load(dir.write("b.txt", "2\n0 5 0\n0 9 0\n"));
    EXPECT_EQ(path.index(), 0);
    EXPECT_EQ(path.distance(), 0);
    ASSERT_TRUE(path.follow(c, 1));
    EXPECT_EQ(c.eye, Point3D(0, 5, 0));
    path.load(dir.write("c.txt", "1\n0 0 0\n"));
    EXPECT_EQ(path.count(), 0);
    EXPECT_FALSE(path.follow(c, 1));
}

} // namespace

TEST(CameraPath, FramesLieEvenlyAlongThePath) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* content;
        int frames;
        std::vector<Point3D> eyes;
    } cases[] = {
        {"one segment",
         "2\n0 0 0\n8 0 0\n",
         5,
         {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}}},
        // By distance, not by point: the corner is passed in the middle of the walk.
        {"a corner",
         "3\n0 0 0\n10 0 0\n10 10 0\n",
         5,
         {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 10, 0}}},
        {"a repeated point",
         "4\n0 0 0\n4 0 0\n4 0 0\n8 0 0\n",
         3,
         {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}},
        {"one frame", "2\n1 2 3\n4 5 6\n", 1, {{1, 2, 3}}},
        {"no length at all", "3\n1 1 1\n1 1 1\n1 1 1\n", 3, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {"long segments",
         "3\n-1e150 0 0\n1e150 0 0\n1e150 2e150 0\n",
         3,
         {{-1e150, 0, 0}, {1e150, 0, 0}, {1e150, 2e150, 0}}},
    };
    for (const Case& c : cases) {
        CameraPath path;
        path.load(dir.write("path.txt", c.content));
        ASSERT_GE(path.count(), 2) << c.name;
        for (int k = 1; k <= c.frames; ++k) {
            const Point3D p = path.framePoint(k, c.frames);
            const Point3D& want = c.eyes[std::size_t(k - 1)];
            EXPECT_NEAR(p.x, want.x, 1e-12 * std::max(1.0, std::fabs(want.x)))
                << c.name << " " << k;
            EXPECT_NEAR(p.y, want.y, 1e-12 * std::max(1.0, std::fabs(want.y)))
                << c.name << " " << k;
            EXPECT_NEAR(p.z, want.z, 1e-12) << c.name << " " << k;
        }
        // The ends are the path's own points, exactly.
        EXPECT_EQ(path.framePoint(1, c.frames), path.point(0)) << c.name;
        if (c.frames > 1) {
            EXPECT_EQ(path.framePoint(c.frames, c.frames), path.point(path.count() - 1));
        }
    }
}
