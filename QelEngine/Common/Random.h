#pragma once
// The engine's random-number streams: eight independent linear congruential generators, chosen
// by the low three bits of a stream index. Each starts at state 0, so a stream repeats its
// sequence for the same seed. A stream may be drawn from any thread.

#include <cstdint>

namespace Qel {

inline constexpr int RandomStreamCount = 8;

// Uniform in [0, 1]; both ends can occur.
float RandomFloat(int stream = 0);
// Uniform in [0, range); 0 for a range of 0 or less.
int RandomInt(int range, int stream = 0);
// A seed from the millisecond clock, mixed by CRC-32 with the calling thread's id.
uint32_t MakeRandomSeed();
void SetRandomSeed(uint32_t seed, int stream = 0);

} // namespace Qel
