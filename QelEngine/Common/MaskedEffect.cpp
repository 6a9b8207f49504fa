/*
 * Replaces the drawing of the two graphics that follow the effect with one masked draw of their
 * overlap. Update marks the pair, SubmitToRenderList queues the effect, and Render looks the pair
 * up again and draws it. Render clips the first rectangle by the second in the space of their
 * parent, then carries each corner of the result back into both unit squares to get two sets of
 * texture coordinates. The pair is found by position each time, so reordering the siblings changes
 * which graphics are used.
 */
#include "QelEngine/Common/MaskedEffect.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"
#include "QelEngine/PyraSources/Common/Texture.h"

#include <cmath>

namespace Qel {

namespace {

constexpr float Tolerance = 0.00001f;

float Cross(const Vector2& a, const Vector2& b)
{
    return a.x * b.y - a.y * b.x;
}

// The graphic's unit square carried into its parent's space: scaled by Size, then placed.
Matrix32 UnitSquareTransform(const Graphic& graphic)
{
    // The left factor applies first: for a size of 40 by 20, corner (1, 1) becomes (40, 20) and
    // then goes through the local transform.
    const Vector2& size = graphic.GetSize();
    return Matrix32(size.x, 0.0f, 0.0f, size.y, 0.0f, 0.0f) * graphic.GetLocalTransform();
}

bool IsInvertible(const Matrix32& m)
{
    const float determinant = m.m00 * m.m11 - m.m01 * m.m10;
    return std::isfinite(determinant) && std::fabs(determinant) > 1e-12f;
}

} // namespace

void MaskedEffect::Register()
{
    AddProperty<MaskedEffect, bool>("Enabled", &MaskedEffect::IsEnabled, &MaskedEffect::SetEnabled);
    AddAnimatableProperty<MaskedEffect, BlendMode>("BlendMode", &MaskedEffect::GetBlendMode,
                                                   &MaskedEffect::SetBlendMode);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Bool", "Enabled")
            .Property("Enum", "BlendMode",
               "Group 10 Values 'Default,Alpha,Add,Burn,Overlay,Modulate,Modulate2X,Silhouette'")
            .Text();
    });
}

bool MaskedEffect::GetMaskedPair(Graphic*& first, Graphic*& second) const
{
    // When only one of the two siblings is a graphic, its pointer is still set, so callers must go
    // by the return value.
    first = second = nullptr;
    const Actor* parent = GetParent();
    if (!parent)
        return false;
    const ActorCollection& siblings = parent->GetChildren();
    const int32_t index = siblings.IndexOf(this);
    // Both followers must exist: among 5 siblings, index 2 is the last that passes, as 2 + 2 is
    // below 5.
    if (index < 0 || uint32_t(index) + 2 >= siblings.GetCount())
        return false;
    first = DynamicCast<Graphic>(siblings.Get(uint32_t(index) + 1));
    second = DynamicCast<Graphic>(siblings.Get(uint32_t(index) + 2));
    return first && second;
}

void MaskedEffect::Update(int32_t timeMs)
{
    Actor::Update(timeMs);
    Graphic* first;
    Graphic* second;
    // The siblings after the effect were updated before it (last to first), so the marks hold
    // through this frame's drawing.
    if (m_enabled && GetMaskedPair(first, second)) {
        first->SetMasked(true);
        second->SetMasked(true);
    }
}

void MaskedEffect::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (m_enabled && list)
        list->Add(this, state, nullptr, 0, int(state.blendMode));
}

// Cuts the polygon by the line of each quad edge in turn, keeping the inner side. The polygon must
// not be the same vector as out, which is cleared first.
bool MaskedEffect::ClipPolygon(const std::vector<Vector2>& polygon, const Vector2 (&quad)[4], std::vector<Vector2>& out)
{
    out.clear();
    float area = 0.0f;
    for (int i = 0; i < 4; ++i)
        area += Cross(quad[i], quad[(i + 1) % 4]);
    // The sum is twice the signed area, 2 for a unit square. The negated test also turns away NaN.
    if (!(std::fabs(area) > Tolerance))
        return false;
    // A mirrored graphic lists its corners the other way round; this sign keeps the inside
    // positive for both orders.
    const float winding = area > 0.0f ? 1.0f : -1.0f;
    std::vector<Vector2> input;
    out = polygon;
    // An empty result means no overlap. It ends the loop early and still counts as success.
    for (int e = 0; e < 4 && !out.empty(); ++e) {
        const Vector2 a = quad[e];
        const Vector2 edge = quad[(e + 1) % 4] - a;
        const float length = edge.GetLength();
        // Two corners in one place: that edge bounds nothing.
        if (!(length > Tolerance))
            continue;
        input.swap(out);
        out.clear();
        // Signed distance from the edge's line, positive inside.
        const auto side = [&](const Vector2& p) { return winding * Cross(edge, p - a) / length; };
        for (size_t i = 0; i < input.size(); ++i) {
            // Adding the size before subtracting 1 lets index 0 wrap to the last corner without
            // going below zero.
            const Vector2& previous = input[(i + input.size() - 1) % input.size()];
            const Vector2& current = input[i];
            const float dp = side(previous), dc = side(current);
            // Corners on the line, within the tolerance, count as inside, so shared edges are
            // kept.
            const bool previousIn = dp >= -Tolerance, currentIn = dc >= -Tolerance;
            if (previousIn != currentIn) {
                // With distances 3 and -1 the crossing lies 3 / 4 of the way from previous to
                // current. Distances of -0.000005 and -0.000012 fall on different sides but only
                // 0.000007 apart, too little to divide by.
                const float denominator = dp - dc;
                if (!(std::fabs(denominator) > Tolerance)) {
                    out.clear();
                    return false;
                }
                // Added before the current corner, so the outline keeps its order.
                out.push_back(previous + (current - previous) * (dp / denominator));
            }
            if (currentIn)
                out.push_back(current);
        }
    }
    return true;
}

void MaskedEffect::Render(const RenderState& state)
{
    Graphic* first;
    Graphic* second;
    if (!m_enabled || !GetMaskedPair(first, second))
        return;
    Texture* texture = first->GetTexture();
    Texture* mask = second->GetTexture();
    if (!texture || !mask)
        return;
    const Matrix32 firstSquare = UnitSquareTransform(*first);
    const Matrix32 secondSquare = UnitSquareTransform(*second);
    // A graphic without area shows nothing, and its square has no inverse.
    if (!IsInvertible(firstSquare) || !IsInvertible(secondSquare))
        return;
    static constexpr Vector2 Unit[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    std::vector<Vector2> subject(4);
    Vector2 clip[4];
    for (int i = 0; i < 4; ++i) {
        subject[size_t(i)] = firstSquare.TransformPoint(Unit[i]);
        clip[i] = secondSquare.TransformPoint(Unit[i]);
    }
    // The overlap of two convex shapes is convex, so it can be drawn as a single fan.
    std::vector<Vector2> fan;
    // Geometry too degenerate to clip is left out of this frame.
    if (!ClipPolygon(subject, clip, fan) || fan.size() < 3)
        return;

    // Takes a point back to 0..1 across the graphic: with the left edge at 100 and a width of 50,
    // x = 125 gives 0.5.
    const Matrix32 toFirst = firstSquare.GetInverse();
    const Matrix32 toSecond = secondSquare.GetInverse();
    std::vector<Vector2> texCoords(fan.size()), maskCoords(fan.size());
    for (size_t i = 0; i < fan.size(); ++i) {
        // Region mapping first, then into the allocation: the region's origin scales too.
        const Vector2 u = first->MapTexCoord(toFirst.TransformPoint(fan[i]));
        const Vector2 m = second->MapTexCoord(toSecond.TransformPoint(fan[i]));
        texCoords[i] = Vector2(u.x * texture->GetUScale(), u.y * texture->GetVScale());
        maskCoords[i] = Vector2(m.x * mask->GetUScale(), m.y * mask->GetVScale());
    }
    const Color color = Color::Modulate(Color::Modulate(first->GetColor(), second->GetColor()), state.color);

    PlatformRenderer& renderer = RendererSubsystem::Get();
    renderer.PushMatrix(false);
    // The fan already includes the graphics' local transforms, so only the state's matrix is
    // applied.
    renderer.MultiplyWorldMatrix(state.matrix);
    // Default on the effect means taking the blend mode of the state.
    SetRendererBlendMode(m_blendMode != BlendMode::Default ? m_blendMode : state.blendMode);
    renderer.DrawMaskedTriangleFans2d(texture, mask, fan.data(), texCoords.data(), maskCoords.data(), int(fan.size()),
                                      color);
    renderer.PopMatrix(false);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::MaskedEffect);
