#pragma once
// What the tests of the swarms and their owners share: tuning values, checkpoint round trips and
// the marker a scene is at.

#include "Support/LevelCheckpointText.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"

#include "QelEngine/Common/Actor.h"

#include <memory>
#include <string>

namespace SwarmTesting {

// The avatar keeps still without input; the rest are the swarms' and their owners' values.
inline void SwarmVariables()
{
    g_vars.CreatureActivateDistance = 8.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.EnemyHitForces = {1.0f};
    g_vars.TimeBetweenConsequentEnemyHits = 0.5f;
    g_vars.FriendLostPanicTimeMin = 1.0f;
    g_vars.FriendLostPanicTimeMax = 2.0f;
    g_vars.FriendLostPanicSpeed = 1.0f;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
    g_vars.ConvertEnemyImpulse = 1.5f;
    g_vars.ConvertEnemyBounceFactor = 0.6f;
    g_vars.ComboKills = 100;
    g_vars.SuperComboKills = 100;
    g_vars.MegaComboKills = 100;
    g_vars.FantasticComboKills = 100;
    g_vars.SpeedBurstKillAdditionalScores = {25, 50, 100};
    g_vars.SonarMaxPushForce = {8.0f, 10.0f};
    g_vars.SonarMinPushForce = {2.0f, 3.0f};
    g_vars.BeholderSpeedFull = 0.6f;
    g_vars.BeholderSpeedEmpty = 1.4f;
    g_vars.BeholderBurstAmount = 3;
    g_vars.BeholderTimeBetweenBursts = 2.5f;
    g_vars.BeholderScoreForKillingChild = 10;
    g_vars.BeholderChildSonarPunchFactor = 1.0f;
    g_vars.GenericMaxSpeed = 1.0f;
    g_vars.GenericAttackAcceleration = 2.0f;
    g_vars.GenericRunAwayAcceleration = 0.5f;
    g_vars.GenericFastRunAwayRadius = 2.0f;
    g_vars.GenericFastRunAwayMaxSpeed = 1.5f;
    g_vars.GenericRepeatAttackRadius = 1.0f;
    g_vars.ElectricEelAlertRadius = 3.0f;
    g_vars.ElectricEelCalmRadius = 5.5f;
    g_vars.ElectricEelFlashTime = 0.8f;
    g_vars.ElectricEelTimeBetweenFlashes = 1.5f;
    g_vars.ElectricEelTimeBetweenAttacks = 3.0f;
    g_vars.ElectricEelPlayerShockTime = 1.2f;
    g_vars.MergerSearchForAnotherMergerRadius = 5.0f;
    g_vars.MergerTimeBetweenMergesMin = 2.0f;
    g_vars.MergerTimeBetweenMergesMax = 4.0f;
    g_vars.MergerMergeFactor = 0.8f;
}

inline std::string Save(Level& level)
{
    return GameTest::SaveCheckpoint(level);
}

inline std::unique_ptr<Level> Load(const std::string& text, std::string& error)
{
    return GameTest::RestoreCheckpoint(text, error);
}

// The last marker of the scene at or before its frame; empty before the first.
inline std::string MarkerAt(const Qel::Actor& scene)
{
    std::string name;
    int32_t best = -1;
    for (const auto& entry : scene.GetMarkers())
        if (entry.item->frame <= scene.GetFrame() && entry.item->frame > best) {
            best = entry.item->frame;
            name = entry.item->name;
        }
    return name;
}

// The text with the first occurrence of what replaced, after the first occurrence of after.
inline std::string ReplaceAfter(const std::string& text, const std::string& after, const std::string& what,
                                const std::string& with)
{
    const size_t start = text.find(after);
    if (start == std::string::npos)
        return text;
    const size_t at = text.find(what, start);
    if (at == std::string::npos)
        return text;
    std::string changed = text;
    changed.replace(at, what.size(), with);
    return changed;
}

} // namespace SwarmTesting
