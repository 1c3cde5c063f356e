// The shapes' own firstHit against the first record of their hit, over random rays.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "ObjectFixtures.h"
#include "objects/Cube.h"
#include "objects/Sphere.h"
#include "objects/Torus.h"
#include "support/HitSupport.h"

using namespace objtest;
using testsupport::sameRecord;

namespace {

std::unique_ptr<Torus> torus(double tube, double ring, const Pose& pl) {
    auto t = std::make_unique<Torus>();
    t->tubeRadius = tube;
    t->ringRadius = ring;
    place(*t, pl);
    return t;
}

} // namespace

// The searches take firstHit's record for hit's first one: the same answer, the same record to
// the last bit, also for rays that start on the surface (shadow feelers) and inside the solid.
TEST(FirstHit, IsTheFirstRecordOfHit) {
    const Pose turned{Vector3D(0.3, -0.2, 1), 30, Vector3D(1, 1, 0), Vector3D(1.5, 0.7, 1.1)};
    const Pose flat{Vector3D(0, 0, 0), 0, Vector3D(0, 0, 1), Vector3D(6, 0.1, 6)};
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Primitive>()> make;
        double size; // the rays start within 3 sizes and aim within 1.2 sizes of the centre
    } cases[] = {
        {"torus", [] { return torus(0.3, 0.9, {}); }, 1.2},
        {"torus turned and stretched", [&] { return torus(0.25, 1, turned); }, 2},
        {"thin tube", [] { return torus(0.01, 1, {}); }, 1},
        {"spindle torus", [] { return torus(1, 0.5, {}); }, 1.5},
        {"large torus", [] { return torus(3e7, 1e8, {}); }, 1.3e8},
        {"cube", [] { return make<Cube>(); }, 1},
        {"cube turned and stretched", [&] { return make<Cube>(turned); }, 2},
        {"floor slab", [&] { return make<Cube>(flat); }, 6},
        {"sphere", [] { return make<Sphere>(); }, 1},
        {"sphere turned and stretched", [&] { return make<Sphere>(turned); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Primitive> obj = c.make();
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(-1, 1);
        int hits = 0, fromSurface = 0;
        for (int i = 0; i < 4000; ++i) {
            const Point3D s(3 * c.size * u(rng), 3 * c.size * u(rng), 3 * c.size * u(rng));
            const Point3D aim(1.2 * c.size * u(rng), 1.2 * c.size * u(rng), 1.2 * c.size * u(rng));
            const Ray ray(s, aim - s);
            HitList all, first;
            const bool any = obj->hit(ray, all) && all.numHits > 0;
            ASSERT_EQ(obj->firstHit(ray, first) && first.numHits > 0, any) << "ray " << i;
            if (!any) continue;
            ++hits;
            EXPECT_TRUE(sameRecord(first.hits[0], all.hits[0])) << "ray " << i;
            // From each hit on to a random point: a feeler from the surface, or a ray inside.
            const Point3D on = ray.start + ray.dir * all.hits[0].hitTime;
            const Point3D to(3 * c.size * u(rng), 3 * c.size * u(rng), 3 * c.size * u(rng));
            const Ray feeler(on, to - on);
            HitList allFrom, firstFrom;
            const bool anyFrom = obj->hit(feeler, allFrom) && allFrom.numHits > 0;
            ASSERT_EQ(obj->firstHit(feeler, firstFrom) && firstFrom.numHits > 0, anyFrom);
            if (!anyFrom) continue;
            ++fromSurface;
            EXPECT_TRUE(sameRecord(firstFrom.hits[0], allFrom.hits[0])) << "feeler " << i;
        }
        EXPECT_GT(hits, 50); // the thin tube has the fewest
        EXPECT_GT(fromSurface, 30);
    }
}
