// Hit records and lists: initial values, the rule for a full list, and CSG merges that
// produce more crossings than a list holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "objects/DifferenceObject.h"
#include "objects/Sphere.h"
#include "objects/UnionObject.h"

using namespace objtest;

namespace {

HitRecord at(double t) {
    HitRecord h;
    h.hitTime = t;
    return h;
}

std::vector<double> timesOf(const HitList& l) {
    std::vector<double> t;
    for (int i = 0; i < l.numHits; ++i) t.push_back(l.hits[i].hitTime);
    return t;
}

// Spheres of radius r centred on the x axis, and the union of their intervals along the ray
// from (-5, 0, 0) in direction (1, 0, 0): the crossing times of the combined solid.
struct Ball {
    double x, r;
};

std::vector<double> unionCrossings(std::vector<Ball> balls) {
    std::sort(balls.begin(), balls.end(), [](Ball a, Ball b) { return a.x - a.r < b.x - b.r; });
    std::vector<double> out;
    for (const Ball& b : balls) {
        const double in = b.x - b.r + 5, leave = b.x + b.r + 5;
        if (!out.empty() && in <= out.back())
            out.back() = std::max(out.back(), leave);
        else
            out.push_back(in), out.push_back(leave);
    }
    return out;
}

// A balanced union tree over balls[lo, hi).
std::unique_ptr<GeometricObject> unionTree(const std::vector<Ball>& balls, int lo, int hi) {
    if (hi - lo == 1) return makeAt<Sphere>(Vector3D(balls[lo].x, 0, 0), balls[lo].r);
    auto u = std::make_unique<UnionObject>();
    const int mid = (lo + hi) / 2;
    u->left = unionTree(balls, lo, mid);
    u->right = unionTree(balls, mid, hi);
    return u;
}

void expectPrefixOf(const HitList& got, const std::vector<double>& truth) {
    ASSERT_LE(got.numHits, HitList::MAX_HITS);
    ASSERT_LE(std::size_t(got.numHits), truth.size());
    for (int i = 0; i < got.numHits; ++i) {
        EXPECT_NEAR(got.hits[i].hitTime, truth[i], 1e-9) << i;
        EXPECT_EQ(got.hits[i].isEntering, i % 2 == 0) << i;
    }
}

} // namespace

TEST(HitRecord, InitialValues) {
    const HitRecord h;
    EXPECT_EQ(h.hitTime, -1e100);
    EXPECT_EQ(h.hitObject, nullptr);
    EXPECT_EQ(h.surface, 0);
    EXPECT_FALSE(h.isEntering);
    EXPECT_EQ(h.hitPoint, Point3D(0, 0, 0));
    EXPECT_EQ(h.baryU, 0);
    EXPECT_EQ(h.baryV, 0);
    EXPECT_EQ(h.hitNormal, Vector3D(0, 0, 0));
    EXPECT_EQ(HitList().numHits, 0);
}

TEST(HitList, CopyCarriesTheValidRecords) {
    HitList a;
    for (int i = 0; i < 3; ++i) a.append(at(i + 1));
    a.hits[1].surface = 4;
    const HitList b = a;
    EXPECT_EQ(timesOf(b), timesOf(a));
    EXPECT_EQ(b.hits[1].surface, 4);
    HitList c;
    c.append(at(9));
    c = a;
    EXPECT_EQ(timesOf(c), timesOf(a));
}

TEST(HitList, FullListKeepsTheNearestRecords) {
    // Sixty distinct times 1 ... 60 appended in different orders; the list must end up holding
    // exactly the fifty nearest, and in order when they arrived in order.
    struct Case {
        std::string name;
        std::vector<double> order;
        bool arrivesSorted;
    };
    std::vector<double> ascending, descending, shuffled;
    for (int i = 1; i <= 60; ++i) ascending.push_back(i);
    descending.assign(ascending.rbegin(), ascending.rend());
    for (int i = 0; i < 60; ++i) shuffled.push_back((i * 37) % 60 + 1);
    std::vector<double> farFirst = ascending;
    std::rotate(farFirst.begin(), farFirst.begin() + 50, farFirst.end()); // 51..60, then 1..50
    const std::vector<Case> cases = {
        {"ascending", ascending, true},
        {"descending", descending, false},
        {"shuffled", shuffled, false},
        {"far ones first", farFirst, false},
    };
    std::vector<double> nearest(ascending.begin(), ascending.begin() + 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitList l;
        for (double t : c.order) l.append(at(t));
        ASSERT_EQ(l.numHits, HitList::MAX_HITS);
        std::vector<double> got = timesOf(l);
        if (c.arrivesSorted) {
            EXPECT_EQ(got, nearest);
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, nearest);
    }
}

TEST(HitList, FullListDropsAFartherRecordAndKeepsTheOthersUntouched) {
    HitList l;
    for (int i = 0; i < HitList::MAX_HITS; ++i) l.append(at(i + 1));
    l.append(at(100));
    EXPECT_EQ(l.numHits, HitList::MAX_HITS);
    EXPECT_EQ(l.hits[HitList::MAX_HITS - 1].hitTime, 50);
    // A nearer one takes the place of the farthest.
    l.append(at(0.5));
    EXPECT_EQ(l.numHits, HitList::MAX_HITS);
    EXPECT_EQ(l.hits[HitList::MAX_HITS - 1].hitTime, 0.5);
    EXPECT_EQ(l.hits[0].hitTime, 1);
}

TEST(CsgOverflow, UnionOfManyDisjointSpheresKeepsTheNearestCrossings) {
    for (int n : {24, 25, 26, 30, 40}) {
        SCOPED_TRACE(n);
        std::vector<Ball> balls;
        for (int i = 0; i < n; ++i) balls.push_back({3.0 * i, 1});
        const auto tree = unionTree(balls, 0, n);
        HitList inter;
        ASSERT_TRUE(tree->hit(Ray(Point3D(-5, 0, 0), Vector3D(1, 0, 0)), inter));
        const std::vector<double> truth = unionCrossings(balls);
        EXPECT_EQ(std::size_t(inter.numHits), std::min<std::size_t>(truth.size(), 50));
        expectPrefixOf(inter, truth);
    }
}

TEST(CsgOverflow, UnionOfLeftDeepChainOfPairs) {
    // ((((s0 u s1) u s2) u s3) ...): every level merges a full list with one sphere.
    std::vector<Ball> balls;
    std::unique_ptr<GeometricObject> chain;
    for (int i = 0; i < 60; ++i) {
        balls.push_back({3.0 * i, 1});
        auto s = makeAt<Sphere>(Vector3D(3.0 * i, 0, 0), 1);
        if (!chain) {
            chain = std::move(s);
            continue;
        }
        auto u = std::make_unique<UnionObject>();
        u->left = std::move(chain);
        u->right = std::move(s);
        chain = std::move(u);
    }
    HitList inter;
    ASSERT_TRUE(chain->hit(Ray(Point3D(-5, 0, 0), Vector3D(1, 0, 0)), inter));
    EXPECT_EQ(inter.numHits, HitList::MAX_HITS);
    expectPrefixOf(inter, unionCrossings(balls));
}

TEST(CsgOverflow, MergeStopsWhereAFullOperandListEnds) {
    // Left: thirty small spheres, so its list is cut after the 25th. Right: a big sphere that
    // swallows the first ten small ones and a small sphere between the 27th and 28th. Right's
    // far crossings lie beyond what left's full list knows; they must not be reported as if
    // nothing of left lay before them.
    std::vector<Ball> small;
    for (int i = 0; i < 30; ++i) small.push_back({3.0 * i, 1});
    std::vector<Ball> big = {{13.5, 15}, {3.0 * 27 + 1.5, 0.3}};
    UnionObject u;
    u.left = unionTree(small, 0, int(small.size()));
    u.right = unionTree(big, 0, int(big.size()));
    HitList inter;
    ASSERT_TRUE(u.hit(Ray(Point3D(-5, 0, 0), Vector3D(1, 0, 0)), inter));
    std::vector<Ball> all = small;
    all.insert(all.end(), big.begin(), big.end());
    const std::vector<double> truth = unionCrossings(all);
    expectPrefixOf(inter, truth);
    EXPECT_GT(inter.numHits, 20);
}

TEST(CsgOverflow, DifferenceOfAFullListStaysAPrefix) {
    // Left: forty small spheres; right: a sphere removing the 3rd to 5th. The difference holds
    // left's crossings outside right, never more than a list holds.
    std::vector<Ball> small;
    for (int i = 0; i < 40; ++i) small.push_back({3.0 * i, 1});
    DifferenceObject d;
    d.left = unionTree(small, 0, int(small.size()));
    d.right = makeAt<Sphere>(Vector3D(9, 0, 0), 4.5);
    HitList inter;
    ASSERT_TRUE(d.hit(Ray(Point3D(-5, 0, 0), Vector3D(1, 0, 0)), inter));
    std::vector<Ball> kept;
    for (const Ball& b : small)
        if (b.x < 4.5 || b.x > 13.5) kept.push_back(b);
    expectPrefixOf(inter, unionCrossings(kept));
    EXPECT_GE(inter.numHits, 40);
}
