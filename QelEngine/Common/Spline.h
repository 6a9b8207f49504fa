#pragma once
// An invisible curve through the spline points among its children, in child order. Each segment
// is straight or a Hermite curve whose tangents the two points give by angle and weight.
// Distances along the spline are measured along the straight lines between the points. Only
// editing tools draw splines.

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/PointObject.h"

#include <vector>

namespace Qel {

class SplinePoint : public AnimableClass<SplinePoint, PointObject> {
public:
    static constexpr std::string_view ClassName = "Qel::SplinePoint";
    static void Register();

    SplinePoint() = default;

    // The segment from this point on is a straight line.
    bool IsStraight() const { return m_straight; }
    void SetStraight(bool straight) { m_straight = straight; }
    // Degrees.
    float GetTangentAngle() const { return m_tangentAngle; }
    void SetTangentAngle(float degrees) { m_tangentAngle = degrees; }
    float GetTangentWeight() const { return m_tangentWeight; }
    void SetTangentWeight(float weight) { m_tangentWeight = weight; }

    // The unit direction of the tangent.
    Vector2 GetTangentDirection() const;

    // Tool mode only: the handle, the tangent's two arms and the selection highlight.
    void Render(const RenderState& state) override;

private:
    float m_tangentAngle = 0.0f;
    float m_tangentWeight = 1.0f;
    bool m_straight = false;
};

class Spline : public AnimableClass<Spline, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::Spline";
    static void Register();

    Spline();

    // The spline points among the children, in order.
    std::vector<const SplinePoint*> GetPoints() const;
    // The sum of the straight distances between consecutive points; 0 with fewer than two.
    float GetLength() const;
    // The curve point at a distance along the straight segments: the first point before the
    // start, the last one past the end, (0, 0) without points.
    Vector2 GetPointAt(float distance) const;
    // The distance along the spline of the curve point nearest to point (sampled).
    float GetNearestDistance(const Vector2& point) const;
    // The segment from a to b at t in 0..1.
    static Vector2 Interpolate(const SplinePoint& a, const SplinePoint& b, float t);

    // Tool mode only: the curve in lines, then the children.
    void Render(const RenderState& state) override;
};

} // namespace Qel
