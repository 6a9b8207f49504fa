/*
 * Drives a boss through Recharging, Pinging, Beaten and Joined. DoAI alternates the first two, and
 * Ping ends a ping once it reaches the avatar or outruns the push radius; OnTailHit breaks into
 * either with the last hit point. One timer serves all four states, counting down in Recharging
 * and Joined and up in Pinging and Beaten, so every change of state must also set it for the next
 * one.
 */
#include "src/Game/Objects/Bosses/BossSonar.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/Objects/Bosses/LevelEndCountdown.h"
#include "src/Game/Objects/Bosses/LitBossLook.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>

using Qel::Vector2;

namespace {

constexpr float kPingDelay = 1.0f;
constexpr float kPingSpeed = 5.5f;
constexpr float kHitForce = 2.0f;
constexpr float kPushFactor = 1.3f;
constexpr float kBossSonarBeatenTime = 4.0f;
constexpr float kBossSonarJoinedTime = 4.0f;
constexpr float kNeverCulled = 999.0f;
constexpr float kBossSonarLightScale = 10.0f;

} // namespace

BossSonar::BossSonar() : m_hitPoints(g_vars.BossSonarHitPoints), m_timer(g_vars.BossSonarTimeBetweenAttacks)
{
    SetRadius(0.35f);
    SetReferenceRadius(0.3f);
    SetVisualExtent(10.0f);
    m_rotationOffset = 0.0f;
    Qel::Graphic* scene = CreateCharacter("BadSonar");
    SetScene(scene);
    // Every part is looked up now: a scene without one fails as the level loads, not mid-fight.
    for (int i = 0; i < kParts; ++i)
        m_parts[size_t(i)] = scene->GetChild(Qel::Sprintf("_Part%d", i + 1), true);
    PlayAnimation("Normal");
}

void BossSonar::AddToHelperTargets(GameObject* object)
{
    Creature::AddToHelperTargets(object);
    GetLevel()->SetMusicMode(Level::BossMusic);
}

bool BossSonar::CanBeTailAttacked() const
{
    return m_state != Beaten && m_state != Joined && m_hitPoints > 0;
}

bool BossSonar::OnTailHit()
{
    // Hits that land after the last hit point are ignored here; otherwise they would enter Beaten
    // again and set its timer back to 0, delaying the join.
    if (!CanBeTailAttacked())
        return true;
    --m_hitPoints;
    // The product is taken before the integer division, which keeps the thresholds even. With 90
    // hit points and eight parts left the threshold is 8 * 90 / 9 = 80, so the part falls on the
    // hit that leaves 80, the next at 70 and the last at 10. One hit drops at most one part: a
    // sonar restored with its whole shell and 35 hit points sheds one on each hit until the shell
    // matches again.
    if (m_partsLeft > 0 && m_partsLeft * g_vars.BossSonarHitPoints / 9 >= m_hitPoints) {
        // Parts fall from the highest number down, so m_partsLeft is both the count and the number
        // of the next part to fall.
        Qel::Actor* part = m_parts[size_t(m_partsLeft - 1)];
        part->PlayMarker("Dead");
        // A fallen part fires no more triggers.
        Qel::AnimatorCollection& animators = part->GetAnimators();
        if (Qel::Animator* trigger = animators.FindByProperty("Trigger"))
            animators.Erase(trigger);
        --m_partsLeft;
    }
    if (m_hitPoints <= 0) {
        PlayAnimation("Dead");
        m_state = Beaten;
        m_timer = 0.0f;
        GetLevel()->SetMusicMode(Level::HelperJingle);
    }
    return true;
}

float BossSonar::GetPingRadius() const
{
    // The timer counts up during a ping. At 2 seconds the radius is (2 - 1) * 5.5 = 5.5, and it
    // passes the push radius of 6.5 at about 2.2 seconds.
    return m_state == Pinging && m_timer > kPingDelay ? (m_timer - kPingDelay) * kPingSpeed : 0.0f;
}

void BossSonar::Ping(Avatar& avatar)
{
    const float radius = GetPingRadius();
    // A ping acts on the avatar at most once, since both outcomes below go back to Recharging. The
    // distance at that moment, not the ping's radius, decides between a hit and a push.
    if (avatar.IsWithinDistance(*this, radius)) {
        const Vector2 away = avatar.GetPosition() - GetPosition();
        const float d = away.GetLength();
        if (d < g_vars.BossSonarMaxAttackRadius) {
            avatar.HitByEnemy(this, kHitForce);
        } else {
            // The push fades out to the push radius; with no room between the two radii it pushes
            // at full strength.
            const float room = kPushRadius - g_vars.BossSonarMaxAttackRadius;
            // If the attack radius were 4.5, the room would be 2, and an avatar at distance 5
            // would get (6.5 - 5) / 2 = 0.75, times 1.3, about 0.98 of the force. The clamp keeps
            // an avatar beyond the push radius from being pulled inwards by a negative factor.
            const float h = (room > 0.0f ? std::clamp((kPushRadius - d) / room, 0.0f, 1.0f) : 1.0f) * kPushFactor;
            // At distance 0 there is no direction to push in, so the impulse is zero instead of a
            // division by zero.
            const Vector2 n = d > 0.0f ? away * (1.0f / d) : Vector2(0.0f, 0.0f);
            const Vector2 impulse = n * (GetListValue(g_vars.EnemyHitForces, 0) * h);
            avatar.AddImpulse(impulse.x, impulse.y, true);
        }
        m_state = Recharging;
        m_timer = g_vars.BossSonarTimeBetweenAttacks;
    } else if (radius > kPushRadius) {
        m_state = Recharging;
        m_timer = g_vars.BossSonarTimeBetweenAttacks;
    }
}

void BossSonar::DoAI(float dt)
{
    Level& level = *GetLevel();
    Avatar* avatar = level.GetAvatar();
    switch (m_state) {
    case Recharging:
        m_timer -= dt;
        if (m_timer < 0.0f) {
            PlayAnimation("Attack");
            m_timer = 0.0f;
            m_state = Pinging;
            // Nothing in this class narrows the extent again, so it stays this wide between later
            // pings.
            SetVisualExtent(kNeverCulled);
        }
        break;
    case Pinging:
        m_timer += dt;
        if (avatar)
            Ping(*avatar);
        break;
    case Beaten:
        SetAttackCooldown(NoAttackCooldown);
        m_timer += dt;
        if (m_timer > kBossSonarBeatenTime) {
            m_state = Joined;
            m_timer = kBossSonarJoinedTime;
            BossJoining::Join(level, HelperState::Sonar, BossJoining::KeepMusic);
        }
        break;
    case Joined:
        SetAttackCooldown(NoAttackCooldown);
        LevelEndCountdown::Update(level, m_timer, dt);
        break;
    default:
        break;
    }
}

void BossSonar::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    LitBossLook::Queue(*this, renderQueue, lightQueue, view, kBossSonarLightScale, 1);
}

void BossSonar::DebugDraw()
{
    LitBossLook::DebugDraw(*this, {{m_state == Pinging ? GetPingRadius() : 0.0f, 0xFFFFFF00u},
                                   {g_vars.BossSonarMaxAttackRadius, 0xFFFF0000u},
                                   {kPushRadius, 0xFF00FF00u}});
}

void BossSonar::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Recharging && m_state <= Joined, "a sonar boss in state %d", m_state);
    io.Field(m_hitPoints);
    io.Require(m_hitPoints >= 0, "a sonar boss with %d hit points", m_hitPoints);
    io.Field(m_timer);
}

QEL_REGISTER_CLASS(BossSonar);
PELAMIRA_PLACEABLE_CLASS(BossSonar, 280);
