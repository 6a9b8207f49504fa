#pragma once
// A float interval stored by properties (for example the limits of a slider).

struct Range {
    float min = 0.0f;
    float max = 0.0f;

    constexpr Range() = default;
    constexpr Range(float min_, float max_) : min(min_), max(max_) {}
    constexpr bool operator==(const Range& o) const = default;
};
