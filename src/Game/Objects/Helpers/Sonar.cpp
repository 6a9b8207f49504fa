/*
 * Gives PulseHelper<Sonar> its tuning values by upgrade level and the pulse itself. BeginPulse
 * resets the timer, and Pulse then advances it, sets off Blast once at BlastTime and reports
 * whether the pulse is still running. Blast pushes enemies with a force that falls with distance
 * and hands swarms the same centre and radius.
 */
#include "src/Game/Objects/Helpers/Sonar.h"
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"

#include <algorithm>

QEL_REGISTER_CLASS(Sonar);

namespace {

using Qel::Vector2;

// Added to an enemy's radius in the blast's divisor: small enemies fly farther.
constexpr float kRadiusSoftening = 0.5f;

} // namespace

Sonar::Sonar() : PulseHelper("Sonar", "Normal", 1.5f)
{
    ApplySize();
}

float Sonar::SizeForLevel() const
{
    return GetListValue(g_vars.SonarScale, GetUpgradeLevel());
}

float Sonar::ReloadTime() const
{
    return GetListValue(g_vars.SonarReloadTime, GetUpgradeLevel());
}

float Sonar::AlertRadius() const
{
    return g_vars.SonarDefaultAlertRadius;
}

float Sonar::ActionRadius() const
{
    return g_vars.SonarDefaultPushRadius;
}

// Blast uses the same test, so an enemy with no speed is neither counted nor pushed.
bool Sonar::IsCounted(Creature& enemy) const
{
    return enemy.IsPushable() && enemy.GetSpeed() > 0.0f;
}

void Sonar::PlayEmotion(bool cycle)
{
    static constexpr HelperEmotion kEmotions[] = {{"Emo1", 2.5f}, {"Emo2", 2.7f}};
    // The turn is shared by every Sonar.
    static HelperEmotions emotions(kEmotions, 2);
    PlayEmotionFrom(emotions, cycle);
}

void Sonar::BeginPulse()
{
    // Without the reset the timer would already be past BlastTime and no blast would follow.
    m_timer = 0.0f;
}

bool Sonar::Pulse(float dt)
{
    const float before = m_timer;
    m_timer += dt;
    // Tests for crossing the moment, so a long step can't miss it and a later one can't repeat it:
    // from 1.0 a dt of 0.2 gives 1.2 and fires, and the next step starts beyond 1.1.
    if (before < BlastTime && m_timer >= BlastTime)
        Blast();
    return !(m_timer >= BlastTime && m_timer > EndTime);
}

void Sonar::Blast()
{
    Level* level = GetLevel();
    if (!level)
        return;
    const int upgrade = GetUpgradeLevel();
    const float radius = GetActionRadius();
    const float maxForce = GetListValue(g_vars.SonarMaxPushForce, upgrade);
    const float minForce = GetListValue(g_vars.SonarMinPushForce, upgrade);
    const Vector2 at = GetPosition();
    for (const auto& entry : level->GetEnemies()) {
        Creature* enemy = entry.item;
        if (!IsCounted(*enemy))
            continue;
        const float reach = radius + enemy->GetRadius();
        const Vector2 away = enemy->GetPosition() - at;
        const float distance = away.GetLength();
        if (!(distance < reach))
            continue;
        const float softened = enemy->GetRadius() + kRadiusSoftening;
        if (!(softened > 0.0f))
            continue;
        Vector2 impulse;
        if (distance > 0.0f) {
            const float t = std::clamp(distance / reach, 0.0f, 1.0f);
            // The force runs from the maximum at the centre to the minimum at the edge. With 10
            // and 2, an enemy halfway out gets 6; divided by radius + 0.5, that is an impulse of 6
            // for a radius of 0.5 but 3 for a radius of 1.5.
            const float force = maxForce + (minForce - maxForce) * t;
            impulse = away * (force / distance / softened);
        } else {
            // An enemy at the very centre goes the way the helper faces, with the full force.
            impulse = VectorFromAngle(m_facing) * (maxForce / softened);
        }
        enemy->ApplyImpulse(impulse.x, impulse.y);
    }
    // Swarms skip the IsCounted test and get the plain radius, without an enemy's radius added.
    for (const auto& entry : level->GetSwarms())
        entry.item->PushPartsFrom(at.x, at.y, radius, upgrade);
}

void Sonar::Fields(StateIo& io)
{
    PulseFields(io);
}
