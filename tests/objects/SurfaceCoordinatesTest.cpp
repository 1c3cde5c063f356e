// Surface and texture coordinates: offsets, repetitions and wrapping; cube faces, sphere,
// tapered cylinder wall and discs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "math/ScalarFunctions.h"
#include "objects/Cube.h"
#include "objects/Sphere.h"
#include "objects/TaperedCylinder.h"

using namespace objtest;

namespace {

// Reports the record's hit point x and y as its surface coordinates.
class FixedCoordinates : public Primitive {
public:
    // The base class's textureCoordinates gets its surface coordinates through this override, so a
    // test row can feed it any pair, even values outside 0 to 1 that no real shape would give.
    void surfaceCoordinates(const HitRecord& h, double& u, double& v) const override {
        u = h.hitPoint.x;
        v = h.hitPoint.y;
    }
};

// Only the point and the surface index are set; the other fields keep their defaults.
HitRecord recordAt(double x, double y, double z, int surface = 0) {
    HitRecord h;
    h.hitPoint = Point3D(x, y, z);
    h.surface = surface;
    return h;
}

} // namespace

TEST(TextureCoordinates, OffsetScaleAndWrap) {
    struct Case {
        std::string name;
        double su, sv, offU, offV, scaleU, scaleV, u, v;
    };
    // The offset is added first and the sum brought into range, wrapping above 1 and clamping
    // below 0; then the scale is applied and the product wrapped. In the combined row u is (0.2 +
    // 0.1)·2 = 0.6, while v is 0.6 + 0.7 = 1.3, wrapped to 0.3, times 4 = 1.2, wrapped to 0.2.
    const std::vector<Case> cases = {
        {"offset wraps v above 1", 0.25, 0.75, 0.5, 0.5, 1, 1, 0.75, 0.25},
        {"repetitions", 0.5, 0.5, 0, 0, 2, 3, 0, 0.5},
        {"negative offset clamps to 0", 0.3, 0.4, -0.5, 0, 1, 1, 0, 0.4},
        {"negative offset on v", 0.3, 0.1, 0, -0.25, 1, 1, 0.3, 0},
        {"exactly 1 stays and wraps to 0 after scaling", 1, 0.5, 0, 0, 1, 1, 0, 0.5},
        {"above 1 wraps, below 0 clamps", 1.5, -0.5, 0, 0, 1, 1, 0.5, 0},
        {"offset and repetitions together", 0.2, 0.6, 0.1, 0.7, 2, 4, 0.6, 0.2},
        // u * scale is a hair below 0: the wrap must stay below 1.
        {"tiny negative repetition", 0.5, 0.5, 0, 0, -1e-17, 1, 1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedCoordinates obj;
        obj.material.textureOffsetU = c.offU;
        obj.material.textureOffsetV = c.offV;
        obj.material.textureScaleU = c.scaleU;
        obj.material.textureScaleV = c.scaleV;
        // Neither start value is a possible result, so an output left unwritten fails the range
        // checks.
        double u = -1, v = -1;
        obj.textureCoordinates(recordAt(c.su, c.sv, 0), u, v);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
        EXPECT_GE(u, 0.0);
        // Needed beside the tolerance above. In the tiny negative row -5e-18 plus 1 rounds to
        // exactly 1.0, which is near enough to the expected 1 but outside the half-open range.
        EXPECT_LT(u, 1.0);
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

TEST(CubeSurfaceCoordinates, ByFace) {
    struct Case {
        int face;
        Point3D p;
        double u, v;
    };
    // Each face has its own two axes and directions, and opposite faces mirror one of them: face 4
    // has u = (x + 1) / 2, face 5 has u = (1 - x) / 2, so x = 0.5 gives 0.75 and 0.25. On the side
    // faces 2 and 3, v follows y and u follows z.
    const std::vector<Case> cases = {
        {4, {-1, -1, 1}, 0, 0},          {5, {-1, -1, -1}, 1, 0},
        {0, {0.5, 1, -0.5}, 0.75, 0.75}, {1, {0.5, -1, -0.5}, 0.75, 0.25},
        {2, {1, 0.5, 0.5}, 0.25, 0.75},  {3, {-1, 0.5, 0.5}, 0.75, 0.75},
        {4, {0.5, -0.5, 1}, 0.75, 0.25}, {5, {0.5, -0.5, -1}, 0.25, 0.25},
    };
    Cube cube;
    for (const Case& c : cases) {
        SCOPED_TRACE("face " + std::to_string(c.face));
        double u = -1, v = -1;
        cube.surfaceCoordinates(recordAt(c.p.x, c.p.y, c.p.z, c.face), u, v);
        EXPECT_DOUBLE_EQ(u, c.u);
        EXPECT_DOUBLE_EQ(v, c.v);
    }
    // Any other surface index leaves the coordinates alone.
    double u = 0.3, v = 0.7;
    cube.surfaceCoordinates(recordAt(1, 1, 1, 6), u, v);
    EXPECT_EQ(u, 0.3);
    EXPECT_EQ(v, 0.7);
}

// A record with a surface index the cube does not know (a difference may carry one over from
// its right operand) gives the corner of the texture, not the caller's leftovers.
TEST(CubeSurfaceCoordinates, UnknownSurfaceGivesTheTextureCorner) {
    Cube cube;
    cube.material.textureOffsetU = 0.25;
    for (int surface : {6, -1, 123}) {
        SCOPED_TRACE(surface);
        // A NaN would survive any arithmetic done on it and never equal 0.25, so this shows
        // whether u is set before the offset is added.
        double u = std::nan(""), v = 5;
        cube.textureCoordinates(recordAt(0.5, 0.5, 0.5, surface), u, v);
        EXPECT_EQ(u, 0.25);
        EXPECT_EQ(v, 0.0);
    }
}

TEST(CubeSurfaceCoordinates, FromAHit) {
    // The ray meets face 2 (x = +1) at (1, 0.5, -0.5).
    Cube cube;
    HitList inter;
    // The assertions on the hit and its face come first, because the coordinates below are read
    // from hits[0] and their formula depends on the face. On face 2, u = (1 - z) / 2 = 0.75 and v
    // = (y + 1) / 2 = 0.75.
    ASSERT_TRUE(cube.hit(Ray(Point3D(5, 0.5, -0.5), Vector3D(-1, 0, 0)), inter));
    ASSERT_EQ(inter.hits[0].surface, 2);
    double u, v;
    cube.surfaceCoordinates(inter.hits[0], u, v);
    EXPECT_DOUBLE_EQ(u, 0.75);
    EXPECT_DOUBLE_EQ(v, 0.75);
}

TEST(SphereSurfaceCoordinates, PolesAndEquator) {
    struct Case {
        std::string name;
        Point3D p;
        double u, v;
    };
    const double s = std::sqrt(0.5);
    // u is the angle around the z axis as a fraction of a full turn, v the latitude from south to
    // north: z = √½ is 45 degrees up, so v = 0.5 + 45/180 = 0.75. At the poles the angle has no
    // meaning and u is fixed at 0.25. Rounding can put a hit slightly beyond a pole, where an arc
    // sine or arc cosine of z would be NaN unless z is limited first.
    const std::vector<Case> cases = {
        {"north pole", {0, 0, 1}, 0.25, 1},
        {"south pole", {0, 0, -1}, 0.25, 0},
        {"pole just outside the sphere", {0, 0, 1 + 4e-16}, 0.25, 1},
        {"south pole just outside", {0, 0, -1 - 4e-16}, 0.25, 0},
        {"equator at +x", {1, 0, 0}, 0, 0.5},
        {"equator at +y", {0, 1, 0}, 0.25, 0.5},
        {"equator at -x", {-1, 0, 0}, 0.5, 0.5},
        {"equator at -y", {0, -1, 0}, 0.75, 0.5},
        {"45 degrees north over +x", {s, 0, s}, 0, 0.75},
    };
    Sphere sphere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double u = -1, v = -1;
        sphere.surfaceCoordinates(recordAt(c.p.x, c.p.y, c.p.z), u, v);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

TEST(SphereSurfaceCoordinates, PoleFromAHit) {
    Sphere sphere;
    HitList inter;
    // The ray runs down the axis, so hits[0] is the north pole and hits[1] the south pole.
    ASSERT_TRUE(sphere.hit(Ray(Point3D(0, 0, 5), Vector3D(0, 0, -1)), inter));
    double u, v;
    sphere.surfaceCoordinates(inter.hits[0], u, v);
    EXPECT_NEAR(v, 1, 1e-12);
    sphere.surfaceCoordinates(inter.hits[1], u, v);
    EXPECT_NEAR(v, 0, 1e-12);
}

TEST(TaperedCylinderSurfaceCoordinates, WallAndDiscs) {
    struct Case {
        std::string name;
        double smallRadius;
        bool stretch;
        Point3D p;
        double u, v;
    };
    const double c45 = std::sqrt(0.5);
    const double c30 = std::cos(PI / 6), s30 = 0.5;
    // Discs map x / r and y / r from -1..1 to 0..1, with u mirrored on the base. Stretching pushes
    // the rim out to the square by dividing by the larger coordinate: at 30 degrees (c30, s30)
    // becomes (1, s30 / c30), so v is about 0.789. A cone's apex has r = 0 and must still give the
    // centre rather than 0 / 0. On the wall u is the angle's fraction of a turn and v the height.
    const std::vector<Case> cases = {
        {"cap centre, stretched", 0.5, true, {0, 0, 1}, 0.5, 0.5},
        {"cap rim at 45 degrees, stretched", 0.5, true, {0.5 * c45, 0.5 * c45, 1}, 1, 1},
        {"cap rim at 30 degrees, stretched to the square's side",
         0.5,
         true,
         {0.5 * c30, 0.5 * s30, 1},
         1,
         (s30 / c30 + 1) / 2},
        {"cap rim at 45 degrees, unstretched",
         0.5,
         false,
         {0.5 * c45, 0.5 * c45, 1},
         (0.5 * c45 + 0.5),
         (0.5 * c45 + 0.5)},
        {"cap centre, unstretched", 0.5, false, {0, 0, 1}, 0.5, 0.5},
        {"cone's cap is its apex", 0, true, {0, 0, 1}, 0.5, 0.5},
        {"cone's apex, unstretched", 0, false, {0, 0, 1}, 0.5, 0.5},
        {"base centre, stretched", 1, true, {0, 0, 0}, 0.5, 0.5},
        {"base rim at 45 degrees, stretched and mirrored", 1, true, {c45, c45, 0}, 0, 1},
        {"base rim at 45 degrees, unstretched",
         1,
         false,
         {c45, c45, 0},
         (1 - c45) / 2,
         (1 + c45) / 2},
        {"wall at +y, half height", 1, true, {0, 1, 0.5}, 0.25, 0.5},
        {"wall at -x, near the base", 1, true, {-1, 0, 0.1}, 0.5, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The radius and the stretch flag are part of the object, so each row starts from a new
        // one and inherits nothing from the row before.
        TaperedCylinder cyl;
        cyl.smallRadius = c.smallRadius;
        cyl.stretchCapTexture = c.stretch;
        double u = -1, v = -1;
        // The part comes from the height, not from the record's surface index.
        cyl.surfaceCoordinates(recordAt(c.p.x, c.p.y, c.p.z, 0), u, v);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}
