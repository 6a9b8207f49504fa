/*
 * Evaluates a curve through child points and, in tool mode, draws it with its handles. Each query
 * gathers the points from the children again, so nothing is cached and a moved point takes effect
 * at once. GetLength, GetPointAt and GetNearestDistance measure segments by the straight line
 * between their points, so a distance from one can be passed to another. Interpolate alone decides
 * the shape of a segment, for the queries and the drawing alike.
 */
#include "QelEngine/Common/Spline.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <algorithm>
#include <cfloat>

namespace Qel {

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;
// Distance between the samples of the drawn curve, and the most samples drawn.
constexpr float DrawStep = 5.0f;
constexpr float MaxDrawSamples = 10000.0f;
constexpr int SamplesPerSegment = 10;
constexpr float ArmLength = 10.0f;
constexpr float ArmEndRadius = 2.0f;

} // namespace

// Spline points --------------------------------------------------------------------------------

void SplinePoint::Register()
{
    AddAnimatableProperty<SplinePoint, bool>("Straight", &SplinePoint::IsStraight, &SplinePoint::SetStraight);
    AddAnimatableProperty<SplinePoint, float>("TangentAngle", &SplinePoint::GetTangentAngle,
                                              &SplinePoint::SetTangentAngle);
    AddAnimatableProperty<SplinePoint, float>("TangentWeight", &SplinePoint::GetTangentWeight,
                                              &SplinePoint::SetTangentWeight);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Float", "TangentAngle", "Step 10")
            .Property("Float", "TangentWeight", "Step 0.5")
            .Property("Bool", "Straight")
            .Text();
    });
}

// Angle 0 points along +x and angle 90 along +y. The product is formed in double and narrowed
// once.
Vector2 SplinePoint::GetTangentDirection() const
{
    float sine, cosine;
    SinCos(float(m_tangentAngle * DegreesToRadians), sine, cosine, true);
    return Vector2(cosine, sine);
}

void SplinePoint::Render(const RenderState& state)
{
    if (!GetToolMode())
        return;
    PlatformRenderer& renderer = RendererSubsystem::Get();
    // With weight 1 and a handle scale of 1 an arm is 10 units long. This is only a drawn size:
    // the tangent that shapes the curve grows with the segment length in Spline::Interpolate.
    const Vector2 arm = GetTangentDirection() * (m_tangentWeight * ArmLength * sToolHandleScale);
    BeginRender(state);
    DrawHandle(true, true, false);
    // Two origin-to-end pairs, one for each arm.
    const Vector2 arms[4] = {Vector2(0.0f, 0.0f), arm, Vector2(0.0f, 0.0f), -arm};
    renderer.DrawLines(arms, 4, 1.0f, Color(0xFFFFFFFFu));
    renderer.DrawCircle2d(arm, ArmEndRadius * sToolHandleScale, Color(0xFFFFFFFFu), -1);
    renderer.DrawCircle2d(-arm, ArmEndRadius * sToolHandleScale, Color(0xFFFFFFFFu), -1);
    // Comes last so that the highlight lies over the arms.
    if (GetAttributes() & ShowSelection)
        DrawHandle(false, false, true);
    EndRender();
}

// Splines --------------------------------------------------------------------------------------

void Spline::Register()
{
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor().Text();
    });
}

Spline::Spline()
{
    SetContainer(true);
}

// Children of other classes are skipped without breaking the curve: the points on either side of
// one become neighbours. The pointers are borrowed from the child list, so use them before the
// children change.
std::vector<const SplinePoint*> Spline::GetPoints() const
{
    std::vector<const SplinePoint*> points;
    for (const auto& entry : GetChildren())
        if (const SplinePoint* point = DynamicCast<SplinePoint>(entry.item))
            points.push_back(point);
    return points;
}

float Spline::GetLength() const
{
    const std::vector<const SplinePoint*> points = GetPoints();
    float length = 0.0f;
    for (size_t i = 1; i < points.size(); ++i)
        length += (points[i]->GetPosition() - points[i - 1]->GetPosition()).GetLength();
    return length;
}

// Only a's straight flag counts; b's flag belongs to the segment after it. Tangents are scaled by
// the distance between the points, so a segment keeps its shape when the points move apart.
Vector2 Spline::Interpolate(const SplinePoint& a, const SplinePoint& b, float t)
{
    const Vector2 from = a.GetPosition();
    const Vector2 to = b.GetPosition();
    if (a.IsStraight())
        return from + (to - from) * t;
    const float length = (to - from).GetLength();
    return HermiteVector2(t, from, a.GetTangentDirection() * (a.GetTangentWeight() * length), to,
                          b.GetTangentDirection() * (b.GetTangentWeight() * length));
}

// Equal distances are equal steps of t within a segment, not equal steps along a bent curve. With
// segments of 50 and 60, distance 80 passes the first one and gives t = (80 - 50) / 60 = 0.5 in
// the second.
Vector2 Spline::GetPointAt(float distance) const
{
    const std::vector<const SplinePoint*> points = GetPoints();
    if (points.empty())
        return Vector2(0.0f, 0.0f);
    if (distance < 0.0f)
        return points.front()->GetPosition();
    float before = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) {
        const float length = (points[i]->GetPosition() - points[i - 1]->GetPosition()).GetLength();
        // A segment of no length holds no distance: the walk goes on to the next one.
        if (before <= distance && distance < before + length)
            return Interpolate(*points[i - 1], *points[i], (distance - before) / length);
        before += length;
    }
    // Reached when the distance is the full length or more, since each segment excludes its end,
    // and also when there is a single point.
    return points.back()->GetPosition();
}

float Spline::GetNearestDistance(const Vector2& point) const
{
    const std::vector<const SplinePoint*> points = GetPoints();
    // A curve farther away than this from the point is not considered, and the result stays 0, as
    // it does with fewer than two points.
    float best = 100000.0f;
    float result = 0.0f;
    float before = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) {
        const SplinePoint& a = *points[i - 1];
        const SplinePoint& b = *points[i];
        const float length = (b.GetPosition() - a.GetPosition()).GetLength();
        float pairBest = FLT_MAX;
        float pairT = 0.0f;
        bool found = false;
        // Each chord starts where the previous one ended, so ten chords take eleven evaluations.
        Vector2 start = Interpolate(a, b, 0.0f);
        for (int k = 0; k < SamplesPerSegment; ++k) {
            const float t0 = float(k) / float(SamplesPerSegment);
            const Vector2 end = Interpolate(a, b, float(k + 1) / float(SamplesPerSegment));
            const Vector2 d = end - start;
            const float span = d.GetLength();
            // Skips chords of almost no length, which would divide by nearly zero below.
            if (span >= 0.00001f) {
                // Projects the point onto the chord; the clamp keeps the foot between the chord's
                // two ends.
                const float f = std::clamp((point - start).Dot(d) / (span * span), 0.0f, 1.0f);
                const float distance = (point - (start + d * f)).GetLength();
                if (distance < pairBest) {
                    pairBest = distance;
                    // Chord k = 3 with f = 0.5 gives t = 0.3 + 0.05 = 0.35. In a segment of 60
                    // that starts at 50, the result is 50 + 0.35 * 60 = 71.
                    pairT = t0 + f / float(SamplesPerSegment);
                    found = true;
                }
            }
            start = end;
        }
        // The strict comparison lets the earlier segment win a tie.
        if (found && pairBest < best) {
            best = pairBest;
            result = before + pairT * length;
        }
        before += length;
    }
    return result;
}

void Spline::Render(const RenderState& state)
{
    if (!GetToolMode())
        return;
    const float length = GetLength();
    PlatformRenderer& renderer = RendererSubsystem::Get();
    BeginRender(state);
    // A very long curve is drawn in coarser steps rather than without end.
    const float step = std::max(DrawStep, length / MaxDrawSamples);
    Vector2 previous = GetPointAt(0.0f);
    // A length of 12 is sampled at 5, 10 and 12: clamping to the length makes the last line end on
    // the last point. A length of 100000 raises the step to 10. The condition keeps a zero or
    // infinite length from being drawn.
    for (float d = step; length > 0.0f && length < FLT_MAX; d += step) {
        const float at = std::min(d, length);
        const Vector2 next = GetPointAt(at);
        renderer.DrawVector2d(previous, next, Color(0xFFFFFFFFu), Color(0xFF000000u), 1.0f);
        previous = next;
        if (at >= length)
            break;
    }
    EndRender();
    Actor::Render(state);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::SplinePoint);
QEL_REGISTER_CLASS(Qel::Spline);
