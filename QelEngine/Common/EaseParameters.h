#pragma once
// The three floats that shape the ease curve of a timeline segment.

namespace Qel {

struct EaseParameters {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr EaseParameters() = default;
    constexpr EaseParameters(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const EaseParameters& o) const = default;
};

} // namespace Qel
