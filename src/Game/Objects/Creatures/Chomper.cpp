#include "src/Game/Objects/Creatures/Chomper.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Log.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

constexpr float kChomperRadius = 0.34f;
constexpr float kChomperVisualExtent = 2.0f;
// Bullets shrink it by this much; below the friend radius it turns.
constexpr float kChomperBulletDamage = 0.01f;
constexpr float kChomperFriendRadius = 0.3f;
// The turn to the avatar: degrees a second, plus this times the difference left.
constexpr float kChomperTurnMinimum = 90.0f;
constexpr float kChomperTurnRate = 7.0f;
// How fast a lunge runs down: the chomper is weaker than the avatar, or has lost it.
constexpr float kGiveUpRate = 1.2f;
constexpr float kLoseRate = 0.5f;
// After calming down, and after being shaken off.
constexpr float kRestartPace = 0.1f;
constexpr float kCalmCooldown = 1.0f;
constexpr float kShakenCooldown = 4.0f;
constexpr float kShakenPanicTime = 2.0f;
constexpr float kShakenPanicSpeed = 3.0f;

} // namespace

Chomper::Chomper()
{
    SetMoveSpeed(g_vars.ChomperRoamSpeed);
    SetRadius(kChomperRadius);
    SetReferenceRadius(kChomperRadius);
    SetVisualExtent(kChomperVisualExtent);
    SetScene(CreateCharacter("Chomper"));
    PlayAnimation("Hidden");
}

bool Chomper::Attach()
{
    if (m_phase != Attack)
        return false;
    m_phase = Latched;
    PlayAnimation("EnemyAttach");
    return true;
}

void Chomper::Detach()
{
    QEL_ASSERT_MSG(m_phase == Latched, "Chomper detached while not attached");
    PlayAnimation("EnemyDetachCalm");
    m_pace = kRestartPace;
    m_phase = Hidden;
    InvalidatePath();
    StartPanic(kShakenPanicTime, kShakenPanicSpeed);
    m_alertCooldown = kShakenCooldown;
}

bool Chomper::OnTailHit()
{
    if (IsFriend() || m_phase == Latched)
        return true;
    // In single precision, as the radius is kept: the fifth hit of a default chomper converts it.
    ShrinkFromBullet(kChomperBulletDamage, kChomperFriendRadius);
    return true;
}

void Chomper::DoAI(float dt)
{
    switch (m_phase) {
    case Hidden:
        Roam(dt);
        break;
    case Alert:
        TurnToAvatar(dt);
        break;
    case Attack:
        Lunge(dt);
        break;
    case Calm:
        if (IsSceneStopped()) {
            m_pace = kRestartPace;
            m_phase = Hidden;
            m_alertCooldown = kCalmCooldown;
            InvalidatePath();
        }
        break;
    case Latched:
        // The avatar carries a latched chomper; its in-train flag keeps this step from running.
        QEL_PANIC("Chomper::DoAI called during attached state!");
        break;
    default:
        Creature::DoAI(dt);
        break;
    }
}

void Chomper::Roam(float dt)
{
    m_alertCooldown -= dt;
    const Avatar* avatar = GetLevel()->GetAvatar();
    if (avatar && IsWithinDistance(*avatar, g_vars.ChomperAttackRadius) && !IsWeakerThanAvatar(*avatar) &&
        m_alertCooldown < 0.0f && !avatar->IsHiddenFromEnemies()) {
        m_pace -= g_vars.ChomperRoamDeceleration * dt;
        if (m_pace <= 0.0f) {
            PlayAnimation("Alert");
            m_phase = Alert;
            return;
        }
    } else {
        m_pace = std::min(1.0f, m_pace + g_vars.ChomperRoamAcceleration * dt);
    }
    SetMoveSpeed(m_pace * g_vars.ChomperRoamSpeed);
    Creature::DoAI(dt);
}

void Chomper::TurnToAvatar(float dt)
{
    const Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar)
        return;
    float heading = GetHeading();
    const bool facing =
        RotateTowardsAngle(heading, AngleFromVector(avatar->GetPosition() - GetPosition()), kChomperTurnMinimum,
                           kChomperTurnRate, dt);
    SetHeading(heading);
    if (facing && IsSceneStopped()) {
        PlayAnimation("Attack");
        m_phase = Attack;
        m_pace = 0.0f;
        PlayAttackSound();
    }
}

void Chomper::Lunge(float dt)
{
    const Avatar* avatar = GetLevel()->GetAvatar();
    const bool weaker = avatar && IsWeakerThanAvatar(*avatar);
    bool slowing = true;
    if (weaker)
        m_pace -= kGiveUpRate * dt;
    else if (!avatar || !IsWithinDistance(*avatar, g_vars.ChomperLoseTargetRadius) || avatar->IsHiddenFromEnemies())
        m_pace -= kLoseRate * dt;
    else {
        m_pace = std::min(m_pace + g_vars.ChomperAttackAcceleration * dt, GetSpeed() * g_vars.ChomperAttackSpeed);
        slowing = false;
    }
    if (slowing && m_pace <= 0.0f) {
        PlayAnimation("Calm");
        m_phase = Calm;
        if (weaker)
            PlayGetAwaySound();
        return;
    }
    if (!avatar)
        return;
    // Right on the avatar there is no direction to go: it stays, facing as it was.
    Vector2 d = avatar->GetPosition() - GetPosition();
    if (d.GetSquaredLength() > 0.0f)
        SetHeading(AngleFromVector(d));
    d.Normalize();
    SetPosition(GetPosition() + d * (m_pace * dt));
}

void Chomper::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void Chomper::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void Chomper::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

void Chomper::ResetSize()
{
    InvalidatePath();
    m_phase = Befriended;
    Creature::ResetSize();
}

void Chomper::OnAvatarProximity(Avatar& /*avatar*/, bool /*weaker*/)
{
    // A chomper keeps quiet when the avatar grows stronger or weaker than it.
}

void Chomper::Fields(StateIo& io)
{
    io.Field(m_phase);
    io.Require(m_phase >= Hidden && m_phase <= Befriended, "chomper state %d", m_phase);
    // A latched chomper rides with the avatar, and only a friend is in the friend state.
    io.Require(m_phase != Latched || IsInTrain(), "a latched chomper that does not ride with the avatar");
    io.Require((m_phase == Befriended) == IsFriend(), "chomper state %d for a %s", m_phase,
               IsFriend() ? "friend" : "enemy");
    io.Field(m_pace);
    io.Field(m_alertCooldown);
    io.Require(std::isfinite(m_pace) && std::isfinite(m_alertCooldown), "chomper pace %f, alert cool-down %f",
               double(m_pace), double(m_alertCooldown));
}

void Chomper::StateLoaded()
{
    Creature::StateLoaded();
    static const char* const markers[] = {"Hidden", "Alert", "Attack", "Calm", "EnemyAttached"};
    if (m_phase >= Hidden && m_phase <= Latched)
        PlayAnimation(markers[m_phase]);
}

QEL_REGISTER_CLASS(Chomper);
PELAMIRA_PLACEABLE_CLASS(Chomper, 50);
