/*
 * Approximates sine and cosine with parabolas after bringing the angle into one turn around zero;
 * the cosine is the sine taken a quarter turn further on.
 */
#include "QelEngine/Common/MathUtils.h"

#include <cmath>

namespace Qel {

namespace {

// 4/pi * x -/+ 4/pi^2 * x^2 on (-pi, pi].
float Parabola(float x)
{
    constexpr float B = 1.27323954f;
    constexpr float C = 0.405284735f;
    return x < 0.0f ? x * (B + C * x) : x * (B - C * x);
}

float Refine(float v)
{
    // Pulls the parabola towards the true sine while leaving 0, 1 and -1 unchanged: 0.5 becomes
    // 0.5 * (1 - 0.1125) = 0.44375.
    return v * (0.225f * (std::fabs(v) - 1.0f) + 1.0f);
}

} // namespace

float FastSinCos(float x, float& cosine, bool precise)
{
    if (x == 0.0f) {
        cosine = 1.0f;
        return 0.0f;
    }
    if (x > TwoPi)
        x -= TwoPi * std::trunc(x * InvTwoPi);
    else if (x < 0.0f)
        x += TwoPi - TwoPi * std::trunc(x * InvTwoPi);
    if (x > Pi)
        x -= TwoPi;

    float sine = Parabola(x);
    float c = x + HalfPi;
    if (c > Pi)
        c -= TwoPi;
    cosine = Parabola(c);
    if (precise) {
        sine = Refine(sine);
        cosine = Refine(cosine);
    }
    return sine;
}

void SinCos(float angle, float& sine, float& cosine, bool precise)
{
    sine = FastSinCos(angle, cosine, precise);
}

} // namespace Qel
