// The lists of boxes by direction around a light: every box a feeler's slab test meets is in
// its cell, for boxes around, at and on the light, starts on the cube's edges and any offset;
// lights that cannot have lists have none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "objects/BoundingVolumeHierarchy.h"
#include "scene/LightDirections.h"
#include "support/RandomCases.h"

namespace {

using testsupport::Rng;

Box boxAround(const Point3D& c, double hx, double hy, double hz) {
    return {{c.x - hx, c.y - hy, c.z - hz}, {c.x + hx, c.y + hy, c.z + hz}};
}

// Boxes everywhere, some small and far, some large, one holding the light, some touching it or
// with a face on its planes.
std::vector<Box> boxesFor(Rng& rng, const Point3D& light) {
    std::vector<Box> boxes;
    for (int i = 0; i < 60; ++i) {
        const Point3D c(rng.uni(-8, 8), rng.uni(-8, 8), rng.uni(-8, 8));
        boxes.push_back(boxAround(c, rng.uni(0.01, 1), rng.uni(0.01, 1), rng.uni(0.01, 1)));
    }
    boxes.push_back(boxAround(light, 0.3, 0.2, 0.1)); // holds it
    boxes.push_back({{light.x, light.y - 1, light.z - 1}, {light.x + 2, light.y + 1, light.z}});
    boxes.push_back(
        {{light.x - 3, light.y - 3, light.z + 1e-7}, {light.x + 3, light.y - 1e-7, light.z + 3}});
    boxes.push_back({{-20, -9, -20}, {20, -8.9, 20}}); // a floor
    return boxes;
}

// Starts of every kind: anywhere, inside and on the faces of boxes, on the cube's edges and
// corners as seen from the light, right beside the light.
Point3D startFor(Rng& rng, const std::vector<Box>& boxes, const Point3D& light) {
    const Box& b = boxes[std::size_t(rng.pick(int(boxes.size())))];
    const double a = rng.uni(0.001, 8) * (rng.chance(0.5) ? 1 : -1);
    const double s = rng.chance(0.5) ? 1 : -1;
    switch (rng.pick(6)) {
    case 0:
        return Point3D(rng.uni(-9, 9), rng.uni(-9, 9), rng.uni(-9, 9));
    case 1:
        return Point3D(rng.uni(b.lo[0], b.hi[0]), rng.uni(b.lo[1], b.hi[1]),
                       rng.uni(b.lo[2], b.hi[2]));
    case 2: { // on a face of a box
        Point3D p(rng.uni(b.lo[0], b.hi[0]), rng.uni(b.lo[1], b.hi[1]), rng.uni(b.lo[2], b.hi[2]));
        const int k = rng.pick(3);
        const double v = rng.chance(0.5) ? b.lo[k] : b.hi[k];
        (k == 0 ? p.x : k == 1 ? p.y : p.z) = v;
        return p;
    }
    case 3: // on an edge of the cube around the light
        return Point3D(light.x + a, light.y + a * s, light.z + rng.uni(-1, 1) * std::fabs(a));
    case 4: // on a corner
        return Point3D(light.x + a, light.y + a * s, light.z - a);
    default:
        return Point3D(light.x + rng.uni(-1e-6, 1e-6), light.y + rng.uni(-1e-6, 1e-6),
                       light.z + rng.uni(-1e-6, 1e-6));
    }
}

} // namespace

TEST(LightDirections, EveryBoxAFeelerMeetsIsInItsCell) {
    const double offsets[] = {0, 1e-9, 1e-6, 1e-3, 0.5};
    Rng rng(77);
    int met = 0, listed = 0;
    for (const double offset : offsets) {
        SCOPED_TRACE(offset);
        for (int scene = 0; scene < 4; ++scene) {
            const std::vector<Point3D> lights = {
                Point3D(rng.uni(-5, 5), rng.uni(-5, 5), rng.uni(-5, 5)), Point3D(0, 0, 0),
                Point3D(1, 2, 3)};
            std::vector<Box> boxes;
            for (const Point3D& l : lights) {
                const std::vector<Box> more = boxesFor(rng, l);
                boxes.insert(boxes.end(), more.begin(), more.end());
            }
            LightDirections directions;
            // Without the cap of entries a light, which the box holding it nearly fills.
            directions.build(boxes, lights, offset, 20, LightDirections::MAX_ENTRIES,
                             LightDirections::MAX_ENTRIES);
            for (int k = 0; k < int(lights.size()); ++k) {
                ASSERT_TRUE(directions.hasLight(k));
                const Point3D& l = lights[std::size_t(k)];
                for (int i = 0; i < 3000; ++i) {
                    // As a feeler leaves a point: back from it by the offset, towards the light
                    // from the point itself.
                    const Point3D p = startFor(rng, boxes, l);
                    const Point3D start = p - rng.direction() * offset * rng.uni(0, 1);
                    const Vector3D dir = l - p;
                    const double limit = rng.chance(0.8) ? 1 : rng.uni(0, 1);
                    LightDirections::Items cell;
                    if (!directions.lookup(k, start, dir, limit, cell)) continue;
                    ++listed;
                    const RaySlabs r(start, dir);
                    for (std::size_t b = 0; b < boxes.size(); ++b) {
                        if (!r.meets(boxes[b], limit)) continue;
                        ++met;
                        EXPECT_TRUE(std::find(cell.begin, cell.end, std::int32_t(b)) != cell.end)
                            << "light " << k << ", box " << b << ", start (" << start.x << ", "
                            << start.y << ", " << start.z << ")";
                        const SegmentBounds segment(start, dir, limit, cell.slack);
                        EXPECT_FALSE(segment.apart(boxes[b])) << "box " << b;
                    }
                    if (testing::Test::HasFailure()) return;
                }
            }
        }
    }
    EXPECT_GT(listed, 100000); // nearly every feeler has its cell
    EXPECT_GT(met, 100000);
}

// A light on the plane of a box's grown face, to the last bit: the box lies wholly on one side
// of it, where the face's nearest distance is a zero (of either sign), and is still listed
// for the feelers from beyond it.
TEST(LightDirections, ABoxWhoseGrownFaceHoldsTheLightIsListed) {
    const Box table = {{-1, -1, -1}, {1, 0.5, 1}};
    std::vector<Box> boxes = {table};
    for (int i = 0; i < 4; ++i) boxes.push_back(boxAround(Point3D(9, 9, 3 * i), 0.1, 0.1, 0.1));
    const double offset = 1e-6, startBound = 20;
    // The growth the lists give the table for a light at height y (its largest coordinate).
    const auto grown = [&](double y) {
        const double tolerance = offset * (1 + 1e-6) + 1e-9 * (startBound + y + 1);
        return tolerance + 1e-7 * (startBound + y + tolerance + 1) + 1e-9 * table.maxAbs();
    };
    const Point3D start(0.3, -5, 0.2);
    int exact = 0;
    // The height whose growth reaches it, found by a few rounds, then the heights around it.
    double y = table.hi[1];
    for (int i = 0; i < 4; ++i) y = table.hi[1] + grown(y);
    for (int i = 0; i < 100; ++i) y = std::nextafter(y, -INFINITY);
    for (int i = 0; i <= 200; ++i, y = std::nextafter(y, INFINITY)) {
        const Point3D light(0, y, 0);
        exact += table.hi[1] + grown(y) - y == 0 ? 1 : 0;
        LightDirections directions;
        // Without the cap of entries a light, which the table, right below it, passes.
        directions.build(boxes, {light}, offset, startBound, LightDirections::MAX_ENTRIES,
                         LightDirections::MAX_ENTRIES);
        ASSERT_TRUE(directions.hasLight(0));
        const Vector3D dir = light - start;
        ASSERT_TRUE(RaySlabs(start, dir).meets(table, 1));
        LightDirections::Items cell;
        ASSERT_TRUE(directions.lookup(0, start, dir, 1, cell));
        EXPECT_TRUE(std::find(cell.begin, cell.end, 0) != cell.end) << "light at y = " << y;
    }
    EXPECT_GT(exact, 0); // the sweep met the plane itself
}

// A segment that does not end near the light, one that starts at it, or one with a NaN: the
// lists cannot tell, and the caller walks the hierarchy.
TEST(LightDirections, SegmentsNotEndingNearTheLightAreNotListed) {
    Rng rng(5);
    const Point3D light(1, 1, 1);
    const std::vector<Box> boxes = boxesFor(rng, light);
    LightDirections directions;
    directions.build(boxes, {light}, 1e-6, 20, LightDirections::MAX_ENTRIES,
                     LightDirections::MAX_ENTRIES);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Point3D start;
        Vector3D dir;
        double limit;
        bool listed;
    };
    const Case cases[] = {
        {"to the light", Point3D(4, 0, 0), Vector3D(-3, 1, 1), 1, true},
        {"short of it", Point3D(4, 0, 0), Vector3D(-3, 1, 1), 0.99, false},
        {"past it", Point3D(4, 0, 0), Vector3D(-3, 1, 1), 1.01, false},
        {"elsewhere", Point3D(4, 0, 0), Vector3D(-3, 1, 2), 1, false},
        {"from the light", light, Vector3D(0, 0, 0), 1, false},
        {"a NaN", Point3D(4, 0, nan), Vector3D(-3, 1, 1), 1, false},
        {"a NaN limit", Point3D(4, 0, 0), Vector3D(-3, 1, 1), nan, false},
        {"another light", Point3D(4, 0, 0), Vector3D(-3, 1, 1), 1, false},
    };
    for (const Case& c : cases) {
        LightDirections::Items cell;
        const int k = std::string(c.name) == "another light" ? 1 : 0;
        EXPECT_EQ(directions.lookup(k, c.start, c.dir, c.limit, cell), c.listed) << c.name;
    }
}

TEST(LightDirections, LightsWithoutListsLeaveTheWalk) {
    Rng rng(9);
    const Point3D light(0, 3, 0);
    const std::vector<Box> boxes = boxesFor(rng, light);
    const double inf = std::numeric_limits<double>::infinity();
    constexpr std::size_t ALL = LightDirections::MAX_ENTRIES;
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        std::vector<Point3D> lights;
        double offset;
        std::size_t maxEntries, maxLightEntries;
        std::vector<bool> has;
    };
    const Case cases[] = {
        {"listed", boxes, {light, Point3D(1, 1, 1)}, 1e-6, ALL, ALL, {true, true}},
        {"too few boxes",
         {boxes.begin(), boxes.begin() + LightDirections::MIN_BOXES - 1},
         {light},
         1e-6,
         ALL,
         ALL,
         {false}},
        {"no room", boxes, {light}, 1e-6, 0, ALL, {false}},
        // The box around the light lists it in every cell.
        {"crowded", boxes, {light}, 1e-6, ALL, LightDirections::MAX_LIGHT_ENTRIES, {false}},
        {"an infinite offset", boxes, {light}, inf, ALL, ALL, {false}},
        {"a light at infinity", boxes, {Point3D(inf, 0, 0), light}, 1e-6, ALL, ALL, {false, true}},
    };
    for (const Case& c : cases) {
        LightDirections directions;
        directions.build(c.boxes, c.lights, c.offset, 20, c.maxEntries, c.maxLightEntries);
        for (std::size_t k = 0; k < c.has.size(); ++k)
            EXPECT_EQ(directions.hasLight(int(k)), c.has[k]) << c.name << ", light " << k;
        EXPECT_FALSE(directions.hasLight(int(c.has.size()))) << c.name;
        EXPECT_FALSE(directions.hasLight(-1)) << c.name;
    }
    // Past the cap, a light has no lists while the earlier ones keep theirs.
    LightDirections first;
    first.build(boxes, {light}, 1e-6, 20, ALL, ALL);
    LightDirections capped;
    capped.build(boxes, {light, light}, 1e-6, 20, first.entryCount() + 1, ALL);
    EXPECT_TRUE(capped.hasLight(0));
    EXPECT_FALSE(capped.hasLight(1));
}

// Rays from the eye, or from within rounding of it, however far they go: every box a ray's slab
// test meets is in its cell, for eyes among, inside and on the faces of boxes, and directions
// towards boxes' corners, onto the cube's edges and anywhere. A start away from the eye, a ray
// without a direction and lists built without an eye cannot tell.
TEST(LightDirections, EveryBoxARayFromTheEyeMeetsIsInItsCell) {
    Rng rng(31);
    int met = 0, listed = 0;
    for (int scene = 0; scene < 6; ++scene) {
        const Point3D probe(rng.uni(-5, 5), rng.uni(-5, 5), rng.uni(-5, 5));
        std::vector<Box> boxes = boxesFor(rng, probe);
        // The eye inside a box (the probe is), on the plane of a face of one, or anywhere.
        const Point3D eye = scene % 3 == 0   ? probe
                            : scene % 3 == 1 ? Point3D(boxes[3].lo[0], rng.uni(-3, 3), 0.5)
                                             : Point3D(rng.uni(-9, 9), 9.5, rng.uni(-9, 9));
        const std::vector<Point3D> lights = {Point3D(2, 8, 2)};
        LightDirections directions;
        directions.build(boxes, lights, 1e-6, 20, LightDirections::MAX_ENTRIES,
                         LightDirections::MAX_ENTRIES, &eye);
        ASSERT_TRUE(directions.hasEye());
        ASSERT_TRUE(directions.hasLight(0)); // the light keeps its own lists
        for (int i = 0; i < 4000; ++i) {
            const Point3D target = startFor(rng, boxes, eye);
            Vector3D dir = target - eye;
            if (rng.chance(0.2)) dir = rng.direction() * rng.uni(1e-3, 1e3);
            const Point3D start = rng.chance(0.5) ? eye
                                                  : Point3D(std::nextafter(eye.x, 1e9), eye.y,
                                                            std::nextafter(eye.z, -1e9));
            LightDirections::Items cell;
            if (!directions.lookupFromEye(start, dir, cell)) continue;
            ++listed;
            const RaySlabs r(start, dir);
            for (std::size_t b = 0; b < boxes.size(); ++b) {
                if (!r.meets(boxes[b], std::numeric_limits<double>::infinity())) continue;
                ++met;
                EXPECT_TRUE(std::find(cell.begin, cell.end, std::int32_t(b)) != cell.end)
                    << "box " << b << ", eye (" << eye.x << ", " << eye.y << ", " << eye.z
                    << "), direction (" << dir.x << ", " << dir.y << ", " << dir.z << ")";
            }
            if (testing::Test::HasFailure()) return;
        }
        LightDirections::Items cell;
        EXPECT_FALSE(directions.lookupFromEye(eye + Vector3D(1e-3, 0, 0), Vector3D(1, 0, 0), cell));
        EXPECT_FALSE(directions.lookupFromEye(eye, Vector3D(0, 0, 0), cell));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        EXPECT_FALSE(directions.lookupFromEye(Point3D(eye.x, nan, eye.z), Vector3D(1, 0, 0), cell));
        directions.build(boxes, lights, 1e-6, 20);
        EXPECT_FALSE(directions.hasEye());
        EXPECT_FALSE(directions.lookupFromEye(eye, Vector3D(1, 0, 0), cell));
    }
    EXPECT_GT(listed, 20000);
    EXPECT_GT(met, 20000);
}

// How far from the eye a ray may start: a box just beyond the boundary between two cells, which
// a ray along that boundary from the eye itself never meets, and starts ever farther from the
// eye, from which the ray does meet it. The lists serve only the starts for which the box is
// in the cell.
TEST(LightDirections, RaysFromBesideTheEyeAreServedOnlyWhereTheirCellHoldsWhatTheyMeet) {
    const Point3D eye(0, 0, 0);
    std::vector<Box> boxes = {{{1, 1e-4, -0.5}, {2, 1, 0.5}}};
    for (int k = 0; k < 5; ++k)
        boxes.push_back(boxAround(Point3D(-9, -9, -9 + 3 * k), 0.1, 0.1, 0.1));
    LightDirections directions;
    directions.build(boxes, {}, 0, 20, LightDirections::MAX_ENTRIES, LightDirections::MAX_ENTRIES,
                     &eye);
    ASSERT_TRUE(directions.hasEye());
    const Vector3D dir(1, -1e-9, 0); // just below the boundary at y = 0 of the +x face
    int served = 0, met = 0;
    for (double off = 1e-12; off < 1e-1; off *= 1.25) {
        const Point3D start(0, off, 0);
        LightDirections::Items cell;
        if (!directions.lookupFromEye(start, dir, cell)) continue;
        ++served;
        if (!RaySlabs(start, dir).meets(boxes[0], std::numeric_limits<double>::infinity()))
            continue;
        ++met;
        EXPECT_TRUE(std::find(cell.begin, cell.end, 0) != cell.end) << "start at y = " << off;
    }
    EXPECT_GT(served, 10);  // the starts within rounding of the eye
    EXPECT_LT(served, 100); // but not the far ones
}
