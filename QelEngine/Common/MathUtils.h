#pragma once
// Fast scalar mathematics shared by the value types, the actor tree and the particles.

#include <cmath>

#include <cstdint>

namespace Qel {

inline constexpr float Pi = 3.14159274f;
inline constexpr float TwoPi = 6.28318548f;
inline constexpr float InvTwoPi = 0.159154937f;
inline constexpr float HalfPi = 1.57079637f;

// Parabolic sine of an angle in radians; stores the cosine. The precise pass refines both values
// to within about 0.001. An angle of 0 gives exactly 0 and 1.
float FastSinCos(float angle, float& cosine, bool precise);
void SinCos(float angle, float& sine, float& cosine, bool precise);

// 1 / sqrt(x), correctly rounded, so the same on every processor. The processor's own 12-bit
// estimate, even refined by a Newton step, differs from one maker and model to another, and the
// game normalises its vectors with this every frame: paths, fights and checkpoints' outcomes
// would part ways from one machine to the next.
inline float FastInvSqrt(float x)
{
    return 1.0f / std::sqrt(x);
}

// a when a equals b, else (1 - t) * a + t * b.
constexpr float LerpFloat(float a, float b, float t)
{
    return a == b ? a : (1.0f - t) * a + t * b;
}

// The integer part of v, saturated to the 32-bit range; NaN gives 0. Values computed from data
// (frame numbers, times) go through here, as a plain conversion of one out of range is undefined.
constexpr int32_t TruncateToInt32(float v)
{
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// a + b held to the 32-bit range. Counters that come from saved data are added to through here.
constexpr int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + int64_t(b);
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// The four-point Catmull-Rom curve through p1 (t = 0) and p2 (t = 1).
inline float CatmullRom(float t, float p0, float p1, float p2, float p3)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return p1 + 0.5f * ((p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                        (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

} // namespace Qel
