// The fast sine/cosine and reciprocal square root against the C library.

#include "QelEngine/Common/MathUtils.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Times math routines by summing their results over a rising series of arguments, then prints the
// mean nanoseconds per call beside the sum. Each figure includes the loop, the argument's
// conversion and the addition.
template <class F>
void Measure(const char* name, F&& body)
{
    constexpr int Iterations = 20000000;
    // Printed at the end, so the compiler can't discard the calls as unused.
    float sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Iterations; ++i)
        sink += body(static_cast<float>(i) * 0.001f);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / Iterations;
    std::printf("%-28s %6.2f ns/op  (%g)\n", name, ns, static_cast<double>(sink));
}

} // namespace

int main()
{
    Measure("FastSinCos precise", [](float x) {
        float c;
        return Qel::FastSinCos(x, c, true) + c;
    });
    Measure("FastSinCos coarse", [](float x) {
        float c;
        return Qel::FastSinCos(x, c, false) + c;
    });
    Measure("std::sin + std::cos", [](float x) { return std::sin(x) + std::cos(x); });
    // The ramp starts at 0, so adding 1 keeps the reciprocal finite.
    Measure("FastInvSqrt", [](float x) { return Qel::FastInvSqrt(x + 1.0f); });
    Measure("1 / std::sqrt", [](float x) { return 1.0f / std::sqrt(x + 1.0f); });
    return 0;
}
