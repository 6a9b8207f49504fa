#pragma once
// Float and integer 2D vectors, and the curves through them. Angles are radians; x runs right and
// y down.

#include "QelEngine/Common/MathUtils.h"

#include <cmath>
#include <cstdint>

namespace Qel {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float k) const { return {x * k, y * k}; }
    constexpr Vector2 operator/(float k) const { return *this * (1.0f / k); }
    constexpr Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(float k) { x *= k; y *= k; return *this; }
    // Both components multiplied by 1 / k.
    constexpr Vector2& operator/=(float k) { return *this *= 1.0f / k; }
    constexpr bool operator==(const Vector2& o) const = default;

    constexpr float Dot(const Vector2& o) const { return x * o.x + y * o.y; }
    constexpr float GetSquaredLength() const { return x * x + y * y; }
    float GetLength() const { return std::sqrt(GetSquaredLength()); }

    // Rotates in place by the angle (fast sine and cosine with the precise pass).
    void Rotate(float angle)
    {
        float c;
        const float s = FastSinCos(angle, c, true);
        const float nx = c * x - s * y;
        y = c * y + s * x;
        x = nx;
    }

    void SetPolar(float length, float angle)
    {
        float c;
        const float s = FastSinCos(angle, c, true);
        x = c * length;
        y = s * length;
    }

    constexpr Vector2 Lerp(const Vector2& to, float t) const { return *this + (to - *this) * t; }

    // Scales to unit length (when not zero) and returns the squared length from before.
    float Normalize()
    {
        const float sq = GetSquaredLength();
        if (sq > 0.0f)
            *this *= FastInvSqrt(sq);
        return sq;
    }

    // A copy scaled as Normalize scales it: a zero (or NaN) vector stays as it is.
    Vector2 GetNormalized() const
    {
        Vector2 unit = *this;
        unit.Normalize();
        return unit;
    }

    // Scales to the given length; a zero vector stays zero.
    void SetLength(float length)
    {
        const float sq = GetSquaredLength();
        if (sq > 0.0f)
            *this *= FastInvSqrt(sq) * length;
    }
};

constexpr Vector2 operator*(float k, const Vector2& v)
{
    return v * k;
}

struct IntVector2 {
    int32_t x = 0;
    int32_t y = 0;

    constexpr IntVector2() = default;
    constexpr IntVector2(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    constexpr IntVector2 operator+(const IntVector2& o) const { return {x + o.x, y + o.y}; }
    constexpr IntVector2 operator-(const IntVector2& o) const { return {x - o.x, y - o.y}; }
    constexpr bool operator==(const IntVector2& o) const = default;

    float GetAngle() const { return std::atan2(static_cast<float>(y), static_cast<float>(x)); }
};

// a * (1 - t) + b * t per component (the Vector2 animators' blend).
constexpr Vector2 LerpVector2(const Vector2& a, const Vector2& b, float t)
{
    return {a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t};
}

// a when a equals b, else a * (1 - t) + b * t.
constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t)
{
    return a == b ? a : LerpVector2(a, b, t);
}

inline Vector2 CatmullRomVector2(float t, const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3)
{
    return {CatmullRom(t, p0.x, p1.x, p2.x, p3.x), CatmullRom(t, p0.y, p1.y, p2.y, p3.y)};
}

inline Vector2 CatmullRomVector2(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3, float t)
{
    return CatmullRomVector2(t, p0, p1, p2, p3);
}

// Cubic Hermite curve from p0 (t = 0) to p1 (t = 1) with the given tangents.
constexpr Vector2 HermiteVector2(float t, const Vector2& p0, const Vector2& tangent0, const Vector2& p1,
                                 const Vector2& tangent1)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h01 = 3.0f * t2 - 2.0f * t3;
    const float h11 = t3 - t2;
    return {p0.x * h00 + tangent0.x * h10 + p1.x * h01 + tangent1.x * h11,
            p0.y * h00 + tangent0.y * h10 + p1.y * h01 + tangent1.y * h11};
}

} // namespace Qel
