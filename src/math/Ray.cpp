// Ray bundles for soft shadows, glossy reflection and translucency.
#include "math/Ray.h"

#include <cmath>

#include "math/Random.h"
#include "math/ScalarFunctions.h"

void makeRayBundle(std::vector<Ray>& bundle, const Ray& ray, double spread) {
    const int n = ray.numSamples;
    bundle.clear();
    Ray base = ray;
    base.dir.normalize();
    base.weight = 1.0 / n;
    bundle.push_back(base);
    if (n <= 1) return;

    double r, theta, phi;
    toSpherical(base.dir.x, base.dir.y, base.dir.z, r, theta, phi);
    const double ct = std::cos(theta), st = std::sin(theta);
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double j = spread / 4;
    bundle.reserve(n);
    for (int i = 0; i <= n - 2; ++i) {
        const double alpha = i * 2 * PI / (n - 1);
        Vector3D v(spread * std::cos(alpha), spread * std::sin(alpha), 1);
        const double u1 = randomUnit();
        const double u2 = randomUnit();
        v.x += j * (u1 - 0.5);
        v.y += j * (u2 - 0.5);
        // A ray is large (its inside list): copied once, into its place.
        bundle.push_back(base);
        Ray& b = bundle.back();
        b.dir = Vector3D(ct * cp * v.x - st * v.y + ct * sp * v.z,
                         st * cp * v.x + ct * v.y + st * sp * v.z, -sp * v.x + cp * v.z);
        b.weight = 1.0 / n;
    }
}
