// An axis-aligned box: the bounds of objects in the searches.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

struct Box {
    double lo[3], hi[3];

    // Holds nothing: growing it by a box gives that box.
    static Box empty() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {{inf, inf, inf}, {-inf, -inf, -inf}};
    }
    static Box infinite() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {{-inf, -inf, -inf}, {inf, inf, inf}};
    }

    void grow(const Box& o) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], o.lo[k]);
            hi[k] = std::max(hi[k], o.hi[k]);
        }
    }
    // Half the surface area: what the hierarchy's cost model weighs.
    double area() const {
        const double x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return x * y + y * z + z * x;
    }
    // The largest magnitude of any coordinate.
    double maxAbs() const {
        double s = 0;
        for (int k = 0; k < 3; ++k) s = std::max({s, std::fabs(lo[k]), std::fabs(hi[k])});
        return s;
    }
    bool isFinite() const {
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return false;
        return true;
    }
};
