#pragma once
// Axis-aligned boxes. An axis is empty when its min is greater than its max; each axis of a box
// is empty or not on its own.

#include "QelEngine/Common/Vector2.h"

#include <algorithm>
#include <cfloat>

namespace Qel {

struct Aabb2 {
    // A default box is empty on both axes.
    Vector2 min{FLT_MAX, FLT_MAX};
    Vector2 max{-FLT_MAX, -FLT_MAX};

    constexpr Aabb2() = default;
    constexpr Aabb2(float minX, float minY, float maxX, float maxY) : min(minX, minY), max(maxX, maxY) {}
    constexpr Aabb2(const Vector2& min_, const Vector2& max_) : min(min_), max(max_) {}

    constexpr bool operator==(const Aabb2& o) const = default;

    constexpr bool IsEmptyX() const { return min.x > max.x; }
    constexpr bool IsEmptyY() const { return min.y > max.y; }
    constexpr bool IsEmpty() const { return IsEmptyX() || IsEmptyY(); }

    // The box spanned by two corner points, in any order.
    void Set(const Vector2& p, const Vector2& q);
    void AddPoint(float x, float y);
    void AddPoint(const Vector2& p) { AddPoint(p.x, p.y); }
    void Union(const Aabb2& other);
    void Inflate(const Vector2& d);

    Vector2 GetCenter() const;
    Vector2 GetSize() const { return {GetWidth(), GetHeight()}; }
    float GetWidth() const { return min.x < max.x ? max.x - min.x : 0.0f; }
    float GetHeight() const { return min.y < max.y ? max.y - min.y : 0.0f; }
    Vector2 Clamp(const Vector2& point) const;
    // Boxes that only touch intersect.
    bool Intersects(const Aabb2& other) const;
    bool Contains(const Vector2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    // All four coordinates differ by less than epsilon.
    bool IsEqual(const Aabb2& other, float epsilon) const;
};

struct IntAabb2 {
    IntVector2 min;
    IntVector2 max;

    constexpr IntAabb2() = default;
    constexpr IntAabb2(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) : min(minX, minY), max(maxX, maxY) {}

    constexpr bool operator==(const IntAabb2& o) const = default;
    constexpr bool IsEmpty() const { return min.x > max.x || min.y > max.y; }

    void Set(const IntVector2& p, const IntVector2& q)
    {
        min = {std::min(p.x, q.x), std::min(p.y, q.y)};
        max = {std::max(p.x, q.x), std::max(p.y, q.y)};
    }

    // Max of the mins and min of the maxes; may come out empty.
    IntAabb2 Intersection(const IntAabb2& o) const
    {
        return {std::max(min.x, o.min.x), std::max(min.y, o.min.y), std::min(max.x, o.max.x), std::min(max.y, o.max.y)};
    }

    IntAabb2 IntersectionWithPoints(const IntVector2& p, const IntVector2& q) const
    {
        IntAabb2 other;
        other.Set(p, q);
        return Intersection(other);
    }
};

} // namespace Qel
