/*
 * Sends out a growing ring that freezes the enemies and swarm parts it reaches. BeginPulse resets
 * the ring and its timer, and Pulse then widens it frame by frame until it returns false. The
 * upgrade level sets the size, the reload time, how long the freeze lasts and up to which radius
 * enemies freeze solid.
 */
#include "src/Game/Objects/Helpers/Freezer.h"
#include "src/Game/Objects/Helpers/HelperEmotions.h"

#include "src/Common/GameUtils.h"

#include <algorithm>

QEL_REGISTER_CLASS(Freezer);

namespace {

using Qel::Vector2;

// The time factor of a frozen enemy: solid, or slowed to half.
constexpr float kFullFreeze = 0.0f;
constexpr float kHalfFreeze = 0.5f;

} // namespace

Freezer::Freezer() : PulseHelper("Freezer", "Move", 2.5f)
{
    ApplySize();
}

float Freezer::SizeForLevel() const
{
    return GetListValue(g_vars.FreezerScale, GetUpgradeLevel());
}

float Freezer::ReloadTime() const
{
    return GetListValue(g_vars.FreezerReloadTime, GetUpgradeLevel());
}

float Freezer::AlertRadius() const
{
    return g_vars.FreezerDefaultAlertRadius;
}

float Freezer::ActionRadius() const
{
    return g_vars.FreezerDefaultFreezeRadius;
}

bool Freezer::IsCounted(Creature& enemy) const
{
    // Enemies already frozen do not count, since a pulse would pass them over.
    return !enemy.IsFrozen() && enemy.IsVulnerable(0);
}

void Freezer::PlayEmotion(bool cycle)
{
    static constexpr HelperEmotion kEmotions[] = {{"Emo1", 1.0f}, {"Emo2", 1.0f}, {"Emo3", 2.1f}};
    // The turn is shared by every Freezer.
    static HelperEmotions emotions(kEmotions, 3);
    PlayEmotionFrom(emotions, cycle);
}

void Freezer::BeginPulse()
{
    m_timer = RingTime;
    m_freezeRadius = 0.0f;
    ShowIndicator(false, 0.0f);
}

bool Freezer::Pulse(float dt)
{
    // The limit applies before scaling, so the real reach is the limit times the Freezer's scale.
    m_freezeRadius = std::min(g_vars.FreezerDefaultFreezeRadius, m_freezeRadius + RingGrowth * dt);
    const float radius = m_freezeRadius * GetScale();
    const int upgrade = GetUpgradeLevel();
    const float time = GetListValue(g_vars.FreezerFreezeTime, upgrade);
    const float solidUpTo = GetListValue(g_vars.FreezerCompletelyFreezeRadius, upgrade);
    const Vector2 at = GetPosition();
    if (Level* level = GetLevel()) {
        for (const auto& entry : level->GetEnemies()) {
            Creature* enemy = entry.item;
            // Without this, an enemy inside the ring would be frozen anew in every frame of the
            // pulse.
            if (enemy->IsFrozen())
                continue;
            const float reach = radius + enemy->GetRadius();
            if (!((enemy->GetPosition() - at).GetSquaredLength() < reach * reach))
                continue;
            // An enemy exactly at the limit still freezes solid; larger ones are only slowed.
            if (solidUpTo >= enemy->GetRadius())
                enemy->Freeze(kFullFreeze, time, Creature::FrozenFull);
            else
                enemy->Freeze(kHalfFreeze, time, Creature::FrozenHalf);
        }
        for (const auto& entry : level->GetSwarms())
            entry.item->FreezePartsNear(at.x, at.y, radius, time);
    }
    // Counted down after the freezing, so the last frame of the pulse still takes effect.
    m_timer -= dt;
    if (m_timer < 0.0f) {
        m_freezeRadius = 0.0f;
        return false;
    }
    return true;
}

void Freezer::Fields(StateIo& io)
{
    // The base fields come first, in reading as in writing.
    PulseFields(io);
    io.Field(m_freezeRadius);
    io.Require(std::isfinite(m_freezeRadius) && m_freezeRadius >= 0.0f, "Freezer freeze radius %g is not a radius",
               double(m_freezeRadius));
}
