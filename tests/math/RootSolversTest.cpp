// The quadratic, cubic and quartic solvers: tabled polynomials, double roots, lower degrees,
// polynomials without real roots, and roots that the closed forms alone would place badly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "math/RootSolvers.h"

namespace {

// The roots in ascending order, with each double root listed once: a solver may give it once
// or twice.
std::vector<double> solve(const std::vector<double>& c) {
    double roots[4] = {};
    int n = 0;
    if (c.size() == 3)
        n = solveQuadratic(c.data(), roots);
    else if (c.size() == 4)
        n = solveCubic(c.data(), roots);
    else
        n = solveQuartic(c.data(), roots);
    std::vector<double> r(roots, roots + n);
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<double> distinct(std::vector<double> r, double tol) {
    std::vector<double> out;
    for (double t : r)
        if (out.empty() || t - out.back() > tol) out.push_back(t);
    return out;
}

// The coefficients, constant term first, of the product of (t - root) over the roots.
std::vector<double> fromRoots(const std::vector<double>& roots) {
    std::vector<double> c = {1};
    for (double r : roots) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (std::size_t k = 0; k < c.size(); ++k) {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    return c;
}

struct Case {
    std::string name;
    std::vector<double> c;
    std::vector<double> roots; // distinct, ascending
    double tol = 1e-12;
};

void check(const Case& k) {
    SCOPED_TRACE(k.name);
    const std::vector<double> got = distinct(solve(k.c), 1e-6);
    ASSERT_EQ(got.size(), k.roots.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], k.roots[i], k.tol);
}

} // namespace

TEST(RootSolvers, QuadraticGivesThePlusRootFirst) {
    const double c[3] = {-1, 0, 1};
    double roots[2] = {};
    ASSERT_EQ(solveQuadratic(c, roots), 2);
    EXPECT_EQ(roots[0], 1.0);
    EXPECT_EQ(roots[1], -1.0);
    // Also where the first root is the one computed from the product of the roots.
    const double d[3] = {2, 3, 1}; // (t + 1)(t + 2)
    ASSERT_EQ(solveQuadratic(d, roots), 2);
    EXPECT_EQ(roots[0], -1.0);
    EXPECT_EQ(roots[1], -2.0);
}

TEST(RootSolvers, TabledPolynomials) {
    const std::vector<Case> cases = {
        {"quadratic, double root once", {1, 2, 1}, {-1}},
        {"quadratic without real roots", {1, 0, 1}, {}},
        {"linear", {-3, 2, 0}, {1.5}},
        {"constant zero: the root 0", {0, 0, 0}, {0}},
        {"constant non-zero: none", {5, 0, 0}, {}},
        {"below 1e-50 counts as zero", {-1, 1, 1e-60}, {1}},
        {"(t-1)(t-2)(t-3)", {-6, 11, -6, 1}, {1, 2, 3}},
        {"cubic with one real root", {-1, 0, 0, 1}, {1}},
        {"cubic (t-1)^2 (t-2)", {-2, 5, -4, 1}, {1, 2}, 1e-7},
        {"cubic (t-1)^3", {-1, 3, -3, 1}, {1}, 1e-5},
        {"cubic without t^3 is the quadratic", {-1, 0, 1, 0}, {-1, 1}},
        {"(t^2-1)(t^2-4)", {4, 0, -5, 0, 1}, {-2, -1, 1, 2}},
        {"quartic with the root 0", {0, -6, 11, -6, 1}, {0, 1, 2, 3}},
        {"quartic (t-1)^2 (t-2)(t-3)", {6, -17, 17, -7, 1}, {1, 2, 3}, 1e-7},
        {"quartic (t^2-1)^2", {1, 0, -2, 0, 1}, {-1, 1}, 1e-7},
        {"quartic without real roots", {4, 0, 5, 0, 1}, {}},
        {"quartic with two real roots", {-2, 0, 1, 0, 1}, {-1, 1}},
        {"quartic without t^4 is the cubic", {-6, 11, -6, 1, 0}, {1, 2, 3}},
        {"quartic scaled by 1e-40", {4e-40, 0, -5e-40, 0, 1e-40}, {-2, -1, 1, 2}},
    };
    for (const Case& k : cases) check(k);
}

TEST(RootSolvers, RoundingInventsNoRoots) {
    // A torus (tube 0.5, ring 1) seen along its axis from (0, 0, 3): the quartic is the square
    // of a quadratic without real roots, and the resolvent's double root is lost to rounding.
    const double R = 1, r = 0.5;
    const double s[3] = {0, 0, 3}, d[3] = {0, 0, -3};
    const double e = d[2] * d[2], f = 2 * s[2] * d[2], k = s[2] * s[2] + R * R - r * r;
    const double c[5] = {k * k, 2 * f * k, f * f + 2 * e * k, 2 * e * f, e * e};
    double roots[4];
    EXPECT_EQ(solveQuartic(c, roots), 0);
    // The same for a square written out.
    const double square[5] = {2.25, -6, 7, -4, 1}; // ((t - 1)^2 + 0.5)^2
    EXPECT_EQ(solveQuartic(square, roots), 0);
}

TEST(RootSolvers, RootsTheClosedFormsAlonePlaceBadly) {
    const std::vector<Case> cases = {
        // (-c1 - s) cancels: 1e-17 t^2 - t + 1 has a root near 1 and one near 1e17.
        {"quadratic with a tiny leading coefficient", {1, -1, 1e-17}, {1, 1e17}, 1e-15},
        // The depressed cubic's one real root from nearly equal cube roots.
        {"cubic with a small real root", {-1e-9, 1, 0, 1}, {1e-9}, 1e-24},
        // Roots 1e-6 apart: as exact as the rounded coefficients allow.
        {"quartic with close roots", fromRoots({1, 1 + 1e-6, -2, 3}), {-2, 1, 1 + 1e-6, 3}, 1e-9},
        // Far from t = 0 the coefficients themselves hold only a few digits of the roots
        // (which is why the torus moves its start near itself), but none may be lost.
        {"quartic of far roots",
         fromRoots({1000, 1001, 1002.5, 1003}),
         {1000, 1001, 1002.5, 1003},
         1e-6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<double> got = distinct(solve(k.c), 1e-9);
        ASSERT_EQ(got.size(), k.roots.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.roots[i], k.tol * std::max(1.0, std::fabs(k.roots[i])));
    }
}

TEST(RootSolvers, RandomQuarticsGiveEveryRealRoot) {
    // Real roots drawn apart by at least 1e-3, with or without a complex pair.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    int checked = 0;
    for (int i = 0; i < 5000; ++i) {
        std::vector<double> roots = {u(rng), u(rng)};
        const bool complexPair = i % 2 == 1;
        if (!complexPair) roots.insert(roots.end(), {u(rng), u(rng)});
        std::sort(roots.begin(), roots.end());
        bool apart = true;
        for (std::size_t k = 1; k < roots.size(); ++k)
            apart = apart && roots[k] - roots[k - 1] > 1e-3;
        if (!apart) continue;
        std::vector<double> c = fromRoots(roots);
        if (complexPair) {
            // Times t^2 - 2a t + a^2 + b^2.
            const double a = u(rng), b2 = 0.01 + std::fabs(u(rng));
            const std::vector<double> q = {a * a + b2, -2 * a, 1};
            std::vector<double> p(5, 0.0);
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < 3; ++y)
                    p[std::size_t(x + y)] += c[std::size_t(x)] * q[std::size_t(y)];
            c = p;
        }
        const std::vector<double> got = solve(c);
        ASSERT_EQ(got.size(), roots.size()) << "case " << i;
        for (std::size_t k = 0; k < roots.size(); ++k)
            EXPECT_NEAR(got[k], roots[k], 1e-9) << "case " << i;
        ++checked;
    }
    EXPECT_GT(checked, 4000);
}

TEST(RootSolvers, ExtremeCoefficientsGiveOnlyFiniteRoots) {
    const std::vector<std::vector<double>> cases = {
        {1e300, 1e300, 1e-300},       {1, 1e200, 1e-200, 1e-100},
        {1e-300, 1, 1e300, 1, 1e-60}, {1e308, -1e308, 1e308, -1e308, 1e308},
        {-1, 0, 0, 0, 1e-49},
    };
    for (const auto& c : cases) {
        for (double t : solve(c)) EXPECT_TRUE(std::isfinite(t));
    }
}
