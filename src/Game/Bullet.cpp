/*
 * Moves a bullet according to m_target and m_bounced: it homes in while it has a target, drifts
 * back after a bounce, and otherwise stays put until its scene stops playing and it is removed.
 * The target is dropped on contact, when ForgetObject names it, or when a loaded state has none,
 * so Update does not follow a pointer to an object that has gone.
 */
#include "src/Game/Bullet.h"

#include "src/Common/RenderQueue.h"
#include "src/Game/Creature.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>

using Qel::Vector2;

namespace {

// More enemies converted by bullets than this earn the achievement.
constexpr int kBarrageOfBubblesConversions = 100;

} // namespace

Bullet::Bullet() : m_scene(CreateEffect("Bullet")) {}

Bullet::~Bullet() = default;

void Bullet::Update(float dt)
{
    if (m_target) {
        m_speed += 1.5f * dt;
        Vector2 d = m_target->GetPosition() - GetPosition();
        // Taken before Normalize, which reduces d to a bare direction.
        const float q = d.GetSquaredLength();
        d.Normalize();
        const float radius = m_target->GetRadius();
        if (radius * radius > q) {
            auto* creature = Qel::DynamicCast<Creature>(m_target);
            // Read before OnTailHit, since that call may turn the creature into a friend.
            const bool wasFriend = creature && creature->IsFriend();
            if (m_target->OnTailHit()) {
                m_scene->PlayMarker("Hit");
            } else {
                const Vector2 v = m_target->GetVelocity();
                // Subtracts the target's speed along d: a bullet at 1.0 hitting a target that
                // retreats at 0.3 rebounds at 0.7, and an approaching target makes it faster. The
                // floor of 0.1 keeps it moving.
                m_speed = std::max(0.1f, m_speed - v.Dot(d));
                m_scene->PlayMarker("BounceBack");
                m_velocity = -d;
                m_bounced = true;
            }
            // OnTailHit may have converted it; a creature stays in the level meanwhile.
            if (creature && !wasFriend && creature->IsFriend() &&
                GetLevel()->GetHelperState().Add(HelperState::ConvertedByBullets, 1) > kBarrageOfBubblesConversions)
                GameScreenHooks::UnlockAchievementAnywhere(AchievementBarrageOfBubbles);
            m_target = nullptr;
        }
        SetPosition(GetPosition() + d * (dt * m_speed));
        return;
    }
    if (m_bounced) {
        // Loses 0.7 per second, so from 1.0 it reaches the floor after about 1.3 seconds.
        m_speed = std::max(0.1f, m_speed - 0.7f * dt);
        SetPosition(GetPosition() + m_velocity * (dt * m_speed));
    }
    if (!m_scene->IsPlaying())
        Remove();
}

void Bullet::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& /*view*/)
{
    m_scene->SetPosition(GetPosition());
    renderQueue.Add(m_scene.get(), 2, 1.0f);
}

void Bullet::ForgetObject(GameObject* object)
{
    if (object == m_target)
        Hit();
}

void Bullet::Hit()
{
    m_scene->PlayMarker("Hit");
    m_target = nullptr;
}

void Bullet::Fields(StateIo& io)
{
    io.Ref(m_target);
    io.Field(m_speed);
    io.Field(m_velocity);
    io.Field(m_bounced);
}

void Bullet::StateLoaded()
{
    GameObject::StateLoaded();
    if (!m_target)
        Hit();
}

QEL_REGISTER_CLASS(Bullet);
