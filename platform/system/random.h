#pragma once
// The engine's random numbers: a seedable linear congruential generator giving 0..32767,
// the same sequence on every machine. Nothing in the engine calls the C library's rand().
#include <cstdint>

namespace platform {

constexpr int kRandomMax = 32767;

void SeedRandom(uint32_t seed);  // the sequence starts again from this seed (the default seed is 1)
int Random();                    // next value in 0..kRandomMax
double RandomUnit();             // Random() / 32767.0, in 0..1

}  // namespace platform
