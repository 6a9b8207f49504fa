/*
 * Keeps the puffer in one of three phases: idle, puffed or befriended. A visible avatar coming
 * near or a bullet puffs it up, and DoAI calms it again once the avatar is hidden or far enough
 * away and a least time has passed. ResetSize sets the befriended phase, after which DoAI hands
 * over to the ordinary creature behaviour.
 */
#include "src/Game/Objects/Creatures/Puffer.h"

#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include <cmath>

namespace {

constexpr float kPufferRadius = 0.38f;
constexpr float kPufferVisualExtent = 3.0f;
constexpr float kPufferHeading = -90.0f;
// Bullets shrink it by this much; below the friend radius it turns.
constexpr float kPufferBulletDamage = 0.006f;
constexpr float kPufferFriendRadius = 0.3f;

} // namespace

Puffer::Puffer()
{
    SetRadius(kPufferRadius);
    SetReferenceRadius(kPufferRadius);
    SetVisualExtent(kPufferVisualExtent);
    SetHeading(kPufferHeading);
    SetScene(CreateCharacter("Puffer2"));
    PlayAnimation("EnemyIdle");
}

void Puffer::PuffUp()
{
    PlayAnimation("Attack");
    m_phase = Puffed;
    // The least alert time counts from here; a bullet that hits an already puffed puffer does not
    // start it again.
    m_alertTime = 0.0f;
}

bool Puffer::AvatarWithin(const Avatar& avatar, float distance) const
{
    // The puffer's radius and the avatar's orbit radius are added, so the distance counts as the
    // gap between the two circles.
    return IsWithinDistance(avatar, GetRadius() + avatar.GetOrbitRadius() + distance);
}

bool Puffer::OnTailHit()
{
    if (IsFriend())
        return true;
    // A bullet puffs it up, whether or not it sees the avatar.
    if (m_phase == Idle)
        PuffUp();
    // In single precision, as the radius is kept: the fourteenth hit of a default puffer converts it.
    ShrinkFromBullet(kPufferBulletDamage, kPufferFriendRadius);
    return true;
}

void Puffer::DoAI(float dt)
{
    const Avatar* avatar = GetLevel()->GetAvatar();
    // A missing avatar counts as hidden, and hidden is tested first below, so a null pointer is
    // not followed.
    const bool hidden = !avatar || avatar->IsHiddenFromEnemies();
    switch (m_phase) {
    case Idle:
        if (!hidden && AvatarWithin(*avatar, g_vars.PufferAlertRadius))
            PuffUp();
        break;
    case Puffed:
        m_alertTime += dt;
        if ((hidden || !AvatarWithin(*avatar, g_vars.PufferIdleRadius)) && m_alertTime > g_vars.PufferMinAlertTime) {
            PlayAnimation("AfterAttack");
            m_phase = Idle;
        }
        break;
    default:
        Creature::DoAI(dt);
        break;
    }
}

bool Puffer::IsVulnerable(int /*effectKind*/)
{
    return !IsCoolingDown() && CanBecomeFriend() && m_phase == Puffed;
}

void Puffer::ResetSize()
{
    m_phase = Befriended;
    Creature::ResetSize();
}

void Puffer::Fields(StateIo& io)
{
    io.Field(m_phase);
    io.Require(m_phase >= Idle && m_phase <= Befriended, "puffer state %d", m_phase);
    // DoAI goes by the phase and OnTailHit by IsFriend, so a state in which the two disagree is
    // refused.
    io.Require((m_phase == Befriended) == IsFriend(), "puffer state %d for a %s", m_phase,
               IsFriend() ? "friend" : "enemy");
    io.Field(m_alertTime);
    io.Require(std::isfinite(m_alertTime), "puffer alert time %f", double(m_alertTime));
}

void Puffer::StateLoaded()
{
    Creature::StateLoaded();
    if (m_phase == Puffed)
        PlayAnimation("Attack");
}

QEL_REGISTER_CLASS(Puffer);
PELAMIRA_PLACEABLE_CLASS(Puffer, 30);
