// The multiply-with-carry generator of order four that every random choice draws from.
#pragma once

#include <cstdint>

// The whole state; one per thread, so parallel workers can run their own sequences while a
// single-threaded program sees the one global sequence.
struct RandomState {
    double x0, x1, x2, x3, c;
};

void seedRandom(std::uint32_t seed);
// A sequence of its own for the key (a run's seed and a block's number, say), made only when
// the thread's next number is drawn: a block that draws none costs next to nothing. Neighbouring
// keys give unrelated sequences.
void seedRandomLazily(std::uint64_t key);
void seedRandomFromClock();
double randomUnit(); // uniform in [0, 1)
int randomInt();     // 0 ... 32766

RandomState getRandomState();
void setRandomState(const RandomState& state);
