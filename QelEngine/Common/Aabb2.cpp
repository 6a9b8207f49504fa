/*
 * Does the box arithmetic one axis at a time, so that an axis with min above max counts as empty
 * without affecting the other. Adding a value or a range to an empty axis replaces it, and
 * everything else builds on that convention.
 */
#include "QelEngine/Common/Aabb2.h"

#include <cmath>

namespace Qel {

namespace {

void AddValue(float v, float& lo, float& hi)
{
    if (lo > hi) {
        lo = hi = v;
        return;
    }
    if (v < lo)
        lo = v;
    if (v > hi)
        hi = v;
}

void UnionAxis(float otherLo, float otherHi, float& lo, float& hi)
{
    if (otherLo > otherHi)
        return;
    if (lo > hi) {
        lo = otherLo;
        hi = otherHi;
        return;
    }
    lo = std::min(lo, otherLo);
    hi = std::max(hi, otherHi);
}

// A positive amount grows the range, turning an empty one into a point at lo first. A negative one
// shrinks it: 2 to 5 by -1 gives 3 to 4, while by -2 the width 3 is less than 4, so it collapses
// to 3.5 and 3.4, which is empty.
void InflateAxis(float a, float& lo, float& hi)
{
    if (a > 0.0f) {
        if (lo > hi)
            hi = lo;
        lo -= a;
        hi += a;
    } else if (a < 0.0f) {
        if (lo > hi)
            return;
        const float shrink = -a;
        if (hi - lo >= 2.0f * shrink) {
            lo += shrink;
            hi -= shrink;
        } else {
            // Too narrow: collapse to an empty extent at the middle.
            lo = (lo + hi) / 2.0f;
            hi = lo - 0.1f;
        }
    }
}

// On an empty axis the result is lo for any v: with lo 5 and hi 3, both 4 and 6 give 5.
float ClampAxis(float v, float lo, float hi)
{
    if (v <= lo)
        return lo;
    if (v <= hi)
        return v;
    return lo > hi ? lo : hi;
}

} // namespace

void Aabb2::Set(const Vector2& p, const Vector2& q)
{
    min = {std::min(p.x, q.x), std::min(p.y, q.y)};
    max = {std::max(p.x, q.x), std::max(p.y, q.y)};
}

void Aabb2::AddPoint(float x, float y)
{
    AddValue(x, min.x, max.x);
    AddValue(y, min.y, max.y);
}

void Aabb2::Union(const Aabb2& other)
{
    UnionAxis(other.min.x, other.max.x, min.x, max.x);
    UnionAxis(other.min.y, other.max.y, min.y, max.y);
}

void Aabb2::Inflate(const Vector2& d)
{
    InflateAxis(d.x, min.x, max.x);
    InflateAxis(d.y, min.y, max.y);
}

Vector2 Aabb2::GetCenter() const
{
    return {IsEmptyX() ? min.x : (min.x + max.x) / 2.0f, IsEmptyY() ? min.y : (min.y + max.y) / 2.0f};
}

Vector2 Aabb2::Clamp(const Vector2& point) const
{
    return {ClampAxis(point.x, min.x, max.x), ClampAxis(point.y, min.y, max.y)};
}

bool Aabb2::Intersects(const Aabb2& o) const
{
    // A box with an empty axis intersects nothing, since the larger min then exceeds the smaller
    // max.
    return std::max(min.x, o.min.x) <= std::min(max.x, o.max.x) &&
           std::max(min.y, o.min.y) <= std::min(max.y, o.max.y);
}

bool Aabb2::IsEqual(const Aabb2& other, float epsilon) const
{
    return std::fabs(min.x - other.min.x) < epsilon && std::fabs(min.y - other.min.y) < epsilon &&
           std::fabs(max.x - other.max.x) < epsilon && std::fabs(max.y - other.max.y) < epsilon;
}

} // namespace Qel
