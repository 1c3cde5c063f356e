// The eleven algebraic surfaces: their polynomials along rays and gradients against F itself,
// the tabled rays, hits beyond the box, the box that does not turn, texture coordinates and
// degenerate sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "math/ScalarFunctions.h"
#include "objects/BoxExtent.h"
#include "objects/EllipticCone.h"
#include "objects/EllipticCylinder.h"
#include "objects/EllipticParaboloid.h"
#include "objects/FourLobes.h"
#include "objects/HyperbolicParaboloid.h"
#include "objects/OneSheetHyperboloid.h"
#include "objects/PinchedSurfaceWithHoles.h"
#include "objects/PinchedSurfaceWithLobe.h"
#include "objects/SteinersRomanSurface.h"
#include "objects/ToothCube.h"
#include "objects/TwoSheetHyperboloid.h"
#include "scene/Scene.h"

using namespace objtest;

namespace {

using Implicit = std::function<double(double, double, double)>;

// One row of the table that most tests here loop over: a way to build the surface, paired with an
// independent formula to judge it by.
struct Surface {
    std::string name;
    // Builds a new object on each call, so a test can set sizes, pose and material without
    // disturbing the next one.
    std::function<std::unique_ptr<AlgebraicSurface>()> make;
    Implicit F; // written out here on its own
    // Highest power of t that F can have along a ray. Coefficients above it must be zero, and the
    // value 2 picks out the quadrics.
    int degree;
};

template <class T> std::function<std::unique_ptr<AlgebraicSurface>()> maker() {
    return [] { return std::make_unique<T>(); };
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order matters: the box test takes entry 2 and needs it to be the elliptic
// cylinder.
const std::vector<Surface>& surfaces() {
    static const std::vector<Surface> all = {
        {"OneSheetHyperboloid", maker<OneSheetHyperboloid>(),
         [](double x, double y, double z) { return x * x + y * y - z * z - 1; }, 2},
        {"TwoSheetHyperboloid", maker<TwoSheetHyperboloid>(),
         [](double x, double y, double z) { return x * x - y * y - z * z - 1; }, 2},
        {"EllipticCylinder", maker<EllipticCylinder>(),
         [](double x, double y, double) { return x * x + y * y - 1; }, 2},
        {"EllipticCone", maker<EllipticCone>(),
         [](double x, double y, double z) { return x * x + y * y - z * z; }, 2},
        {"EllipticParaboloid", maker<EllipticParaboloid>(),
         [](double x, double y, double z) { return x * x + y * y - z; }, 2},
        {"HyperbolicParaboloid", maker<HyperbolicParaboloid>(),
         [](double x, double y, double z) { return x * x - y * y - z; }, 2},
        {"PinchedSurfaceWithHoles", maker<PinchedSurfaceWithHoles>(),
         [](double x, double y, double z) { return x * x * x + y * y * y + z * z * z - x - y - z; },
         3},
        {"PinchedSurfaceWithLobe", maker<PinchedSurfaceWithLobe>(),
         [](double x, double y, double z) { return x * x - y * y + z * z + y * y * y; }, 3},
        {"FourLobes", maker<FourLobes>(),
         [](double x, double y, double z) { return pow4(x) + pow4(y) + pow4(z) + 5 * x * y * z; },
         4},
        {"SteinersRomanSurface", maker<SteinersRomanSurface>(),
         [](double x, double y, double z) {
             return x * x * y * y + y * y * z * z + z * z * x * x - x * y * z;
         },
         4},
        {"ToothCube", maker<ToothCube>(),
         [](double x, double y, double z) {
             return pow4(x) + pow4(y) + pow4(z) - x * x - y * y - z * z;
         },
         4},
    };
    return all;
}

// Returns an owned surface with its sizes set before it is placed, so that the extent read or used
// afterwards reflects both the sizes and the pose.
std::unique_ptr<AlgebraicSurface> placed(const Surface& s, const Pose& pl = {}, double a = 1,
                                         double b = 1, double c = 1) {
    auto o = s.make();
    o->sizeA = a;
    o->sizeB = b;
    o->sizeC = c;
    place(*o, pl);
    return o;
}

double evaluate(const double c[5], double t) {
    // Horner's scheme with the constant term in c[0]: for {3, -4, 1, 0, 0} at t = 1 it works out
    // (1 * 1 - 4) * 1 + 3 = 0.
    return (((c[4] * t + c[3]) * t + c[2]) * t + c[1]) * t + c[0];
}

} // namespace

TEST(AlgebraicSurface, CoefficientsAreFAlongTheRay) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(-2, 2);
    for (const Surface& s : surfaces()) {
        SCOPED_TRACE(s.name);
        auto o = s.make();
        for (int i = 0; i < 50; ++i) {
            const Ray r(Point3D(u(rng), u(rng), u(rng)), Vector3D(u(rng), u(rng), u(rng)));
            // The nines show that all five elements are written: one left untouched above the
            // degree would fail the zero check, and below it would spoil the value.
            double c[5] = {9, 9, 9, 9, 9};
            o->computeCoefficients(r, c);
            for (int k = s.degree + 1; k < 5; ++k) EXPECT_EQ(c[k], 0) << "above the degree";
            // Five distinct values of t determine a polynomial of degree 4, so agreement at all of
            // them fixes every coefficient within rounding, not just a few sample values.
            for (double t : {-1.5, -0.3, 0.0, 0.7, 2.0}) {
                const Point3D p = r.pointAt(t);
                EXPECT_NEAR(evaluate(c, t), s.F(p.x, p.y, p.z), 1e-9);
            }
        }
    }
}

TEST(AlgebraicSurface, NormalIsTheGradientOfF) {
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> u(-2, 2);
    // Step of the central differences. Their truncation error grows with h * h and their rounding
    // error with 1 / h; at 1e-5 both stay well below the 1e-7 allowed.
    const double h = 1e-5;
    for (const Surface& s : surfaces()) {
        SCOPED_TRACE(s.name);
        auto o = s.make();
        for (int i = 0; i < 100; ++i) {
            const double x = u(rng), y = u(rng), z = u(rng);
            const Vector3D numeric((s.F(x + h, y, z) - s.F(x - h, y, z)) / (2 * h),
                                   (s.F(x, y + h, z) - s.F(x, y - h, z)) / (2 * h),
                                   (s.F(x, y, z + h) - s.F(x, y, z - h)) / (2 * h));
            // The length is compared as well as the direction: normalAt gives the raw gradient,
            // and the distance estimate in the box test below divides by that length.
            expectNear(o->normalAt(Point3D(x, y, z)), numeric, 1e-7);
        }
    }
}

TEST(AlgebraicSurface, TabledRays) {
    struct Case {
        std::string name;
        std::unique_ptr<AlgebraicSurface> surface;
        Ray ray;
        std::vector<double> coefficients; // c0, c1, c2 of the ray as given
        std::vector<double> times;
        // Need not have length 1, as it is normalised before the comparison. Rows without hits
        // leave it empty, and the loop moves on before reading it.
        Vector3D firstNormal;
    };
    std::vector<Case> cases;
    // Along the ray F is t^2 - 1. Of its roots -1 and 1 only the one ahead of the start is a hit.
    cases.push_back({"hyperboloid from its centre",
                     std::make_unique<OneSheetHyperboloid>(),
                     Ray(Point3D(0, 0, 0), Vector3D(1, 0, 0)),
                     {-1, 0, 1},
                     {1},
                     {1, 0, 0}});
    // F stays at 0.25 - 1 = -0.75 along the whole ray: a constant other than zero has no root.
    cases.push_back({"cylinder along its axis",
                     std::make_unique<EllipticCylinder>(),
                     Ray(Point3D(0.5, 0, -3), Vector3D(0, 0, 1)),
                     {-0.75, 0, 0},
                     {},
                     {}});
    // With x = y = 0 and z = t - 1, F is 1 - t, so the leading coefficient is zero and the solver
    // must cope with a linear equation.
    cases.push_back({"paraboloid up its axis: linear",
                     std::make_unique<EllipticParaboloid>(),
                     Ray(Point3D(0, 0, -1), Vector3D(0, 0, 1)),
                     {1, -1, 0},
                     {1},
                     {0, 0, -1}});
    // The ray runs at height z = 1, where F = (t - 2)^2 - 1 = t^2 - 4t + 3 has the roots 1 and 3.
    // At (-1, 0, 1) the gradient is (-2, 0, -2), which points along the normal given.
    cases.push_back({"cone through its apex",
                     std::make_unique<EllipticCone>(),
                     Ray(Point3D(-2, 0, 1), Vector3D(1, 0, 0)),
                     {3, -4, 1},
                     {1, 3},
                     {-1, 0, -1}});
    // F is zero for every t here. The expected answer is no hit at all, rather than one at some
    // arbitrary time.
    cases.push_back({"in the cylinder's wall",
                     std::make_unique<EllipticCylinder>(),
                     Ray(Point3D(1, 0, -1), Vector3D(0, 0, 1)),
                     {0, 0, 0},
                     {},
                     {}});
    // F = (t - 3)^2 - 1 = t^2 - 6t + 8, zero at t = 2 on the sheet at x = -1 and at t = 4 on the
    // one at x = 1.
    cases.push_back({"two sheets along x",
                     std::make_unique<TwoSheetHyperboloid>(),
                     Ray(Point3D(-3, 0, 0), Vector3D(1, 0, 0)),
                     {8, -6, 1},
                     {2, 4},
                     {-1, 0, 0}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box reaches from -2 to 2 on each axis, so the rays with expected hits pass through
        // it and are not rejected before the polynomial is solved.
        c.surface->sizeA = c.surface->sizeB = c.surface->sizeC = 4;
        place(*c.surface, {});
        double coeff[5];
        c.surface->computeCoefficients(c.ray, coeff);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(coeff[k], c.coefficients[k]) << k;
        HitList inter;
        const bool hit = c.surface->hit(c.ray, inter);
        ASSERT_EQ(hit, !c.times.empty());
        if (!hit) continue;
        ASSERT_EQ(inter.numHits, int(c.times.size()));
        for (int i = 0; i < inter.numHits; ++i) {
            EXPECT_NEAR(inter.hits[i].hitTime, c.times[std::size_t(i)], 1e-12);
            // The flag follows a hit's place in the list, starting with entering, even for the
            // single hit of the ray that starts at the hyperboloid's centre.
            EXPECT_EQ(inter.hits[i].isEntering, i % 2 == 0);
            EXPECT_EQ(inter.hits[i].hitObject, c.surface.get());
            // Exact equality holds only if the record's point comes from the same pointAt
            // calculation on the ray as given.
            EXPECT_EQ(inter.hits[i].hitPoint, c.ray.pointAt(inter.hits[i].hitTime));
            EXPECT_NEAR(inter.hits[i].hitNormal.length(), 1, 1e-12);
        }
        expectNear(inter.hits[0].hitNormal, normalized(c.firstNormal), 1e-12);
    }
}

TEST(AlgebraicSurface, EveryHitLiesOnTheSurfaceAlsoBeyondTheBox) {
    // Rays from near and far, through the box; the surface is not clipped to it.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (const Surface& s : surfaces()) {
        SCOPED_TRACE(s.name);
        Pose pl;
        pl.translate = Vector3D(1, -2, 0.5);
        pl.angle = 35;
        pl.axis = Vector3D(1, 1, 0);
        auto o = placed(s, pl, 3, 3, 3);
        int records = 0, outside = 0;
        for (int i = 0; i < 2000; ++i) {
            const double distance = i % 2 ? 4 : 200;
            Vector3D w(u(rng), u(rng), u(rng));
            // Very short vectors are dropped before the division by their length.
            if (w.length() < 0.1) continue;
            w = normalized(w) * distance;
            const Point3D eye = Point3D(1, -2, 0.5) + w;
            // The box has half edges of 1.5 around the object's position and does not turn with
            // it, so an aim point within 1.4 of the centre guarantees that the ray passes through
            // the box.
            const Point3D aim(1 + 1.4 * u(rng), -2 + 1.4 * u(rng), 0.5 + 1.4 * u(rng));
            HitList inter;
            if (!o->hit(Ray(eye, aim - eye), inter)) continue;
            for (int k = 0; k < inter.numHits; ++k) {
                const Point3D& p = inter.hits[k].hitPoint;
                const Vector3D g = o->normalAt(p);
                if (g.length() < 1e-6) continue; // a singular point
                const double scale = 1 + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
                // Near the surface |F| divided by the gradient's length approximates the distance
                // to it. Dividing by the scale as well makes the limit relative for far points.
                // Both use p directly, because the record holds the hit point in the object's own
                // coordinates, not in the scene's.
                EXPECT_LT(std::fabs(s.F(p.x, p.y, p.z)) / g.length() / scale, 1e-9);
                EXPECT_GT(inter.hits[k].hitTime, 0);
                if (k > 0) {
                    EXPECT_GE(inter.hits[k].hitTime, inter.hits[k - 1].hitTime);
                }
                ++records;
                if (std::fabs(p.x) > 1.5 || std::fabs(p.y) > 1.5 || std::fabs(p.z) > 1.5) ++outside;
            }
        }
        // Without a least number of hits the checks above could pass by never running.
        EXPECT_GT(records, 200);
        // Unbounded: the quadrics reach out of every box.
        if (s.degree == 2) {
            EXPECT_GT(outside, 0);
        }
    }
}

TEST(AlgebraicSurface, BoxIsAxisAlignedOfItsSizesAtTheObjectsPosition) {
    Pose pl;
    pl.translate = Vector3D(4, 5, -6);
    pl.angle = 40;
    pl.axis = Vector3D(1, 2, 3);
    pl.scale = Vector3D(3, 0.5, 2);
    // Each range is the position plus or minus half the size: x is 4 -+ 1, y is 5 -+ 2 and z is -6
    // -+ 3. Neither the 40 degree turn nor the scale enters into it.
    auto o = placed(surfaces()[2], pl, 2, 4, -6); // a negative size is an edge all the same
    const auto* box = dynamic_cast<const BoxExtent*>(o->extent.get());
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->xMin, 3, 1e-12);
    EXPECT_NEAR(box->xMax, 5, 1e-12);
    EXPECT_NEAR(box->yMin, 3, 1e-12);
    EXPECT_NEAR(box->yMax, 7, 1e-12);
    EXPECT_NEAR(box->zMin, -9, 1e-12);
    EXPECT_NEAR(box->zMax, -3, 1e-12);
    Box local;
    // The surface reports no local bounds, in keeping with hits that may lie outside the box.
    EXPECT_FALSE(o->localBounds(local));
    // A ray across the cylinder's axis far beyond the box is not looked at, though it would
    // cross the cylinder.
    const Point3D onAxis = transformPoint(o->transformation, Point3D(0, 0, 10));
    // In the object's coordinates the ray runs from x = 50 to the axis at height 10, and crosses
    // the unit cylinder at x = 1 and x = -1, that is at t = 0.98 and 1.02.
    const Point3D start = transformPoint(o->transformation, Point3D(50, 0, 10));
    const Ray across(start, onAxis - start);
    HitList inter;
    EXPECT_FALSE(o->hit(across, inter));
    // Without an extent the same ray reaches the polynomial, which proves that the box alone had
    // turned it away.
    o->extent.reset();
    ASSERT_TRUE(o->hit(across, inter));
    EXPECT_EQ(inter.numHits, 2);
}

TEST(AlgebraicSurface, SurfaceCoordinatesAngleAndHeight) {
    OneSheetHyperboloid o;
    o.sizeC = 4;
    struct Case {
        Point3D p;
        // u is the angle around z as a part of a full turn, and v is 0.5 - z / sizeC, so it falls
        // with height: for size 4, z = 2 gives 0, z = 1 gives 0.25 and z = -2 gives 1.
        double u, v;
    } cases[] = {
        {{1, 0, 0}, 0, 0.5}, {{0, 1, 2}, 0.25, 0}, {{-1, 0, -2}, 0.5, 1}, {{0, -1, 1}, 0.75, 0.25}};
    for (const Case& c : cases) {
        HitRecord h;
        h.hitPoint = c.p;
        double u = -1, v = -1;
        o.surfaceCoordinates(h, u, v);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

TEST(AlgebraicSurface, DegenerateSizes) {
    struct Case {
        std::string name;
        double a, b, c;
        bool hits;
    } cases[] = {
        {"size 0: a box without volume holds nothing", 0, 2, 2, false},
        {"all sizes 0", 0, 0, 0, false},
        {"negative sizes", -2, -2, -2, true},
        {"1e300", 1e300, 1e300, 1e300, true},
        {"1e-300: hardly any ray passes", 1e-300, 1e-300, 1e-300, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const Surface& s : surfaces()) {
            SCOPED_TRACE(s.name);
            auto o = placed(s, {}, k.a, k.b, k.c);
            int hitRays = 0;
            for (int i = 0; i < 100; ++i) {
                // A row of 100 parallel rays, their starts 0.1 apart in x from -5 to 4.9, so that
                // some pass a box of ordinary size and others miss it.
                const Ray ray(Point3D(0.1 * i - 5, 0.3, 4), Vector3D(0.05, -0.02, -1));
                HitList inter;
                if (!o->hit(ray, inter)) continue;
                ++hitRays;
                for (int n = 0; n < inter.numHits; ++n) {
                    const HitRecord& h = inter.hits[n];
                    // One sum tests all seven numbers, since an infinity or NaN among them cannot
                    // add up to a finite value.
                    EXPECT_TRUE(std::isfinite(h.hitTime + h.hitPoint.x + h.hitPoint.y +
                                              h.hitPoint.z + h.hitNormal.x + h.hitNormal.y +
                                              h.hitNormal.z));
                    double u, v;
                    o->surfaceCoordinates(h, u, v);
                    EXPECT_TRUE(std::isfinite(u + v));
                }
            }
            // Not every surface reaches these rays: only the absence of hits is certain.
            if (!k.hits) {
                EXPECT_EQ(hitRays, 0);
            }
        }
    }
}

TEST(AlgebraicSurface, FarRootsAreFoundAndExact) {
    // Nearly along the paraboloid's axis: the polynomial's leading coefficient is 1e-40, its
    // roots near 1 and 1e40.
    EllipticParaboloid p;
    place(p, {});
    p.extent.reset();
    HitList inter;
    // With x = 1e-20 t and z = t - 1, F is 1e-40 t^2 - t + 1. The near root must survive although
    // the textbook formula loses it to cancellation.
    ASSERT_TRUE(p.hit(Ray(Point3D(0, 0, -1), Vector3D(1e-20, 0, 1)), inter));
    ASSERT_EQ(inter.numHits, 2);
    EXPECT_NEAR(inter.hits[0].hitTime, 1, 1e-15);
    // Compared as a ratio, because an absolute tolerance means nothing at 1e40.
    EXPECT_NEAR(inter.hits[1].hitTime / 1e40, 1, 1e-12);
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(inter.hits[k].hitNormal.length(), 1, 1e-12);
    // Nearly along a direction in which the cubic's leading part vanishes: one far root.
    PinchedSurfaceWithHoles h;
    place(h, {});
    h.extent.reset();
    // The cubes of x and y nearly cancel and leave about 3e-12 t^3, while z = 0.5 contributes
    // 0.125 - 0.5 = -0.375. So t^3 is near 1.25e11 and the root near 5000. The list still holds
    // the paraboloid's two hits, and hit must replace them for the count below to be 1.
    ASSERT_TRUE(h.hit(Ray(Point3D(0, 0, 0.5), Vector3D(1, -1 + 1e-12, 0)), inter));
    ASSERT_EQ(inter.numHits, 1);
    const Point3D& q = inter.hits[0].hitPoint;
    EXPECT_GT(q.x, 100);
    const double f = q.x * q.x * q.x + q.y * q.y * q.y + q.z * q.z * q.z - q.x - q.y - q.z;
    // Again an estimate of the distance to the surface, with a limit that grows with the hit's
    // distance from the origin.
    EXPECT_LT(std::fabs(f) / h.normalAt(q).length(), 1e-9 * q.x);
}

TEST(AlgebraicSurface, ShadeWithoutNaN) {
    for (const Surface& s : surfaces()) {
        SCOPED_TRACE(s.name);
        Scene scene;
        auto o = placed(s, {}, 3, 3, 3);
        // Reflection and transparency together make shading follow secondary rays that start on
        // the surface itself, where a root at or near t = 0 is to be expected.
        o->material.reflectivity = 0.4;
        o->material.transparency = 0.4;
        o->material.speedOfLight = 0.8;
        // The scene takes ownership, so o is empty from here on. Object and light must be in the
        // scene before prepareSearch, and that call comes before any shading.
        scene.addObject(std::move(o));
        Light l;
        l.position = Point3D(3, 4, 5);
        l.colour = WHITE;
        scene.addLight(l);
        scene.prepareSearch();
        TraceContext ctx(scene);
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 30; ++j) {
                // The x and y directions run from -1 to 14/15 in steps of 1/15, a grid of 900 rays
                // looking down towards the object.
                const ColorRGB c = scene.shade(
                    Ray(Point3D(0.3, -0.5, 6), Vector3D(i / 15.0 - 1, j / 15.0 - 1, -2)), ctx);
                EXPECT_TRUE(std::isfinite(c.r + c.g + c.b));
            }
    }
}
