// The multiply-with-carry generator of order four that every random choice draws from.
#pragma once

#include <cstdint>

// The whole state; one per thread, so parallel workers can run their own sequences while a
// single-threaded program sees the one global sequence.
struct RandomState {
    double x0, x1, x2, x3, c;
};

void seedRandom(std::uint32_t seed);
void seedRandomFromClock();
double randomUnit(); // uniform in [0, 1)
int randomInt();     // 0 ... 32766

RandomState getRandomState();
void setRandomState(const RandomState& state);
