// Per point light, the boxes a shadow feeler towards it can meet, listed by the direction of
// the feeler's start as seen from the light: a cube of direction cells around each light. And
// the same around the eye for the rays that leave it, by their direction.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <vector>

#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "objects/Box.h"

// A segment that ends within the offset of the light (in each coordinate) lies, point for point,
// within that offset of the segment from its start to the light itself, whose points all lie in
// the start's direction from the light. So a box can only be met by such a segment when the box,
// grown by the offset (and a margin for rounding), covers that direction; the lists hold every
// such box, and usually far fewer than the walk of a hierarchy has to look at. A ray that starts
// within the tolerance of the eye (rounding: the rays from it start there) lies as near to the
// ray from the eye itself in its direction, so the same cells hold the boxes it can meet, however
// far it goes. The lights' names below cover the eye too: it is one more point to list around.
class LightDirections {
public:
    static constexpr int CELLS = 128;                   // along each edge of a face of the cube
    static constexpr std::size_t MAX_LIGHTS = 32;       // lights beyond have no lists
    static constexpr std::size_t MAX_ENTRIES = 1 << 22; // in all lists together
    // In one light's lists: a box a cell on the whole. Lists that hold more cost a feeler
    // more to go through than the walk of the hierarchy.
    static constexpr std::size_t MAX_LIGHT_ENTRIES = 6 * CELLS * CELLS;
    // Up to this many boxes, the walk of their hierarchy takes a test or two of four boxes at
    // a time: cheaper than a lookup.
    static constexpr std::size_t MIN_BOXES = 5;

    // Lists for the lights (by index) and segments that start within startBound in each
    // coordinate and end within offset of the light. A light whose lists would take the whole
    // past maxEntries, or whose own would pass maxLightEntries, has none; none have them for
    // fewer than MIN_BOXES boxes.
    // With an eye, its lists too (under the same caps), for rays that start within rounding of
    // it.
    void build(const std::vector<Box>& boxes, const std::vector<Point3D>& lights, double offset,
               double startBound, std::size_t maxEntries = MAX_ENTRIES,
               std::size_t maxLightEntries = MAX_LIGHT_ENTRIES, const Point3D* eye = nullptr);
    void clear();
    bool hasLight(int light) const {
        return unsigned(light) < sourceCount && sources[std::size_t(light)].first != NONE;
    }
    bool hasEye() const { return eye.first != NONE; }
    std::size_t entryCount() const { return items.size(); }

    struct Items {
        const std::int32_t* begin;
        const std::int32_t* end;
        // What rounding can move a segment by in a slab test, at most: a box farther than this
        // from the segment's own box is not met.
        double slack;
    };
    // The boxes (indices in build's list) that the segment from start to start + dir * limit
    // can meet, for a start within the build's startBound (which the caller makes sure of);
    // false when the lists cannot tell: no lists for the light, or an end not near it.
    bool lookup(int light, const Point3D& start, const Vector3D& dir, double limit,
                Items& out) const;
    // The boxes a ray from start along dir can meet; false when the lists cannot tell: no lists
    // for the eye, or a start not at it.
    bool lookupFromEye(const Point3D& start, const Vector3D& dir, Items& out) const;

private:
    static constexpr int FACE_CELLS = CELLS * CELLS;
    static constexpr std::size_t LIGHT_CELLS = 6 * FACE_CELLS;
    static constexpr std::size_t NONE = ~std::size_t(0);
    struct Source {
        double position[3] = {0, 0, 0};
        double tolerance = 0; // how far from it a segment may end
        double slack = 0;
        // Where its cells begin in firsts, which hold per cell where its items begin and one
        // more at the end; NONE for a light without lists.
        std::size_t first = NONE;
    };
    // The cell of a coordinate on a face, in [-1, 1] but for rounding.
    static int cellOf(double u) {
        const double x = (u + 1) * (CELLS / 2);
        if (!(x >= 0)) return 0;
        return x < CELLS ? int(x) : CELLS - 1;
    }
    // The items of the source's cell of direction (dx, dy, dz) from it; false for no direction.
    bool cellItems(const Source& t, __m128d dXY, double dZ, Items& out) const;
    std::vector<Source> sources;
    Source eye;
    unsigned sourceCount = 0;          // sources.size(), without working it out from the ends
    std::vector<std::uint32_t> firsts; // the lights' cells one after the other
    std::vector<std::int32_t> items;
};

// The box of a segment, widened by a slack: a box apart from it is not met by the segment's
// slab test (RaySlabs::meets), whose rounding moves the segment by less than the slack.
struct SegmentBounds {
    __m128d loXY, hiXY;
    double loZ, hiZ;

    SegmentBounds() = default;
    SegmentBounds(const Point3D& start, const Vector3D& dir, double limit, double slack) {
        const __m128d s = _mm_set1_pd(slack);
        const __m128d startXY = _mm_set_pd(start.y, start.x);
        const __m128d endXY =
            _mm_add_pd(startXY, _mm_mul_pd(_mm_set_pd(dir.y, dir.x), _mm_set1_pd(limit)));
        loXY = _mm_sub_pd(_mm_min_pd(startXY, endXY), s);
        hiXY = _mm_add_pd(_mm_max_pd(startXY, endXY), s);
        const double endZ = start.z + dir.z * limit;
        loZ = std::min(start.z, endZ) - slack;
        hiZ = std::max(start.z, endZ) + slack;
    }
    // A NaN is never apart.
    bool apart(const Box& b) const {
        const __m128d away = _mm_or_pd(_mm_cmplt_pd(_mm_loadu_pd(b.hi), loXY),
                                       _mm_cmpgt_pd(_mm_loadu_pd(b.lo), hiXY));
        return _mm_movemask_pd(away) != 0 || b.hi[2] < loZ || b.lo[2] > hiZ;
    }
};

// In vector registers, two coordinates at a time: the lookup is most of what an unblocked
// feeler costs.
inline bool LightDirections::lookup(int light, const Point3D& start, const Vector3D& dir,
                                    double limit, Items& out) const {
    if (!hasLight(light)) return false;
    const Source& t = sources[std::size_t(light)];
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d dXY = _mm_sub_pd(_mm_set_pd(start.y, start.x), _mm_loadu_pd(t.position));
    const double dZ = start.z - t.position[2];
    // The end, start + dir * limit, near the light; a NaN fails the comparisons.
    const __m128d eXY = _mm_add_pd(dXY, _mm_mul_pd(_mm_set_pd(dir.y, dir.x), _mm_set1_pd(limit)));
    const __m128d tolerance = _mm_set1_pd(t.tolerance);
    if (_mm_movemask_pd(_mm_cmple_pd(_mm_and_pd(eXY, magnitude), tolerance)) != 3 ||
        !(std::fabs(dZ + dir.z * limit) <= t.tolerance))
        return false;
    return cellItems(t, dXY, dZ, out);
}

inline bool LightDirections::lookupFromEye(const Point3D& start, const Vector3D& dir,
                                           Items& out) const {
    if (!hasEye()) return false;
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d sXY = _mm_sub_pd(_mm_set_pd(start.y, start.x), _mm_loadu_pd(eye.position));
    if (_mm_movemask_pd(_mm_cmple_pd(_mm_and_pd(sXY, magnitude), _mm_set1_pd(eye.tolerance))) !=
            3 ||
        !(std::fabs(start.z - eye.position[2]) <= eye.tolerance))
        return false;
    return cellItems(eye, _mm_set_pd(dir.y, dir.x), dir.z, out);
}

inline bool LightDirections::cellItems(const Source& t, __m128d dXY, double dZ, Items& out) const {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    alignas(16) double d[2], a[2];
    _mm_store_pd(d, dXY);
    _mm_store_pd(a, _mm_and_pd(dXY, magnitude));
    const double aZ = std::fabs(dZ);
    // The face of the largest coordinate, u and v the next two after it.
    int face;
    double w, u, v;
    if (a[0] >= a[1] && a[0] >= aZ)
        face = d[0] < 0, w = a[0], u = d[1], v = dZ;
    else if (a[1] >= aZ)
        face = 2 + (d[1] < 0), w = a[1], u = dZ, v = d[0];
    else
        face = 4 + (dZ < 0), w = aZ, u = d[0], v = d[1];
    if (!(w > 0)) return false; // no direction: a start at the light, or a ray without one
    // cellOf for both: a NaN or a negative gives 0, what lies beyond the last cell gives it.
    __m128d x = _mm_mul_pd(_mm_add_pd(_mm_div_pd(_mm_set_pd(v, u), _mm_set1_pd(w)), _mm_set1_pd(1)),
                           _mm_set1_pd(CELLS / 2));
    x = _mm_min_pd(_mm_max_pd(x, _mm_setzero_pd()), _mm_set1_pd(CELLS - 1));
    const __m128i c = _mm_cvttpd_epi32(x);
    const std::size_t cell = std::size_t(face * FACE_CELLS + _mm_cvtsi128_si32(c) * CELLS +
                                         _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1)));
    const std::uint32_t* first = firsts.data() + t.first;
    out.begin = items.data() + first[cell];
    out.end = items.data() + first[cell + 1];
    out.slack = t.slack;
    return true;
}
