// The hierarchy's walks against testing every box, with each set of vector instructions: random
// boxes, nested and identical ones, rays along the axes and from the boxes' faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "objects/BoundingVolumeHierarchy.h"
#include "support/RandomCases.h"

namespace {

using Instructions = BoundingVolumeHierarchy::Instructions;

// Starts from Sse2 and adds Avx2 if the hierarchy reports it as available, so a machine without it
// runs the tests with one set instead of failing on instructions it lacks.
std::vector<Instructions> availableInstructions() {
    std::vector<Instructions> all{Instructions::Sse2};
    if (BoundingVolumeHierarchy::avx2Available()) all.push_back(Instructions::Avx2);
    return all;
}

using testsupport::Rng;

// The numeric value goes into the random seeds and the traces below, so reordering the layouts
// changes which boxes and rays a case draws.
enum class Layout { Scattered, Nested, Identical, Flat, SignedZeros };

// Makes n boxes from the generator it is given. The caller goes on drawing rays from the same
// generator, so an extra or missing draw here changes those rays too.
std::vector<Box> boxesOf(Rng& rng, Layout layout, int n) {
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) {
        Box b;
        switch (layout) {
        case Layout::Scattered:
            for (int k = 0; k < 3; ++k) {
                // A centre and a half size, which keeps lo at or below hi on the axis.
                const double c = rng.uni(-10, 10), h = rng.uni(0, 1.5);
                b.lo[k] = c - h;
                b.hi[k] = c + h;
            }
            // About one box in twenty becomes a slab 60 wide, far larger than its neighbours. The
            // other boxes reach down to -11.5 at the lowest, so the slab lies beneath them and its
            // bounds overlap theirs in x and z.
            if (rng.pick(20) == 0)
                b.lo[1] = -12, b.hi[1] = -11.5, b.lo[0] = b.lo[2] = -30,
                b.hi[0] = b.hi[2] = 30; // a floor
            break;
        // Edges run from 2^-20 for box 0 through 1 for box 20. With 300 boxes the last edge is
        // 2^279, still well within the range of a double.
        case Layout::Nested:
            // Each box twice the one before, from one corner: the largest is peeled off level
            // after level until the depth limit leaves a long leaf.
            for (int k = 0; k < 3; ++k) b.lo[k] = 0, b.hi[k] = std::ldexp(1.0, i - 20);
            break;
        // With all centres in one place, no splitting plane can tell these boxes apart.
        case Layout::Identical:
            b = {{-1, -1, -1}, {1, 1, 1}};
            break;
        case Layout::Flat:
            // Boxes without thickness in y, as a plane gives.
            for (int k = 0; k < 3; ++k) {
                const double c = rng.uni(-5, 5);
                b.lo[k] = c - 0.5;
                b.hi[k] = c + 0.5;
            }
            // Replaces the y bounds drawn above with one of three heights, so many boxes lie in
            // the same plane.
            b.lo[1] = b.hi[1] = double(rng.pick(3));
            break;
        case Layout::SignedZeros:
            // Bounds and centres of zero of either sign, which unions in different orders
            // would keep differently.
            for (int k = 0; k < 3; ++k) {
                // lo is picked from the first four values and hi from the last four. The two
                // ranges share both zeros, so a box may end at zero, begin there or have no
                // thickness there.
                const double at[] = {-2, -1, -0.0, 0.0, 1, 2};
                b.lo[k] = at[rng.pick(4)];
                b.hi[k] = std::max(b.lo[k], at[2 + rng.pick(4)]);
                // std::max returns its first argument when the two compare equal, so a hi of zero
                // would copy the sign of a zero lo. Drawing the sign again also gives boxes with
                // zeros of opposite sign. The comparison with 0 holds for either sign.
                if (b.lo[k] == 0 && b.hi[k] == 0) b.hi[k] = rng.pick(2) ? 0.0 : -0.0;
            }
            break;
        }
        boxes.push_back(b);
    }
    return boxes;
}

// Rays from anywhere, from a face of a box running along it, along the axes with signed zeros.
void randomRay(Rng& rng, const std::vector<Box>& boxes, Point3D& s, Vector3D& d) {
    s = Point3D(rng.uni(-15, 15), rng.uni(-15, 15), rng.uni(-15, 15));
    d = Vector3D(rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1));
    // Needs at least one box. The pick is made before the switch, so it is drawn even for the
    // kinds of ray that do not use it.
    const Box& b = boxes[std::size_t(rng.pick(int(boxes.size())))];
    switch (rng.pick(4)) {
    case 0:
        break;
    case 1: {
        // The start is first put inside the box on all three axes, then moved onto one of the two
        // faces across the chosen axis. With a zero direction on that axis the ray stays in the
        // face's plane, where distance and direction are both zero and a plain division would give
        // NaN.
        const int axis = rng.pick(3);
        double* sc[3] = {&s.x, &s.y, &s.z};
        double* dc[3] = {&d.x, &d.y, &d.z};
        for (int k = 0; k < 3; ++k) *sc[k] = rng.uni(b.lo[k], b.hi[k]);
        *sc[axis] = rng.pick(2) ? b.lo[axis] : b.hi[axis];
        *dc[axis] = rng.pick(2) ? 0.0 : -0.0;
        break;
    }
    case 2: {
        // One zero serves both of the other axes, so a ray has two positive or two negative zeros
        // beside its component of 1 or -1.
        const double z = rng.pick(2) ? 0.0 : -0.0;
        const int axis = rng.pick(3);
        const double sign = rng.pick(2) ? 1 : -1;
        d = Vector3D(axis == 0 ? sign : z, axis == 1 ? sign : z, axis == 2 ? sign : z);
        break;
    }
    default:
        // Towards the box's centre.
        d = Vector3D((b.lo[0] + b.hi[0]) / 2 - s.x, (b.lo[1] + b.hi[1]) / 2 - s.y,
                     (b.lo[2] + b.hi[2]) / 2 - s.z);
        break;
    }
}

// Compares the three walks, all, nearest and any, with a plain loop that asks RaySlabs::meets
// about the boxes one by one. The loop's answer is the reference, so the test covers which boxes
// the tree reaches and not the slab test itself.
TEST(BoundingVolumeHierarchy, WalksVisitExactlyTheBoxesTheRayMeets) {
    struct Case {
        Layout layout;
        int count;
    } cases[] = {{Layout::Scattered, 1},   {Layout::Scattered, 2},    {Layout::Scattered, 5},
                 {Layout::Scattered, 37},  {Layout::Scattered, 600},  {Layout::Nested, 300},
                 {Layout::Identical, 70},  {Layout::Flat, 50},        {Layout::Scattered, 20000},
                 {Layout::SignedZeros, 3}, {Layout::SignedZeros, 400}};
    for (const Instructions which : availableInstructions()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "instructions " << int(which) << ", layout "
                                            << int(c.layout) << ", " << c.count << " boxes");
            // The seed depends on the case and not on the instructions, so both sets face the same
            // boxes and rays. Three boxes with SignedZeros, for example, give 3 * 31 + 4 = 97.
            Rng rng(std::uint64_t(c.count) * 31 + std::uint64_t(c.layout));
            const std::vector<Box> boxes = boxesOf(rng, c.layout, c.count);
            BoundingVolumeHierarchy bvh;
            bvh.build(boxes, which);
            ASSERT_EQ(bvh.size(), boxes.size());
            EXPECT_EQ(bvh.instructions(), which);
            int met = 0;
            for (int i = 0; i < 400; ++i) {
                Point3D s;
                Vector3D d;
                randomRay(rng, boxes, s, d);
                const RaySlabs r(s, d);
                // About a third of the rays are unbounded; the others end between 0 and 20, so
                // boxes beyond the end must be left out.
                const double tMax = rng.pick(3) == 0 ? INFINITY : rng.uni(0, 20);

                // Every box met, each once.
                std::multiset<std::int32_t> expected, visited;
                for (std::size_t k = 0; k < boxes.size(); ++k)
                    if (r.meets(boxes[k], tMax)) expected.insert(std::int32_t(k));
                // The multiset keeps repeats, so a box visited twice makes the comparison fail,
                // which a plain set would hide.
                bvh.all(r, tMax, [&](std::int32_t item) { visited.insert(item); });
                EXPECT_EQ(visited, expected) << "ray " << i;
                met += int(expected.size());

                // The nearest entry (the earlier item on a tie), as a test that lowers tMax
                // to its find.
                double bestT = tMax;
                // -1 stands for no box yet. Testing best < 0 first lets in a box entered exactly
                // at tMax, which tn < bestT alone would refuse. The strict comparison then leaves
                // a tie with the lower index.
                std::int32_t best = -1;
                for (std::size_t k = 0; k < boxes.size(); ++k) {
                    double tn;
                    if (r.meets(boxes[k], tMax, tn) && (best < 0 || tn < bestT)) {
                        bestT = tn;
                        best = std::int32_t(k);
                    }
                }
                double walkT = tMax, limit = tMax;
                std::int32_t walkBest = -1;
                // The walk may offer boxes in another order than their indices, so a tie is
                // settled here by comparing items. For that to work, a box entered exactly at the
                // current limit must still be offered.
                bvh.nearest(r, limit, [&](std::int32_t item, double& tm) {
                    double tn;
                    // Tested against the limit as lowered so far, so the walk may not offer a box
                    // that begins beyond the best find. A failed ASSERT leaves just this lambda;
                    // the test goes on.
                    ASSERT_TRUE(r.meets(boxes[std::size_t(item)], tm, tn));
                    if (walkBest < 0 || tn < walkT || (tn == walkT && item < walkBest)) {
                        walkT = tn;
                        walkBest = item;
                    }
                    // Hands the best entry back to the walk, which can then pass over whatever
                    // begins later.
                    tm = walkT;
                });
                EXPECT_EQ(walkBest, best) << "ray " << i;
                if (best >= 0) {
                    EXPECT_EQ(walkT, bestT) << "ray " << i;
                }

                // A search that stops at a find: true exactly when one of the met boxes is a
                // find, and no box is tested after it.
                const std::int32_t wanted = std::int32_t(rng.pick(c.count));
                // A find is an item with the same remainder by 7 as wanted: for 10 these are 3,
                // 10, 17 and so on. This makes finds common enough to stop walks early, yet leaves
                // walks without one.
                bool after = false, found = false;
                const bool any = bvh.any(r, tMax, [&](std::int32_t item) {
                    // Must come before found is overwritten: it records that an earlier call had
                    // already returned true.
                    after = after || found;
                    found = item % 7 == wanted % 7;
                    return found;
                });
                bool anyExpected = false;
                for (std::int32_t k : expected) anyExpected = anyExpected || k % 7 == wanted % 7;
                EXPECT_EQ(any, anyExpected) << "ray " << i;
                EXPECT_FALSE(after);
            }
            // Keeps the comparisons from passing on empty sets alone: the 400 rays together must
            // meet more than 100 boxes. Single boxes and Flat are exempt from this.
            if (c.count > 1 && c.layout != Layout::Flat) {
                EXPECT_GT(met, 100);
            }
        }
    }
}

// Builds with one thread as the reference and compares digests, so a tree that differs in shape or
// bounds shows up without walking it.
TEST(BoundingVolumeHierarchy, TheTreeDoesNotDependOnTheThreadsThatBuildIt) {
    struct Case {
        Layout layout;
        int count;
    } cases[] = {
        {Layout::Scattered, 5000}, {Layout::Scattered, 40000}, {Layout::SignedZeros, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int(c.layout) << ", " << c.count);
        Rng rng(std::uint64_t(c.count));
        const std::vector<Box> boxes = boxesOf(rng, c.layout, c.count);
        BoundingVolumeHierarchy one;
        one.build(boxes, Instructions::Sse2, 1);
        for (const int threads : {2, 3, 4, 8, 64}) {
            BoundingVolumeHierarchy many;
            many.build(boxes, Instructions::Sse2, threads);
            EXPECT_EQ(many.digest(), one.digest()) << threads << " threads";
        }
        // Any change to a bound or a child changes the digest.
        std::vector<Box> moved = boxes;
        // Raising hi keeps the box valid, with lo still below it.
        moved[std::size_t(c.count / 2)].hi[0] += 0.25;
        BoundingVolumeHierarchy other;
        other.build(moved, Instructions::Sse2, 1);
        EXPECT_NE(other.digest(), one.digest());
    }
}

TEST(BoundingVolumeHierarchy, BuildsSharingAWorkspaceMakeTheTreesOfBuildsAlone) {
    // Growing, shrinking and growing again, with boxes of other kinds in between.
    struct Case {
        Layout layout;
        int count;
    } cases[] = {{Layout::Scattered, 600},  {Layout::SignedZeros, 5000}, {Layout::Flat, 37},
                 {Layout::Scattered, 9000}, {Layout::Identical, 1},      {Layout::Nested, 300}};
    // Lives outside the loop on purpose: a build starts with whatever the build before left in it,
    // and none of that may reach the new tree.
    BoundingVolumeHierarchy::Workspace workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int(c.layout) << ", " << c.count);
        Rng rng(std::uint64_t(c.count) * 7 + std::uint64_t(c.layout));
        const std::vector<Box> boxes = boxesOf(rng, c.layout, c.count);
        BoundingVolumeHierarchy alone, shared;
        alone.build(boxes, Instructions::Sse2, 1);
        // Four threads here against one above, so this also relies on the tree being the same for
        // any number of threads.
        shared.build(boxes, Instructions::Sse2, 4, workspace);
        EXPECT_EQ(shared.digest(), alone.digest());
        EXPECT_EQ(shared.size(), boxes.size());
    }
}

// One counter runs through the whole test. The empty hierarchy must add 0, the rebuilt one 1 for
// its single box around the ray's start, and the cleared one 0 again, so both checks expect 1.
TEST(BoundingVolumeHierarchy, EmptyAndClearedHierarchiesVisitNothing) {
    for (const Instructions which : availableInstructions()) {
        BoundingVolumeHierarchy bvh;
        bvh.build({}, which);
        EXPECT_TRUE(bvh.isEmpty());
        const RaySlabs r(Point3D(0, 0, 0), Vector3D(1, 1, 1));
        double tMax = INFINITY;
        int visits = 0;
        bvh.nearest(r, tMax, [&](std::int32_t, double&) { ++visits; });
        bvh.all(r, INFINITY, [&](std::int32_t) { ++visits; });
        // Reuses the object that was built empty, which must not hinder a later build.
        bvh.build({Box{{-1, -1, -1}, {1, 1, 1}}}, which);
        bvh.all(r, INFINITY, [&](std::int32_t) { ++visits; });
        EXPECT_EQ(visits, 1);
        bvh.clear();
        EXPECT_TRUE(bvh.isEmpty());
        bvh.all(r, INFINITY, [&](std::int32_t) { ++visits; });
        EXPECT_EQ(visits, 1);
    }
}

} // namespace
