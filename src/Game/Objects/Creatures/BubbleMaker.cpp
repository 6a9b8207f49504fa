/*
 * Runs the shooting cycle of a steering creature on top of the generic AI. DoAI moves between
 * three steering states: Free while it swims and waits, Aiming until the shot leaves, Still until
 * the pause after it is over. One timer serves both waits, between shots and after a shot, and the
 * fired flag tells aiming from recovering. The generic DoAI runs last in each call, so it acts on
 * the state chosen just before.
 */
#include "src/Game/Objects/Creatures/BubbleMaker.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Props/BubbleProjectile.h"
#include "src/Game/StateIo.h"

#include <cmath>

using Qel::Vector2;

BubbleMaker::BubbleMaker()
{
    SetRadius(0.37f);
    SetReferenceRadius(0.41f);
    SetVisualExtent(2.0f);
    // Attacking, it stops approaching once it is inside its shooting range.
    SetContactMargin(g_vars.BubbleMakerAttackRadius * 0.89f);
    SetScene(CreateCharacter("BubbleMaker"));
    PlayAnimation("EnemyIdle");
}

// The shot leaves along the heading, not straight at the avatar, so it can be off by up to
// AimTolerance. Its scale follows the body: 0.37 / 0.41 gives about 0.9 at the starting size. The
// level is handed the projectile, and no pointer is kept here.
void BubbleMaker::Shoot()
{
    m_shotTimer = PauseAfterShot;
    m_fired = true;
    PlayAnimation("Go");
    SetSteeringState(Still);
    auto* shot = new BubbleProjectile;
    shot->SetPosition(GetPosition());
    shot->SetVelocity(VectorFromAngle(GetHeading()) * g_vars.BubbleMakerProjectileStartVelocity);
    shot->SetScale(GetRadius() / GetReferenceRadius());
    GetLevel()->AddObject(shot);
}

void BubbleMaker::DoAI(float dt)
{
    const Avatar* avatar = GetLevel()->GetAvatar();
    if (GetSteeringState() == Free) {
        // The animation starts only in the frame in which the timer runs out, so it plays once per
        // cycle. The test below then waits for the scene to stop before aiming.
        if (m_shotTimer > 0.0f) {
            m_shotTimer -= dt;
            if (m_shotTimer <= 0.0f)
                PlayAnimation("Inflate");
        }
        if (m_shotTimer <= 0.0f && IsSceneStopped() && avatar && IsSummonable() && !avatar->IsHiddenFromEnemies() &&
            IsWithinDistance(*avatar, avatar->GetOrbitRadius() + g_vars.BubbleMakerAttackRadius)) {
            SetSteeringState(Aiming);
            m_fired = false;
        }
    }
    const int32_t state = GetSteeringState();
    if ((state == Still || state == Aiming) && avatar) {
        if (!m_fired) {
            const Vector2 d = avatar->GetPosition() - GetPosition();
            const float towards = AngleFromVector(d);
            if (std::fabs(AngleDifference(GetHeading(), towards)) < AimTolerance && !IsFrozenSolid())
                Shoot();
        } else if (IsSceneStopped()) {
            // The pause starts counting only after the shot's animation has stopped.
            m_shotTimer -= dt;
            if (m_shotTimer < 0.0f) {
                SetSteeringState(Free);
                m_shotTimer = g_vars.BubbleMakerTimeBetweenShots;
            }
        }
    }
    GenericCreature::DoAI(dt);
}

void BubbleMaker::OnAvatarProximity(Avatar& avatar, bool weaker)
{
    // Only the sound: the bubble maker keeps its course.
    Creature::OnAvatarProximity(avatar, weaker);
}

void BubbleMaker::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void BubbleMaker::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void BubbleMaker::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

void BubbleMaker::Fields(StateIo& io)
{
    io.Field(m_shotTimer);
    // With a timer that is no number every comparison in DoAI fails, and the creature would not
    // shoot again.
    io.Require(std::isfinite(m_shotTimer), "a bubble maker shot timer of %f", double(m_shotTimer));
    io.Field(m_fired);
}

QEL_REGISTER_CLASS(BubbleMaker);
PELAMIRA_PLACEABLE_CLASS(BubbleMaker, 180);
