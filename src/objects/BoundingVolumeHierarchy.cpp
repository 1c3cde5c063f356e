// Building the hierarchy: binned surface-area splits, then the node pairs the walks use.
#include "objects/BoundingVolumeHierarchy.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int BINS = 16;
constexpr int MAX_LEAF = 4;
constexpr double INF = std::numeric_limits<double>::infinity();
} // namespace

RaySlabs::RaySlabs(const Point3D& start, const Vector3D& dir) {
    s[0] = start.x, s[1] = start.y, s[2] = start.z;
    inv[0] = 1 / dir.x, inv[1] = 1 / dir.y, inv[2] = 1 / dir.z;
    for (int k = 0; k < 3; ++k) {
        negative[k] = inv[k] < 0;
        s2[k] = Double2{s[k], s[k]};
        inv2[k] = Double2{inv[k], inv[k]};
        nearBound[k] = negative[k] ? 1 : 0;
        farBound[k] = 1 - nearBound[k];
    }
}

struct BoundingVolumeHierarchy::Node {
    Box box;
    std::int32_t first; // a leaf's first entry; an inner node's second child
    std::int32_t count; // entries of a leaf; 0 for an inner node (first child at +1)
};

namespace {

struct BuildItem {
    Box box;
    std::int32_t item;
    double centre[3];
};

template <class Node> class Builder {
public:
    std::vector<BuildItem>& items;
    std::vector<Node>& nodes;

    int build(int begin, int end, int depth, int maxDepth) {
        const int id = int(nodes.size());
        nodes.push_back({});
        Box bounds = Box::empty(), centres = Box::empty();
        for (int i = begin; i < end; ++i) {
            bounds.grow(at(i).box);
            const double* c = at(i).centre;
            centres.grow({{c[0], c[1], c[2]}, {c[0], c[1], c[2]}});
        }
        nodes[std::size_t(id)].box = bounds;
        const int n = end - begin;
        auto makeLeaf = [&] {
            nodes[std::size_t(id)].first = begin;
            nodes[std::size_t(id)].count = n;
            return id;
        };
        if (n <= 1 || depth >= maxDepth) return makeLeaf();

        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis]) axis = k;
        const double lo = centres.lo[axis], extent = centres.hi[axis] - centres.lo[axis];

        int mid = begin + n / 2;
        if (extent > 0) {
            auto binOf = [&](const BuildItem& it) {
                const int b = int((it.centre[axis] - lo) / extent * BINS);
                return std::clamp(b, 0, BINS - 1);
            };
            int counts[BINS] = {};
            Box boxes[BINS];
            for (Box& b : boxes) b = Box::empty();
            for (int i = begin; i < end; ++i) {
                const int b = binOf(at(i));
                ++counts[b];
                boxes[b].grow(at(i).box);
            }
            // Splitting after bin b costs the areas of both sides times their counts; a leaf
            // costs its area times its count, plus the box test of each entry.
            double rightArea[BINS];
            int rightCount[BINS];
            Box acc = Box::empty();
            int cnt = 0;
            for (int b = BINS - 1; b > 0; --b) {
                acc.grow(boxes[b]);
                cnt += counts[b];
                rightArea[b] = acc.area();
                rightCount[b] = cnt;
            }
            double bestCost = INF;
            int bestSplit = -1;
            acc = Box::empty();
            cnt = 0;
            for (int b = 0; b < BINS - 1; ++b) {
                acc.grow(boxes[b]);
                cnt += counts[b];
                if (cnt == 0 || rightCount[b + 1] == 0) continue;
                const double cost = acc.area() * cnt + rightArea[b + 1] * rightCount[b + 1];
                if (cost < bestCost) bestCost = cost, bestSplit = b;
            }
            // A large item (a floor) lands on one side of any split by centres and makes that
            // side as large as the whole: it may do better on its own.
            int largest = begin;
            for (int i = begin + 1; i < end; ++i)
                if (at(i).box.area() > at(largest).box.area()) largest = i;
            Box rest = Box::empty();
            for (int i = begin; i < end; ++i)
                if (i != largest) rest.grow(at(i).box);
            const double aloneCost = at(largest).box.area() + rest.area() * (n - 1);
            const bool alone = aloneCost < bestCost;
            if (alone) bestCost = aloneCost;
            if (n <= MAX_LEAF && !(bestCost + bounds.area() < bounds.area() * n)) return makeLeaf();
            if (alone) {
                std::swap(at(largest), at(end - 1));
                mid = end - 1;
            } else if (bestSplit >= 0) {
                auto it = std::partition(items.begin() + begin, items.begin() + end,
                                         [&](const BuildItem& x) { return binOf(x) <= bestSplit; });
                mid = int(it - items.begin());
            }
            if (mid == begin || mid == end) {
                mid = begin + n / 2;
                std::nth_element(items.begin() + begin, items.begin() + mid, items.begin() + end,
                                 [&](const BuildItem& a, const BuildItem& b) {
                                     return a.centre[axis] < b.centre[axis];
                                 });
            }
        } else if (n <= MAX_LEAF) {
            return makeLeaf();
        }
        build(begin, mid, depth + 1, maxDepth);
        const int second = build(mid, end, depth + 1, maxDepth);
        nodes[std::size_t(id)].first = second;
        nodes[std::size_t(id)].count = 0;
        return id;
    }

private:
    BuildItem& at(int i) { return items[std::size_t(i)]; }
};

} // namespace

void BoundingVolumeHierarchy::clear() {
    pairs.clear();
    items.clear();
}

void BoundingVolumeHierarchy::build(const std::vector<Box>& boxes) {
    clear();
    if (boxes.empty()) return;
    std::vector<BuildItem> work;
    work.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        BuildItem it;
        it.box = boxes[i];
        it.item = std::int32_t(i);
        for (int k = 0; k < 3; ++k) it.centre[k] = (it.box.lo[k] + it.box.hi[k]) / 2;
        work.push_back(it);
    }
    std::vector<Node> nodes;
    nodes.reserve(2 * work.size());
    Builder<Node>{work, nodes}.build(0, int(work.size()), 0, MAX_DEPTH);

    pairs.reserve(work.size());
    if (nodes[0].count > 0) {
        // A single leaf: its pair has one child.
        Pair p;
        for (int k = 0; k < 3; ++k) {
            p.bound[0][k] = Double2{nodes[0].box.lo[k], INF};
            p.bound[1][k] = Double2{nodes[0].box.hi[k], -INF};
        }
        p.first[0] = nodes[0].first, p.count[0] = nodes[0].count;
        p.first[1] = 0, p.count[1] = -1;
        pairs.push_back(p);
    } else {
        // Pairs in depth-first order, each inner child's pair made when it is reached.
        auto pairOf = [&](auto& self, int node) -> int {
            const int id = int(pairs.size());
            pairs.push_back({});
            const int children[2] = {node + 1, nodes[std::size_t(node)].first};
            for (int c = 0; c < 2; ++c) {
                const Node& n = nodes[std::size_t(children[c])];
                for (int k = 0; k < 3; ++k) {
                    pairs[std::size_t(id)].bound[0][k][c] = n.box.lo[k];
                    pairs[std::size_t(id)].bound[1][k][c] = n.box.hi[k];
                }
                const int first = n.count > 0 ? n.first : self(self, children[c]);
                pairs[std::size_t(id)].first[c] = first;
                pairs[std::size_t(id)].count[c] = n.count;
            }
            return id;
        };
        pairOf(pairOf, 0);
    }
    items.reserve(work.size());
    for (const BuildItem& it : work) items.push_back({it.box, it.item});
}
