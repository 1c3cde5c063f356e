// Bounding extents: building boxes and spheres around point sets, and their ray tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "math/MatrixStack.h"
#include "objects/BoxExtent.h"
#include "objects/SphereExtent.h"

namespace {

// Sizes the set first and then fills it by index, so an empty vector gives a set of no points.
PointSet pointsOf(const std::vector<Point3D>& pts) {
    PointSet ps(int(pts.size()));
    for (std::size_t i = 0; i < pts.size(); ++i) ps.points[i] = pts[i];
    return ps;
}

// The cube from 0 to 1 on all axes, without a margin, so that points on its faces are exact cases.
BoxExtent unitBox() {
    BoxExtent b;
    b.build(pointsOf({{0, 0, 0}, {1, 1, 1}}), 0);
    return b;
}

} // namespace

// The margin is an absolute length shared by both sides and is the same on all axes. With 0.1, the
// range 0 to 2 becomes -0.05 to 2.05, and with 0.2 a single point becomes a box 0.2 wide.
TEST(BoxExtent, BuildTakesTheBoundsAndWidensByHalfTheMargin) {
    struct Case {
        std::string name;
        std::vector<Point3D> pts;
        double margin;
        double bounds[6]; // xMin, xMax, yMin, yMax, zMin, zMax
    };
    const std::vector<Case> cases = {
        {"two corners with margin",
         {{0, 0, 0}, {1, 2, 3}},
         0.1,
         {-0.05, 1.05, -0.05, 2.05, -0.05, 3.05}},
        {"corners given high first", {{1, 2, 3}, {0, 0, 0}}, 0, {0, 1, 0, 2, 0, 3}},
        {"one point", {{2, -1, 4}}, 0.2, {1.9, 2.1, -1.1, -0.9, 3.9, 4.1}},
        {"mixed axes", {{0, 5, 0}, {-1, 1, 2}, {3, -2, 1}, {1, 0, -4}}, 0, {-1, 3, -2, 5, -4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxExtent b;
        b.build(pointsOf(c.pts), c.margin);
        // Must follow the order of Case::bounds, as the two arrays are compared index by index.
        const double got[6] = {b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], c.bounds[i], 1e-12) << i;
        EXPECT_FALSE(b.empty);
    }
}

TEST(BoxExtent, AlgebraicSurfaceCornersAreOnlyTranslated) {
    // Sizes (2, 4, 6): the corners (-a/2, -b/2, -c/2) and (a/2, b/2, c/2).
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "rotated, scaled and moved" : "at the origin");
        MatrixStack st;
        if (moved) {
            // The translation comes first, so the later rotation and scale leave the matrix's
            // offset at (10, -5, 1).
            st.translate(Vector3D(10, -5, 1));
            st.rotate(45, Vector3D(0, 0, 1));
            st.scale(3, 3, 3);
        }
        PointSet ps = pointsOf({{-1, -2, -3}, {1, 2, 3}});
        // Uses just the offset of the matrix. The turn by 45 degrees and the scale by 3 must leave
        // no trace, so the box keeps its size of 2 by 4 by 6 in both rounds.
        ps.translateAll(st.matrix());
        BoxExtent b;
        b.build(ps, 0);
        const double dx = moved ? 10 : 0, dy = moved ? -5 : 0, dz = moved ? 1 : 0;
        EXPECT_NEAR(b.xMin, -1 + dx, 1e-12);
        EXPECT_NEAR(b.xMax, 1 + dx, 1e-12);
        EXPECT_NEAR(b.yMin, -2 + dy, 1e-12);
        EXPECT_NEAR(b.yMax, 2 + dy, 1e-12);
        EXPECT_NEAR(b.zMin, -3 + dz, 1e-12);
        EXPECT_NEAR(b.zMax, 3 + dz, 1e-12);
    }
}

TEST(BoxExtent, IntersectsRaysAheadOrFromInside) {
    struct Case {
        std::string name;
        Point3D start;
        Vector3D dir;
        bool expected;
    };
    // The box is closed: touching a face or starting on the far one counts. In the corner case the
    // ray is within the x slab for t from 1 to 2 but within the y slab for t from 0 to 1/3, so it
    // misses although it crosses both. A zero direction is accepted when the start is inside.
    const std::vector<Case> cases = {
        {"box ahead", {-5, 0.5, 0.5}, {1, 0, 0}, true},
        {"box behind", {-5, 0.5, 0.5}, {-1, 0, 0}, false},
        {"inside, +x", {0.5, 0.5, 0.5}, {1, 0, 0}, true},
        {"inside, -y", {0.5, 0.5, 0.5}, {0, -1, 0}, true},
        {"inside, oblique", {0.5, 0.5, 0.5}, {-1, 2, -3}, true},
        {"inside, zero direction", {0.5, 0.5, 0.5}, {0, 0, 0}, true},
        {"parallel outside the y slab", {0.5, 2, 0.5}, {1, 0, 0}, false},
        {"parallel inside the slabs", {0.5, 0.5, -3}, {0, 0, 1}, true},
        {"oblique hit", {-1, -1, 0.5}, {1, 1, 0}, true},
        {"oblique, heading away", {-1, -1, 0.5}, {1, -1, 0}, false},
        {"oblique, passing a corner", {-1, 0, 0.5}, {1, 3, 0}, false},
        {"touching a face", {-5, 1, 0.5}, {1, 0, 0}, true},
        {"start on the far face, leaving", {1, 0.5, 0.5}, {1, 0, 0}, true},
        {"start just past the far face", {1.001, 0.5, 0.5}, {1, 0, 0}, false},
    };
    const BoxExtent b = unitBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.intersects(Ray(c.start, c.dir)), c.expected);
    }
}

TEST(BoxExtent, EmptyPointSetGivesABoxNoRayMeets) {
    BoxExtent b;
    // The margin is not zero, so widening must not turn the missing bounds into a small box. Two
    // of the rays start at the origin and one passes through it, where such a box would be met.
    b.build(PointSet(0), 0.1);
    EXPECT_TRUE(b.empty);
    for (const Ray& r :
         {Ray(Point3D(0, 0, 0), Vector3D(1, 0, 0)), Ray(Point3D(-5, 0, 0), Vector3D(1, 0, 0)),
          Ray(Point3D(0, 0, 0), Vector3D(0, 0, 0))})
        EXPECT_FALSE(b.intersects(r));

    // A box built before is forgotten, and a later build works again.
    BoxExtent c = unitBox();
    // Building again on a used box must replace its bounds and its empty flag, in both directions.
    c.build(PointSet(0), 0);
    EXPECT_FALSE(c.intersects(Ray(Point3D(0.5, 0.5, 0.5), Vector3D(1, 0, 0))));
    c.build(pointsOf({{0, 0, 0}, {1, 1, 1}}), 0);
    EXPECT_TRUE(c.intersects(Ray(Point3D(0.5, 0.5, 0.5), Vector3D(1, 0, 0))));
}

// The centre is the mean of the points, so repeated points pull it: z values 0, 0 and 3 give 1,
// not the middle 1.5, and the farthest point is then 2 away. Half the margin is added to the
// radius, so 1 with a margin of 0.5 gives 1.25.
TEST(SphereExtent, BuildFromCentroidAndFarthestPoint) {
    struct Case {
        std::string name;
        std::vector<Point3D> pts;
        double margin;
        Point3D centre;
        double radius;
    };
    const std::vector<Case> cases = {
        {"two points", {{-1, 0, 0}, {1, 0, 0}}, 0, {0, 0, 0}, 1},
        {"with margin", {{-1, 0, 0}, {1, 0, 0}}, 0.5, {0, 0, 0}, 1.25},
        {"uneven", {{0, 0, 0}, {0, 0, 0}, {0, 0, 3}}, 0, {0, 0, 1}, 2},
        {"one point", {{1, 2, 3}}, 0.2, {1, 2, 3}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SphereExtent s;
        s.build(pointsOf(c.pts), c.margin);
        EXPECT_NEAR(s.center.x, c.centre.x, 1e-12);
        EXPECT_NEAR(s.center.y, c.centre.y, 1e-12);
        EXPECT_NEAR(s.center.z, c.centre.z, 1e-12);
        EXPECT_NEAR(s.radius, c.radius, 1e-12);
    }
}

// Unlike the box, the sphere does not ask whether it lies ahead of the start, so callers may be
// told of a sphere behind the ray. A tangent line, at a distance equal to the radius, counts as
// met.
TEST(SphereExtent, IntersectsTheWholeLine) {
    struct Case {
        std::string name;
        Point3D start;
        Vector3D dir;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"through", {0, 0.5, -5}, {0, 0, 1}, true},
        {"beside", {0, 1.5, -5}, {0, 0, 1}, false},
        {"behind the start is accepted", {0, 0.5, 5}, {0, 0, 1}, true},
        {"tangent", {0, 1, -5}, {0, 0, 1}, true},
        {"from inside", {0.2, 0.1, 0}, {1, 1, 0}, true},
    };
    SphereExtent s;
    // Gives the unit sphere about the origin.
    s.build(pointsOf({{-1, 0, 0}, {1, 0, 0}}), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.intersects(Ray(c.start, c.dir)), c.expected);
    }
}

TEST(SphereExtent, EmptyPointSetGivesASphereNoRayMeets) {
    SphereExtent s;
    // The margin of 1 alone would give a radius of 0.5. Both rays pass through the origin, so they
    // would meet such a sphere if it stood there.
    s.build(PointSet(0), 1);
    EXPECT_TRUE(s.empty);
    EXPECT_FALSE(s.intersects(Ray(Point3D(0, 0, 0), Vector3D(1, 0, 0))));
    EXPECT_FALSE(s.intersects(Ray(Point3D(0, 0, -5), Vector3D(0, 0, 1))));
}

// The base class can be built but reports no ray as meeting it, even one starting amid its points.
// The call through a base pointer then shows that intersects is virtual and reaches the box's own
// test.
TEST(Extent, BaseIntersectsNothingWhileABoxThroughItDoes) {
    Extent e;
    e.build(pointsOf({{0, 0, 0}, {1, 1, 1}}), 0);
    EXPECT_FALSE(e.intersects(Ray(Point3D(0.5, 0.5, 0.5), Vector3D(1, 0, 0))));
    std::unique_ptr<Extent> box = std::make_unique<BoxExtent>(unitBox());
    EXPECT_TRUE(box->intersects(Ray(Point3D(-5, 0.5, 0.5), Vector3D(1, 0, 0))));
}
