/*
 * Moves a puffer through three states: Waiting at home, Attached to the avatar, and Returning.
 * UpdateWaiting makes the attachment and hands the lure to the avatar; Release ends it and records
 * the offset from which UpdateReturning swings back. m_timer is shared: a signed countdown while
 * waiting, the elapsed time while returning.
 */
#include "src/Game/Objects/Props/LostLure.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// Closer than this (squared, 1.5) the waiting puffer shows itself a moment later.
constexpr float kNoticeDistanceSquared = 2.25f;
// The pull on the avatar per squared unit of distance from home.
constexpr float kPullFactor = 10.0f;
// The avatar's speed that runs the puffer's animation at full speed is 1 / this.
constexpr float kTimeScalePerSpeed = 0.8333333f;
constexpr float kMinTimeScale = 0.06f;

} // namespace

void LostLure::Register()
{
    LostLureKeys::Declare<LostLure>();
}

LostLure::LostLure() : m_scene(CreateCharacter("LostLurePuffer"))
{
    m_scene->PlayMarker("Normal");
}

LostLure::~LostLure() = default;

void LostLure::Release()
{
    if (m_state != Attached)
        return;
    m_state = Returning;
    m_releaseOffset = GetPosition() - m_home;
    m_timer = 0.0f;
    m_scene->PlayMarker("Normal");
}

void LostLure::Spawn()
{
    // Kept apart from the position, which follows the avatar once the lure is attached.
    m_home = GetPosition();
    GameObject::Spawn();
}

void LostLure::Update(float dt)
{
    switch (m_state) {
    case Waiting:
        UpdateWaiting(dt);
        break;
    case Attached:
        UpdateAttached(dt);
        break;
    default:
        UpdateReturning(dt);
        break;
    }
}

void LostLure::UpdateWaiting(float dt)
{
    // Above 0 the timer counts down to the "Show" animation, below 0 it counts up through a pause
    // of 1 to 4 s, and at 0 the puffer is ready to notice the avatar.
    if (m_timer > 0.0f) {
        m_timer -= dt;
        if (m_timer <= 0.0f) {
            m_scene->PlayMarker("Show");
            m_timer = RandomRange(-4.0f, -1.0f);
        }
    } else if (m_timer < 0.0f) {
        // Capped at 0 so that the exact comparison below can succeed.
        m_timer = std::min(m_timer + dt, 0.0f);
    }

    Avatar* avatar = IsInLevel() ? GetLevel()->GetAvatar() : nullptr;
    if (!avatar)
        return;
    const float distanceSquared = (avatar->GetPosition() - GetPosition()).GetSquaredLength();
    if (m_timer == 0.0f && distanceSquared < kNoticeDistanceSquared)
        m_timer = RandomRange(0.2f, 0.5f);
    const float snap = m_scale * SnapFactor;
    // The snap does not depend on the timer. At a scale of 1 it happens within 0.35 units, well
    // inside the notice distance of 1.5.
    if (distanceSquared < snap * snap) {
        m_state = Attached;
        m_scene->PlayMarker("Attack");
        m_turning = true;
        avatar->AttachLure(this);
    }
}

void LostLure::UpdateAttached(float dt)
{
    Avatar* avatar = IsInLevel() ? GetLevel()->GetAvatar() : nullptr;
    if (!avatar)
        return;
    // Full animation speed is reached at an avatar speed of 1.2; the lower limit keeps the puffer
    // moving when the avatar rests.
    m_timeScale = std::clamp(avatar->GetVelocity().GetLength() * kTimeScalePerSpeed, kMinTimeScale, 1.0f);

    const Vector2 d = m_home - avatar->GetPosition();
    const Vector2 n = UnitOrZero(d);
    // The pull grows with the square of the distance: 2.5 at half a unit from home, 40 at two
    // units.
    avatar->AddExternalPush(n * (d.GetSquaredLength() * kPullFactor));
    // The lure sits on the side of the avatar that faces home.
    SetPosition(avatar->GetPosition() + n * (m_scale * SnapFactor));

    const float target = AngleFromVector(n) + 90.0f;
    // Right after the snap the puffer turns gradually; once it has caught up, it follows the angle
    // directly.
    if (m_turning) {
        if (RotateTowardsAngle(m_rotation, target, 3.0f, 100.0f, dt))
            m_turning = false;
    } else {
        m_rotation = target;
    }
}

void LostLure::UpdateReturning(float dt)
{
    m_timer += dt;
    if (m_timer < ReturnTime) {
        const float t = m_timer;
        // The weight is 1 at the start, crosses 0 near 0.39 s and is about -0.8 at 1 s, so the
        // lure swings past home to the other side.
        const float w = (std::cos(-2.0f * t) + std::sin(-2.0f * t)) * std::exp(-t * t / 2.0f);
        SetPosition(m_home + m_releaseOffset * w);
        RotateTowardsAngle(m_rotation, 0.0f, 2.5f, 60.0f, dt);
        return;
    }
    // After 3 s only about 1% of the offset is left, so this last step home is barely visible.
    SetPosition(m_home);
    m_rotation = 0.0f;
    m_state = Waiting;
    m_timer = RandomRange(-4.0f, -1.0f);
}

void LostLure::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    const Vector2 half(m_scale, m_scale);
    const Qel::Aabb2 box(GetPosition() - half, GetPosition() + half);
    if (!box.Intersects(view))
        return;
    m_scene->SetPosition(GetPosition());
    m_scene->SetScale(Pixels::SceneScale(m_scale));
    m_scene->SetRotation(m_rotation);
    renderQueue.Add(m_scene.get(), 2, m_timeScale);
}

void LostLure::Fields(StateIo& io)
{
    io.Field(m_home);
    io.Field(m_releaseOffset);
    io.Field(m_state);
    io.Require(m_state >= Waiting && m_state <= Returning, "lost lure state %d out of 0..2", int(m_state));
    io.Field(m_scale);
    io.Field(m_timer);
    io.Field(m_rotation);
}

void LostLure::StateLoaded()
{
    GameObject::StateLoaded();
    m_scene->PlayMarker(m_state == Attached ? "Attack" : "Normal");
}

QEL_REGISTER_CLASS(LostLure);
PELAMIRA_PLACEABLE_CLASS(LostLure, 420);
