/*
 * Works out where a point lies and draws its editing handle there. GetPosition feeds
 * GetLocalTransform, which ComputeRenderState combines with the parent's matrix; Render draws
 * under the state's matrix and HitTestSelf inverts it, so for the same state the handle is drawn
 * and hit in one place. GetTransformedPosition applies the anchor and the bones for a caller that
 * brings its own matrix, size and bone table. MeshPoint inherits the placement and chooses its own
 * circles.
 */
#include "QelEngine/Common/PointObject.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <cmath>

namespace Qel {

namespace {

constexpr float OuterRadius = 5.0f;
constexpr float InnerRadius = 3.0f;
constexpr Color OuterColor{0xFFFFFFFFu};
constexpr Color InnerColor{0xFFFF0000u};
constexpr Color HighlightCentre{0xFF00FF00u};
constexpr Color HighlightEdge{0x2000FF00u};

} // namespace

// Shared by all points. Drawing and hit testing both multiply by it, so the reach keeps matching
// the outer circle.
float PointObject::sToolHandleScale = 1.0f;

void PointObject::Register()
{
    // The stored value is registered, not GetPosition, whose result already includes the anchor
    // and the bones. Saving that and setting it again would apply them twice.
    AddAnimatableProperty<PointObject, Vector2>("Position", &PointObject::GetPositionValue, &PointObject::SetPosition);
    AddAnimatableProperty<PointObject, Vector2>("Anchor", &PointObject::GetAnchor, &PointObject::SetAnchor);
    AddProperty<PointObject, SkinningWeights>("SkinningWeights", &PointObject::GetSkinningWeights,
                                              &PointObject::SetSkinningWeights);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Vector2", "Position", "Group 5")
            .Property("Vector2", "Anchor", "Group 6 Step [0.5 0.5]")
            .Property("SkinningWeights", "SkinningWeights")
            .Text();
    });
}

bool PointObject::HasAnchor() const
{
    // An anchor counts as absent only when both components are under 0.001 in magnitude: (0.0005,
    // 0) is none, (0.0005, 0.5) is one.
    return !(std::fabs(m_anchor.x) < 0.001f && std::fabs(m_anchor.y) < 0.001f);
}

Vector2 PointObject::GetPosition() const
{
    const Actor* parent = GetParent();
    const Graphic* graphic = DynamicCast<Graphic>(parent);
    Vector2 p = m_position;
    if (HasAnchor()) {
        // Without a Graphic parent there is no size to take a share of, so the result is the
        // origin: m_position is dropped and skinning is skipped.
        if (!graphic)
            return Vector2(0.0f, 0.0f);
        const Vector2& size = graphic->GetSize();
        // Position (10, 0) with anchor (0.5, 1) in a parent of size (200, 100) gives (110, 100).
        p += Vector2(m_anchor.x * size.x, m_anchor.y * size.y);
    }
    // A skinned point that lacks a parent or grandparent keeps its undeformed position.
    if (IsSkinned() && parent && parent->GetParent()) {
        // The bones live in the grandparent's space: go there, deform, come back.
        const Matrix32 local = parent->GetLocalTransform();
        const Vector2 deformed = parent->GetParent()->GetBoneTable().Deform(local.TransformPoint(p), m_skinningWeights);
        p = local.GetInverse().TransformPoint(deformed);
    }
    return p;
}

// The matrix is applied before the bones, so it must lead into the space the bone table works in.
// Unlike GetPosition, nothing is carried back afterwards: the result stays in that space.
Vector2 PointObject::GetTransformedPosition(const Matrix32& matrix, const Vector2& size, const BoneTable* bones) const
{
    Vector2 p = m_position;
    if (HasAnchor())
        p += Vector2(m_anchor.x * size.x, m_anchor.y * size.y);
    p = matrix.TransformPoint(p);
    if (IsSkinned() && bones)
        p = bones->Deform(p, m_skinningWeights);
    return p;
}

Matrix32 PointObject::GetLocalTransform() const
{
    const Vector2 p = GetPosition();
    return Matrix32(1.0f, 0.0f, 0.0f, 1.0f, p.x, p.y);
}

RenderState PointObject::ComputeRenderState(const RenderState& parent) const
{
    RenderState state = parent;
    state.matrix = GetLocalTransform() * parent.matrix;
    return state;
}

bool PointObject::HitTestSelf(const RenderState& state, const Vector2& point) const
{
    if (!GetToolMode())
        return false;
    // The inverse brings the point into the handle's own space, where the handle is centred on the
    // origin. With a scale of 2 the reach is 10 units, and a point exactly on the rim misses.
    return state.matrix.GetInverse().TransformPoint(point).GetLength() < OuterRadius * sToolHandleScale;
}

void PointObject::DrawHandle(bool outer, bool inner, bool highlight)
{
    PlatformRenderer& renderer = RendererSubsystem::Get();
    const Vector2 origin(0.0f, 0.0f);
    // The order matters: the smaller inner circle has to come after the outer one, and the
    // highlight goes over both.
    if (outer)
        renderer.DrawCircle2d(origin, OuterRadius * sToolHandleScale, OuterColor, -1);
    if (inner)
        renderer.DrawCircle2d(origin, InnerRadius * sToolHandleScale, InnerColor, -1);
    if (highlight)
        renderer.DrawGradientCircle2d(origin, OuterRadius * sToolHandleScale, HighlightCentre, HighlightEdge, -1);
}

void PointObject::Render(const RenderState& state)
{
    if (!GetToolMode())
        return;
    BeginRender(state);
    DrawHandle(true, true, (GetAttributes() & ShowSelection) != 0);
    EndRender();
}

void PointObject::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (GetToolMode() && list)
        list->Add(this, state, nullptr, BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

void MeshPoint::Register()
{
    AddAnimatableProperty<MeshPoint, Color>("Color", &MeshPoint::GetColor, &MeshPoint::SetColor);
    AddAnimatableProperty<MeshPoint, Vector2>("UV", &MeshPoint::GetUV, &MeshPoint::SetUV);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor().Property("Color", "Color").Property("Vector2", "UV", "Step [0.1 0.1]").Text();
    });
}

void MeshPoint::Render(const RenderState& state)
{
    if (!GetToolMode())
        return;
    const Actor* mesh = GetParent();
    // The mesh's flags decide this, not the point's. Without a parent it is false, and the point
    // then appears only when selected itself.
    const bool shown = mesh && (mesh->GetAttributes() & (ShowSelection | ShowHandles)) != 0;
    const bool selected = (GetAttributes() & ShowSelection) != 0;
    if (!shown && !selected)
        return;
    BeginRender(state);
    DrawHandle(false, shown, selected);
    EndRender();
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::PointObject);
QEL_REGISTER_CLASS(Qel::MeshPoint);
