// Ray bundles for soft shadows, glossy reflection and translucency.
#include "math/Ray.h"

#include <cmath>

#include "math/Random.h"
#include "math/ScalarFunctions.h"

namespace {

// The directions of a bundle's circle for n rays, computed as each bundle would compute them:
// the bundles of a run nearly all have the same size. Per thread, for parallel workers.
struct BundleCircle {
    int n = 0;
    std::vector<double> cosines, sines;

    void fit(int rays) {
        if (rays == n) return;
        cosines.clear();
        sines.clear();
        for (int i = 0; i <= rays - 2; ++i) {
            const double alpha = i * 2 * PI / (rays - 1);
            cosines.push_back(std::cos(alpha));
            sines.push_back(std::sin(alpha));
        }
        n = rays;
    }
};
thread_local BundleCircle circle;

} // namespace

void makeRayBundle(std::vector<Ray>& bundle, const Ray& ray, double spread) {
    const int n = ray.numSamples;
    bundle.clear();
    if (n > 1) bundle.reserve(std::size_t(n));
    // A ray is large (its inside list): each is copied once, into its place.
    bundle.push_back(ray);
    Ray& base = bundle.front();
    base.dir.normalize();
    base.weight = 1.0 / n;
    if (n <= 1) return;

    double r, theta, phi;
    toSpherical(base.dir.x, base.dir.y, base.dir.z, r, theta, phi);
    const double ct = std::cos(theta), st = std::sin(theta);
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double j = spread / 4;
    circle.fit(n);
    for (int i = 0; i <= n - 2; ++i) {
        Vector3D v(spread * circle.cosines[std::size_t(i)], spread * circle.sines[std::size_t(i)],
                   1);
        const double u1 = randomUnit();
        const double u2 = randomUnit();
        v.x += j * (u1 - 0.5);
        v.y += j * (u2 - 0.5);
        bundle.push_back(base); // within the capacity: base stays in place
        Ray& b = bundle.back();
        b.dir = Vector3D(ct * cp * v.x - st * v.y + ct * sp * v.z,
                         st * cp * v.x + ct * v.y + st * sp * v.z, -sp * v.x + cp * v.z);
        b.weight = 1.0 / n;
    }
}
