// Shading of rays against values computed by hand: local light, shadows, spots, textures,
// attenuation, reflection, transmission, recursion limits and ray counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "math/Random.h"
#include "objects/Cube.h"
#include "objects/Sphere.h"
#include "scene/Scene.h"
#include "scene/ShadingLimits.h"

namespace {

// A material that shows nothing by itself; each test adds what it looks at.
Material blank() {
    Material m;
    m.ambient = BLACK;
    m.diffuse = BLACK;
    m.specular = BLACK;
    return m;
}

template <class Shape>
std::unique_ptr<Shape> placed(const Vector3D& centre, const Vector3D& size, const Material& m) {
    auto o = std::make_unique<Shape>();
    o->material = m;
    AffineMatrix t = translationMatrix(centre);
    t.postMultiply(scalingMatrix(size.x, size.y, size.z));
    AffineMatrix inv = scalingMatrix(1 / size.x, 1 / size.y, 1 / size.z);
    inv.postMultiply(translationMatrix(-centre));
    o->transformation = t;
    o->inverseTransformation = inv;
    o->makeExtent();
    return o;
}

std::unique_ptr<Sphere> sphere(const Vector3D& centre, double radius, const Material& m) {
    return placed<Sphere>(centre, Vector3D(radius, radius, radius), m);
}

Light pointLight(const Point3D& p, const ColorRGB& c) {
    Light l;
    l.position = p;
    l.colour = c;
    return l;
}

void expectColour(const ColorRGB& c, const ColorRGB& expected, double tol = 1e-12) {
    EXPECT_NEAR(c.r, expected.r, tol);
    EXPECT_NEAR(c.g, expected.g, tol);
    EXPECT_NEAR(c.b, expected.b, tol);
}

// A ray down the z axis onto the top of the unit sphere at the origin: P = (0, 0, 1),
// N = (0, 0, 1).
Ray downOntoTop() {
    return Ray(Point3D(0, 0, 3), Vector3D(0, 0, -2));
}

} // namespace

TEST(SceneShading, DiffuseAndSpecularByHand) {
    Scene scene;
    TraceContext ctx(scene);
    Material m = blank();
    m.ambient = ColorRGB(0.2, 0.2, 0.2);
    m.diffuse = ColorRGB(0.5, 0.6, 0.7);
    m.specular = ColorRGB(0.4, 0.4, 0.4);
    m.specularExponent = 2;
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
    // Light 5 away along (0.6, 0, 0.8): lambda = 0.8. Halfway vector (0.6, 0, 1.8)/sqrt(3.6),
    // so sigma^2 = 1.8^2/3.6 = 0.9.
    scene.addLight(pointLight(Point3D(3, 0, 5), WHITE));
    const ColorRGB c = scene.shade(downOntoTop(), ctx);
    const double ambient = 0.1 * 0.2;
    expectColour(c, ColorRGB(ambient + 0.5 * 0.8 + 0.4 * 0.9, ambient + 0.6 * 0.8 + 0.4 * 0.9,
                             ambient + 0.7 * 0.8 + 0.4 * 0.9));
    EXPECT_EQ(ctx.getRayCount(), 2u) << "the ray and one shadow feeler";

    // Coloured light multiplies both terms; emission adds.
    scene.lights[0].colour = ColorRGB(1, 0.5, 0);
    scene.objects[0]->material.emissive = ColorRGB(0.01, 0.02, 0.03);
    expectColour(scene.shade(downOntoTop(), ctx),
                 ColorRGB(0.01 + ambient + 0.4 + 0.36, 0.02 + ambient + (0.48 + 0.36) * 0.5,
                          0.03 + ambient));
}

TEST(SceneShading, BackFacesAndLightBehindTheSurface) {
    Scene scene;
    TraceContext ctx(scene);
    Material m = blank();
    m.diffuse = WHITE;
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
    scene.addLight(pointLight(Point3D(0, 0, -5), WHITE)); // below the lit point
    ctx.disableShadows();
    expectColour(scene.shade(downOntoTop(), ctx), BLACK);
    scene.objects[0]->material.lightBackFaces = true; // |lambda| = 1
    expectColour(scene.shade(downOntoTop(), ctx), WHITE);
}

// Lights are weighed two at a time: a light at the lit point itself (no direction: no diffuse
// term, the halfway vector is the direction to the eye) and one straight behind the point seen
// from the eye (a halfway vector of no length: no specular term), in either place of a pair
// and as the odd light after one.
TEST(SceneShading, LightsWithoutDirectionOrHalfwayVector) {
    Material m = blank();
    m.diffuse = ColorRGB(0.5, 0.5, 0.5);
    m.specular = ColorRGB(0.8, 0.8, 0.8);
    m.specularExponent = 10;
    m.lightBackFaces = true;
    const Light atPoint = pointLight(Point3D(0, 0, 1), WHITE);
    const Light behind = pointLight(Point3D(0, 0, -5), WHITE); // |lambda| = 1
    struct Case {
        std::vector<Light> lights;
        double expected;
    } cases[] = {{{atPoint, behind}, 0.8 + 0.5},
                 {{behind, atPoint}, 0.5 + 0.8},
                 {{atPoint}, 0.8},
                 {{behind, atPoint, atPoint}, 0.5 + 0.8 + 0.8}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        ctx.disableShadows();
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        for (const Light& l : c.lights) scene.addLight(l);
        SCOPED_TRACE(c.lights.size());
        expectColour(scene.shade(downOntoTop(), ctx), ColorRGB(c.expected, c.expected, c.expected));
    }
}

TEST(SceneShading, WithoutObjectsTheBackgroundAndOneRay) {
    Scene scene;
    TraceContext ctx(scene);
    scene.background = ColorRGB(0.1, 0.2, 0.3);
    scene.addLight(pointLight(Point3D(0, 5, 0), WHITE));
    EXPECT_EQ(scene.shade(downOntoTop(), ctx), ColorRGB(0.1, 0.2, 0.3));
    EXPECT_EQ(ctx.getRayCount(), 1u);
    Ray reflected = downOntoTop();
    reflected.isReflected = true;
    EXPECT_EQ(scene.shade(reflected, ctx), BLACK);
    EXPECT_EQ(ctx.getRayCount(), 2u);
    // A long render passes 2^32 rays.
    ctx.rayCount = 0xffffffffu;
    scene.shade(reflected, ctx);
    EXPECT_EQ(ctx.getRayCount(), 0x100000000u);
}

TEST(SceneShading, MirrorFacingEmptySpaceIsBlack) {
    Scene scene;
    TraceContext ctx(scene);
    Material mirror = blank();
    mirror.reflectivity = 1;
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, mirror));
    EXPECT_EQ(scene.shade(downOntoTop(), ctx), BLACK);
    EXPECT_EQ(ctx.getRayCount(), 2u);
    // Below the minimum reflectivity nothing is reflected: the surface shows its own colour.
    scene.objects[0]->material.reflectivity = 0.05;
    scene.objects[0]->material.emissive = ColorRGB(0.5, 0, 0);
    ctx.resetRayCount();
    EXPECT_EQ(scene.shade(downOntoTop(), ctx), ColorRGB(0.5, 0, 0));
    EXPECT_EQ(ctx.getRayCount(), 1u);
}

namespace {
// A sphere that counts the rays it is asked about.
class CountingSphere : public Sphere {
public:
    mutable int tests = 0;
    bool hit(const Ray& ray, HitList& inter) const override {
        ++tests;
        return Sphere::hit(ray, inter);
    }
    bool firstHit(const Ray& ray, HitList& inter) const override { return hit(ray, inter); }
};
} // namespace

TEST(SceneShading, FeelerOfALightThatCannotShowIsCountedButNotCast) {
    // Lights above and below the top of the unit sphere, a probe between the point and each.
    // The light below lights neither diffusely nor specularly: its feeler is counted, but no
    // object is asked about it, and the colour is that of the light above alone. An area
    // light's bundle draws random numbers: its feelers are always cast.
    for (bool area : {false, true}) {
        SCOPED_TRACE(area);
        Scene scene;
        TraceContext ctx(scene);
        ctx.areaLightShadows = area;
        Material m = blank();
        m.diffuse = ColorRGB(0.5, 0.5, 0.5);
        m.specular = ColorRGB(0.25, 0.25, 0.25);
        m.specularExponent = 3;
        Material glass = blank();
        glass.transparency = 0.5;
        auto above = std::make_unique<CountingSphere>();
        auto below = std::make_unique<CountingSphere>();
        above->material = below->material = glass;
        above->transformation = translationMatrix(Vector3D(4, 0, 4));
        above->inverseTransformation = translationMatrix(Vector3D(-4, 0, -4));
        below->transformation = translationMatrix(Vector3D(0, 0, -30));
        below->inverseTransformation = translationMatrix(Vector3D(0, 0, 30));
        const CountingSphere* probeAbove = above.get();
        const CountingSphere* probeBelow = below.get();
        // The probes first: a search in object order asks them before the opaque sphere
        // ends it.
        scene.addObject(std::move(below));
        scene.addObject(std::move(above));
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        scene.addLight(pointLight(Point3D(8, 0, 8), WHITE));
        scene.addLight(pointLight(Point3D(0, 0, -5), WHITE));
        Ray r = downOntoTop();
        r.numSamples = 3;
        const ColorRGB both = scene.shade(r, ctx);
        const int belowTests = probeBelow->tests, aboveTests = probeAbove->tests;
        EXPECT_EQ(ctx.getRayCount(), area ? 1u + 3 + 3 : 1u + 1 + 1);
        EXPECT_EQ(aboveTests, belowTests);
        EXPECT_EQ(belowTests, area ? 1 + 3 + 3 : 1 + 1) << "the searches of every ray cast";

        scene.lights.pop_back();
        ctx.resetRayCount();
        const ColorRGB aboveOnly = scene.shade(r, ctx);
        if (!area) {
            EXPECT_EQ(both, aboveOnly);
        }
        EXPECT_EQ(ctx.getRayCount(), area ? 1u + 3 : 1u + 1);
        EXPECT_GT(both.r, 0.2);
    }
}

TEST(SceneShading, ShadowVisibilityThroughBlockers) {
    // A feeler from the origin to a light at (0, 0, 10), blockers centred at z = 3 and z = 6.
    struct Case {
        std::vector<double> transparencies;
        double visibility;
    } cases[] = {{{}, 1}, {{0}, 0}, {{0.5}, 0.5}, {{0.5, 0.5}, 0.25}, {{0.5, 0}, 0}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        double z = 3;
        for (double t : c.transparencies) {
            Material m = blank();
            m.transparency = t;
            scene.addObject(sphere(Vector3D(0, 0, z), 1, m));
            z += 3;
        }
        Ray feeler(Point3D(0, 0, 0), Vector3D(0, 0, 10));
        EXPECT_DOUBLE_EQ(scene.shadowVisibility(feeler, ctx), c.visibility);
        EXPECT_EQ(ctx.getRayCount(), 1u);
        ctx.disableShadows();
        EXPECT_EQ(scene.shadowVisibility(feeler, ctx), 1.0);
        EXPECT_EQ(ctx.getRayCount(), 1u) << "no feeler is counted with shadows off";
    }
}

TEST(SceneShading, OnlyBlockersBetweenThePointAndTheLightCount) {
    // The light lies on the feeler at t = 1 for the whole vector, at its distance for a unit
    // feeler, and at the distance over |dir| for each ray of an area-light bundle.
    struct Case {
        const char* what;
        double lightZ;
        double blockerZ, blockerRadius;
        bool adapted, area;
        double visibility;
    } cases[] = {
        {"behind a far light", 4, 7, 1, false, false, 1},
        {"before a far light", 4, 2, 1, false, false, 0},
        {"before a close light", 0.8, 0.7, 0.05, false, false, 0},
        {"behind a close light", 0.8, 1.5, 0.5, false, false, 1},
        {"unit feeler, behind a close light", 0.8, 0.95, 0.05, true, false, 1},
        {"unit feeler, before a close light", 0.8, 0.5, 0.05, true, false, 0},
        {"unit feeler, behind a far light", 4, 7, 1, true, false, 1},
        {"unit feeler, before a far light", 4, 2.5, 1, true, false, 0},
        {"bundle, behind a far light", 4, 7, 2, false, true, 1},
        {"bundle, before a far light", 4, 2, 1.5, false, true, 0},
        {"bundle, behind a close light", 0.8, 1.5, 0.5, false, true, 1},
        {"bundle, before a close light", 0.8, 0.6, 0.15, false, true, 0},
        {"unit bundle, behind a close light", 0.8, 1.5, 0.5, true, true, 1},
        {"unit bundle, before a far light", 4, 2, 1.5, true, true, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        scene.adaptedShadows = c.adapted;
        ctx.areaLightShadows = c.area;
        ctx.setLightSize(0.05);
        scene.addObject(sphere(Vector3D(0, 0, c.blockerZ), c.blockerRadius, blank()));
        Ray feeler(Point3D(0, 0, 0), Vector3D(0, 0, c.lightZ));
        feeler.numSamples = 5;
        EXPECT_DOUBLE_EQ(scene.shadowVisibility(feeler, ctx), c.visibility) << c.what;
        EXPECT_EQ(ctx.getRayCount(), c.area ? 5u : 1u) << c.what;
    }
}

TEST(SceneShading, AreaLightBundleAveragesItsRays) {
    // A blocker that covers the central ray only: one of five rays is blocked.
    Scene scene;
    TraceContext ctx(scene);
    ctx.areaLightShadows = true;
    ctx.setLightSize(2); // bundle circle of radius 1 at unit distance
    scene.addObject(sphere(Vector3D(0, 0, 5), 0.1, blank()));
    Ray feeler(Point3D(0, 0, 0), Vector3D(0, 0, 10));
    feeler.numSamples = 5;
    EXPECT_DOUBLE_EQ(scene.shadowVisibility(feeler, ctx), 0.8);
    EXPECT_EQ(ctx.getRayCount(), 5u);
}

TEST(SceneShading, SpotCone) {
    // The spot 4 above the lit point, axis straight down; the point is 20 degrees off the
    // axis when the spot is moved sideways.
    struct Case {
        const char* what;
        double cutoff, exponent, offAxisDegrees;
        bool lit;
    } cases[] = {
        {"on the axis", 30, 0, 0, true},
        // The cone's edge belongs to it: a cone of 0 degrees lights its axis alone.
        {"on the axis of a cone of no width", 0, 0, 0, true},
        {"inside the cone", 30, 2, 20, true},
        {"outside the cone", 15, 2, 20, false},
        {"wide cone", 120, 1, 20, true},
    };
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        Material m = blank();
        m.diffuse = WHITE;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        const double a = c.offAxisDegrees * 3.141592653589793 / 180;
        Light spot = pointLight(Point3D(4 * std::tan(a), 0, 5), WHITE);
        spot.isSpot = true;
        spot.spotDirection = Vector3D(0, 0, -3);
        spot.spotCutoff = c.cutoff;
        spot.spotExponent = c.exponent;
        scene.addLight(spot);
        const ColorRGB col = scene.shade(downOntoTop(), ctx);
        // Diffuse: lambda = cos a; the spot factor cos^exponent a.
        const double expected = c.lit ? std::cos(a) * std::pow(std::cos(a), c.exponent) : 0;
        EXPECT_NEAR(col.r, expected, 1e-12) << c.what;
        EXPECT_EQ(ctx.getRayCount(), c.lit ? 2u : 1u) << c.what << ": feelers only when lit";
    }
}

TEST(SceneShading, SpotAimedStraightAtThePointLightsIt) {
    // Along the diagonal the two unit vectors' product rounds to just above 1, whose arc
    // cosine does not exist; the point is on the axis, so it is lit.
    Scene scene;
    TraceContext ctx(scene);
    Material m = blank();
    m.diffuse = WHITE;
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
    Light spot = pointLight(Point3D(2, 2, 3), WHITE);
    spot.isSpot = true;
    spot.spotDirection = Vector3D(-1, -1, -1);
    spot.spotCutoff = 10;
    scene.addLight(spot);
    Vector3D ln(-2, -2, -2), d(-1, -1, -1);
    ln.normalize();
    d.normalize();
    ASSERT_GT(d.dot(ln), 1.0) << "the case this test is about";
    EXPECT_NEAR(scene.shade(downOntoTop(), ctx).r, 1 / std::sqrt(3.0), 1e-12);
}

TEST(SceneShading, PointBehindAWideSpotIsUnlit) {
    // Cutoff 150 degrees: the cone reaches behind the spot, where the cosine is negative.
    Scene scene;
    TraceContext ctx(scene);
    Material m = blank();
    m.diffuse = WHITE;
    m.lightBackFaces = true;
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
    Light spot = pointLight(Point3D(0, 0, 5), WHITE);
    spot.isSpot = true;
    spot.spotDirection = Vector3D(std::sqrt(0.75), 0, 0.5); // 120 degrees from the point
    spot.spotCutoff = 150;
    spot.spotExponent = 0.5;
    scene.addLight(spot);
    const ColorRGB c = scene.shade(downOntoTop(), ctx);
    EXPECT_EQ(c, BLACK);
    EXPECT_FALSE(std::isnan(c.r));
    EXPECT_EQ(ctx.getRayCount(), 1u) << "no feeler for a point behind the spot";
}

TEST(SceneShading, TransparencyScalesTheLocalTerms) {
    struct Case {
        double transparency;
        bool retainAmbient, retainDiffuse, retainSpecular;
        ColorRGB expected;
    } cases[] = {
        // ambient 0.1 * 0.5, diffuse 0.6, specular 0.3 (light on the axis: lambda = sigma = 1)
        {0, false, false, false, {0.05 + 0.6 + 0.3, 0.05 + 0.6 + 0.3, 0.05 + 0.6 + 0.3}},
        {1, false, false, false, {0, 0, 0}},
        {1, false, true, false, {0.6, 0.6, 0.6}},
        {1, true, false, true, {0.05 + 0.3, 0.05 + 0.3, 0.05 + 0.3}},
        {0.5, false, false, false, {0.475, 0.475, 0.475}},
    };
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        scene.maxRecursionDepth = 1; // the local terms only
        Material m = blank();
        m.ambient = ColorRGB(0.5, 0.5, 0.5);
        m.diffuse = ColorRGB(0.6, 0.6, 0.6);
        m.specular = ColorRGB(0.3, 0.3, 0.3);
        m.transparency = c.transparency;
        m.retainAmbientColor = c.retainAmbient;
        m.retainDiffuseColor = c.retainDiffuse;
        m.retainSpecularReflection = c.retainSpecular;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        scene.addLight(pointLight(Point3D(0, 0, 4), WHITE));
        ctx.disableShadows();
        expectColour(scene.shade(downOntoTop(), ctx), c.expected);
    }
}

namespace {
// Records every ray of the tree below a primary ray.
void recordEverything(TraceContext& ctx) {
    ctx.enableRayRecording(1.0);
    ctx.getPathSegments().clear();
}

Vector3D direction(const PathSegment& s) {
    return s.to - s.from;
}
} // namespace

TEST(SceneShading, EqualSpeedsOfLightPassStraightThrough) {
    for (double speed : {1.0, 0.5}) {
        Scene scene;
        TraceContext ctx(scene);
        Material glass = blank();
        glass.transparency = 1;
        glass.speedOfLight = speed;
        glass.priority = 1; // above the air's 0, so its speed counts
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, glass));
        recordEverything(ctx);
        const Ray off(Point3D(0.5, 0, 5), Vector3D(0, 0, -1)); // off the centre
        scene.shade(off, ctx);
        // Inside the sphere, then out of it into empty space.
        ASSERT_EQ(ctx.pathSegments.size(), 2u) << speed;
        const Vector3D inside = direction(ctx.pathSegments[0]);
        const Vector3D out = direction(ctx.pathSegments[1]);
        if (speed == 1.0) {
            EXPECT_NEAR(inside.x, 0, 1e-12);
            EXPECT_NEAR(ctx.pathSegments[0].to.z, -std::sqrt(0.75), 1e-5);
            EXPECT_NEAR(out.x, 0, 1e-12);
            EXPECT_NEAR(out.z, -1, 1e-12);
        } else {
            EXPECT_LT(inside.x, -0.1) << "a slower medium bends the ray towards the normal";
        }
        EXPECT_EQ(ctx.getRayCount(), 3u);
    }
}

TEST(SceneShading, RefractionFollowsSnellsLaw) {
    // Entering a medium of speed 0.5 at 30 degrees: sin r = 0.5 * sin 30 = 0.25.
    Scene scene;
    TraceContext ctx(scene);
    Material glass = blank();
    glass.transparency = 1;
    glass.speedOfLight = 0.5;
    glass.priority = 1;
    scene.addObject(placed<Cube>(Vector3D(0, 0, -1), Vector3D(10, 10, 1), glass));
    recordEverything(ctx);
    const double s30 = 0.5, c30 = std::sqrt(0.75);
    scene.shade(Ray(Point3D(-s30, 0, c30), Vector3D(s30, 0, -c30)), ctx);
    ASSERT_GE(ctx.pathSegments.size(), 1u);
    Vector3D d = direction(ctx.pathSegments[0]);
    d.normalize();
    EXPECT_NEAR(d.x, 0.25, 1e-9);
    EXPECT_NEAR(d.z, -std::sqrt(1 - 0.0625), 1e-9);
}

TEST(SceneShading, TotalInternalReflectionAndDisabledRefraction) {
    // Leaving a slow medium at a grazing angle: nothing is transmitted, unless refraction is
    // disabled, when the ray goes straight on.
    for (bool disabled : {false, true}) {
        Scene scene;
        TraceContext ctx(scene);
        scene.background = ColorRGB(0, 1, 0);
        Material glass = blank();
        glass.transparency = 1;
        glass.speedOfLight = 0.5;
        glass.priority = 1;
        glass.disableRefraction = disabled;
        auto slab = placed<Cube>(Vector3D(0, 0, 0), Vector3D(10, 10, 1), glass);
        Ray inside(Point3D(0, 0, 0), Vector3D(std::cos(0.3), 0, std::sin(0.3)));
        inside.inside[0] = slab.get();
        inside.numInside = 1;
        inside.isInside = true;
        scene.addObject(std::move(slab));
        const ColorRGB c = scene.shade(inside, ctx);
        EXPECT_EQ(c, disabled ? ColorRGB(0, 1, 0) : BLACK) << disabled;
        EXPECT_EQ(ctx.getRayCount(), disabled ? 2u : 1u);
    }
}

TEST(SceneShading, PrioritiesChooseTheMedium) {
    // A ray inside a fast medium (speed 2) enters a slow object (speed 0.5): only a priority
    // above the medium's makes the object's speed count; at an equal priority the medium the
    // ray is already in stays, so the ray is not bent.
    struct Case {
        const char* what;
        int outerPriority, innerPriority;
        double eta; // c2 / c1
    } cases[] = {
        {"lower priority", 5, 1, 1},
        {"equal priority", 3, 3, 1},
        {"higher priority", 1, 5, 0.25},
    };
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        Material outer = blank();
        outer.speedOfLight = 2;
        outer.priority = c.outerPriority;
        Material inner = blank();
        inner.transparency = 1;
        inner.speedOfLight = 0.5;
        inner.priority = c.innerPriority;
        auto big = sphere(Vector3D(0, 0, 0), 50, outer);
        // 30 degrees onto the top face of the slab, inside the big sphere.
        Ray r(Point3D(-0.5, 0, std::sqrt(0.75)), Vector3D(0.5, 0, -std::sqrt(0.75)));
        r.inside[0] = big.get();
        r.numInside = 1;
        r.isInside = true;
        scene.addObject(placed<Cube>(Vector3D(0, 0, -1), Vector3D(10, 10, 1), inner));
        recordEverything(ctx);
        scene.shade(r, ctx);
        ASSERT_GE(ctx.pathSegments.size(), 1u) << c.what;
        Vector3D d = direction(ctx.pathSegments[0]);
        d.normalize();
        // Snell: sin r = eta * sin 30.
        EXPECT_NEAR(d.x, c.eta * 0.5, 1e-9) << c.what;
        EXPECT_LT(d.z, 0) << c.what;
    }
}

TEST(SceneShading, FiftyFirstNestedObjectIsNotEntered) {
    // 50 nested spheres of the surrounding speed, then a slow innermost one: the list is full,
    // so the ray is taken as not entering it and goes on unbent.
    for (int outer : {0, 50}) {
        Scene scene;
        TraceContext ctx(scene);
        scene.maxRecursionDepth = 400;
        Material clear = blank();
        clear.transparency = 1;
        for (int i = 0; i < outer; ++i) scene.addObject(sphere(Vector3D(0, 0, 0), 60.0 - i, clear));
        Material slow = clear;
        slow.speedOfLight = 0.5;
        slow.priority = 1;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, slow));
        recordEverything(ctx);
        scene.shade(Ray(Point3D(0.5, 0, 100), Vector3D(0, 0, -1)), ctx);
        bool bent = false;
        for (const PathSegment& s : ctx.pathSegments)
            if (std::fabs(direction(s).x) > 1e-9) bent = true;
        EXPECT_EQ(bent, outer == 0) << outer << " outer spheres";
        // In and out of every sphere, then away.
        EXPECT_EQ(ctx.getRayCount(), std::uint64_t(2 * (outer + 1) + 1));
    }
}

TEST(SceneShading, DepthOneTracesNothingSecondary) {
    Scene scene;
    TraceContext ctx(scene);
    scene.maxRecursionDepth = 1;
    Material m = blank();
    m.reflectivity = 0.5;
    m.transparency = 0.5;
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
    scene.shade(downOntoTop(), ctx);
    EXPECT_EQ(ctx.getRayCount(), 1u);
    scene.maxRecursionDepth = 2;
    ctx.resetRayCount();
    scene.shade(downOntoTop(), ctx);
    EXPECT_EQ(ctx.getRayCount(), 3u) << "one reflected and one transmitted ray";
}

TEST(SceneShading, ReplacingTextureIsShownUnlit) {
    struct Case {
        bool modulates;
        double transparency;
        bool retainAmbient;
        ColorRGB expected;
        std::uint64_t rays;
    } cases[] = {
        {false, 0, false, {0.2, 0.4, 0.6}, 1},
        {false, 0.5, false, {0.1, 0.2, 0.3}, 1},
        {false, 0.5, true, {0.2, 0.4, 0.6}, 1},
        // Modulating: ambient 0.1 * 0.5 * I plus diffuse 1 * I under a light on the axis.
        {true, 0, false, {0.2 * 1.05, 0.4 * 1.05, 0.6 * 1.05}, 2},
    };
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        scene.maxRecursionDepth = 1;
        Material m = blank();
        m.ambient = ColorRGB(0.5, 0.5, 0.5);
        m.diffuse = WHITE;
        m.transparency = c.transparency;
        m.retainAmbientColor = c.retainAmbient;
        m.proceduralTextureType = 2; // a radial gradient of one colour
        for (int i = 0; i < 6; ++i) m.proceduralTextureParams[i] = 0.2 * (i % 3 + 1);
        m.textureModulates = c.modulates;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        scene.addLight(pointLight(Point3D(0, 0, 4), WHITE));
        expectColour(scene.shade(downOntoTop(), ctx), c.expected);
        EXPECT_EQ(ctx.getRayCount(), c.rays) << "no feelers for an unlit surface";
    }
}

TEST(SceneShading, LightAttenuation) {
    struct Case {
        double constant, linear, quadratic, distance, factor;
    } cases[] = {{1, 0, 0, 4, 1},   {0, 0, 0, 4, 1},        {0, 1, 0, 4, 0.25},
                 {0, 1, 0, 0.5, 1}, {0, 0, 1, 4, 1.0 / 16}, {1, 1, 1, 1, 1.0 / 3},
                 {0.5, 0, 0, 4, 1}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        scene.globalAmbient = BLACK;
        Material m = blank();
        m.diffuse = WHITE;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        scene.addLight(pointLight(Point3D(0, 0, 1 + c.distance), WHITE));
        scene.lightAttenuation = {c.constant, c.linear, c.quadratic};
        EXPECT_NEAR(scene.shade(downOntoTop(), ctx).r, c.factor, 1e-12)
            << c.constant << " " << c.linear << " " << c.quadratic << " at " << c.distance;
    }
}

TEST(SceneShading, AtmosphereAndFog) {
    // The hit point is 2 from the eye.
    struct Case {
        double dn, sn, df, sf;
        double fs, fe;
        double expected; // red of a white surface blended towards black air and fog
    } cases[] = {{0, 1, 0, 1, 0, 0, 1},       {1, 1, 3, 0, 0, 0, 0.5},  {3, 0.8, 5, 0, 0, 0, 0.8},
                 {0, 1, 1, 0.25, 0, 0, 0.25}, {0, 1, 0, 1, 1, 5, 0.75}, {0, 1, 0, 1, 0, 2, 0},
                 {0, 1, 0, 1, 2, 4, 1}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        Material m = blank();
        m.emissive = WHITE;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        ctx.eyePoint = Point3D(0, 0, 3);
        scene.atmosphere = {c.dn, c.sn, c.df, c.sf, BLACK};
        scene.fog = {c.fs, c.fe, BLACK};
        EXPECT_NEAR(scene.shade(downOntoTop(), ctx).r, c.expected, 1e-12)
            << c.dn << " " << c.df << " fog " << c.fs << " " << c.fe;
    }
    // The blend goes towards the atmosphere's and the fog's colours.
    Scene scene;
    TraceContext ctx(scene);
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, blank()));
    ctx.eyePoint = Point3D(0, 0, 3);
    scene.atmosphere = {1, 1, 3, 0, ColorRGB(0, 0, 1)};
    scene.fog = {0, 4, ColorRGB(1, 0, 0)};
    expectColour(scene.shade(downOntoTop(), ctx), ColorRGB(0.5, 0, 0.25));
}

TEST(SceneShading, NearestHitTiesGoToTheEarlierObject) {
    Scene scene;
    TraceContext ctx(scene);
    Material a = blank(), b = blank();
    a.emissive = ColorRGB(1, 0, 0);
    b.emissive = ColorRGB(0, 1, 0);
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, a));
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, b));
    EXPECT_EQ(scene.shade(downOntoTop(), ctx), ColorRGB(1, 0, 0));
    Material c = blank();
    c.emissive = ColorRGB(0, 0, 1);
    scene.addObject(sphere(Vector3D(0, 0, 0.5), 1, c)); // nearer
    EXPECT_EQ(scene.shade(downOntoTop(), ctx), ColorRGB(0, 0, 1));
}

TEST(SceneShading, GlossyReflectionAveragesABundle) {
    // Reflected bundle rays all miss: each counts, none adds colour.
    Scene scene;
    TraceContext ctx(scene);
    Material m = blank();
    m.reflectivity = 1;
    m.glossStrength = 0.2;
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
    Ray r = downOntoTop();
    r.numSamples = 7;
    scene.shade(r, ctx);
    EXPECT_EQ(ctx.getRayCount(), 1u + 7u);
    r.numSamples = 1; // a bundle of one is a plain reflection
    ctx.resetRayCount();
    scene.shade(r, ctx);
    EXPECT_EQ(ctx.getRayCount(), 2u);
}

TEST(SceneShading, RandomDrawsOfRoughnessAndRecording) {
    // Roughness draws three numbers per hit; recording a primary ray draws one, and three
    // more for its colour when it is chosen.
    struct Case {
        double roughness;
        bool recordRays;
        double probability;
        int draws;
    } cases[] = {
        {0, false, 0, 0}, {0.1, false, 0, 3}, {0, true, 0, 1}, {0, true, 1, 4}, {0.1, true, 1, 7}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        Material m = blank();
        m.surfaceRoughness = c.roughness;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        if (c.recordRays) ctx.enableRayRecording(c.probability);
        seedRandom(11);
        for (int i = 0; i < c.draws; ++i) randomUnit();
        const double expectedNext = randomUnit();
        seedRandom(11);
        scene.shade(downOntoTop(), ctx);
        EXPECT_EQ(randomUnit(), expectedNext) << c.roughness << " " << c.recordRays;
    }
}

TEST(SceneShading, NormalRecording) {
    Scene scene;
    TraceContext ctx(scene);
    scene.addObject(sphere(Vector3D(0, 0, 0), 1, blank()));
    ctx.enableNormalRecording(1.0);
    scene.shade(downOntoTop(), ctx);
    ASSERT_EQ(ctx.pathSegments.size(), 1u);
    EXPECT_EQ(ctx.pathSegments[0].from, Point3D(0, 0, 1));
    EXPECT_EQ(ctx.pathSegments[0].to, Point3D(0, 0, 2));
    EXPECT_EQ(ctx.pathSegments[0].colour, ColorRGB(0, 0, 1));
}

TEST(SceneShading, FacingMirrorsWithAHugeDepthLimit) {
    // Two mirrors facing each other: every reflection hits the other one. However deep the
    // scene asks for, the recursion stops at the safe depth instead of overflowing the stack.
    Scene scene;
    TraceContext ctx(scene);
    scene.maxRecursionDepth = 100000;
    Material mirror = blank();
    mirror.reflectivity = 1;
    mirror.emissive = ColorRGB(0.001, 0, 0);
    scene.addObject(placed<Cube>(Vector3D(0, 0, 2), Vector3D(5, 5, 0.1), mirror));
    scene.addObject(placed<Cube>(Vector3D(0, 0, -2), Vector3D(5, 5, 0.1), mirror));
    const ColorRGB c = scene.shade(Ray(Point3D(0, 0, 0), Vector3D(0, 0, 1)), ctx);
    EXPECT_EQ(ctx.getRayCount(), std::uint64_t(MAX_SAFE_RECURSION_DEPTH));
    EXPECT_NEAR(c.r, 0.001 * MAX_SAFE_RECURSION_DEPTH, 1e-9);
}

namespace {
// A glass slab that notes the lowest stack address a hit test of it ran at.
class DepthProbeSlab : public Cube {
public:
    mutable std::uintptr_t lowest = UINTPTR_MAX;
    // Both ways in: the searches ask for the first record alone.
    bool hit(const Ray& ray, HitList& inter) const override {
        note();
        return Cube::hit(ray, inter);
    }
    bool firstHit(const Ray& ray, HitList& inter) const override {
        note();
        return Cube::firstHit(ray, inter);
    }
    [[gnu::noinline]] void note() const {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (here < lowest) lowest = here;
    }
};
} // namespace

TEST(SceneShading, TransmissionThroughManySlabsStopsAtTheSafeDepthOnASmallStack) {
    // 520 slabs of glass in a row: each entry and each exit is a level of transmission, so the
    // tree would be 1040 levels deep; it stops at the safe depth. The stack that takes is
    // measured: the depth limit is only safe while every level's frames stay small.
    Scene scene;
    TraceContext ctx(scene);
    scene.maxRecursionDepth = 100000;
    Material glass = blank();
    glass.transparency = 1;
    glass.emissive = ColorRGB(0, 0.001, 0);
    std::vector<const DepthProbeSlab*> slabs;
    for (int i = 0; i < 520; ++i) {
        auto slab = placed<DepthProbeSlab>(Vector3D(0, 0, 1 + 2 * i), Vector3D(5, 5, 0.5), glass);
        slabs.push_back(slab.get());
        scene.addObject(std::move(slab));
    }
    scene.prepareSearch();
    const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const ColorRGB c = scene.shade(Ray(Point3D(0, 0, -1), Vector3D(0, 0, 1)), ctx);
    EXPECT_EQ(ctx.getRayCount(), std::uint64_t(MAX_SAFE_RECURSION_DEPTH));
    EXPECT_NEAR(c.g, 0.001 * MAX_SAFE_RECURSION_DEPTH, 1e-9);

    std::uintptr_t lowest = UINTPTR_MAX;
    for (const DepthProbeSlab* p : slabs) lowest = std::min(lowest, p->lowest);
    const double perLevel = double(top - lowest) / MAX_SAFE_RECURSION_DEPTH;
    RecordProperty("stackBytesPerLevel", std::to_string(perLevel));
    std::cout << "transmission: " << perLevel << " bytes of stack per level\n";
    // 1000 levels within the 8 MB of the main thread, with room to spare, in every build.
    EXPECT_LT(perLevel, 6000);
}

TEST(SceneShading, SpecularDoesNotDependOnTheSideOfTheLight) {
    // The light 100 degrees from the normal: no diffuse light, but the halfway vector between
    // it and the eye is still on the surface's side, so the highlight shows.
    struct Case {
        double lightDegrees;
        bool backFaces;
    } cases[] = {{100, false}, {100, true}, {0, false}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        ctx.disableShadows(); // the sphere itself would hide a light below its horizon
        Material m = blank();
        m.diffuse = ColorRGB(1, 0, 0);
        m.specular = ColorRGB(0, 1, 0);
        m.specularExponent = 1;
        m.lightBackFaces = c.backFaces;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        const double a = c.lightDegrees * 3.141592653589793 / 180;
        const Vector3D Ld(std::sin(a), 0, std::cos(a));
        scene.addLight(pointLight(Point3D(0, 0, 1) + Ld * 5, WHITE));
        Vector3D H = Vector3D(0, 0, 1) + Ld;
        H.normalize();
        const double lambda = c.backFaces ? std::fabs(Ld.z) : Ld.z > 0 ? Ld.z : 0;
        const ColorRGB col = scene.shade(downOntoTop(), ctx);
        EXPECT_NEAR(col.r, lambda, 1e-12) << c.lightDegrees << " " << c.backFaces;
        EXPECT_NEAR(col.g, H.z, 1e-12) << c.lightDegrees << " " << c.backFaces;
        EXPECT_GT(col.g, 0.5);
    }
}

TEST(SceneShading, ShadowFeelerStartsInFrontOfTheSurface) {
    // The ray comes down from z = 1.2 onto the top of the sphere; a small blocker floats above
    // its start, between z = 1.25 and 1.45, under the light. A feeler that starts half a unit
    // back along the ray passes above the blocker; one from the surface meets it.
    struct Case {
        double epsilon;
        double light;
    } cases[] = {{0.5, 1}, {0.000001, 0}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        scene.shadowFeelerEpsilon = c.epsilon;
        Material m = blank();
        m.diffuse = WHITE;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        scene.addObject(sphere(Vector3D(0, 0, 1.35), 0.1, blank()));
        scene.addLight(pointLight(Point3D(0, 0, 5), WHITE));
        const ColorRGB col = scene.shade(Ray(Point3D(0, 0, 1.2), Vector3D(0, 0, -1)), ctx);
        EXPECT_NEAR(col.r, c.light, 1e-12) << c.epsilon;
    }
}

TEST(SceneShading, FeelersTakeTheRaysBundleSize) {
    struct Case {
        bool area;
        int samples;
        std::uint64_t rays;
    } cases[] = {{false, 6, 1 + 2}, {true, 6, 1 + 2 * 6}, {true, 1, 1 + 2}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        ctx.areaLightShadows = c.area;
        Material m = blank();
        m.diffuse = WHITE;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        scene.addLight(pointLight(Point3D(0, 0, 5), WHITE));
        scene.addLight(pointLight(Point3D(1, 0, 5), WHITE));
        Ray r = downOntoTop();
        r.numSamples = c.samples;
        scene.shade(r, ctx);
        EXPECT_EQ(ctx.getRayCount(), c.rays) << c.area << " " << c.samples;
    }
}

TEST(SceneShading, TexturesTintAmbientAndDiffuseButNotSpecular) {
    // Under a light on the axis (lambda = sigma = 1), with white ambient and diffuse colours:
    // C = 0.1 * tint + tint + 0.25. The triangle wave of width 4 at (0, 0, 1) is (0, 0, 0.5); the
    // procedural gradient of one colour is (0.2, 0.4, 0.6).
    struct Case {
        bool solid, flat;
        ColorRGB tint;
    } cases[] = {{false, false, {1, 1, 1}},
                 {true, false, {0, 0, 0.5}},
                 {false, true, {0.2, 0.4, 0.6}},
                 {true, true, {0, 0, 0.3}}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        scene.maxRecursionDepth = 1;
        Material m = blank();
        m.ambient = WHITE;
        m.diffuse = WHITE;
        m.specular = ColorRGB(0.25, 0.25, 0.25);
        m.specularExponent = 1;
        if (c.solid) {
            m.solidTextureType = 2;
            m.solidTextureParams[0] = 4;
        }
        if (c.flat) {
            m.proceduralTextureType = 2;
            for (int i = 0; i < 6; ++i) m.proceduralTextureParams[i] = 0.2 * (i % 3 + 1);
            m.textureModulates = true;
        }
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        scene.addLight(pointLight(Point3D(0, 0, 4), WHITE));
        expectColour(scene.shade(downOntoTop(), ctx), c.tint * 1.1 + ColorRGB(0.25, 0.25, 0.25));
    }
}

TEST(SceneShading, BundlesAverageTheirRays) {
    // Level 2 is the last: every secondary ray shows the emission of what it meets. A glossy
    // mirror inside a glowing room shows the room; a translucent glowing ball shows itself
    // through its far side. A bundle of n rays adds the same as one ray would.
    const ColorRGB glow(0.1, 0.2, 0.3), room(0.5, 0.5, 0.5);
    struct Case {
        bool glossy;
        int samples;
        ColorRGB expected;
        std::uint64_t rays;
    } cases[] = {
        {true, 5, glow + room * 0.8, 1 + 5},
        {true, 1, glow + room * 0.8, 1 + 1},
        {false, 5, glow * 1.6, 1 + 5},
        {false, 1, glow * 1.6, 1 + 1},
    };
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        scene.maxRecursionDepth = 2;
        Material m = blank();
        m.emissive = glow;
        if (c.glossy) {
            m.reflectivity = 0.8;
            m.glossStrength = 0.3;
        } else {
            m.transparency = 0.6;
            m.translucencyStrength = 0.3;
            m.disableRefraction = true;
        }
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        Material walls = blank();
        walls.emissive = room;
        if (c.glossy) scene.addObject(sphere(Vector3D(0, 0, 0), 10, walls));
        Ray r = downOntoTop();
        r.numSamples = c.samples;
        expectColour(scene.shade(r, ctx), c.expected);
        EXPECT_EQ(ctx.getRayCount(), c.rays) << c.glossy << " " << c.samples;
    }
}

TEST(SceneShading, SecondaryRaysStartOffTheSurface) {
    // A ray straight down meets the sphere at P = (0.6, 0, 0.8), where N = P. Recorded paths
    // show where the reflected ray (moved along the normal) and the transmitted ray (moved
    // along its own direction, straight down here) begin.
    struct Case {
        bool mirror;
        double epsilon;
        Point3D start;
    } cases[] = {{true, 0.5, {0.9, 0, 1.2}}, {false, 0.25, {0.6, 0, 0.55}}};
    for (const Case& c : cases) {
        Scene scene;
        TraceContext ctx(scene);
        Material m = blank();
        if (c.mirror) {
            m.reflectivity = 1;
            scene.reflectivityEpsilon = c.epsilon;
        } else {
            m.transparency = 1;
            scene.transparencyEpsilon = c.epsilon;
        }
        scene.maxRecursionDepth = 2;
        scene.addObject(sphere(Vector3D(0, 0, 0), 1, m));
        recordEverything(ctx);
        scene.shade(Ray(Point3D(0.6, 0, 3), Vector3D(0, 0, -1)), ctx);
        ASSERT_EQ(ctx.pathSegments.size(), 1u) << c.mirror;
        const Point3D from = ctx.pathSegments[0].from;
        EXPECT_NEAR(from.x, c.start.x, 1e-12) << c.mirror;
        EXPECT_NEAR(from.y, c.start.y, 1e-12) << c.mirror;
        EXPECT_NEAR(from.z, c.start.z, 1e-12) << c.mirror;
    }
}

TEST(SceneShading, RayTreeSharesOneColourDrawnBlueGreenRed) {
    // Between two facing mirrors: the primary ray draws whether it is recorded, then blue,
    // green and red; both reflections below it are drawn in that colour.
    seedRandom(31);
    randomUnit();
    const double b = randomUnit() / 2 + 0.5, g = randomUnit() / 2 + 0.5, r = randomUnit() / 2 + 0.5;
    ASSERT_NE(b, r);
    Scene scene;
    TraceContext ctx(scene);
    scene.maxRecursionDepth = 3;
    Material mirror = blank();
    mirror.reflectivity = 1;
    scene.addObject(placed<Cube>(Vector3D(0, 0, 2), Vector3D(5, 5, 0.1), mirror));
    scene.addObject(placed<Cube>(Vector3D(0, 0, -2), Vector3D(5, 5, 0.1), mirror));
    recordEverything(ctx);
    seedRandom(31);
    scene.shade(Ray(Point3D(0, 0, 0), Vector3D(0, 0, 1)), ctx);
    ASSERT_EQ(ctx.pathSegments.size(), 2u) << "the primary ray itself is not recorded";
    for (const PathSegment& s : ctx.pathSegments) EXPECT_EQ(s.colour, ColorRGB(r, g, b));
    EXPECT_NEAR(ctx.pathSegments[0].to.z, -1.9, 1e-9);
    EXPECT_NEAR(ctx.pathSegments[1].to.z, 1.9, 1e-9);
}

TEST(SceneShading, LeavingAMediumFindsTheSpeedOfWhatRemains) {
    // A ray inside a slab leaves it through its top face at 20 degrees: the ray bends by the
    // ratio of the speed it finds outside the slab to the speed inside.
    Material slabGlass = blank();
    slabGlass.transparency = 1;
    slabGlass.speedOfLight = 0.5;
    slabGlass.priority = 2;
    auto slab = placed<Cube>(Vector3D(0, 0, 0), Vector3D(10, 10, 1), slabGlass);
    Material water = blank(), oil = blank();
    water.speedOfLight = 0.8;
    water.priority = 1;
    oil.speedOfLight = 0.8;
    oil.priority = 2; // the slab's priority: the earlier entry decides
    const auto waterBall = sphere(Vector3D(0, 0, 0), 50, water);
    const auto oilBall = sphere(Vector3D(0, 0, 0), 50, oil);
    const GeometricObject* s = slab.get();
    struct Case {
        const char* what;
        std::vector<const GeometricObject*> inside;
        double eta;
    } cases[] = {
        {"into the air", {s}, 2},
        {"into the water around it", {waterBall.get(), s}, 1.6},
        {"the first of two entries removed", {s, oilBall.get(), s}, 1.6},
        {"not entered, so the medium stays", {waterBall.get()}, 1},
    };
    Scene scene;
    TraceContext ctx(scene);
    scene.addObject(std::move(slab));
    const double i = 20 * 3.141592653589793 / 180;
    for (const Case& c : cases) {
        Ray r(Point3D(0, 0, 0), Vector3D(std::sin(i), 0, std::cos(i)));
        for (const GeometricObject* o : c.inside) r.inside[r.numInside++] = o;
        r.isInside = true;
        recordEverything(ctx);
        scene.shade(r, ctx);
        ASSERT_EQ(ctx.pathSegments.size(), 1u) << c.what;
        Vector3D d = direction(ctx.pathSegments[0]);
        d.normalize();
        EXPECT_NEAR(d.x, c.eta * std::sin(i), 1e-12) << c.what;
        EXPECT_GT(d.z, 0) << c.what;
    }
}
