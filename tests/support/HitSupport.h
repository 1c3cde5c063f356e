// Comparing hit records bit for bit, for the tests that hold a search to its plain form.
#pragma once

#include <bit>
#include <cstdint>

#include "objects/HitList.h"

namespace testsupport {

inline bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool sameRecord(const HitRecord& a, const HitRecord& b) {
    return sameBits(a.hitTime, b.hitTime) && a.hitObject == b.hitObject && a.surface == b.surface &&
           a.isEntering == b.isEntering && sameBits(a.hitPoint.x, b.hitPoint.x) &&
           sameBits(a.hitPoint.y, b.hitPoint.y) && sameBits(a.hitPoint.z, b.hitPoint.z) &&
           sameBits(a.baryU, b.baryU) && sameBits(a.baryV, b.baryV) &&
           sameBits(a.hitNormal.x, b.hitNormal.x) && sameBits(a.hitNormal.y, b.hitNormal.y) &&
           sameBits(a.hitNormal.z, b.hitNormal.z);
}

} // namespace testsupport
