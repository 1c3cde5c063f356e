// Building the hierarchy: binned surface-area splits, then the node pairs the walks use.
#include "objects/BoundingVolumeHierarchy.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

#include <immintrin.h>

namespace {
constexpr int BINS = 16;
constexpr int MAX_LEAF = 4;
// Ranges this large near the root build their halves side by side, in as many threads as the
// build may take, up to eight.
constexpr int PARALLEL_ITEMS = 4096;
constexpr int MAX_PARALLEL_DEPTH = 3;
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
    double area;        // box.area(), which the widening weighs
    std::int32_t first; // a leaf's first entry; an inner node's second child
    std::int32_t count; // entries of a leaf; 0 for an inner node (first child at +1)
};

// Lower and upper bounds of a box (0 to 2) and of a centre or centres (3 to 5), in the pairs
// the vector instructions take at once.
struct alignas(16) RangeBounds {
    double lo[6], hi[6];

    static RangeBounds empty() {
        RangeBounds r;
        for (int j = 0; j < 6; ++j) r.lo[j] = INF, r.hi[j] = -INF;
        return r;
    }
    // acc grown by o, as Box::grow: a bound changes only for one beyond it, which a NaN never
    // is.
    void setToUnion(const RangeBounds& acc, const RangeBounds& o) {
        for (int j = 0; j < 6; j += 2) {
            _mm_store_pd(lo + j, _mm_min_pd(_mm_load_pd(o.lo + j), _mm_load_pd(acc.lo + j)));
            _mm_store_pd(hi + j, _mm_max_pd(_mm_load_pd(o.hi + j), _mm_load_pd(acc.hi + j)));
        }
    }
    void grow(const RangeBounds& o) { setToUnion(*this, o); }
    Box box() const { return {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}}; }
    double area() const { return box().area(); }
    double centreExtent(int k) const { return hi[3 + k] - lo[3 + k]; }
};

// An item's box, and its centre as both bounds.
struct BuildItem {
    RangeBounds bounds;
    double area; // the box's
    std::int32_t item;
    std::int32_t bin; // in the split of the range it was last binned in
    double centre(int k) const { return bounds.lo[3 + k]; }
};

template <class Node> class Builder {
public:
    BuildItem* items;
    std::vector<Node>& nodes;
    bool noNaN;        // in any item's bounds
    int parallelDepth; // ranges above this depth may build their halves side by side

    // known: the range's bounds when the parent found them, null to gather them here.
    int build(int begin, int end, int depth, int maxDepth, const RangeBounds* known) {
        const int id = int(nodes.size());
        nodes.push_back({});
        RangeBounds gathered;
        if (!known) gathered = boundsOf(begin, end);
        const RangeBounds& range = known ? *known : gathered;
        const double boundsArea = range.area();
        nodes[std::size_t(id)].box = range.box();
        nodes[std::size_t(id)].area = boundsArea;
        const int n = end - begin;
        auto makeLeaf = [&] {
            nodes[std::size_t(id)].first = begin;
            nodes[std::size_t(id)].count = n;
            return id;
        };
        if (n <= 1 || depth >= maxDepth) return makeLeaf();

        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (range.centreExtent(k) > range.centreExtent(axis)) axis = k;
        const double lo = range.lo[3 + axis], extent = range.centreExtent(axis);

        if (n == 2 && noNaN && extent > 0 && splitsPair(id, begin, axis, lo, extent, boundsArea))
            return id;

        int mid = begin + n / 2;
        // The bins up to j, and from j on, which give the sides their bounds.
        RangeBounds leftOf[BINS], rightOf[BINS + 1];
        const RangeBounds* sides[2] = {nullptr, nullptr};
        if (extent > 0) {
            int counts[BINS];
            RangeBounds bins[BINS];
            unsigned used = 0; // a bit per bin that holds an item
            // A large item (a floor) lands on one side of any split by centres and makes that
            // side as large as the whole: it may do better on its own.
            int largest = begin;
            double largestArea = at(begin).area;
            for (int i = begin; i < end; ++i) {
                BuildItem& it = at(i);
                const int b = binOf(it, axis, lo, extent);
                it.bin = b;
                if (!(used >> b & 1)) {
                    used |= 1u << b;
                    counts[b] = 0;
                    bins[b] = RangeBounds::empty();
                }
                ++counts[b];
                bins[b].grow(it.bounds);
                if (it.area > largestArea) largestArea = it.area, largest = i;
            }
            // The bins that hold items, in order. A split after an empty bin costs exactly what
            // the split after the last bin before it that holds items costs, which comes first.
            int order[BINS];
            int k = 0, largestAt = 0;
            for (unsigned m = used; m != 0; m &= m - 1) {
                const int b = __builtin_ctz(m);
                if (b == at(largest).bin) largestAt = k;
                order[k++] = b;
            }
            // Splitting after bin order[j] costs the areas of both sides times their counts; a
            // leaf costs its area times its count, plus the box test of each entry.
            double rightArea[BINS];
            int rightCount[BINS];
            rightOf[k] = RangeBounds::empty();
            int cnt = 0;
            for (int j = k - 1; j > 0; --j) {
                rightOf[j].setToUnion(rightOf[j + 1], bins[order[j]]);
                cnt += counts[order[j]];
                rightArea[j] = rightOf[j].area();
                rightCount[j] = cnt;
            }
            double bestCost = INF;
            int best = -1;
            const RangeBounds none = RangeBounds::empty();
            cnt = 0;
            for (int j = 0; j < k - 1; ++j) {
                leftOf[j].setToUnion(j > 0 ? leftOf[j - 1] : none, bins[order[j]]);
                cnt += counts[order[j]];
                const double cost = leftOf[j].area() * cnt + rightArea[j + 1] * rightCount[j + 1];
                if (cost < bestCost) bestCost = cost, best = j;
            }
            const bool alone = aloneIsCheaper(begin, end, largest, range,
                                              largestAt > 0 ? leftOf[largestAt - 1] : none,
                                              rightOf[largestAt + 1], bestCost);
            if (n <= MAX_LEAF && !(bestCost + boundsArea < boundsArea * n)) return makeLeaf();
            if (alone) {
                std::swap(at(largest), at(end - 1));
                mid = end - 1;
            } else if (best >= 0) {
                const int bestSplit = order[best];
                BuildItem* it = std::partition(items + begin, items + end, [&](const BuildItem& x) {
                    return x.bin <= bestSplit;
                });
                mid = int(it - items);
                sides[0] = &leftOf[best], sides[1] = &rightOf[best + 1];
            }
            if (mid == begin || mid == end) {
                mid = begin + n / 2;
                sides[0] = sides[1] = nullptr;
                std::nth_element(items + begin, items + mid, items + end,
                                 [&](const BuildItem& a, const BuildItem& b) {
                                     return a.centre(axis) < b.centre(axis);
                                 });
            }
        } else if (n <= MAX_LEAF) {
            return makeLeaf();
        }
        const RangeBounds* firstKnown = sides[0];
        const RangeBounds* secondKnown = sides[1];
        int second;
        if (!(n >= PARALLEL_ITEMS && depth < parallelDepth &&
              buildsBesideEachOther(begin, mid, end, depth, maxDepth, firstKnown, secondKnown,
                                    second))) {
            build(begin, mid, depth + 1, maxDepth, firstKnown);
            second = build(mid, end, depth + 1, maxDepth, secondKnown);
        }
        nodes[std::size_t(id)].first = second;
        nodes[std::size_t(id)].count = 0;
        return id;
    }

private:
    BuildItem& at(int i) { return items[std::size_t(i)]; }

    static int binOf(const BuildItem& it, int axis, double lo, double extent) {
        return std::clamp(int((it.centre(axis) - lo) / extent * BINS), 0, BINS - 1);
    }

    // Two items, as the bins would take them, without them (through the bins the whole build
    // takes a sixth more instructions): their centres bound the range, so they lie in the first
    // bin and the last, and the split between them and the larger one alone both cost the sum
    // of their areas (the latter is no cheaper, so never taken). Without NaNs, a box grown from
    // nothing by an item's is the item's. False, with nothing done, for two items in one bin.
    bool splitsPair(int id, int begin, int axis, double lo, double extent, double boundsArea) {
        const int binA = binOf(at(begin), axis, lo, extent);
        const int binB = binOf(at(begin + 1), axis, lo, extent);
        if (binA == binB) return false;
        const double cost = at(begin).area + at(begin + 1).area;
        Node& q = nodes[std::size_t(id)];
        if (!(cost + boundsArea < boundsArea * 2)) {
            q.first = begin;
            q.count = 2;
            return true;
        }
        if (binA > binB) std::swap(at(begin), at(begin + 1));
        q.first = id + 2;
        q.count = 0;
        for (int i = begin; i < begin + 2; ++i) {
            const BuildItem& it = at(i);
            nodes.push_back({it.bounds.box(), it.area, i, 1});
        }
        return true;
    }

    RangeBounds boundsOf(int begin, int end) {
        RangeBounds r = RangeBounds::empty();
        for (int i = begin; i < end; ++i) r.grow(at(i).bounds);
        return r;
    }

    // Whether the largest item alone beside the rest costs less than bestCost (which it then
    // becomes). The rest's box is gathered only when a box it surely holds does not rule that
    // out: the range's bounds where the largest item does not reach them, elsewhere those of
    // the other bins (below and above its own). Areas grow with the box, so that test decides
    // as the full one would.
    bool aloneIsCheaper(int begin, int end, int largest, const RangeBounds& range,
                        const RangeBounds& below, const RangeBounds& above, double& bestCost) {
        const RangeBounds& big = at(largest).bounds;
        const double bigArea = at(largest).area;
        const int others = end - begin - 1;
        RangeBounds within;
        bool holdsBox = true;
        for (int k = 0; k < 3; ++k) {
            within.lo[k] =
                big.lo[k] <= range.lo[k] ? std::min(below.lo[k], above.lo[k]) : range.lo[k];
            within.hi[k] =
                big.hi[k] >= range.hi[k] ? std::max(below.hi[k], above.hi[k]) : range.hi[k];
            holdsBox = holdsBox && within.lo[k] <= within.hi[k];
        }
        if (holdsBox && bigArea + within.area() * others >= bestCost) return false;
        RangeBounds rest = RangeBounds::empty();
        for (int i = begin; i < end; ++i)
            if (i != largest) rest.grow(at(i).bounds);
        const double aloneCost = bigArea + rest.area() * others;
        if (!(aloneCost < bestCost)) return false;
        bestCost = aloneCost;
        return true;
    }

    // The second half on a thread of its own, into nodes of its own appended after the first
    // half's: the nodes and their order are those of the walk on one thread (the halves hold
    // disjoint ranges of items). False, with nothing built, when no thread can be started. A
    // failure (no memory) of either half reaches the caller once both are done.
    bool buildsBesideEachOther(int begin, int mid, int end, int depth, int maxDepth,
                               const RangeBounds* firstKnown, const RangeBounds* secondKnown,
                               int& second) {
        std::vector<Node> later;
        std::thread other;
        std::exception_ptr otherFailure;
        try {
            later.reserve(2 * std::size_t(end - mid));
            other = std::thread([&] {
                try {
                    Builder<Node>{items, later, noNaN, parallelDepth}.build(mid, end, depth + 1,
                                                                            maxDepth, secondKnown);
                } catch (...) {
                    otherFailure = std::current_exception();
                }
            });
        } catch (const std::exception&) {
            return false;
        }
        try {
            build(begin, mid, depth + 1, maxDepth, firstKnown);
        } catch (...) {
            other.join();
            throw;
        }
        other.join();
        if (otherFailure) std::rethrow_exception(otherFailure);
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

std::uint64_t BoundingVolumeHierarchy::digest() const {
    std::uint64_t h = 1469598103934665603u; // 64-bit FNV-1a
    auto mix = [&h](const void* p, std::size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211u;
    };
    mix(&itemCount, sizeof itemCount);
    for (const Node& q : nodes) {
        mix(q.bound, sizeof q.bound);
        mix(q.child, sizeof q.child);
    }
    return h;
}

namespace {

// Nodes of four from the binary tree: a node takes the two children of its binary node and
// opens the largest of them until it has four (an inner one gives its two children, a leaf
// its items, if they fit).
template <class Node> class Widener {
public:
    const std::vector<BinaryNode>& binary;
    const BuildItem* work;
    std::vector<Node>& nodes;

    // A child to be: a binary node, or one item.
    struct Part {
        double area;
        std::int32_t node;  // binary node, or -1 for an item
        std::int32_t entry; // the item's entry in work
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
                if (open < 0 || parts[i].area > parts[open].area) open = i;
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
            const Part& p = parts[i];
            if (p.node < 0) {
                const BuildItem& it = work[std::size_t(p.entry)];
                place(id, i, it.bounds.box(), -1 - it.item);
            } else {
                const int child = fromBinary(p.node);
                place(id, i, binary[std::size_t(p.node)].box, child);
            }
        }
        return id;
    }

private:
    Part partOf(int b) {
        const BinaryNode& n = binary[std::size_t(b)];
        if (n.count == 1) return itemPart(n.first);
        return {n.area, b, 0};
    }
    Part itemPart(int k) { return {work[std::size_t(k)].area, -1, k}; }

    // A leaf's items in nodes of four: one node, or a node over up to four groups.
    int fromItems(int first, int count) {
        const int id = newNode();
        if (count <= 4) {
            for (int i = 0; i < count; ++i) {
                const BuildItem& it = work[std::size_t(first + i)];
                place(id, i, it.bounds.box(), -1 - it.item);
            }
            return id;
        }
        const int group = (count + 3) / 4;
        int slot = 0;
        for (int begin = first; begin < first + count; begin += group, ++slot) {
            const int n = std::min(group, first + count - begin);
            Box box = Box::empty();
            for (int k = begin; k < begin + n; ++k) box.grow(work[std::size_t(k)].bounds.box());
            const std::int32_t child =
                n == 1 ? -1 - work[std::size_t(begin)].item : fromItems(begin, n);
            place(id, slot, box, child);
        }
        return id;
    }

    int newNode() {
        static const Node absent = [] {
            Node q;
            for (int c = 0; c < 4; ++c) {
                for (int k = 0; k < 3; ++k) {
                    q.bound[0][k][c] = INF;
                    q.bound[1][k][c] = -INF;
                }
                q.child[c] = -1;
            }
            return q;
        }();
        nodes.push_back(absent);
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

struct BoundingVolumeHierarchy::Workspace::Parts {
    std::unique_ptr<BuildItem[]> work; // left uninitialised: every build writes what it uses
    std::size_t workSize = 0;
    std::vector<BinaryNode> binary;
};

BoundingVolumeHierarchy::Workspace::Workspace() : parts(std::make_unique<Parts>()) {}
BoundingVolumeHierarchy::Workspace::~Workspace() = default;

void BoundingVolumeHierarchy::build(const std::vector<Box>& boxes, Instructions instructions,
                                    int threads) {
    Workspace workspace;
    build(boxes, instructions, threads, workspace);
}

void BoundingVolumeHierarchy::build(const std::vector<Box>& boxes, Instructions instructions,
                                    int threads, Workspace& workspace) {
    clear();
    avx2 = instructions == Instructions::Avx2 && avx2Available();
    if (boxes.empty()) return;
    const std::size_t count = boxes.size();
    Workspace::Parts& room = *workspace.parts;
    if (room.workSize < count) {
        room.work.reset();
        room.workSize = 0;
        room.work.reset(new BuildItem[count]);
        room.workSize = count;
    }
    BuildItem* work = room.work.get();
    bool nan = false;
    for (std::size_t i = 0; i < count; ++i) {
        BuildItem& it = work[i];
        const Box& b = boxes[i];
        it.item = std::int32_t(i);
        it.area = b.area();
        for (int k = 0; k < 3; ++k) {
            const double c = (b.lo[k] + b.hi[k]) / 2;
            it.bounds.lo[k] = b.lo[k];
            it.bounds.hi[k] = b.hi[k];
            it.bounds.lo[3 + k] = it.bounds.hi[3 + k] = c;
            nan = nan || b.lo[k] != b.lo[k] || b.hi[k] != b.hi[k] || c != c;
        }
    }
    // Each level side by side doubles the threads.
    int parallelDepth = 0;
    while (parallelDepth < MAX_PARALLEL_DEPTH && 2 << parallelDepth <= threads) ++parallelDepth;
    std::vector<BinaryNode>& binary = room.binary;
    binary.clear();
    binary.reserve(2 * count);
    Builder<BinaryNode>{work, binary, !nan, parallelDepth}.build(0, int(count), 0, MAX_DEPTH,
                                                                 nullptr);

    nodes.reserve(count / 2 + 1);
    Widener<Node>{binary, work, nodes}.fromBinary(0);
    itemCount = count;
}
