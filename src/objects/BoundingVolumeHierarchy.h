// A bounding-volume hierarchy over numbered boxes, and its three walks along a ray: the nearest
// hit, every box met, and a search that may stop at the first find.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Ray.h"
#include "objects/Box.h"

// A ray as the slab tests need it: start, reciprocal direction, and per axis which bound it
// meets first.
struct RaySlabs {
    double s[3], inv[3];
    unsigned negative; // bit k: the reciprocal of axis k is negative
    // Per axis, where the bounds of the four boxes of a hierarchy node that the ray meets
    // first (near) and last (far) lie in the node's array of bounds.
    struct Offsets {
        int nearAt[3], farAt[3];
    } at;

    RaySlabs(const Point3D& start, const Vector3D& dir) {
        s[0] = start.x, s[1] = start.y, s[2] = start.z;
        // Two reciprocals in one division, each as exact as alone.
        const __m128d invXY = _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(dir.y, dir.x));
        _mm_storeu_pd(inv, invXY);
        inv[2] = 1 / dir.z;
        negative = unsigned(_mm_movemask_pd(_mm_cmplt_pd(invXY, _mm_setzero_pd()))) |
                   (inv[2] < 0 ? 4u : 0u);
        at = offsetsFor(negative);
    }
    explicit RaySlabs(const Ray& ray) : RaySlabs(ray.start, ray.dir) {}

    // A node keeps bound[lower or upper][axis][box]: the lower bound is met first where the
    // reciprocal is positive.
    static const Offsets& offsetsFor(unsigned negative) {
        static constexpr Offsets table[8] = {{{0, 4, 8}, {12, 16, 20}}, {{12, 4, 8}, {0, 16, 20}},
                                             {{0, 16, 8}, {12, 4, 20}}, {{12, 16, 8}, {0, 4, 20}},
                                             {{0, 4, 20}, {12, 16, 8}}, {{12, 4, 20}, {0, 16, 8}},
                                             {{0, 16, 20}, {12, 4, 8}}, {{12, 16, 20}, {0, 4, 8}}};
        return table[negative];
    }

    // Whether the ray meets the box at some t in [0, tMax]; tNear is where it enters. A zero
    // direction component gives infinite reciprocals: a start on the slab's plane then gives
    // a NaN bound, which the comparisons ignore, so that slab rejects nothing. The bounds are
    // taken by the sign of the reciprocal, which also holds for negative zero.
    bool meets(const Box& b, double tMax, double& tNear) const {
        double t0 = 0, t1 = tMax;
        for (int k = 0; k < 3; ++k) {
            const bool flipped = negative >> k & 1;
            const double nb = flipped ? b.hi[k] : b.lo[k];
            const double fb = flipped ? b.lo[k] : b.hi[k];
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
    // The vector instructions the walks test a node's four boxes with. The build may not use
    // more than the baseline of the architecture, so the wider ones are chosen when the
    // processor running the program has them.
    enum class Instructions { Sse2, Avx2 };
    static bool avx2Available();
    static Instructions bestInstructions() {
        return avx2Available() ? Instructions::Avx2 : Instructions::Sse2;
    }

    // Binned surface-area splits, then nodes of up to four children; an item much larger than
    // the rest (a floor) may form a child of its own. Avx2 falls back to Sse2 where the
    // processor lacks it. Large sets build in up to the given number of threads; the tree
    // does not depend on it.
    void build(const std::vector<Box>& boxes, Instructions instructions = bestInstructions(),
               int threads = DEFAULT_BUILD_THREADS);
    static constexpr int DEFAULT_BUILD_THREADS = 4;
    // The memory a build works in. Builds one after another may share one: memory touched for
    // the first time is slow to come by, slower than the build's own work.
    class Workspace {
    public:
        Workspace();
        ~Workspace();
        Workspace(const Workspace&) = delete;
        Workspace& operator=(const Workspace&) = delete;

    private:
        friend class BoundingVolumeHierarchy;
        struct Parts;
        std::unique_ptr<Parts> parts;
    };
    void build(const std::vector<Box>& boxes, Instructions instructions, int threads,
               Workspace& workspace);
    void clear();
    bool isEmpty() const { return itemCount == 0; }
    std::size_t size() const { return itemCount; }
    Instructions instructions() const { return avx2 ? Instructions::Avx2 : Instructions::Sse2; }
    // A hash of the nodes: trees alike in every bound and child hash alike.
    std::uint64_t digest() const;

    // test(item, tMax) for the items whose boxes the ray meets within [0, tMax], nearer
    // boxes first; the test may lower tMax (to its nearest hit), which prunes what lies
    // beyond. Boxes entered exactly at tMax are still visited, so ties can be decided by the
    // test.
    template <class Test> void nearest(const RaySlabs& r, double& tMax, Test&& test) const {
        if (avx2)
            nearestAvx2(r, tMax, test);
        else
            nearestSse2(r, tMax, test);
    }
    // test(item) for the items whose boxes the ray meets within [0, tMax]; a test that returns
    // true ends the walk, and so does any.
    template <class Test> bool any(const RaySlabs& r, double tMax, Test&& test) const {
        return avx2 ? anyAvx2(r, tMax, test) : anySse2(r, tMax, test);
    }
    // visit(item) for every item whose box the ray meets within [0, tMax].
    template <class Visit> void all(const RaySlabs& r, double tMax, Visit&& visit) const {
        any(r, tMax, [&](std::int32_t item) {
            visit(item);
            return false;
        });
    }

private:
    // Four children side by side, so that one ray meets their boxes at once. A child is an
    // inner node (its index, >= 0) or an item (-1 - item). An absent child's box is empty
    // (lower bounds +infinity, upper ones -infinity), which no ray meets.
    struct alignas(32) Node {
        double bound[2][3][4]; // lower and upper bounds per axis, of the four children
        std::int32_t child[4];
    };
    struct Pending {
        std::int32_t child;
        double tNear;
    };
    // The depth of the binary tree the nodes are made from; a leaf cut off there may hold
    // many items, which take at most 16 further levels of four. A walk keeps at most three
    // children of every level waiting, and four of the deepest.
    static constexpr int MAX_DEPTH = 48;
    static constexpr int STACK_SIZE = 3 * (MAX_DEPTH + 16) + 4;

    // The slab test of a node's four boxes: a bit per child met, and where the ray enters
    // each. The maximum (minimum) instructions give their second operand unless the first is
    // larger (smaller), which a NaN never is: a NaN bound rejects nothing, as in RaySlabs.
    static unsigned meetsSse2(const Node& q, const RaySlabs& r, double tMax, double tNear[4]) {
        const double* b = &q.bound[0][0][0];
        __m128d t0a = _mm_setzero_pd(), t0b = t0a;
        __m128d t1a = _mm_set1_pd(tMax), t1b = t1a;
        for (int k = 0; k < 3; ++k) {
            const __m128d s = _mm_set1_pd(r.s[k]), inv = _mm_set1_pd(r.inv[k]);
            const double* nb = b + r.at.nearAt[k];
            const double* fb = b + r.at.farAt[k];
            t0a = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(nb), s), inv), t0a);
            t0b = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(nb + 2), s), inv), t0b);
            t1a = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(fb), s), inv), t1a);
            t1b = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(fb + 2), s), inv), t1b);
        }
        _mm_storeu_pd(tNear, t0a);
        _mm_storeu_pd(tNear + 2, t0b);
        return unsigned(_mm_movemask_pd(_mm_cmpngt_pd(t0a, t1a))) |
               unsigned(_mm_movemask_pd(_mm_cmpngt_pd(t0b, t1b))) << 2;
    }

    template <class Test> void nearestSse2(const RaySlabs& r, double& tMax, Test& test) const;
    template <class Test> bool anySse2(const RaySlabs& r, double tMax, Test& test) const;
    template <class Test> void nearestAvx2(const RaySlabs& r, double& tMax, Test& test) const;
    template <class Test> bool anyAvx2(const RaySlabs& r, double tMax, Test& test) const;

    // The next child to take after a node's test: the nearest one met, the others onto the
    // stack ordered so that the nearer ones are taken first; the next one waiting when none was
    // met. False when nothing is left.
    static bool next(const Node& q, unsigned met, const double tNear[4], Pending* stack, int& sp,
                     Pending& p) {
        if (met == 0) {
            if (sp == 0) return false;
            p = stack[--sp];
            return true;
        }
        const int first = __builtin_ctz(met);
        met &= met - 1;
        if (met == 0) { // one child: no stack
            p = {q.child[first], tNear[first]};
            return true;
        }
        const int second = __builtin_ctz(met);
        met &= met - 1;
        if (met == 0) { // two: the farther waits, without a loop
            const bool swap = tNear[second] > tNear[first];
            const int nearer = swap ? first : second, farther = swap ? second : first;
            stack[sp++] = {q.child[farther], tNear[farther]};
            p = {q.child[nearer], tNear[nearer]};
            return true;
        }
        const int base = sp;
        stack[sp++] = {q.child[first], tNear[first]};
        met |= 1u << second;
        for (; met != 0; met &= met - 1) {
            const int c = __builtin_ctz(met);
            const double t = tNear[c];
            int j = sp++;
            for (; j > base && stack[j - 1].tNear < t; --j) stack[j] = stack[j - 1];
            stack[j] = {q.child[c], t};
        }
        p = stack[--sp];
        return true;
    }
    // Past the entries a nearer hit pruned meanwhile: false when nothing is left.
    static bool nextWaiting(const Pending* stack, int& sp, double tMax, Pending& p) {
        do {
            if (sp == 0) return false;
            p = stack[--sp];
        } while (p.tNear > tMax);
        return true;
    }

    std::vector<Node> nodes; // the root first
    std::size_t itemCount = 0;
    bool avx2 = false;
};

template <class Test>
void BoundingVolumeHierarchy::nearestSse2(const RaySlabs& r, double& tMax, Test& test) const {
    if (nodes.empty()) return;
    Pending stack[STACK_SIZE];
    int sp = 0;
    Pending p = {0, 0.0};
    for (;;) {
        if (p.child < 0) {
            test(-1 - p.child, tMax); // its box was met in its parent
            // What waits beyond a nearer hit found meanwhile is left out.
            if (!nextWaiting(stack, sp, tMax, p)) return;
            continue;
        }
        const Node& q = nodes[std::size_t(p.child)];
        double tNear[4];
        const unsigned met = meetsSse2(q, r, tMax, tNear);
        if (!next(q, met, tNear, stack, sp, p)) return;
        if (p.tNear > tMax && !nextWaiting(stack, sp, tMax, p)) return;
    }
}

template <class Test>
bool BoundingVolumeHierarchy::anySse2(const RaySlabs& r, double tMax, Test& test) const {
    std::int32_t stack[STACK_SIZE];
    int sp = 0;
    if (!nodes.empty()) stack[sp++] = 0;
    while (sp > 0) {
        const Node& q = nodes[std::size_t(stack[--sp])];
        double tNear[4];
        for (unsigned met = meetsSse2(q, r, tMax, tNear); met != 0; met &= met - 1) {
            const std::int32_t child = q.child[__builtin_ctz(met)];
            if (child >= 0)
                stack[sp++] = child;
            else if (test(-1 - child))
                return true;
        }
    }
    return false;
}

// The same walks with the four boxes in one register. Compiled for AVX2 whatever the build's
// baseline; only called where the processor has it.
template <class Test>
__attribute__((target("avx2"))) void
BoundingVolumeHierarchy::nearestAvx2(const RaySlabs& r, double& tMax, Test& test) const {
    if (nodes.empty()) return;
    Pending stack[STACK_SIZE];
    int sp = 0;
    Pending p = {0, 0.0};
    for (;;) {
        if (p.child < 0) {
            test(-1 - p.child, tMax); // its box was met in its parent
            // What waits beyond a nearer hit found meanwhile is left out.
            if (!nextWaiting(stack, sp, tMax, p)) return;
            continue;
        }
        const Node& q = nodes[std::size_t(p.child)];
        const double* b = &q.bound[0][0][0];
        __m256d t0 = _mm256_setzero_pd(), t1 = _mm256_set1_pd(tMax);
        for (int k = 0; k < 3; ++k) {
            const __m256d s = _mm256_set1_pd(r.s[k]), inv = _mm256_set1_pd(r.inv[k]);
            const __m256d nb = _mm256_load_pd(b + r.at.nearAt[k]);
            const __m256d fb = _mm256_load_pd(b + r.at.farAt[k]);
            t0 = _mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(nb, s), inv), t0);
            t1 = _mm256_min_pd(_mm256_mul_pd(_mm256_sub_pd(fb, s), inv), t1);
        }
        double tNear[4];
        _mm256_storeu_pd(tNear, t0);
        const unsigned met = unsigned(_mm256_movemask_pd(_mm256_cmp_pd(t0, t1, _CMP_NGT_UQ)));
        if (!next(q, met, tNear, stack, sp, p)) return;
        if (p.tNear > tMax && !nextWaiting(stack, sp, tMax, p)) return;
    }
}

template <class Test>
__attribute__((target("avx2"))) bool
BoundingVolumeHierarchy::anyAvx2(const RaySlabs& r, double tMax, Test& test) const {
    std::int32_t stack[STACK_SIZE];
    int sp = 0;
    if (!nodes.empty()) stack[sp++] = 0;
    while (sp > 0) {
        const Node& q = nodes[std::size_t(stack[--sp])];
        const double* b = &q.bound[0][0][0];
        __m256d t0 = _mm256_setzero_pd(), t1 = _mm256_set1_pd(tMax);
        for (int k = 0; k < 3; ++k) {
            const __m256d s = _mm256_set1_pd(r.s[k]), inv = _mm256_set1_pd(r.inv[k]);
            const __m256d nb = _mm256_load_pd(b + r.at.nearAt[k]);
            const __m256d fb = _mm256_load_pd(b + r.at.farAt[k]);
            t0 = _mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(nb, s), inv), t0);
            t1 = _mm256_min_pd(_mm256_mul_pd(_mm256_sub_pd(fb, s), inv), t1);
        }
        unsigned met = unsigned(_mm256_movemask_pd(_mm256_cmp_pd(t0, t1, _CMP_NGT_UQ)));
        for (; met != 0; met &= met - 1) {
            const std::int32_t child = q.child[__builtin_ctz(met)];
            if (child >= 0)
                stack[sp++] = child;
            else if (test(-1 - child))
                return true;
        }
    }
    return false;
}
