#pragma once
// A value with a random spread around its base, as the particle emitters store their settings.

namespace Qel {

struct RandomPair {
    float base = 0.0f;
    float spread = 0.0f;

    constexpr RandomPair() = default;
    constexpr RandomPair(float base_, float spread_) : base(base_), spread(spread_) {}
    constexpr bool operator==(const RandomPair& o) const = default;
};

} // namespace Qel
