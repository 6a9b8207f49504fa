#pragma once
// The game's tuning variables: every balance number (speeds, radii, timers, forces, costs, scores
// and the per-level tables) in one record, read once at start-up from "Config.cfg". The editor
// reads the same file with the same loader. Game code reads the fields of g_vars directly;
// nothing writes them after loading.
//
// Nothing has a built-in default: until the file is read every number is 0, every switch false
// and every list and text empty.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Qel {
class Bundle;
}

struct GameVariables {
    // Story
    std::string FirstStoryLevel;
    // Controls and camera
    float MaxMouseRadius = 0.0f;
    float MaxGamePadRadius = 0.0f;
    float Inertia = 0.0f;
    float TemporaryInvincibilityTime = 0.0f;
    float ZoomFactorMin = 0.0f;
    float ZoomFactorMax = 0.0f;
    float MouseWheelZoomStep = 0.0f;
    float JoystickZoomStep = 0.0f;
    float DefaultCameraRadius = 0.0f;
    float DebrisWindowWidth = 0.0f;
    float DebrisWindowHeight = 0.0f;
    float CameraFollowRadius = 0.0f;
    // Avatar movement, collisions and the train
    float PelamiraSpeed = 0.0f;
    std::vector<float> PelamiraExtraBurstSpeed;
    float PelamiraRushSpeedThreshold = 0.0f;
    float LosingFriendsSpeed = 0.0f;
    std::vector<float> LosingFriendsRate;
    std::vector<float> PelamiraFreeExtraBurstSpeed;
    std::vector<float> PelamiraFreeSpeedBurstMaxTime;
    std::vector<float> PelamiraFreeSpeedBurstRecoverTime;
    std::vector<float> WallBounceForceFactors;
    std::vector<float> WallBounceMinForces;
    std::vector<float> WallBounceMaxForces;
    float TimeBetweenConsequentWallCollisions = 0.0f;
    float FriendLossCollisionTime = 0.0f;
    float FriendLossCollisionSpeed = 0.0f;
    std::vector<float> MinTimeBetweenFriendLoses;
    std::vector<float> EnemyHitForces;
    float TimeBetweenConsequentEnemyHits = 0.0f;
    float ChomperHitForce = 0.0f;
    float ConvertEnemyBounceFactor = 0.0f;
    float ConvertEnemyImpulse = 0.0f;
    float MaxChainAttackDist = 0.0f;
    float FriendsIconsFlashPeriod = 0.0f;
    float HouseIconFlashPeriod = 0.0f;
    // Creatures and friends in general
    float CreatureActivateDistance = 0.0f;
    float FriendRoamSpeed = 0.0f;
    float FriendChasedPanicRadius = 0.0f;
    float FriendChasedPanicTime = 0.0f;
    float FriendChasedPanicSpeed = 0.0f;
    float FriendLostPanicTimeMin = 0.0f;
    float FriendLostPanicTimeMax = 0.0f;
    float FriendLostPanicSpeed = 0.0f;
    float FriendConvertedFromEnemyPanicTime = 0.0f;
    float FriendConvertedFromEnemyPanicSpeed = 0.0f;
    float SummonBasicRadius = 0.0f;
    float SummonGrowRadiusFactor = 0.0f;
    float SummonForceFactor = 0.0f;
    // Chomper, Chaser, Puffer
    float ChomperRoamSpeed = 0.0f;
    float ChomperAttackRadius = 0.0f;
    float ChomperRoamDeceleration = 0.0f;
    float ChomperRoamAcceleration = 0.0f;
    float ChomperAttackAcceleration = 0.0f;
    float ChomperAttackSpeed = 0.0f;
    float ChomperLoseTargetRadius = 0.0f;
    float ChaserAttackRadius = 0.0f;
    float ChaserAttackTime = 0.0f;
    float ChaserAttackAcceleration = 0.0f;
    float ChaserAttackSpeed = 0.0f;
    float ChaserAttackDeceleration = 0.0f;
    float ChaserWaitBeforeReturnTime = 0.0f;
    float ChaserReturnAcceleration = 0.0f;
    float ChaserReturnSpeed = 0.0f;
    float PufferAlertRadius = 0.0f;
    float PufferIdleRadius = 0.0f;
    float PufferMinAlertTime = 0.0f;
    // Angler fish and shell
    float AnglerFishAttackRange = 0.0f;
    float AnglerFishDamageRange = 0.0f;
    float AnglerFishAttackDelay = 0.0f;
    float AnglerFishTimeBetweenAttacks = 0.0f;
    float ShellAttackRange = 0.0f;
    float ShellDamageRange = 0.0f;
    float ShellReactionTime = 0.0f;
    float ShellAttackDelay = 0.0f;
    float ShellTimeBetweenAttacks = 0.0f;
    // Catcher and thief
    float CatcherRoamSpeed = 0.0f;
    float CatcherAlertRadius = 0.0f;
    float CatcherRoamDeceleration = 0.0f;
    float CatcherRoamAcceleration = 0.0f;
    float CatcherLoseTargetRadius = 0.0f;
    float CatcherFollowSpeedFactor = 0.0f;
    float CatcherCatchRadius = 0.0f;
    float CatcherMaxAlertSpeed = 0.0f;
    float CatcherReloadTimeMin = 0.0f;
    float CatcherReloadTimeMax = 0.0f;
    int32_t CatcherMaxFriends = 0;
    float ThiefWaitingRadius = 0.0f;
    float ThiefAttackAcceleration = 0.0f;
    float ThiefAttackMaxSpeed = 0.0f;
    float ThiefNormalMaxSpeed = 0.0f;
    float ThiefFastRunAwayRadius = 0.0f;
    float ThiefFastRunAwayMaxSpeed = 0.0f;
    float ThiefDropFriendRadius = 0.0f;
    float ThiefDropFriendTime = 0.0f;
    // Generic creature and merger
    float GenericMaxSpeed = 0.0f;
    float GenericAttackAcceleration = 0.0f;
    float GenericRepeatAttackRadius = 0.0f;
    float GenericRunAwayAcceleration = 0.0f;
    float GenericFastRunAwayRadius = 0.0f;
    float GenericFastRunAwayMaxSpeed = 0.0f;
    float GenericReloadTime = 0.0f;
    float MergerSearchForAnotherMergerRadius = 0.0f;
    float MergerTimeBetweenMergesMin = 0.0f;
    float MergerTimeBetweenMergesMax = 0.0f;
    float MergerMergeFactor = 0.0f;
    // Fighter, crab, tank fish, dragon fish
    std::vector<float> FighterRadius;
    float FighterSearchEnemyRadius = 0.0f;
    std::vector<float> FighterDelayBetweenAttacks;
    std::vector<float> CrabWaitTimeRange;
    std::vector<float> CrabMoveTimeRange;
    std::vector<float> CrabTimeBetweenAttacksRange;
    float CrabMoveSpeed = 0.0f;
    float CrabAttackDistance = 0.0f;
    float CrabClawPunchFactor = 0.0f;
    float TankAttackSpeed = 0.0f;
    float TankDefaultMaxSpeed = 0.0f;
    float TankAttackPunchFactor = 0.0f;
    float TankStunningTime = 0.0f;
    float TankTimeBetweenAttacks = 0.0f;
    float DragonFishCatchRadius = 0.0f;
    float DragonFishDelayBetweenCatches = 0.0f;
    // Electric eel, sea serpent, squid, beholder, hive, scout, stealth
    float ElectricEelAlertRadius = 0.0f;
    float ElectricEelCalmRadius = 0.0f;
    float ElectricEelFlashTime = 0.0f;
    float ElectricEelTimeBetweenFlashes = 0.0f;
    float ElectricEelTimeBetweenAttacks = 0.0f;
    float ElectricEelPlayerShockTime = 0.0f;
    float SeaSerpentAlertRadius = 0.0f;
    float SeaSerpentCalmRadius = 0.0f;
    float SeaSerpentIgnorePlayerAfterDamagingTime = 0.0f;
    float SeaSerpentMinTimeBetweenRushes = 0.0f;
    float SeaSerpentMinTimeBetweenBackRushes = 0.0f;
    float SeaSerpentRushSpeedIncreaseFactor = 0.0f;
    float SeaSerpentTimeToBeginGrowTailAfterHit = 0.0f;
    float SeaSerpentTimeBetweenGrowTailSegments = 0.0f;
    float SquidInkSlowdownFactor = 0.0f;
    float SquidInkWearOffTime = 0.0f;
    float SquidDontAttackPlayerAfterSprayingInkTime = 0.0f;
    float BeholderSpeedFull = 0.0f;
    float BeholderSpeedEmpty = 0.0f;
    int32_t BeholderBurstAmount = 0;
    float BeholderTimeBetweenBursts = 0.0f;
    int32_t BeholderScoreForKillingChild = 0;
    float BeholderChildSonarPunchFactor = 0.0f;
    float HiveCatchRadius = 0.0f;
    std::vector<float> ScoutDelayBetweenFriendReturns;
    std::vector<float> StealthTimeToActivate;
    std::vector<float> StealthActiveTime;
    float StealthEnemyDetectRadius = 0.0f;
    // Bosses
    float BossFighterChargeSpeed = 0.0f;
    float BossFighterAttackPunchFactor = 0.0f;
    float BossFighterStunningTime = 0.0f;
    float BossSwimmerTwoStarTime = 0.0f;
    float BossSwimmerThreeStarTime = 0.0f;
    float BossSwimmerFourStarTime = 0.0f;
    std::vector<int32_t> BossStealthHitPoints;
    std::vector<int32_t> BossFreezerHitPoints;
    float BossFreezerSpeed = 0.0f;
    float BossFreezerReloadTime = 0.0f;
    float BossFreezerPlayerSlowTime = 0.0f;
    float BossFreezerPlayerSlowFactor = 0.0f;
    int32_t BossSonarHitPoints = 0;
    float BossSonarTimeBetweenAttacks = 0.0f;
    float BossSonarMaxAttackRadius = 0.0f;
    std::vector<float> BossDefendersMaxSpeed;
    std::vector<float> BossDefendersAttackAcceleration;
    float BossDefendersRepeatAttackRadius = 0.0f;
    float BossDefendersDontAttackAfterDamageTime = 0.0f;
    float BossUrchinActiveAreaMinX = 0.0f;
    float BossUrchinActiveAreaMinY = 0.0f;
    float BossUrchinActiveAreaMaxX = 0.0f;
    float BossUrchinActiveAreaMaxY = 0.0f;
    float BossUrchinNormalMoveSpeed = 0.0f;
    float BossUrchinNormalTurnSpeed = 0.0f;
    float BossUrchinChaseMoveSpeed = 0.0f;
    float BossUrchinChaseTurnSpeed = 0.0f;
    float BossUrchinBodyRadius = 0.0f;
    float BossUrchinStartWhirlpoolRadius = 0.0f;
    float BossUrchinMinChaseTime = 0.0f;
    float BossUrchinWhirlTakeFriendsFromPlayerInterval = 0.0f;
    int32_t BossUrchinReleaseFriendsLimit = 0;
    float BossUrchinMinDistanceBetweenSuckAndReleasePoints = 0.0f;
    float BossUrchinFuriousMoveSpeed = 0.0f;
    float BossUrchinFuriousTurnSpeed = 0.0f;
    float BossUrchinFuriousTime = 0.0f;
    float BossUrchinFuriousTimeBetweenChangingDirections = 0.0f;
    bool BossUrchinTestMode = false;
    // Bubbles and helpers (freezer, seahorse, sonar, defenders)
    int32_t BubbleMaxFriends = 0;
    float BubbleMakerAttackRadius = 0.0f;
    float BubbleMakerTimeBetweenShots = 0.0f;
    float BubbleMakerProjectileStartVelocity = 0.0f;
    float BubbleMakerProjectileLifeTime = 0.0f;
    std::vector<float> FreezerScale;
    std::vector<float> FreezerCompletelyFreezeRadius;
    std::vector<float> FreezerReloadTime;
    std::vector<float> FreezerFreezeTime;
    float FreezerDefaultAlertRadius = 0.0f;
    float FreezerDefaultFreezeRadius = 0.0f;
    float SeahorseSearchEnemyRadius = 0.0f;
    std::vector<float> SeahorseReloadTime;
    std::vector<float> SeahorseHitDamagePercent;
    float SeahorseMinHitRadius = 0.0f;
    std::vector<float> SonarScale;
    std::vector<float> SonarReloadTime;
    float SonarDefaultAlertRadius = 0.0f;
    float SonarDefaultPushRadius = 0.0f;
    std::vector<float> SonarMaxPushForce;
    std::vector<float> SonarMinPushForce;
    float SonarWallHitDamage = 0.0f;
    float SonarMinWallHitDamageRadius = 0.0f;
    std::vector<int32_t> DefendersCount;
    float DefendersTimeBeforeReturn = 0.0f;
    float DefendersOrbitScale = 0.0f;
    // Coins, scoring and combos
    std::vector<float> CoinScale;
    std::vector<int32_t> CoinCost;
    std::vector<int32_t> CoinSmallCreatureDropChance;
    std::vector<int32_t> CoinMediumCreatureDropChance;
    std::vector<int32_t> CoinLargeCreatureDropChance;
    float MediumCreatureRadius = 0.0f;
    float LargeCreatureRadius = 0.0f;
    std::vector<float> ScoringMultiplierRadiuses;
    std::vector<int32_t> ScoringMultiplierPercents;
    int32_t BringFriendScore = 0;
    std::vector<int32_t> PickCoinScore;
    std::vector<int32_t> SpeedBurstKillAdditionalScores;
    int32_t ComboKills = 0;
    int32_t SuperComboKills = 0;
    int32_t MegaComboKills = 0;
    int32_t FantasticComboKills = 0;
    int32_t ComboScore = 0;
    int32_t SuperComboScore = 0;
    int32_t MegaComboScore = 0;
    int32_t FantasticComboScore = 0;
    // Power-ups
    float SpeedBurstPowerUpTime = 0.0f;
    float SuperGlowPowerUpTime = 0.0f;
    float InvincibilityPowerUpTime = 0.0f;
    float PyraBlastPowerUpRadius = 0.0f;
    // Helper upgrades
    std::vector<int32_t> FighterUpgradeCost;
    std::vector<int32_t> ScoutUpgradeCost;
    std::vector<int32_t> StealthUpgradeCost;
    std::vector<int32_t> SwimmerUpgradeCost;
    std::vector<int32_t> FreezerUpgradeCost;
    std::vector<int32_t> SonarUpgradeCost;
    std::vector<int32_t> DefendersUpgradeCost;
    std::vector<int32_t> SeahorseUpgradeCost;
    float HelperSmallStarDistance = 0.0f;
    float HelperMediumStarDistance = 0.0f;

    // Reads "Config.cfg" (or another file) through the bundle system, or the given bundle, and
    // sets the variables it names; a missing file is fatal. Bad lines are reported and skipped:
    // an unknown name, a missing or malformed value. Returns false when any line was bad.
    bool Load(const std::string& path);
    bool Load(const std::string& path, Qel::Bundle& bundle);

    // The variable's index in the descriptor table (exact, case-sensitive name), or -1.
    static int FindVariable(std::string_view name);
};

// The value types of "Config.cfg", numbered as the type codes of the descriptor table.
enum class GameVariableType : int32_t { Float = 0, Int = 1, Bool = 2, FloatList = 3, IntList = 4, Text = 5 };

// One variable of the record: where it lives and its name. The alternative held is its type.
struct GameVariableDescriptor {
    using Field = std::variant<float GameVariables::*, int32_t GameVariables::*, bool GameVariables::*,
                               std::vector<float> GameVariables::*, std::vector<int32_t> GameVariables::*,
                               std::string GameVariables::*>;

    Field field;
    const char* name;

    GameVariableType GetType() const { return static_cast<GameVariableType>(field.index()); }
};

// The 248 variables in record order.
std::span<const GameVariableDescriptor> GetGameVariableDescriptors();

// "true" or "false" in any case, else a whole integer token tested against 0; nothing for anything
// else ("yes", "1.5", "").
std::optional<bool> ParseBool(std::string_view token);

// Entry min(index, count - 1) of a per-level or per-size list; a negative index reads the first
// entry and an empty list reads as the fallback.
template <class T>
T GetListValue(const std::vector<T>& list, int index, T fallback = T{})
{
    if (list.empty())
        return fallback;
    return list[static_cast<size_t>(std::clamp<int>(index, 0, static_cast<int>(list.size()) - 1))];
}

// The game's tuning variables.
extern GameVariables g_vars;
