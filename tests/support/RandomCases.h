// Reproducible random numbers for the tests that compare a fast search with a plain one.
#pragma once

#include <cstdint>
#include <random>

#include "math/Vector3D.h"

namespace testsupport {

struct Rng {
    std::mt19937_64 g;
    explicit Rng(std::uint64_t seed) : g(seed) {}
    double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g); }
    bool chance(double p) { return uni(0, 1) < p; }
    // A unit direction, uniform over the sphere.
    Vector3D direction() {
        Vector3D d;
        do d = Vector3D(uni(-1, 1), uni(-1, 1), uni(-1, 1));
        while (d.length() < 0.1 || d.length() > 1);
        d.normalize();
        return d;
    }
};

} // namespace testsupport
