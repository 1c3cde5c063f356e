// Camera path files and the eye's walk along a path, including damaged and degenerate files.
#include <gtest/gtest.h>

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
    struct Case {
        const char* name;
        const char* content;
        int count;
    };
    const Case cases[] = {
        {"count 2", "2\n0 0 0\n10 0 0\n", 2},
        {"count 1", "1\n5 5 5\n", 0},
        {"count 0", "0\n", 0},
        {"negative count", "-4\n1 2 3\n4 5 6\n", 0},
        {"no count", "", 0},
        {"count not a number", "many\n1 2 3\n4 5 6\n", 0},
        {"fewer points than counted", "5\n0 0 0\n1 0 0\n2 0 0\n", 3},
        {"only one point of two", "2\n0 0 0\n", 0},
        {"last triple incomplete", "3\n0 0 0\n1 1 1\n2 2\n", 2},
        {"huge count", "2000000000\n0 0 0\n1 0 0\n", 2},
        {"more points than counted", "2\n0 0 0\n1 0 0\n2 0 0\n", 2},
        // Segments too long to measure in doubles end the path where they start.
        {"first segment overflows", "3\n-1e308 0 0\n1e308 0 0\n5 5 5\n", 0},
        {"later segment overflows", "4\n0 0 0\n1e150 0 0\n1e200 0 0\n0 0 0\n", 2},
        {"length overflows, difference does not", "2\n0 0 0\n1e200 0 0\n", 0},
    };
    TempDir dir;
    for (const Case& k : cases) {
        CameraPath path;
        path.load(dir.write("path.txt", k.content));
        EXPECT_EQ(path.count(), k.count) << k.name;
    }
    CameraPath path;
    path.load(dir.path() + "/missing.txt");
    EXPECT_EQ(path.count(), 0);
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

TEST(CameraPath, AHugeButMeasurableWalkStaysFiniteAndEnds) {
    TempDir dir;
    CameraPath path;
    path.load(dir.write("path.txt", "3\n0 0 0\n-1e150 0 0\n1e200 0 0\n"));
    Camera c = pathCamera();
    int steps = 0;
    while (path.follow(c, 4e149)) {
        ASSERT_TRUE(std::isfinite(c.eye.x) && std::isfinite(c.eye.y) && std::isfinite(c.eye.z))
            << "step " << steps;
        ASSERT_LT(++steps, 100);
    }
    EXPECT_EQ(steps, 3); // three steps along the one segment that can be measured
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
