#pragma once
// Sample conversions between 16-bit interleaved frames and float channels (-1 .. 1).

#include <cstdint>

namespace Host::Audio {

// Interleaved 16-bit frames of `channels` (1 or 2) channels to one float array per channel, each
// sample divided by 32768. `right` is not touched for a mono source.
void ToFloats(const int16_t* samples, int channels, int64_t frames, float* left, float* right);

// Float channels to 16-bit frames, interleaved when `right` is given: each sample times 32768,
// clipped to the 16-bit range and rounded to nearest, ties to even. A NaN becomes -32768.
void ToSixteenBits(const float* left, const float* right, int64_t frames, int16_t* out);

} // namespace Host::Audio
