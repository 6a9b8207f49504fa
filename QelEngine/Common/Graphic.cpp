/*
 * Gives an actor a rectangle with a transform, a layout against its parent, visibility, hit tests
 * and cursors. The setters of rotation, position, size, pivot and scale store the value and mark
 * one cached matrix stale; GetLocalTransform rebuilds it on the next request. ComputeRenderState
 * combines that matrix, the tint and the blend mode with the parent's state, and the hit tests of
 * children start from the result. Layout works on differences: ApplyAnchors compares the parent's
 * size with the one it recorded last, after a change of parent and at the end of an update. Cursor
 * ids come from the application's cursor manager and are handed back on replacement and
 * destruction.
 */
#include "QelEngine/Common/Graphic.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/CursorManager.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>
#include <memory>

namespace Qel {

namespace {

CursorManager* GetCursorManager()
{
    // Null without an application, so a graphic that outlives it is destroyed without touching a
    // manager.
    Application* application = Application::InstanceIfExists();
    return application ? application->cursorManager.get() : nullptr;
}

bool IsValidPointer(int pointer)
{
    return pointer >= 0 && pointer < Graphic::PointerCount;
}

} // namespace

void Graphic::Register()
{
    AddAnimatableProperty<Graphic, bool>("Visible", &Graphic::GetVisible,
                                         [](Graphic& g, bool v) { g.SetVisible(v); });
    AddAnimatableProperty<Graphic, float>("Rotation", &Graphic::GetRotation, &Graphic::SetRotation);
    AddAnimatableProperty<Graphic, Vector2>("Position", &Graphic::GetPosition, &Graphic::SetPosition);
    AddAnimatableProperty<Graphic, Vector2>("Scale", &Graphic::GetScale, &Graphic::SetScale);
    AddAnimatableProperty<Graphic, Vector2>("Pivot", &Graphic::GetPivot, &Graphic::SetPivot);
    AddAnimatableProperty<Graphic, Vector2>("Size", &Graphic::GetSize, &Graphic::SetSize);
    AddAnimatableProperty<Graphic, Color>("Color", &Graphic::GetColor, &Graphic::SetColor);
    AddAnimatableProperty<Graphic, BlendMode>("BlendMode", &Graphic::GetBlendMode, &Graphic::SetBlendMode);
    AddProperty<Graphic, unsigned int>("Anchors", &Graphic::GetAnchors, &Graphic::SetAnchors);
    AddProperty<Graphic, HitTestMethod>("HitTestMethod", &Graphic::GetHitTestMethod, &Graphic::SetHitTestMethod);
    // Layer has no storage behind it: the getter gives 0 and the setter drops the value.
    StaticClassInfo().AddProperty(new ClassPropertyInfo<Graphic, int>(
        "Layer", [](const Graphic&) { return 0; }, [](Graphic&, const int&) {}, PropertyInfo::Legacy));
    AddProperty<Graphic, SkinningWeights>("SkinningWeights", &Graphic::GetSkinningWeights,
                                          &Graphic::SetSkinningWeights);
    // The bit names follow AnchorBits from bit 0 (Left is 1, CenterV is 32) and the HitTestMethod
    // names follow its values 0 to 2, so a change in either enum has to be repeated in this text.
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Bool", "Visible", "Group 2")
            .Property("Float", "Rotation", "Group 3 Step 1")
            .Property("Vector2", "Position", "Group 4")
            .Property("Vector2", "Scale", "Group 5 Step [0.01 0.01]")
            .Property("Vector2", "Pivot", "Group 6 Step [0.01 0.01]")
            .Property("Vector2", "Size", "Group 7")
            .Property("BitMask", "Anchors", "BitNames 'Left,Right,Top,Bottom,CenterH,CenterV'")
            .Property("Color", "Color", "Group 9")
            .Property("Enum", "BlendMode",
               "Group 10 Values 'Default,Alpha,Add,Burn,Overlay,Modulate,Modulate2X,Silhouette,Opaque'")
            .Property("Enum", "HitTestMethod", "Values 'Bounding Rect,Contents,Skip'")
            .Property("SkinningWeights", "SkinningWeights")
            .Text();
    });
}

Graphic::Graphic() = default;

Graphic::~Graphic()
{
    CursorManager* cursors = GetCursorManager();
    if (!cursors)
        return;
    // Id 0 stands for a pointer without a cursor and is not passed to the manager.
    for (int32_t id : m_cursorIds)
        if (id != 0)
            cursors->UnregisterCursor(id);
}

// Transform -----------------------------------------------------------------------------------

void Graphic::InvalidateTransform()
{
    // One element serves as the mark. The other five keep their old values, so m00 must be tested
    // before the cached matrix is used.
    m_localTransform.m00 = StaleMark;
}

void Graphic::SetRotation(float degrees)
{
    m_rotation = degrees;
    InvalidateTransform();
}

void Graphic::SetPosition(const Vector2& position)
{
    m_position = position;
    InvalidateTransform();
}

void Graphic::SetSize(const Vector2& size)
{
    // The pivot is a fraction of the size, so a new size also shifts the matrix's translation.
    m_size = size;
    InvalidateTransform();
}

void Graphic::SetPivot(const Vector2& pivot)
{
    m_pivot = pivot;
    InvalidateTransform();
}

void Graphic::SetScale(const Vector2& scale)
{
    m_scale = scale;
    InvalidateTransform();
}

Matrix32 Graphic::GetLocalTransform() const
{
    // A skinned graphic is computed anew on each call: the parent's bones can move without a
    // setter of this object running, and nothing would mark the cache stale.
    const bool skinned = IsSkinned();
    if (m_localTransform.m00 != StaleMark && !skinned)
        return m_localTransform;

    float c;
    // The factor turns degrees into radians; the sine is returned and the cosine written to c.
    // With Rotation 90 and Scale (2, 1) the x axis becomes about (0, 2) and the y axis about (-1,
    // 0).
    const float s = FastSinCos(m_rotation * 0.017453292519943295f, c, true);
    Matrix32 m(m_scale.x * c, m_scale.x * s, -m_scale.y * s, m_scale.y * c, 0.0f, 0.0f);
    Vector2 position = m_position;
    if (skinned && GetParent()) {
        // The local frame follows the bones: its origin and the tips of its two axes are deformed.
        const BoneTable& bones = GetParent()->GetBoneTable();
        // Subtracting the deformed origin leaves pure axis vectors, so movement by the bones
        // enters through the position and is not counted again in the axes.
        const Vector2 origin = bones.Deform(position, m_skinningWeights);
        const Vector2 xTip = bones.Deform(position + Vector2(m.m00, m.m01), m_skinningWeights) - origin;
        const Vector2 yTip = bones.Deform(position + Vector2(m.m10, m.m11), m_skinningWeights) - origin;
        position = origin;
        m.m00 = xTip.x, m.m01 = xTip.y;
        m.m10 = yTip.x, m.m11 = yTip.y;
    }
    // The translation is chosen so that the pivot point lands on the position. With Size (200,
    // 100), Pivot (0.5, 0.5), Position (300, 200) and no rotation or scaling, the pivot is (100,
    // 50) and the translation (200, 150).
    const Vector2 pivot(m_pivot.x * m_size.x, m_pivot.y * m_size.y);
    m.tx = position.x - (pivot.x * m.m00 + pivot.y * m.m10);
    m.ty = position.y - (pivot.x * m.m01 + pivot.y * m.m11);
    m_localTransform = m;
    return m;
}

RenderState Graphic::ComputeRenderState(const RenderState& parent) const
{
    RenderState state;
    // The local transform is applied first, then the parent's.
    state.matrix = GetLocalTransform() * parent.matrix;
    state.color = Color::Modulate(parent.color, m_color);
    // Default means inherited: the parent's blend mode passes through unchanged.
    state.blendMode = m_blendMode != BlendMode::Default ? m_blendMode : parent.blendMode;
    return state;
}

// Visibility and layout -----------------------------------------------------------------------

bool Graphic::IsVisible() const
{
    // In tool mode the attributes override the normal rule, and HiddenInTool wins when both are
    // set. With neither set the rule below decides.
    if (GetToolMode()) {
        if (GetAttributes() & HiddenInTool)
            return false;
        if (GetAttributes() & VisibleInTool)
            return true;
    }
    // An unsettled graphic stays hidden until its first update has laid it out. Zero alpha counts
    // as invisible too, which also takes the graphic out of its parent's hit tests.
    return !m_unsettled && m_visible && m_color.GetAlpha() != 0;
}

void Graphic::SetVisible(bool visible)
{
    m_visible = visible;
}

void Graphic::ResetLayout()
{
    m_parentSizeSeen = Vector2(NotRecorded, NotRecorded);
}

void Graphic::ApplyAnchors()
{
    if (m_anchors == 0 || !GetParent())
        return;
    // Only a graphic parent has a Size to follow.
    const Graphic* parent = DynamicCast<Graphic>(GetParent());
    if (!parent)
        return;
    const Vector2 size = parent->m_size;
    // One component away from the marker is enough to count as recorded. The first layout after a
    // reset has no earlier size to compare with, so it moves nothing and just records.
    const bool recorded = m_parentSizeSeen.x != NotRecorded || m_parentSizeSeen.y != NotRecorded;
    if (recorded && !(m_parentSizeSeen.x == size.x && m_parentSizeSeen.y == size.y)) {
        // Say the parent widens from 800 to 1000, so d.x is 200. CenterH moves the graphic by 100
        // and Right alone by 200. Left with Right adds 200 to the width and, at pivot 0.5, 100 to
        // the position, which keeps an unscaled, unrotated left edge where it was. Left alone
        // changes nothing.
        const Vector2 d = size - m_parentSizeSeen;
        if (m_anchors & AnchorCenterH) {
            m_position.x += d.x * 0.5f;
        } else if ((m_anchors & (AnchorLeft | AnchorRight)) == (AnchorLeft | AnchorRight)) {
            m_size.x += d.x;
            m_position.x += d.x * m_pivot.x;
        } else if (m_anchors & AnchorRight) {
            m_position.x += d.x;
        }
        // The centre bit is tested first, so it wins over Top and Bottom set beside it, as CenterH
        // does over Left and Right.
        if (m_anchors & AnchorCenterV) {
            m_position.y += d.y * 0.5f;
        } else if ((m_anchors & (AnchorTop | AnchorBottom)) == (AnchorTop | AnchorBottom)) {
            m_size.y += d.y;
            m_position.y += d.y * m_pivot.y;
        } else if (m_anchors & AnchorBottom) {
            m_position.y += d.y;
        }
        // The fields were written directly, past the setters, so the cached matrix has to be
        // marked here.
        InvalidateTransform();
    }
    m_parentSizeSeen = size;
}

// Actor hooks ---------------------------------------------------------------------------------

void Graphic::Assign(const Actor& source)
{
    Actor::Assign(source);
    const Graphic* graphic = DynamicCast<Graphic>(&source);
    QEL_ASSERT(graphic);
    // The copy measures the next change from the same parent size as its source; otherwise its
    // first layout could miss a change.
    m_parentSizeSeen = graphic->m_parentSizeSeen;
}

void Graphic::SetParent(Actor* parent)
{
    Actor::SetParent(parent);
    // The reset must precede ApplyAnchors: the difference between the old and the new parent's
    // size would otherwise be taken for a resize and move the graphic.
    ResetLayout();
    m_unsettled = true;
    ApplyAnchors();
}

void Graphic::Update(int32_t timeMs)
{
    // Cleared before the base update, so the graphic already counts as settled while that runs.
    // The anchors follow it, and the mask flag goes last, so a mask has to be set again after each
    // update.
    m_unsettled = false;
    Actor::Update(timeMs);
    ApplyAnchors();
    m_masked = false;
}

void Graphic::ApplySizeTo(Actor* other)
{
    Graphic* graphic = DynamicCast<Graphic>(other);
    if (!graphic)
        return;
    graphic->m_size = m_size;
    graphic->InvalidateTransform();
    // An update of zero time runs the other graphic's layout at once; it also settles it and
    // clears its mask flag.
    graphic->Update(0);
}

Vector2 Graphic::GetContentBounds()
{
    const Vector2 fallback(100.0f, 100.0f);
    if (GetSource().empty())
        return fallback;
    const std::string path = ResolvePath(GetSource());
    if (!BundleSystem::Instance().Exists(path, 1))
        return fallback;
    // The whole scene is loaded just to read its size and is destroyed on return. A root that is
    // not a graphic gives the fallback.
    const std::unique_ptr<Actor> loaded(LoadActor(path));
    const Graphic* graphic = DynamicCast<Graphic>(loaded.get());
    return graphic ? graphic->m_size : fallback;
}

// Hit tests and cursors -----------------------------------------------------------------------

bool Graphic::HitTestSelf(const RenderState& state, const Vector2& point) const
{
    const ActorCollection& children = GetChildren();
    // In tool mode the hit test method, the child tags and the graphic's own rectangle play no
    // part: a hit needs a visible child under the point.
    if (GetToolMode()) {
        for (uint32_t i = 0; i < children.GetCount(); ++i) {
            const Actor* child = children.Get(i);
            if (child && child->IsVisible() && child->HitTestSelf(child->ComputeRenderState(state), point))
                return true;
        }
        return false;
    }
    switch (m_hitTestMethod) {
    case HitTestMethod::BoundingRect: {
        Vector2 q, size;
        return HitTestRectangle(state.matrix, point, q, size);
    }
    case HitTestMethod::Contents:
        for (uint32_t i = 0; i < children.GetCount(); ++i) {
            const Actor* child = children.Get(i);
            // Unlike in tool mode, a child with a tag other than 0 is passed over.
            if (child && children.GetTag(i) == 0 && child->IsVisible() &&
                child->HitTestSelf(child->ComputeRenderState(state), point))
                return true;
        }
        return false;
    default:
        return false;
    }
}

bool Graphic::HitTestRectangle(const Matrix32& matrix, const Vector2& point, Vector2& q, Vector2& size) const
{
    // q and size stay unwritten on this path, so callers may use them after a hit alone.
    if (std::fabs(m_size.x) < 0.001f || std::fabs(m_size.y) < 0.001f)
        return false;
    // The inverse brings the point into the rectangle's own space, where rotation and scale no
    // longer matter. With Size (-50, 20), a local point (-10, 5) is mirrored to (10, 5), tested
    // against (50, 20) and hit.
    q = matrix.GetInverse().TransformPoint(point);
    size = m_size;
    // A negative extent mirrors the rectangle onto the other side of the axis.
    if (size.x < 0.0f)
        q.x = -q.x, size.x = -size.x;
    if (size.y < 0.0f)
        q.y = -q.y, size.y = -size.y;
    // The far edges are excluded, so of two rectangles that share an edge one takes the point.
    return q.x >= 0.0f && q.x < size.x && q.y >= 0.0f && q.y < size.y;
}

int Graphic::GetCursorAt(const RenderState& state, int pointer, const Vector2& point)
{
    // A cursor found by the base class wins; the graphic's own is the fallback.
    if (const int cursor = Actor::GetCursorAt(state, pointer, point))
        return cursor;
    if (!IsValidPointer(pointer))
        return 0;
    const int32_t own = m_cursorIds[size_t(pointer)];
    return own != 0 && HitTestSelf(state, point) ? own : 0;
}

int Graphic::GetCursorId(int pointer) const
{
    return IsValidPointer(pointer) ? m_cursorIds[size_t(pointer)] : 0;
}

void Graphic::SetCursorScene(int pointer, Graphic* scene)
{
    if (!IsValidPointer(pointer))
        return;
    CursorManager* cursors = GetCursorManager();
    int32_t& id = m_cursorIds[size_t(pointer)];
    // The old id is given up before the new scene is registered. With a null scene or no manager
    // the slot becomes 0.
    if (id != 0 && cursors)
        cursors->UnregisterCursor(id);
    id = scene && cursors ? cursors->RegisterCursor(scene) : 0;
}

void Graphic::SetCursor(int pointer, const std::string& name)
{
    Application* application = Application::InstanceIfExists();
    Actor* skin = application ? application->skinScene.get() : nullptr;
    Graphic* cursor = skin ? DynamicCast<Graphic>(skin->FindChild(name, false)) : nullptr;
    // The cursor manager asserts the markers of what code registers; a skin's are its file's.
    for (const char* marker : {"Loop", "FadeOut"})
        if (cursor && !cursor->GetMarkers().Find(marker))
            QEL_PANIC(Sprintf("Marker '%s' not found in cursor \"%s\"\n File: %s", marker, ShownInMessage(name).c_str(),
                              application->skinPath.empty() ? "the skin" : ShownInMessage(application->skinPath).c_str()));
    // A null cursor is passed on too: it clears the pointer's previous cursor.
    SetCursorScene(pointer, cursor);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Graphic);
