/*
 * A bubble moves along a fixed velocity, scaled by a factor that falls with the lifetime left,
 * until it grows too old or touches the avatar. Either end plays its own marker and sets m_popped,
 * after which Update only waits for the animation and removes the object.
 */
#include "src/Game/Objects/Props/BubbleProjectile.h"

#include "src/Common/GameVariables.h"
#include "src/Common/Pixels.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kBaseScale = Pixels::ToGameUnits(1.0f);
constexpr float kHitRadius = 0.2f;
constexpr float kSlowdown = 0.3125f;

} // namespace

BubbleProjectile::BubbleProjectile()
    : m_scene(CreateEffect("BubbleProjectile")), m_lifetime(g_vars.BubbleMakerProjectileLifeTime)
{
    m_scene->PlayMarker("Life");
}

BubbleProjectile::~BubbleProjectile() = default;

float BubbleProjectile::SpeedFactor(float lifetimeLeft)
{
    const float lifetime = g_vars.BubbleMakerProjectileLifeTime;
    // Without a lifetime to age over (a checkpoint read under other tuning) it does not move.
    if (!(lifetime > 0.0f))
        return 0.0f;
    // The small exponent keeps the bubble fast for most of its life: with half the lifetime left
    // it still moves at about 0.81 of its velocity, with a tenth left at about 0.49. The clamp
    // holds a lifetime longer than the tuned one at full speed.
    return std::pow(std::clamp(lifetimeLeft / lifetime, 0.0f, 1.0f), kSlowdown);
}

void BubbleProjectile::Update(float dt)
{
    // A popped bubble neither moves nor tests for the avatar, so it cannot hit twice.
    if (m_popped) {
        if (!m_scene->IsPlaying())
            Remove();
        return;
    }
    m_lifetime -= dt;
    // Tested before the move, so a bubble that has just run out neither moves nor hits on that
    // update.
    if (m_lifetime < 0.0f) {
        m_scene->PlayMarker("DeadOld");
        m_popped = true;
        return;
    }
    // It passes through walls.
    SetPosition(GetPosition() + m_velocity * (SpeedFactor(m_lifetime) * dt));
    Avatar* avatar = GetLevel()->GetAvatar();
    // The bubble touches the ring of friends, not just the avatar: at scale 2 it hits from 0.4
    // beyond the ring.
    if (avatar && IsWithinDistance(*avatar, avatar->GetFriendRingRadius() + m_scale * kHitRadius)) {
        avatar->HitByEnemy(this, 1.0f);
        m_scene->PlayMarker("Kill");
        m_popped = true;
    }
}

void BubbleProjectile::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& /*view*/)
{
    // Always queued, so that its last animation runs out (and the projectile goes) off screen too.
    m_scene->SetPosition(GetPosition());
    m_scene->SetScale(Vector2(m_scale * kBaseScale, m_scale * kBaseScale));
    renderQueue.Add(m_scene.get(), 3, 1.0f);
}

void BubbleProjectile::DebugDraw()
{
    DrawDebugCircle(GetPosition(), kHitRadius * m_scale, 0xFF80C0FFu);
}

void BubbleProjectile::Fields(StateIo& io)
{
    // m_popped is not stored, which fits IsPersistent: it turns false once the bubble has popped.
    io.Field(m_velocity);
    io.Field(m_lifetime);
    io.Field(m_scale);
    // A NaN lifetime would never fall below 0, and the bubble would not expire.
    io.Require(std::isfinite(m_velocity.x) && std::isfinite(m_velocity.y) && std::isfinite(m_lifetime) &&
                   std::isfinite(m_scale),
               "a bubble projectile whose motion is no number");
}

QEL_REGISTER_CLASS(BubbleProjectile);
