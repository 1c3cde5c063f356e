// The torus: tabled rays, normals against the gradient, extent and bounds, texture coordinates,
// the accuracy of its hits over thousands of rays from near and far, and degenerate sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "math/ScalarFunctions.h"
#include "objects/BoxExtent.h"
#include "objects/Torus.h"
#include "scene/Scene.h"

using namespace objtest;

namespace {

std::unique_ptr<Torus> torus(double tube, double ring, const Pose& pl = {}) {
    auto t = std::make_unique<Torus>();
    t->tubeRadius = tube;
    t->ringRadius = ring;
    place(*t, pl);
    return t;
}

// The torus's implicit function and its gradient, written out here on their own.
double torusF(double r, double R, const Point3D& p) {
    const double s = p.x * p.x + p.y * p.y + p.z * p.z + R * R - r * r;
    return s * s - 4 * R * R * (p.x * p.x + p.y * p.y);
}
Vector3D torusGradient(double r, double R, const Point3D& p) {
    const double s = p.x * p.x + p.y * p.y + p.z * p.z + R * R - r * r;
    return {4 * s * p.x - 8 * R * R * p.x, 4 * s * p.y - 8 * R * R * p.y, 4 * s * p.z};
}

// Distance of a point from the ring circle.
double ringDistance(double R, const Point3D& p) {
    return std::hypot(std::hypot(p.x, p.y) - R, p.z);
}

struct Expected {
    double t;
    bool entering;
    Vector3D normal;
};

void checkRecords(const Torus& obj, const Ray& ray, const std::vector<Expected>& want) {
    HitList inter;
    const bool hit = obj.hit(ray, inter);
    ASSERT_EQ(hit, !want.empty());
    if (!hit) return;
    ASSERT_EQ(inter.numHits, int(want.size()));
    const Ray local = transformRay(obj.inverseTransformation, ray);
    for (int i = 0; i < inter.numHits; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const HitRecord& h = inter.hits[i];
        EXPECT_NEAR(h.hitTime, want[std::size_t(i)].t, 1e-12);
        EXPECT_EQ(h.isEntering, want[std::size_t(i)].entering);
        expectNear(h.hitNormal, want[std::size_t(i)].normal, 1e-12);
        EXPECT_EQ(h.hitObject, &obj);
        EXPECT_EQ(h.surface, 0);
        EXPECT_EQ(h.hitPoint, local.pointAt(h.hitTime));
    }
}

} // namespace

TEST(TorusHit, TabledRays) {
    auto t = torus(0.5, 1);
    const Vector3D minusX(-1, 0, 0), plusX(1, 0, 0);
    SCOPED_TRACE("through both tubes");
    checkRecords(
        *t, Ray(Point3D(-3, 0, 0), Vector3D(1, 0, 0)),
        {{1.5, true, minusX}, {2.5, false, plusX}, {3.5, true, minusX}, {4.5, false, plusX}});
    // Started inside the tube: the flags alternate from the first positive root on.
    checkRecords(*t, Ray(Point3D(-1, 0, 0), Vector3D(1, 0, 0)),
                 {{0.5, true, plusX}, {1.5, false, minusX}, {2.5, true, plusX}});
    // Down through the tube at x = 1 (top and bottom), and along the axis through the hole.
    checkRecords(*t, Ray(Point3D(1, 0, 2), Vector3D(0, 0, -2)),
                 {{0.75, true, {0, 0, 1}}, {1.25, false, {0, 0, -1}}});
    checkRecords(*t, Ray(Point3D(0, 0, 5), Vector3D(0, 0, -1)), {});
    checkRecords(*t, Ray(Point3D(-3, 0, 0.6), Vector3D(1, 0, 0)), {}); // above the tube
    checkRecords(*t, Ray(Point3D(3, 0, 0), Vector3D(1, 0, 0)), {});    // torus behind
    checkRecords(*t, Ray(Point3D(0, 0, 0), Vector3D(0, 0, 0)), {});    // no direction
}

TEST(TorusHit, TransformedTorusReportsObjectSpaceRecords) {
    // Stood up about x, ring radius 2 by scaling, moved to (5, 0, 0).
    Pose pl;
    pl.translate = Vector3D(5, 0, 0);
    pl.angle = 90;
    pl.axis = Vector3D(1, 0, 0);
    pl.scale = Vector3D(2, 2, 2);
    auto t = torus(0.25, 1, pl);
    // A world ray along x in the torus's plane (now the xz plane), through its centre.
    const Ray ray(Point3D(0, 0, 0), Vector3D(1, 0, 0));
    HitList inter;
    ASSERT_TRUE(t->hit(ray, inter));
    ASSERT_EQ(inter.numHits, 4);
    const double want[4] = {2.5, 3.5, 6.5, 7.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(inter.hits[i].hitTime, want[i], 1e-12);
        EXPECT_EQ(inter.hits[i].isEntering, i % 2 == 0);
        expectNear(worldNormal(inter.hits[i]), Vector3D(i % 2 == 0 ? -1 : 1, 0, 0), 1e-12);
    }
    // A ray that misses the extent is not looked at further.
    EXPECT_FALSE(t->hit(Ray(Point3D(0, 10, 0), Vector3D(1, 0, 0)), inter));
}

TEST(TorusNormal, FollowsTheGradientOnTheSurface) {
    struct Case {
        std::string name;
        double r, R;
    } cases[] = {{"ring torus", 0.5, 1}, {"thin", 0.05, 2}, {"horn", 1, 1}, {"spindle", 1, 0.4}};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> angle(0, 2 * PI);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = torus(c.r, c.R);
        for (int i = 0; i < 200; ++i) {
            // A point of the tube circle around the ring at one side, or (a spindle's inner
            // part) of the circle around the opposite side that reaches across the axis.
            const double u = angle(rng), v = angle(rng);
            const double rho = c.R + c.r * std::cos(v);
            const Point3D p(std::cos(u) * rho, std::sin(u) * rho, c.r * std::sin(v));
            if (std::hypot(p.x, p.y) < 1e-6) continue;
            const Vector3D g = torusGradient(c.r, c.R, p);
            if (g.length() < 1e-9) continue; // the horn torus's centre
            expectNear(normalized(t->normalAt(p)), normalized(g), 1e-9);
        }
    }
}

TEST(TorusExtent, EnclosesTheTorusAxisAlignedWhateverItsTurn) {
    struct Case {
        std::string name;
        Pose pl;
    } cases[] = {
        {"untransformed", {}},
        {"turned 30 degrees about x and moved", {{1, 2, 3}, 30, {1, 0, 0}, {1, 1, 1}}},
        {"turned about a skew axis and stretched", {{-4, 0, 2}, 55, {1, 2, 3}, {2, 0.5, 1}}},
    };
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> angle(0, 2 * PI);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = torus(0.3, 1.2, c.pl);
        const auto* box = dynamic_cast<const BoxExtent*>(t->extent.get());
        ASSERT_NE(box, nullptr);
        // The eight corners of the torus's own box, transformed, widened by 0.05.
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (int i = 0; i < 8; ++i) {
            const Point3D q =
                transformPoint(t->transformation,
                               Point3D(i & 1 ? 1.5 : -1.5, i & 2 ? 1.5 : -1.5, i & 4 ? 0.3 : -0.3));
            const double x[3] = {q.x, q.y, q.z};
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], x[k]), hi[k] = std::max(hi[k], x[k]);
        }
        EXPECT_NEAR(box->xMin, lo[0] - 0.05, 1e-12);
        EXPECT_NEAR(box->xMax, hi[0] + 0.05, 1e-12);
        EXPECT_NEAR(box->yMin, lo[1] - 0.05, 1e-12);
        EXPECT_NEAR(box->yMax, hi[1] + 0.05, 1e-12);
        EXPECT_NEAR(box->zMin, lo[2] - 0.05, 1e-12);
        EXPECT_NEAR(box->zMax, hi[2] + 0.05, 1e-12);
        // Every surface point lies inside.
        for (int i = 0; i < 500; ++i) {
            const double u = angle(rng), v = angle(rng);
            const double rho = 1.2 + 0.3 * std::cos(v);
            const Point3D w =
                transformPoint(t->transformation,
                               Point3D(rho * std::cos(u), rho * std::sin(u), 0.3 * std::sin(v)));
            EXPECT_TRUE(w.x >= box->xMin && w.x <= box->xMax && w.y >= box->yMin &&
                        w.y <= box->yMax && w.z >= box->zMin && w.z <= box->zMax);
        }
    }
}

TEST(TorusExtent, LocalBoundsHoldEveryHit) {
    auto t = torus(-0.4, 1.5); // a negative radius counts by its magnitude
    Box box;
    ASSERT_TRUE(t->localBounds(box));
    EXPECT_NEAR(box.hi[0], 1.9, 1e-6);
    EXPECT_NEAR(box.lo[1], -1.9, 1e-6);
    EXPECT_NEAR(box.hi[2], 0.4, 1e-6);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const Point3D s(u(rng) * 5, u(rng) * 5, u(rng) * 5);
        const Point3D aim(u(rng) * 2, u(rng) * 2, u(rng) * 0.5);
        HitList inter;
        if (!t->hit(Ray(s, aim - s), inter)) continue;
        for (int k = 0; k < inter.numHits; ++k) {
            const Point3D& p = inter.hits[k].hitPoint;
            ++hits;
            EXPECT_TRUE(p.x >= box.lo[0] && p.x <= box.hi[0] && p.y >= box.lo[1] &&
                        p.y <= box.hi[1] && p.z >= box.lo[2] && p.z <= box.hi[2]);
        }
    }
    EXPECT_GT(hits, 1000);
}

TEST(TorusSurfaceCoordinates, AngleAroundTheAxisAndAroundTheTube) {
    Torus t; // r 0.5, R 1
    struct Case {
        std::string name;
        Point3D p;
        double u, v;
    } cases[] = {
        {"inner equator", {0.5, 0, 0}, 0, 0},
        {"bottom", {1, 0, -0.5}, 0, 0.25},
        {"outer equator", {1.5, 0, 0}, 0, 0.5},
        {"top", {1, 0, 0.5}, 0, 0.75},
        {"a quarter round the axis", {0, 1.5, 0}, 0.25, 0.5},
        {"half round, on the bottom", {-1, 0, -0.5}, 0.5, 0.25},
        {"beyond the tube inside (clamped)", {0.2, 0, 0}, 0, 0},
        {"beyond the tube outside (clamped)", {-1.8, 0, 0}, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitRecord h;
        h.hitPoint = c.p;
        double u = -1, v = -1;
        t.surfaceCoordinates(h, u, v);
        EXPECT_NEAR(u, c.u, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
    }
}

namespace {

// How often a ray (half-line from t = 0) crosses the tube surface, decided from the distance
// of its points to the ring circle alone: the distance's extrema along the ray are found by
// sampling and refining, and a crossing lies between two neighbouring extrema on opposite
// sides of r. A ray whose extremum lies within slack of r grazes the tube and has no sure
// count.
struct Crossings {
    int count = 0;
    bool grazing = false;
    double nearest = 1e300;    // the least distance to the circle
    double shallowest = 1e300; // the largest of the distance's minima: the other tube's
};

Crossings crossings(double r, double R, const Point3D& s, const Vector3D& d, double slack) {
    Crossings c;
    const double dd = dot(d, d), t0 = -dot(s, d) / dd;
    const Point3D m = s + d * t0;
    const double reach = R + r, mm = dot(m, m);
    if (mm >= reach * reach) return c;
    const double half = std::sqrt((reach * reach - mm) / dd);
    const double tA = std::max(0.0, t0 - half), tB = t0 + half;
    if (tB <= 0) return c;
    auto g = [&](double t) { return ringDistance(R, s + d * t); };
    const int N = 600;
    std::vector<double> values(N + 1);
    for (int i = 0; i <= N; ++i) values[std::size_t(i)] = g(tA + (tB - tA) * i / N);
    std::vector<double> extrema = {values[0]};
    for (int i = 1; i < N; ++i) {
        const double a = values[std::size_t(i - 1)], b = values[std::size_t(i)],
                     e = values[std::size_t(i + 1)];
        const bool minimum = b <= a && b < e, maximum = b >= a && b > e;
        if (!minimum && !maximum) continue;
        double lo = tA + (tB - tA) * (i - 1) / N, hi = tA + (tB - tA) * (i + 1) / N;
        for (int k = 0; k < 100; ++k) {
            const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
            if ((g(m1) < g(m2)) == minimum)
                hi = m2;
            else
                lo = m1;
        }
        extrema.push_back(g((lo + hi) / 2));
        if (minimum)
            c.shallowest =
                c.shallowest == 1e300 ? extrema.back() : std::max(c.shallowest, extrema.back());
    }
    extrema.push_back(values[N]);
    for (std::size_t i = 0; i < extrema.size(); ++i) {
        c.nearest = std::min(c.nearest, extrema[i]);
        if (std::fabs(extrema[i] - r) < slack) c.grazing = true;
        if (i > 0 && (extrema[i - 1] - r) * (extrema[i] - r) < 0) ++c.count;
    }
    return c;
}

struct Tally {
    int rays = 0, crossing = 0, grazing = 0, records = 0;
    double worstResidual = 0;
};

// The records of one object-space ray against the independent count, and every hit point on
// the surface: |F| over |grad F| is the distance to it to first order, in ring radii here.
void checkRay(const Torus& t, const Point3D& s, const Vector3D& d, Tally& tally) {
    const double r = t.tubeRadius, R = t.ringRadius;
    HitList inter;
    if (!t.hitLocal(s, d, inter)) inter.numHits = 0;
    const Crossings c = crossings(r, R, s, d, 1e-9 * r);
    ++tally.rays;
    for (int i = 0; i < inter.numHits; ++i) {
        const Point3D& p = inter.hits[i].hitPoint;
        const double residual = std::fabs(torusF(r, R, p)) / torusGradient(r, R, p).length() / R;
        tally.worstResidual = std::max(tally.worstResidual, residual);
        EXPECT_LT(residual, 1e-6) << "start (" << s.x << ", " << s.y << ", " << s.z << ")";
    }
    tally.records += inter.numHits;
    if (c.grazing) {
        ++tally.grazing;
        return;
    }
    if (c.count > 0) ++tally.crossing;
    EXPECT_EQ(inter.numHits, c.count)
        << "start (" << s.x << ", " << s.y << ", " << s.z << ") direction (" << d.x << ", " << d.y
        << ", " << d.z << ") nearest " << c.nearest;
}

} // namespace

TEST(TorusAccuracy, HitsLieOnTheSurfaceAndNoCrossingIsMissed) {
    const double r = 0.5, R = 1;
    auto t = torus(r, R);
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> u(-1, 1);
    auto randomUnit = [&] {
        Vector3D w;
        do w = Vector3D(u(rng), u(rng), u(rng));
        while (w.length() > 1 || w.length() < 0.1);
        return normalized(w);
    };
    for (double distance : {3.0, 10.0, 100.0, 1000.0}) {
        SCOPED_TRACE("eye at " + std::to_string(distance) + " ring radii");
        Tally tally;
        for (int k = 0; k < 40; ++k) {
            // Eyes all round, some on the axis and some in the torus's plane.
            Vector3D w = randomUnit();
            if (k % 8 == 0) w = Vector3D(0, 0, k % 16 == 0 ? 1 : -1);
            if (k % 8 == 1) w = normalized(Vector3D(w.x, w.y, 0));
            const Point3D eye(w.x * distance * R, w.y * distance * R, w.z * distance * R);
            const Vector3D toCentre = Point3D(0, 0, 0) - eye;

            // At random points of the torus's box, and through its centre.
            for (int j = 0; j < 8; ++j) {
                const Point3D aim(u(rng) * 1.6, u(rng) * 1.6, u(rng) * 0.6);
                checkRay(*t, eye, aim - eye, tally);
            }
            checkRay(*t, eye, toCentre, tally);

            // Across the silhouettes, outer and inner: in a plane of rays through the eye,
            // where the nearest distance to the ring crosses r, just inside and just outside;
            // and where a ray that crosses one side of the tube grazes the other side.
            Vector3D side = randomUnit();
            side = normalized(side - toCentre * (dot(side, toCentre) / dot(toCentre, toCentre)));
            for (bool otherSide : {false, true}) {
                auto distanceAt = [&](double a) {
                    const Crossings c = crossings(r, R, eye, toCentre + side * a, 0);
                    return otherSide ? c.shallowest : c.nearest;
                };
                double previous = distanceAt(0), pa = 0;
                for (int i = 1; i <= 40; ++i) {
                    const double a = 1.7 * i / 40, now = distanceAt(a);
                    if (previous < 1e300 && now < 1e300 && (previous - r) * (now - r) < 0) {
                        double lo = pa, hi = a;
                        const bool loInside = previous < r;
                        for (int b = 0; b < 55; ++b) {
                            const double mid = (lo + hi) / 2;
                            ((distanceAt(mid) < r) == loInside ? lo : hi) = mid;
                        }
                        for (double offset : {1e-2, 1e-4, 1e-6, 1e-8})
                            for (double sign : {-1.0, 1.0})
                                checkRay(*t, eye, toCentre + side * (lo * (1 + sign * offset)),
                                         tally);
                    }
                    previous = now;
                    pa = a;
                }
            }

            // Parallel to the axis through the tube and the hole, and along it with tiny
            // offsets.
            const Point3D top(u(rng) * 1.7, u(rng) * 1.7, distance * R);
            checkRay(*t, top, Vector3D(0, 0, -1), tally);
            for (double offset : {0.0, 1e-12, 1e-6})
                checkRay(*t, Point3D(offset, offset / 2, -distance * R), Vector3D(offset, 0, 1),
                         tally);
        }
        EXPECT_GT(tally.rays, 800);
        EXPECT_GT(tally.crossing, 200);
        std::ostringstream worst;
        worst << tally.worstResidual;
        RecordProperty("worst_residual_at_" + std::to_string(int(distance)), worst.str());
    }
}

TEST(TorusAccuracy, TurnedTorusFromAfarAlongItsSilhouette) {
    // World rays from 500 units against a torus turned 30 degrees and moved: the world part
    // adds its own rounding, the records must still lie on the surface.
    Pose pl;
    pl.translate = Vector3D(2, -1, 0.5);
    pl.angle = 30;
    pl.axis = Vector3D(1, 0, 0);
    auto t = torus(0.25, 1, pl);
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> u(-1, 1);
    int records = 0;
    for (int i = 0; i < 3000; ++i) {
        const Point3D eye(500 * u(rng), 500 * u(rng), 500);
        // Aim at points near the tube's surface, where the rays graze.
        const double a = PI * u(rng), b = PI * u(rng), e = 1 + 1e-4 * u(rng);
        const Point3D local((1 + 0.25 * e * std::cos(b)) * std::cos(a),
                            (1 + 0.25 * e * std::cos(b)) * std::sin(a), 0.25 * e * std::sin(b));
        const Point3D aim = transformPoint(t->transformation, local);
        HitList inter;
        if (!t->hit(Ray(eye, aim - eye), inter)) continue;
        for (int k = 0; k < inter.numHits; ++k) {
            const Point3D& p = inter.hits[k].hitPoint;
            EXPECT_LT(std::fabs(torusF(0.25, 1, p)) / torusGradient(0.25, 1, p).length(), 1e-6);
            ++records;
        }
    }
    EXPECT_GT(records, 2000);
}

namespace {

// What a torus of degenerate sizes gives to rays from around it, at a distance in proportion
// to its size: nothing that is not finite, and no hit outside its bounds.
struct Outcome {
    int rays = 0, hitRays = 0, records = 0;
};

Outcome shootAround(const Torus& t, double size) {
    Outcome o;
    Box box;
    const bool bounded = t.localBounds(box);
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 3000; ++i) {
        const Point3D s(3 * size * u(rng), 3 * size * u(rng), 3 * size * u(rng));
        const Point3D aim(1.2 * size * u(rng), 1.2 * size * u(rng), 0.6 * size * u(rng));
        // The direction of unit length, computed without squaring sizes of 1e300.
        Vector3D d = aim - s;
        const double m = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
        d = normalized(d / m);
        HitList inter;
        ++o.rays;
        if (!t.hitLocal(s, d, inter)) continue;
        ++o.hitRays;
        for (int k = 0; k < inter.numHits; ++k) {
            const HitRecord& h = inter.hits[k];
            ++o.records;
            EXPECT_TRUE(std::isfinite(h.hitTime) && h.hitTime > 0);
            EXPECT_TRUE(std::isfinite(h.hitPoint.x + h.hitPoint.y + h.hitPoint.z));
            EXPECT_NEAR(h.hitNormal.length(), 1, 1e-12);
            EXPECT_TRUE(bounded);
            for (int a = 0; a < 3; ++a) {
                const double x = a == 0 ? h.hitPoint.x : (a == 1 ? h.hitPoint.y : h.hitPoint.z);
                EXPECT_TRUE(x >= box.lo[a] && x <= box.hi[a]);
            }
            if (k > 0) {
                EXPECT_GE(h.hitTime, inter.hits[k - 1].hitTime);
            }
        }
    }
    return o;
}

} // namespace

TEST(TorusDegenerateSizes, GiveFiniteRecordsOrNone) {
    struct Case {
        std::string name;
        double tube, ring;
        bool hits;
    } cases[] = {
        {"tube 0: a circle without area", 0, 1, false},
        {"both 0", 0, 0, false},
        {"ring 0: a sphere", 0.5, 0, true},
        {"tube wider than the ring", 1, 0.5, true},
        {"horn torus", 1, 1, true},
        {"negative tube", -0.5, 1, true},
        {"negative ring", 0.5, -1, true},
        {"both 1e-300", 1e-300, 1e-300, true},
        {"both 1e300", 1e300, 1e300, true},
        {"tube 1e-300 beside ring 1", 1e-300, 1, false},
        {"tube 1 beside ring 1e-300", 1, 1e-300, true},
        {"tube 1e300 beside ring 1", 1e300, 1, true},
        {"tube 0.5 beside ring 1e300", 0.5, 1e300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Torus t;
        t.tubeRadius = c.tube;
        t.ringRadius = c.ring;
        t.makeExtent();
        const double size = std::max({std::fabs(c.tube), std::fabs(c.ring), 1e-300});
        const Outcome o = shootAround(t, size);
        EXPECT_EQ(o.hitRays > 0, c.hits) << o.hitRays << " of " << o.rays;
    }
}

TEST(TorusDegenerateSizes, ShapesTheyStandFor) {
    const Ray alongX(Point3D(-3, 0, 0), Vector3D(1, 0, 0));
    struct Case {
        std::string name;
        double tube, ring;
        std::vector<double> times;
    } cases[] = {
        // Ring 0: the sphere of the tube's radius, entered and left once.
        {"ring 0", 0.5, 0, {2.5, 3.5}},
        // A spindle: the outer surface, and the inner one that the tube around the opposite
        // side of the ring makes across the axis.
        {"spindle", 1, 0.5, {1.5, 2.5, 3.5, 4.5}},
        // Signs do not matter.
        {"negative sizes", -0.5, -1, {1.5, 2.5, 3.5, 4.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = torus(c.tube, c.ring);
        HitList inter;
        ASSERT_TRUE(t->hit(alongX, inter));
        ASSERT_EQ(inter.numHits, int(c.times.size()));
        for (int i = 0; i < inter.numHits; ++i) {
            EXPECT_NEAR(inter.hits[i].hitTime, c.times[std::size_t(i)], 1e-9);
            EXPECT_EQ(inter.hits[i].isEntering, i % 2 == 0);
            // The normal leaves the solid: against the ray when entering.
            EXPECT_EQ(dot(inter.hits[i].hitNormal, alongX.dir) < 0, inter.hits[i].isEntering);
        }
    }
    // Sizes of 1e-300 and 1e300 give the unit torus's hits, scaled.
    for (double scale : {1e-300, 1e300}) {
        SCOPED_TRACE(scale);
        Torus t;
        t.tubeRadius = 0.5 * scale;
        t.ringRadius = scale;
        HitList inter;
        ASSERT_TRUE(t.hitLocal(Point3D(-3 * scale, 0, 0), Vector3D(1, 0, 0), inter));
        ASSERT_EQ(inter.numHits, 4);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(inter.hits[i].hitTime / scale, 1.5 + i, 1e-12);
    }
}

TEST(TorusDegenerateSizes, NearlySphericalSpindleKeepsBothSurfaces) {
    // Ring 1e-4 of the tube: the outer and the inner surface lie 2e-4 apart, and the quartic's
    // roots come in close pairs that its closed form alone places between the two.
    const double r = 1, R = 1e-4;
    auto t = torus(r, R);
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> u(-1, 1);
    int fours = 0;
    for (int i = 0; i < 2000; ++i) {
        const Point3D s(3 * u(rng), 3 * u(rng), 3 * u(rng));
        const Point3D aim(0.9 * u(rng), 0.9 * u(rng), 0.9 * u(rng));
        HitList inter;
        if (!t->hit(Ray(s, aim - s), inter)) continue;
        if (inter.numHits == 4) ++fours;
        for (int k = 0; k < inter.numHits; ++k) {
            const Point3D& p = inter.hits[k].hitPoint;
            const double rho = std::hypot(p.x, p.y);
            const double outer = std::hypot(rho - R, p.z) - r, inner = std::hypot(rho + R, p.z) - r;
            EXPECT_LT(std::min(std::fabs(outer), std::fabs(inner)), 1e-9);
        }
    }
    EXPECT_GT(fours, 1000); // through the inner surface, in and out
}

TEST(TorusDegenerateSizes, ShadeWithoutNaN) {
    const std::vector<std::pair<double, double>> sizes = {
        {0, 1},           {0.5, 0},       {1, 0.5},   {-0.5, 1},
        {1e-300, 1e-300}, {1e300, 1e300}, {1e300, 1}, {0.5, 1e300}};
    for (const auto& [tube, ring] : sizes) {
        SCOPED_TRACE(std::to_string(tube) + " " + std::to_string(ring));
        Scene scene;
        auto t = torus(tube, ring);
        t->material.reflectivity = 0.3;
        t->material.transparency = 0.3;
        scene.addObject(std::move(t));
        Light l;
        l.position = Point3D(3, 4, 5);
        l.colour = WHITE;
        scene.addLight(l);
        scene.prepareSearch();
        TraceContext ctx(scene);
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                const ColorRGB c = scene.shade(
                    Ray(Point3D(0.3, -0.5, 3), Vector3D(i / 20.0 - 1, j / 20.0 - 1, -1)), ctx);
                EXPECT_TRUE(std::isfinite(c.r + c.g + c.b));
            }
    }
}
