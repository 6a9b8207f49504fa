/*
 * Watches how long the owner has gone without an event and switches its stealth on and off. Update
 * does the work: while inactive it fills the indicator and waits for enough quiet time and a near
 * enemy, and while active it counts m_activeTimer down and passes the rest to the owner on each
 * step. Without an owner neither happens, so the timer stands still.
 */
#include "src/Game/Objects/Helpers/Stealth.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>

QEL_REGISTER_CLASS(Stealth);

namespace {

constexpr float kEmotionTime = 4.5f;
constexpr float kStealthTurnMinimum = 30.0f;
constexpr float kStealthTurnRate = 3.0f;
constexpr float kStealthTurnSpeed = 0.05f;

} // namespace

Stealth::Stealth() : SerializableClass("StealthHelper")
{
    if (m_scene)
        m_scene->PlayMarker("Normal");
    m_maxSpeed = 3.0f;
    m_scale = 0.8f;
    m_indicatorScale = 2.0f;
    m_starSpacings[0] = 0.43f;
}

void Stealth::PlayEmotion(bool /*cycle*/)
{
    // There is one emotion, so the cycle flag has nothing to choose.
    PlayEmotionMarker("Emo1", kEmotionTime);
}

bool Stealth::IsEnemyNear() const
{
    const Level* level = GetLevel();
    if (!level)
        return false;
    const Qel::Vector2 centre = level->GetAvatar() ? level->GetAvatar()->GetPosition() : GetPosition();
    const float radius = g_vars.StealthEnemyDetectRadius;
    for (const auto& entry : level->GetEnemies())
        if ((entry.item->GetPosition() - centre).GetSquaredLength() < radius * radius)
            return true;
    return false;
}

void Stealth::Update(float dt)
{
    if (Avatar* owner = GetOwner()) {
        const int level = GetUpgradeLevel();
        const float quiet = owner->GetTimeSinceEvent();
        const float timeToActivate = GetListValue(g_vars.StealthTimeToActivate, level);
        // The scaling keeps the indicator at or below zero for the first eleventh of the wait and
        // brings it to 1 exactly at the end: with a time of 11, a quiet time of 0 gives -0.1, 1
        // gives 0 and 11 gives 1.
        if (!m_active) {
            // Without a quiet time to wait for the indicator is simply full.
            ShowIndicator(true, timeToActivate > 0.0f ? quiet / timeToActivate * 1.1f - 0.1f : 1.0f);
            // The enemy search runs just when the quiet time is reached. With no enemy near, the
            // helper stays ready and asks again on the next step.
            if (quiet > timeToActivate && IsEnemyNear()) {
                if (m_scene)
                    m_scene->PlayMarker("Stealth");
                PlayStarMarker("invisible");
                m_active = true;
                m_activeTimer = GetListValue(g_vars.StealthActiveTime, level);
                owner->SetStealth(dt, true, m_activeTimer);
            }
        } else {
            m_activeTimer -= dt;
            // The quiet time was above the limit when the hiding began, so a smaller value means
            // that an event has restarted it.
            if (m_activeTimer < 0.0f || quiet < timeToActivate) {
                if (m_scene)
                    m_scene->PlayMarker("Unstealth");
                PlayStarMarker("normal");
                m_active = false;
                owner->SetStealth(dt, false, 0.0f);
                // When the time simply runs out, the quiet time is still above the limit; without
                // this reset the next step could hide the avatar again at once.
                owner->ResetTimeSinceEvent();
            } else {
                // Waits for the current animation to finish, then plays the warning again whenever
                // it has stopped, until the hiding ends.
                if (m_activeTimer <= WarningTime && m_scene && !m_scene->IsPlaying())
                    m_scene->PlayMarker("AboutToUnstealth");
                owner->SetStealth(dt, true, m_activeTimer);
            }
        }
    }

    Helper::Update(dt);

    const Qel::Vector2& velocity = GetVelocity();
    if (velocity.GetLength() > kStealthTurnSpeed) {
        // Turned half round, so m_facing points against the direction of travel.
        const float heading = AngleFromVectorStepwise(velocity) + 180.0f;
        RotateTowardsAngle(m_facing, heading, kStealthTurnMinimum, kStealthTurnRate, dt);
    }
}

void Stealth::Fields(StateIo& io)
{
    io.Field(m_active);
    io.Field(m_activeTimer);
    // A NaN is not below zero, so the hiding would never time out.
    io.Require(std::isfinite(m_activeTimer), "Stealth active timer %g is not a number", double(m_activeTimer));
}

void Stealth::StateLoaded()
{
    Helper::StateLoaded();
    if (m_active) {
        // Goes straight to the hidden look instead of playing the change. The owner's stealth is
        // set again by the next Update.
        if (m_scene)
            m_scene->PlayMarker("InStealth");
        PlayStarMarker("invisible");
    }
}
