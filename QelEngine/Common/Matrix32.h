#pragma once
// The 2x3 affine matrix of the actor transforms, with row vectors: a point (x, y) maps to
// (x*m00 + y*m10 + tx, x*m01 + y*m11 + ty). Angles are radians.

#include "QelEngine/Common/Vector2.h"

namespace Qel {

struct Matrix32 {
    float m00 = 1.0f, m01 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f;
    float tx = 0.0f, ty = 0.0f;

    constexpr Matrix32() = default;
    constexpr Matrix32(float a00, float a01, float a10, float a11, float x, float y)
        : m00(a00), m01(a01), m10(a10), m11(a11), tx(x), ty(y)
    {
    }

    static constexpr Matrix32 Identity() { return {}; }
    constexpr bool operator==(const Matrix32& o) const = default;

    // Scales after the matrix: the x column (m00, m10, tx) by s.x, the y column by s.y.
    constexpr void Scale(const Vector2& s)
    {
        m00 *= s.x; m10 *= s.x; tx *= s.x;
        m01 *= s.y; m11 *= s.y; ty *= s.y;
    }

    // Scale, then rotate about the pivot, then translate: the pivot maps to pivot + translation.
    void SetTransform(const Vector2& pivot, const Vector2& scale, float angle, const Vector2& translation);

    // Uniform scale and rotation about the origin, then the translation.
    void SetRotationTranslation(float scale, float angle, const Vector2& translation);

    // The inverse; a singular matrix is not checked for.
    constexpr Matrix32 GetInverse() const
    {
        const float d = 1.0f / (m00 * m11 - m01 * m10);
        return {m11 * d, -m01 * d, -m10 * d, m00 * d, (ty * m10 - tx * m11) * d, (tx * m01 - ty * m00) * d};
    }

    // This transform first, then other.
    constexpr Matrix32 Multiply(const Matrix32& b) const
    {
        return {m00 * b.m00 + m01 * b.m10, m00 * b.m01 + m01 * b.m11,
                m10 * b.m00 + m11 * b.m10, m10 * b.m01 + m11 * b.m11,
                tx * b.m00 + ty * b.m10 + b.tx, tx * b.m01 + ty * b.m11 + b.ty};
    }
    constexpr Matrix32 operator*(const Matrix32& b) const { return Multiply(b); }

    constexpr Vector2 TransformPoint(const Vector2& p) const
    {
        return {p.x * m00 + p.y * m10 + tx, p.x * m01 + p.y * m11 + ty};
    }
    // The linear part alone, for directions and sizes.
    constexpr Vector2 TransformVector(const Vector2& v) const
    {
        return {v.x * m00 + v.y * m10, v.x * m01 + v.y * m11};
    }
};

} // namespace Qel
