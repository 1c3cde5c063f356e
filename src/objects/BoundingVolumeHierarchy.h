// A bounding-volume hierarchy over numbered boxes, and its three walks along a ray: the nearest
// hit, every box met, and a search that may stop at the first find.
#pragma once

#include <cstdint>
#include <vector>

#include "math/Ray.h"
#include "objects/Box.h"

// A ray as the slab tests need it: start, reciprocal direction, and per axis which bound it
// meets first.
struct RaySlabs {
    typedef double Double2 __attribute__((vector_size(16)));
    double s[3], inv[3];
    bool negative[3];
    Double2 s2[3], inv2[3];
    int nearBound[3], farBound[3]; // 0 lower, 1 upper

    RaySlabs(const Point3D& start, const Vector3D& dir);
    explicit RaySlabs(const Ray& ray) : RaySlabs(ray.start, ray.dir) {}

    // Whether the ray meets the box at some t in [0, tMax]; tNear is where it enters. A zero
    // direction component gives infinite reciprocals: a start on the slab's plane then gives
    // a NaN bound, which the comparisons ignore, so that slab rejects nothing. The bounds are
    // taken by the sign of the reciprocal, which also holds for negative zero.
    bool meets(const Box& b, double tMax, double& tNear) const {
        double t0 = 0, t1 = tMax;
        for (int k = 0; k < 3; ++k) {
            const double nb = negative[k] ? b.hi[k] : b.lo[k];
            const double fb = negative[k] ? b.lo[k] : b.hi[k];
            const double a = (nb - s[k]) * inv[k];
            const double c = (fb - s[k]) * inv[k];
            t0 = a > t0 ? a : t0;
            t1 = c < t1 ? c : t1;
        }
        tNear = t0;
        return !(t0 > t1);
    }
    bool meets(const Box& b, double tMax) const {
        double tNear;
        return meets(b, tMax, tNear);
    }
};

// Items are the indices of the boxes given to build. The walks visit an item only when the ray
// meets its box within the walk's range, and every such item, so a walk gives what testing
// every item gives, as long as the test of an item never succeeds outside its box.
class BoundingVolumeHierarchy {
public:
    // Binned surface-area splits; an item much larger than the rest (a floor) may form a child
    // of its own.
    void build(const std::vector<Box>& boxes);
    void clear();
    bool isEmpty() const { return items.empty(); }
    std::size_t size() const { return items.size(); }

    // test(item, tMax) for the items whose boxes the ray meets within [0, tMax], nearer
    // subtrees first; the test may lower tMax (to its nearest hit), which prunes what lies
    // beyond. Boxes entered exactly at tMax are still visited, so ties can be decided by the
    // test.
    template <class Test> void nearest(const RaySlabs& r, double& tMax, Test&& test) const;
    // test(item) for the items whose boxes the ray meets within [0, tMax]; a test that returns
    // true ends the walk, and so does any.
    template <class Test> bool any(const RaySlabs& r, double tMax, Test&& test) const;
    // visit(item) for every item whose box the ray meets within [0, tMax].
    template <class Visit> void all(const RaySlabs& r, double tMax, Visit&& visit) const {
        any(r, tMax, [&](std::int32_t item) {
            visit(item);
            return false;
        });
    }

private:
    typedef double Double2 __attribute__((vector_size(16)));
    // What the walks use: the two children of a node side by side, so that one ray meets both
    // boxes at once.
    struct Pair {
        Double2 bound[2][3];   // lower and upper bounds per axis, of both children
        std::int32_t first[2]; // a leaf's first entry, or an inner child's pair
        std::int32_t count[2]; // entries of a leaf; 0 for an inner child; -1 for none
    };
    struct Entry {
        Box box;
        std::int32_t item;
    };
    struct Node; // while building

    // The slab test of both boxes of a pair at once. An absent child's box is empty (lower
    // bounds +infinity, upper ones -infinity), which no ray meets.
    static void meetsPair(const Pair& q, const RaySlabs& r, double tMax, double tNear[2],
                          bool meets[2]) {
        using D2 = RaySlabs::Double2;
        D2 t0 = {0, 0}, t1 = {tMax, tMax};
        for (int k = 0; k < 3; ++k) {
            const D2 a = (q.bound[r.nearBound[k]][k] - r.s2[k]) * r.inv2[k];
            const D2 c = (q.bound[r.farBound[k]][k] - r.s2[k]) * r.inv2[k];
            t0 = a > t0 ? a : t0;
            t1 = c < t1 ? c : t1;
        }
        tNear[0] = t0[0], tNear[1] = t0[1];
        meets[0] = !(t0[0] > t1[0]);
        meets[1] = !(t0[1] > t1[1]);
    }

    static constexpr int MAX_DEPTH = 48;
    static constexpr int STACK_SIZE = MAX_DEPTH + 8;

    std::vector<Pair> pairs;
    std::vector<Entry> items; // leaf by leaf
};

template <class Test>
void BoundingVolumeHierarchy::nearest(const RaySlabs& r, double& tMax, Test&& test) const {
    struct Pending {
        std::int32_t first, count; // as in a pair
        double tNear;
    };
    Pending stack[STACK_SIZE];
    int sp = 0;
    if (!pairs.empty()) stack[sp++] = {0, 0, 0.0};
    while (sp > 0) {
        const Pending p = stack[--sp];
        if (p.tNear > tMax) continue; // a nearer hit was found meanwhile
        if (p.count == 1) {
            test(items[std::size_t(p.first)].item, tMax); // its box was the child's
        } else if (p.count > 1) {
            for (std::int32_t k = p.first; k < p.first + p.count; ++k) {
                const Entry& e = items[std::size_t(k)];
                if (r.meets(e.box, tMax)) test(e.item, tMax);
            }
        } else {
            const Pair& q = pairs[std::size_t(p.first)];
            double tn[2];
            bool met[2];
            meetsPair(q, r, tMax, tn, met);
            // The nearer child goes on top, so that its hits can prune the farther one.
            const int nearer = met[0] && met[1] ? (tn[1] < tn[0] ? 1 : 0) : (met[0] ? 0 : 1);
            const int farther = 1 - nearer;
            if (met[farther]) stack[sp++] = {q.first[farther], q.count[farther], tn[farther]};
            if (met[nearer]) stack[sp++] = {q.first[nearer], q.count[nearer], tn[nearer]};
        }
    }
}

template <class Test>
bool BoundingVolumeHierarchy::any(const RaySlabs& r, double tMax, Test&& test) const {
    struct Pending {
        std::int32_t first, count; // as in a pair
    };
    Pending stack[STACK_SIZE];
    int sp = 0;
    if (!pairs.empty()) stack[sp++] = {0, 0};
    while (sp > 0) {
        const Pending p = stack[--sp];
        if (p.count == 1) {
            if (test(items[std::size_t(p.first)].item)) return true;
        } else if (p.count > 1) {
            for (std::int32_t k = p.first; k < p.first + p.count; ++k) {
                const Entry& e = items[std::size_t(k)];
                if (r.meets(e.box, tMax) && test(e.item)) return true;
            }
        } else {
            const Pair& q = pairs[std::size_t(p.first)];
            double tn[2];
            bool met[2];
            meetsPair(q, r, tMax, tn, met);
            if (met[1]) stack[sp++] = {q.first[1], q.count[1]};
            if (met[0]) stack[sp++] = {q.first[0], q.count[0]};
        }
    }
    return false;
}
