/*
 * Holds what plants and fruits share: the names made from the kind, the effect of eating, and the
 * icon at the view's edge. Eating either starts something on the avatar or adds a new object to
 * its level. The icon needs both m_showIcon, which Spawn and OnHelpersChanged refresh, and a true
 * answer from the subclass's GetIconPosition.
 */
#include "src/Game/Objects/PowerUps/PowerUpIconObject.h"

#include "src/Common/GameUtils.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/PowerUps/PyraBlastWave.h"
#include "src/Game/Objects/PowerUps/StickyArea.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

using Qel::Vector2;

namespace {

// The icon's size against its effect's, and how far inside the view's edge it stands.
constexpr float kIconScale = 0.6f;
constexpr float kIconInset = 0.1f;
// Beyond this distance from the edge the icon shows at its full alpha.
constexpr float kIconFadeEnd = 1.5f;
// Two thirds, so that the fade meets the full alpha without a jump: (1.5 - 0.3) * 2/3 = 0.8, which
// is kIconAlpha.
constexpr float kIconFadeRate = 0.6666666f;
constexpr float kIconAlpha = 0.8f;

} // namespace

const char* GetPowerUpSceneName(PowerUpKind kind)
{
    switch (kind) {
    case PowerUpKind::SpeedBurst: return "SpeedBurst";
    case PowerUpKind::SuperGlow: return "SuperGlow";
    case PowerUpKind::PyraBlast: return "PyraBlast";
    case PowerUpKind::Fortune: return "Fortune";
    case PowerUpKind::Sticky: return "Sticky";
    }
    return "";
}

std::string GetPowerUpIconName(PowerUpKind kind)
{
    return std::string(GetPowerUpSceneName(kind)) + "Icon";
}

void ApplyPowerUp(PowerUpKind kind, Avatar& avatar, const Vector2& fruitPosition)
{
    switch (kind) {
    case PowerUpKind::SpeedBurst:
        avatar.StartSpeedBurst();
        break;
    case PowerUpKind::SuperGlow:
        avatar.StartSuperGlow();
        break;
    case PowerUpKind::Fortune:
        avatar.StartInvincibility();
        break;
    case PowerUpKind::PyraBlast: {
        // The wave starts at the avatar, so fruitPosition plays no part here.
        auto* wave = new PyraBlastWave;
        wave->SetPosition(avatar.GetPosition());
        avatar.GetLevel()->AddObject(wave);
        break;
    }
    case PowerUpKind::Sticky: {
        auto* area = new StickyArea;
        area->SetPosition(fruitPosition);
        avatar.GetLevel()->AddObject(area);
        break;
    }
    }
}

PowerUpIconObject::PowerUpIconObject(PowerUpKind kind) : m_kind(kind) {}

PowerUpIconObject::~PowerUpIconObject() = default;

void PowerUpIconObject::Spawn()
{
    // One that appears while the avatar has its strong Scout shows its icon as the others do.
    if (Avatar* avatar = GetLevel()->GetAvatar())
        OnHelpersChanged(avatar);
    GameObject::Spawn();
}

void PowerUpIconObject::OnHelpersChanged(Avatar* avatar)
{
    // A null avatar counts as having no Scout, which also frees the icon.
    m_showIcon = avatar && avatar->HasStrongScout();
    if (!m_showIcon)
        m_icon.reset();
}

void PowerUpIconObject::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    Vector2 position;
    if (!m_showIcon || !GetIconPosition(position))
        return;
    if (position.x >= view.min.x && position.x <= view.max.x && position.y >= view.min.y && position.y <= view.max.y)
        return;
    // Made at first need and scaled only then; scaling on each call would shrink it further and
    // further.
    if (!m_icon) {
        m_icon.reset(CreateEffect(GetIconName()));
        m_icon->SetScale(m_icon->GetScale() * kIconScale);
    }
    Qel::Aabb2 inner = view;
    inner.Inflate(Vector2(-kIconInset, -kIconInset));
    const Vector2 centre = inner.GetCenter();
    Vector2 direction = position - centre;
    direction.Normalize();
    // For a view from (0, 0) to (10, 6) and a power-up at (12, 3), the ray from the centre (5, 3)
    // meets the inner rectangle at (9.9, 3). The distance is 2.1, so the icon has its full alpha;
    // for a power-up at (10.5, 3) it is 0.6, which gives 0.2.
    const Vector2 edge = IntersectRayWithRect(centre, direction, inner);
    const float distance = (position - edge).GetLength();
    float alpha = kIconAlpha;
    if (distance < kIconFadeEnd) {
        alpha = (distance - IconFadeDistance) * kIconFadeRate;
        if (!(alpha > 0.0f))
            return;
    }
    m_icon->SetPosition(edge);
    SetActorAlpha(*m_icon, alpha);
    renderQueue.Add(m_icon.get(), 7, 1.0f);
}

void PowerUpIconObject::Fields(StateIo& io)
{
    // The icon is not saved, as QueueRender makes it again from the kind.
    io.Field(m_showIcon);
}

QEL_REGISTER_CLASS(PowerUpIconObject);
