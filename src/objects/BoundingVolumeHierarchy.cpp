// Building the hierarchy: binned surface-area splits, then the node pairs the walks use.
#include "objects/BoundingVolumeHierarchy.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace {
constexpr int BINS = 16;
constexpr int MAX_LEAF = 4;
// Ranges this large near the root (a mesh's triangles) build their halves side by side, in up
// to four threads.
constexpr int PARALLEL_ITEMS = 4096;
constexpr int PARALLEL_DEPTH = 2;
constexpr double INF = std::numeric_limits<double>::infinity();
} // namespace

bool BoundingVolumeHierarchy::avx2Available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

namespace {
// The binary tree the nodes of four are made from.
struct BinaryNode {
    Box box;
    std::int32_t first; // a leaf's first entry; an inner node's second child
    std::int32_t count; // entries of a leaf; 0 for an inner node (first child at +1)
};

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
        int second;
        if (!(n >= PARALLEL_ITEMS && depth < PARALLEL_DEPTH &&
              buildsBesideEachOther(begin, mid, end, depth, maxDepth, second))) {
            build(begin, mid, depth + 1, maxDepth);
            second = build(mid, end, depth + 1, maxDepth);
        }
        nodes[std::size_t(id)].first = second;
        nodes[std::size_t(id)].count = 0;
        return id;
    }

private:
    BuildItem& at(int i) { return items[std::size_t(i)]; }

    // The second half on a thread of its own, into nodes of its own appended after the first
    // half's: the nodes and their order are those of the walk on one thread (the halves hold
    // disjoint ranges of items). False, with nothing built, when no thread can be started.
    bool buildsBesideEachOther(int begin, int mid, int end, int depth, int maxDepth, int& second) {
        std::vector<Node> later;
        std::thread other;
        try {
            later.reserve(2 * std::size_t(end - mid));
            other = std::thread([&] {
                Builder<Node>{items, later}.build(mid, end, depth + 1, maxDepth);
            });
        } catch (const std::exception&) {
            return false;
        }
        build(begin, mid, depth + 1, maxDepth);
        other.join();
        second = int(nodes.size());
        for (Node& q : later)
            if (q.count == 0) q.first += second; // an inner node's second child
        nodes.insert(nodes.end(), later.begin(), later.end());
        return true;
    }
};

} // namespace

void BoundingVolumeHierarchy::clear() {
    nodes.clear();
    itemCount = 0;
}

namespace {

// Nodes of four from the binary tree: a node takes the two children of its binary node and
// opens the largest of them until it has four (an inner one gives its two children, a leaf
// its items, if they fit).
template <class Node> class Widener {
public:
    const std::vector<BinaryNode>& binary;
    const std::vector<BuildItem>& work;
    std::vector<Node>& nodes;

    // A child to be: a binary node, or one item.
    struct Part {
        Box box;
        std::int32_t node; // binary node, or -1 for an item
        std::int32_t item;
    };

    int fromBinary(int b) {
        const BinaryNode& n = binary[std::size_t(b)];
        if (n.count > 0) return fromItems(n.first, n.count);
        Part parts[4];
        int count = 0;
        parts[count++] = partOf(b + 1);
        parts[count++] = partOf(n.first);
        while (count < 4) {
            int open = -1;
            for (int i = 0; i < count; ++i) {
                if (parts[i].node < 0) continue;
                const BinaryNode& c = binary[std::size_t(parts[i].node)];
                const int gives = c.count > 0 ? c.count : 2;
                if (count - 1 + gives > 4) continue;
                if (open < 0 || parts[i].box.area() > parts[open].box.area()) open = i;
            }
            if (open < 0) break;
            const int b2 = parts[open].node;
            const BinaryNode& c = binary[std::size_t(b2)];
            parts[open] = parts[--count];
            if (c.count > 0) {
                for (int k = c.first; k < c.first + c.count; ++k) parts[count++] = itemPart(k);
            } else {
                parts[count++] = partOf(b2 + 1);
                parts[count++] = partOf(c.first);
            }
        }
        const int id = newNode();
        for (int i = 0; i < count; ++i) {
            std::int32_t child;
            if (parts[i].node < 0)
                child = -1 - parts[i].item;
            else
                child = fromBinary(parts[i].node);
            place(id, i, parts[i].box, child);
        }
        return id;
    }

private:
    Part partOf(int b) {
        const BinaryNode& n = binary[std::size_t(b)];
        if (n.count == 1) return itemPart(n.first);
        return {n.box, b, 0};
    }
    Part itemPart(int k) {
        const BuildItem& it = work[std::size_t(k)];
        return {it.box, -1, it.item};
    }

    // A leaf's items in nodes of four: one node, or a node over up to four groups.
    int fromItems(int first, int count) {
        const int id = newNode();
        if (count <= 4) {
            for (int i = 0; i < count; ++i) {
                const BuildItem& it = work[std::size_t(first + i)];
                place(id, i, it.box, -1 - it.item);
            }
            return id;
        }
        const int group = (count + 3) / 4;
        int slot = 0;
        for (int begin = first; begin < first + count; begin += group, ++slot) {
            const int n = std::min(group, first + count - begin);
            Box box = Box::empty();
            for (int k = begin; k < begin + n; ++k) box.grow(work[std::size_t(k)].box);
            const std::int32_t child =
                n == 1 ? -1 - work[std::size_t(begin)].item : fromItems(begin, n);
            place(id, slot, box, child);
        }
        return id;
    }

    int newNode() {
        Node q;
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 3; ++k) {
                q.bound[0][k][c] = INF;
                q.bound[1][k][c] = -INF;
            }
            q.child[c] = -1;
        }
        nodes.push_back(q);
        return int(nodes.size()) - 1;
    }
    void place(int id, int slot, const Box& box, std::int32_t child) {
        Node& q = nodes[std::size_t(id)];
        for (int k = 0; k < 3; ++k) {
            q.bound[0][k][slot] = box.lo[k];
            q.bound[1][k][slot] = box.hi[k];
        }
        q.child[slot] = child;
    }
};

} // namespace

void BoundingVolumeHierarchy::build(const std::vector<Box>& boxes, Instructions instructions) {
    clear();
    avx2 = instructions == Instructions::Avx2 && avx2Available();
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
    std::vector<BinaryNode> binary;
    binary.reserve(2 * work.size());
    Builder<BinaryNode>{work, binary}.build(0, int(work.size()), 0, MAX_DEPTH);

    nodes.reserve(work.size() / 2 + 1);
    Widener<Node>{binary, work, nodes}.fromBinary(0);
    itemCount = work.size();
}
