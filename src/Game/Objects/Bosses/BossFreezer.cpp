/*
 * Drives a boss that alternates between chasing the avatar and slowing it, while tail hits wear it
 * down from outside that loop. DoAI moves the state along by timer, speed and animation; OnTailHit
 * can set Hunting or Beaten from whatever state DoAI had reached. Both share m_timer, which counts
 * down in the fight, up in Beaten, and down again in Joined. DoAI does nothing without an avatar,
 * so these timers stand still then.
 */
#include "src/Game/Objects/Bosses/BossFreezer.h"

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

#include "QelEngine/Common/StringUtils.h"

using Qel::Vector2;

namespace {

// It winds up and freezes the avatar within this distance.
constexpr float kReach = 2.5f;
constexpr float kWindUpTime = 0.9f;
constexpr float kBossFreezerBeatenTime = 2.0f;
constexpr float kBossFreezerJoinedTime = 6.0f;
constexpr float kBossFreezerLightScale = 10.0f;

} // namespace

// Entry 0 of the list serves the first bout; after break-down n, OnTailHit loads entry n.
BossFreezer::BossFreezer() : m_hitPoints(GetListValue(g_vars.BossFreezerHitPoints, 0))
{
    SetRadius(0.7f);
    SetReferenceRadius(0.7f);
    SetVisualExtent(10.0f);
    m_rotationOffset = 0.0f;
    SetScene(CreateCharacter("BadFreezer"));
    PlayAnimation("Normal");
}

bool BossFreezer::CanBeTailAttacked() const
{
    return m_state != Beaten && m_state != Joined && m_hitPoints > 0;
}

bool BossFreezer::OnTailHit()
{
    // A hit on a boss that can no longer be hurt still returns true, but changes nothing.
    if (!CanBeTailAttacked())
        return true;
    if (--m_hitPoints <= 0) {
        ++m_breakDowns;
        if (m_breakDowns >= kBreakDowns) {
            PlayAnimation("Crash5");
            m_state = Beaten;
            GetLevel()->SetMusicMode(Level::HelperJingle);
        } else {
            PlayAnimation(Qel::Sprintf("Crash%d", m_breakDowns));
            // This is also the way out of Idle: hits that leave hit points over do not wake it.
            m_state = Hunting;
            m_hitPoints = GetListValue(g_vars.BossFreezerHitPoints, m_breakDowns);
            GetLevel()->SetMusicMode(Level::BossMusic);
        }
        // Zero suits both outcomes: Hunting may wind up without a reload wait, and Beaten counts
        // up from here.
        m_timer = 0.0f;
    }
    return true;
}

void BossFreezer::MoveTowardsPoint(const Vector2& point, float distance)
{
    const Vector2 d = point - GetPosition();
    const float length = d.GetLength();
    // On the point there is no direction to swim in.
    if (!(length > 0.0f) || !(distance > 0.0f))
        return;
    // With the point 5 units away and a distance of 1 it covers a fifth of the way; a distance of
    // 5 or more lands exactly on the point.
    SetPosition(distance >= length ? point : GetPosition() + d * (distance / length));
}

void BossFreezer::DoAI(float dt)
{
    Level& level = *GetLevel();
    Avatar* avatar = level.GetAvatar();
    if (!avatar)
        return;
    const Vector2 target = avatar->GetPosition();
    switch (m_state) {
    case Hunting:
        if (m_timer > 0.0f)
            m_timer -= dt;
        m_speed = ApproachValue(m_speed, g_vars.BossFreezerSpeed, 0.5f, 0.0f, dt);
        MoveTowardsPoint(target, m_speed * dt);
        // After an attack the timer holds the reload time, so the boss follows the avatar but
        // cannot wind up again until it has run out.
        if (m_timer <= 0.0f && IsWithinDistance(*avatar, kReach)) {
            PlayAnimation("Before");
            m_state = WindingUp;
            m_timer = kWindUpTime;
        }
        break;
    case WindingUp:
        MoveTowards(m_speed, 0.0f, 0.6f, 0.0f, dt);
        if (m_speed > 0.0f)
            MoveTowardsPoint(target, m_speed * dt);
        m_timer -= dt;
        // Both must hold: the wind-up time is over and the boss has stopped. The reach is not
        // tested again, so an avatar that got away still sets off the attack.
        if (m_timer < 0.0f && m_speed <= 0.0f) {
            PlayAnimation("Attack");
            m_state = Freezing;
        }
        break;
    case Freezing:
        if (IsSceneStopped()) {
            m_state = Hunting;
            m_timer = g_vars.BossFreezerReloadTime;
        } else if (IsWithinDistance(*avatar, kReach)) {
            // Applied on each update within reach while the animation runs, so an avatar that
            // swims in late is slowed too.
            avatar->ApplySlow(false);
        }
        break;
    case Beaten:
        SetAttackCooldown(NoAttackCooldown);
        m_timer += dt;
        if (m_timer > kBossFreezerBeatenTime) {
            m_state = Joined;
            m_timer = kBossFreezerJoinedTime;
            // OnTailHit already started the helper jingle at the last break-down, so the music is
            // left alone here.
            BossJoining::Join(level, HelperState::Freezer, BossJoining::KeepMusic);
        }
        MoveTowards(m_speed, 0.0f, 1.0f, 0.0f, dt);
        MoveTowardsPoint(target, m_speed * dt);
        break;
    case Joined:
        SetAttackCooldown(NoAttackCooldown);
        LevelEndCountdown::Update(level, m_timer, dt);
        break;
    default:
        break;
    }
}

void BossFreezer::QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    LitBossLook::Queue(*this, renderQueue, lightQueue, view, kBossFreezerLightScale, 2);
}

void BossFreezer::DebugDraw()
{
    LitBossLook::DebugDraw(*this, {{kReach, 0xFF80FFFFu}});
}

void BossFreezer::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state >= Idle && m_state <= Joined, "a freezer boss in state %d", m_state);
    io.Field(m_hitPoints);
    io.Require(m_hitPoints >= 0, "a freezer boss with %d hit points", m_hitPoints);
    io.Field(m_breakDowns);
    io.Require(m_breakDowns >= 0 && m_breakDowns <= kBreakDowns, "a freezer boss after %d break-downs", m_breakDowns);
    io.Field(m_timer);
    io.Field(m_speed);
}

void BossFreezer::StateLoaded()
{
    Creature::StateLoaded();
    // Repeats the crashes in the order of the fight: 3 break-downs play Crash1, Crash2 and Crash3.
    // "Attack" has to come last, because Freezing ends when the scene stops.
    for (int i = 1; i <= m_breakDowns; ++i)
        PlayAnimation(Qel::Sprintf("Crash%d", i));
    if (m_state == Freezing)
        PlayAnimation("Attack");
}

QEL_REGISTER_CLASS(BossFreezer);
PELAMIRA_PLACEABLE_CLASS(BossFreezer, 260);
