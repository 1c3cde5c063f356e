// The lists of boxes by direction around each point light, for the shadow feelers, and around
// the eye, for the rays that leave it.
#include "scene/LightDirections.h"

#include <algorithm>
#include <cmath>

namespace {

// The cells a box covers on one face: its items' face and ranges of cells, both ends included.
struct Footprint {
    std::int32_t item;
    std::uint8_t face, u0, u1, v0, v1;
};

// The range of a / w over a in [lo, hi] and w in (wLo, wHi] with +0 <= wLo < wHi: at the
// corners, or unbounded where w comes down to 0.
void ratioRange(double lo, double hi, double wLo, double wHi, double& min, double& max) {
    min = lo >= 0 ? lo / wHi : lo / wLo;
    max = hi <= 0 ? hi / wHi : hi / wLo;
}

} // namespace

void LightDirections::clear() {
    sources.clear();
    sourceCount = 0;
    eye = Source();
    firsts.clear();
    items.clear();
}

void LightDirections::build(const std::vector<Box>& boxes, const std::vector<Point3D>& lights,
                            double offset, double startBound, std::size_t maxEntries,
                            std::size_t maxLightEntries, const Point3D* eyePoint) {
    clear();
    if (!std::isfinite(offset) || !std::isfinite(startBound) || boxes.size() < MIN_BOXES) return;
    sources.resize(std::min(lights.size(), MAX_LIGHTS));
    sourceCount = unsigned(sources.size());
    constexpr int N = CELLS;
    std::vector<Footprint> prints;
    // The lists of what lies in every direction from p, for segments that start or end within
    // reach of it.
    auto list = [&](const Point3D& p, double reach, Source& source) {
        const double c[3] = {p.x, p.y, p.z};
        const double scale = std::max({std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2])});
        if (!std::isfinite(scale)) return;
        const double tolerance = std::fabs(reach) * (1 + 1e-6) + 1e-9 * (startBound + scale + 1);
        // Far more than the few units in the last place that rounding moves the ends of the
        // segments, their slab tests and the lookups by.
        const double grow = tolerance + 1e-7 * (startBound + scale + tolerance + 1);

        // Past either cap, the walk serves this light.
        const std::size_t most = std::min(maxEntries - items.size(), maxLightEntries);
        prints.clear();
        std::size_t count = 0;
        for (std::size_t b = 0; b < boxes.size() && count <= most; ++b) {
            const Box& box = boxes[b];
            const std::int32_t item = std::int32_t(b);
            const double g = grow + 1e-9 * box.maxAbs();
            double lo[3], hi[3];
            bool tame = true;
            for (int k = 0; k < 3; ++k) {
                lo[k] = box.lo[k] - g - c[k];
                hi[k] = box.hi[k] + g - c[k];
                tame = tame && std::isfinite(lo[k]) && std::isfinite(hi[k]) && lo[k] <= hi[k];
            }
            for (int face = 0; face < 6; ++face) {
                if (!tame) { // whatever it is, everywhere
                    prints.push_back({item, std::uint8_t(face), 0, N - 1, 0, N - 1});
                    count += std::size_t(N) * N;
                    continue;
                }
                // Face 2k + 0 looks along +k, 2k + 1 along -k; u and v are the next two
                // coordinates over the distance along k, as the lookup makes them.
                const int k = face / 2, i = k == 2 ? 0 : k + 1, j = i == 2 ? 0 : i + 1;
                const double wLo = face % 2 ? -hi[k] : lo[k], wHi = face % 2 ? -lo[k] : hi[k];
                if (!(wHi > 0)) continue; // nothing on this side of the light
                // The nearest distance along the face, a zero of either sign made +0: a box
                // whose grown face holds the light would otherwise take its ratios as
                // infinities of the wrong signs and be left out.
                const double w0 = wLo > 0 ? wLo : 0.0;
                double uMin, uMax, vMin, vMax;
                ratioRange(lo[i], hi[i], w0, wHi, uMin, uMax);
                ratioRange(lo[j], hi[j], w0, wHi, vMin, vMax);
                constexpr double EDGE = 1 + 1e-3; // beyond an edge, but for rounding
                if (uMin > EDGE || uMax < -EDGE || vMin > EDGE || vMax < -EDGE) continue;
                // Widened far beyond what rounding moves the lookups' coordinates by, before
                // the cells are taken, whose boundaries both then see alike.
                auto widen = [](double& min, double& max) {
                    min -= 1e-9 * (1 + std::fabs(min));
                    max += 1e-9 * (1 + std::fabs(max));
                };
                widen(uMin, uMax);
                widen(vMin, vMax);
                const int u0 = cellOf(uMin), u1 = cellOf(uMax);
                const int v0 = cellOf(vMin), v1 = cellOf(vMax);
                prints.push_back({item, std::uint8_t(face), std::uint8_t(u0), std::uint8_t(u1),
                                  std::uint8_t(v0), std::uint8_t(v1)});
                count += std::size_t(u1 - u0 + 1) * std::size_t(v1 - v0 + 1);
            }
        }
        if (count > most) return;

        source.position[0] = c[0], source.position[1] = c[1], source.position[2] = c[2];
        source.tolerance = tolerance;
        // Many times the units in the last place of the segment's coordinates, which lie
        // within startBound and the light's coordinates and tolerance.
        source.slack = 1e-12 * (2 * startBound + 2 * scale + tolerance + 1);
        source.first = firsts.size();
        firsts.resize(firsts.size() + LIGHT_CELLS + 1, 0);
        std::uint32_t* first = firsts.data() + source.first;
        auto forCells = [&](const Footprint& f, auto&& visit) {
            for (int u = f.u0; u <= f.u1; ++u) {
                const std::size_t row = std::size_t(f.face * FACE_CELLS + u * N);
                for (int v = f.v0; v <= f.v1; ++v) visit(row + std::size_t(v));
            }
        };
        for (const Footprint& f : prints) forCells(f, [&](std::size_t cell) { ++first[cell + 1]; });
        first[0] = std::uint32_t(items.size());
        for (std::size_t q = 1; q <= LIGHT_CELLS; ++q) first[q] += first[q - 1];
        std::vector<std::uint32_t> next(first, first + LIGHT_CELLS);
        items.resize(items.size() + count);
        for (const Footprint& f : prints)
            forCells(f, [&](std::size_t cell) { items[next[cell]++] = f.item; });
    };
    for (std::size_t l = 0; l < sources.size(); ++l) list(lights[l], offset, sources[l]);
    // Rays from the eye start at it, up to rounding.
    if (eyePoint) list(*eyePoint, 0, eye);
}
