#pragma once
// A value with a random spread around its base, as the particle emitters store their settings.

#include "QelEngine/Common/Random.h"

namespace Qel {

struct RandomPair {
    float base = 0.0f;
    float spread = 0.0f;

    constexpr RandomPair() = default;
    constexpr RandomPair(float base_, float spread_) : base(base_), spread(spread_) {}
    constexpr bool operator==(const RandomPair& o) const = default;

    // base + (r - 0.5) * spread, one draw of random stream 0.
    float GetUniform() const { return base + (RandomFloat(0) - 0.5f) * spread; }

    // base + (r1 + ... + r12 - 6) * spread: roughly normal with standard deviation spread.
    float GetGaussian() const
    {
        float sum = 0.0f;
        for (int i = 0; i < 12; ++i)
            sum += RandomFloat(0);
        return base + (sum - 6.0f) * spread;
    }
};

} // namespace Qel
