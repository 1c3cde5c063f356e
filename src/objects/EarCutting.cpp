// Cutting polygons into triangles corner by corner, by scanning and with a heap of the ears.
#include "objects/EarCutting.h"

#include <cmath>
#include <queue>

namespace {

// Both ways compute a corner's turn and its neighbours' distance with these, so that they see
// the same numbers.
inline bool isConvex(const Point2D& a, const Point2D& b, const Point2D& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) >= 0;
}
inline double gapOf(const Point2D& a, const Point2D& c) {
    const double dx = c.x - a.x, dy = c.y - a.y;
    return dx * dx + dy * dy;
}

} // namespace

void cutEarsByScanning(const Point2D* p, int n, std::vector<std::array<int, 3>>& out) {
    if (n < 3) return;
    std::vector<int> left(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) left[std::size_t(i)] = i;
    while (left.size() > 2) {
        const int m = int(left.size());
        int chosen = -1;
        double best = 0;
        for (int h = 0; h < m; ++h) {
            const int a = left[std::size_t((h + m - 1) % m)], b = left[std::size_t(h)],
                      c = left[std::size_t((h + 1) % m)];
            if (!isConvex(p[a], p[b], p[c])) continue;
            const double d = gapOf(p[a], p[c]);
            if (chosen < 0 || d < best) chosen = h, best = d;
        }
        if (chosen < 0) chosen = 0;
        out.push_back({left[std::size_t((chosen + m - 1) % m)], left[std::size_t(chosen)],
                       left[std::size_t((chosen + 1) % m)]});
        left.erase(left.begin() + chosen);
    }
}

// A cut changes only its two neighbours' turns and distances, so the ears wait in a heap
// ordered by (distance, position), and an entry made before its corner last changed is
// skipped. Positions keep their order in the remaining list, so the smallest position among
// equal distances is the first found. Comparing distances needs them to be numbers: corners far
// enough out to overflow them are left to the scan, which defines what happens then.
void cutEars(const Point2D* p, int n, std::vector<std::array<int, 3>>& out) {
    if (n < 3) return;
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(p[i].x) <= 1e100 && std::fabs(p[i].y) <= 1e100))
            return cutEarsByScanning(p, n, out);

    struct Ear {
        double gap;
        int pos;
        unsigned version;
        bool operator>(const Ear& o) const { return gap > o.gap || (gap == o.gap && pos > o.pos); }
    };
    std::priority_queue<Ear, std::vector<Ear>, std::greater<Ear>> ears;
    const std::size_t size = static_cast<std::size_t>(n);
    std::vector<int> prev(size), next(size);
    std::vector<unsigned> version(size, 0);
    std::vector<char> cut(size, 0);
    for (int i = 0; i < n; ++i) {
        prev[std::size_t(i)] = (i + n - 1) % n;
        next[std::size_t(i)] = (i + 1) % n;
    }
    auto look = [&](int h) {
        const std::size_t k = std::size_t(h);
        ++version[k];
        const int a = prev[k], c = next[k];
        if (isConvex(p[a], p[h], p[c])) ears.push({gapOf(p[a], p[c]), h, version[k]});
    };
    for (int i = 0; i < n; ++i) look(i);

    int first = 0, left = n;
    while (left > 2) {
        int chosen = -1;
        while (!ears.empty()) {
            const Ear e = ears.top();
            ears.pop();
            if (cut[std::size_t(e.pos)] || e.version != version[std::size_t(e.pos)]) continue;
            chosen = e.pos;
            break;
        }
        if (chosen < 0) chosen = first;
        const std::size_t k = std::size_t(chosen);
        const int a = prev[k], c = next[k];
        out.push_back({a, chosen, c});
        cut[k] = 1;
        next[std::size_t(a)] = c;
        prev[std::size_t(c)] = a;
        if (first == chosen) first = c;
        if (--left > 2) {
            look(a);
            look(c);
        }
    }
}
