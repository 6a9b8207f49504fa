/*
 * Slows the avatar while its centre is within a scaled reach, and draws the item scene chosen by
 * the visual number. SetVisualKind changes number and scene together, whereas loading reads only
 * the number and leaves StateLoaded to rebuild the scene. Update keeps no record of the contact:
 * it applies the slow again on each update within reach.
 */
#include "src/Game/Objects/Props/ToxicJunk.h"

#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

using Qel::Vector2;

namespace {

constexpr float kToxicJunkVisibleHalfSize = 2.0f;

// Guards the index into VisualNames, for numbers set as a property and for those read from a saved
// state.
bool IsValidVisual(int value)
{
    return value >= 0 && value < ToxicJunk::VisualCount;
}

} // namespace

void ToxicJunk::Register()
{
    ToxicJunkKeys::Declare<ToxicJunk>();
}

ToxicJunk::ToxicJunk() : m_scene(CreateItem(VisualNames[0])) {}

ToxicJunk::~ToxicJunk() = default;

void ToxicJunk::SetVisualKind(ToxicJunkVisual visual)
{
    const int value = static_cast<int>(visual);
    if (!IsValidVisual(value)) {
        Qel::Warning(Qel::Sprintf("ToxicJunk \"%s\": visual %d is not one of 0..%d, keeping %d\n", Qel::ShownInMessage(GetName()).c_str(),
                                  value, VisualCount - 1, static_cast<int>(m_visual)));
        return;
    }
    // The old scene is released before its successor is created, so the two do not exist side by
    // side.
    m_scene.reset();
    m_visual = visual;
    m_scene.reset(CreateItem(VisualNames[value]));
}

void ToxicJunk::Update(float /*dt*/)
{
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar)
        return;
    const float reach = m_scale * Reach;
    // Comparing squares spares a root: at scale 2 the reach is 2.2, and the squared distance must
    // be below 4.84.
    if ((avatar->GetPosition() - GetPosition()).GetSquaredLength() < reach * reach)
        avatar->ApplySlow(true);
}

void ToxicJunk::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    const Vector2 half(kToxicJunkVisibleHalfSize * m_scale, kToxicJunkVisibleHalfSize * m_scale);
    if (!Qel::Aabb2(GetPosition() - half, GetPosition() + half).Intersects(view))
        return;
    m_scene->SetPosition(GetPosition());
    m_scene->SetRotation(m_rotation);
    m_scene->SetScale(Pixels::SceneScale(m_scale));
    renderQueue.Add(m_scene.get(), 1, 1.0f);
}

void ToxicJunk::DebugDraw()
{
    DrawDebugCircle(GetPosition(), m_scale * Reach, 0xFF0000FFu);
}

void ToxicJunk::Fields(StateIo& io)
{
    int32_t visual = static_cast<int32_t>(m_visual);
    io.Field(visual);
    io.Require(IsValidVisual(visual), "toxic junk visual %d", visual);
    // A bad number leaves the member as it was, so StateLoaded does not pass it on to the setter.
    if (IsValidVisual(visual))
        m_visual = ToxicJunkVisual{visual};
    io.Field(m_rotation);
    io.Field(m_scale);
}

void ToxicJunk::StateLoaded()
{
    GameObject::StateLoaded();
    // The value stays the same; the call is made for the scene that the setter creates.
    SetVisualKind(m_visual);
}

QEL_REGISTER_CLASS(ToxicJunk);
PELAMIRA_PLACEABLE_CLASS(ToxicJunk, 430);
