// Multiply-with-carry generator: state per thread, seeded by xorshift.
#include "math/Random.h"

#include <cmath>
#include <ctime>

namespace {
constexpr double TWO_POW_MINUS_32 = 1.0 / 4294967296.0;

// Before any seeding a thread's sequence is that of seedRandom(0).
RandomState seededState(std::uint32_t s);

thread_local RandomState state = seededState(0);
// A key whose sequence the next draw starts, when keyPending.
thread_local std::uint64_t pendingKey = 0;
thread_local bool keyPending = false;

std::uint64_t splitMix(std::uint64_t& z) {
    std::uint64_t x = (z += 0x9e3779b97f4a7c15ULL);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The five values in the form seedRandom gives them, 32-bit fractions, from a mixer good
// enough to need no warming up.
[[gnu::noinline]] void startPendingSequence() {
    keyPending = false;
    // Mixed once more first, so that neighbouring keys start unrelated sequences.
    std::uint64_t raw = pendingKey;
    std::uint64_t z = splitMix(raw);
    double v[5];
    for (double& e : v) e = double(std::uint32_t(splitMix(z) >> 32)) * TWO_POW_MINUS_32;
    state = RandomState{v[0], v[1], v[2], v[3], v[4]};
}

// floor by one conversion for the values the generator takes (from 0 to about 2^31), where
// truncation is exact and equals it.
double floorOf(double t) {
    if (t >= 0 && t < 9.0e18) return static_cast<double>(static_cast<std::int64_t>(t));
    return std::floor(t);
}

double next(RandomState& st) {
    const double t = 2111111111.0 * st.x3 + 1492.0 * st.x2 + 1776.0 * st.x1 + 5115.0 * st.x0 + st.c;
    st.x3 = st.x2;
    st.x2 = st.x1;
    st.x1 = st.x0;
    st.c = floorOf(t);
    st.x0 = t - st.c;
    st.c *= TWO_POW_MINUS_32;
    return st.x0;
}

RandomState seededState(std::uint32_t s) {
    if (s == 0) s = 4294967295u;
    double v[5];
    for (double& e : v) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        e = s * TWO_POW_MINUS_32;
    }
    RandomState st{v[0], v[1], v[2], v[3], v[4]};
    for (int i = 0; i < 20; ++i) next(st);
    return st;
}
} // namespace

void seedRandom(std::uint32_t seed) {
    keyPending = false;
    state = seededState(seed);
}

void seedRandomLazily(std::uint64_t key) {
    pendingKey = key;
    keyPending = true;
}

void seedRandomFromClock() {
    seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
}

double randomUnit() {
    if (keyPending) [[unlikely]]
        startPendingSequence();
    return next(state);
}

int randomInt() {
    return static_cast<int>(randomUnit() * 32767);
}

RandomState getRandomState() {
    if (keyPending) startPendingSequence();
    return state;
}

void setRandomState(const RandomState& s) {
    keyPending = false;
    state = s;
}
