#pragma once
// Three floats: a point or direction of the 3D camera and the 3D quad.

namespace Qel {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const Vector3&) const = default;
};

} // namespace Qel
