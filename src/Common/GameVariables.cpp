/*
 * Fills a GameVariables object from a text file in which a line holds a variable's name followed
 * by its value or values. A table ties the names to pointers to the fields; Load takes the first
 * token of a line, finds its entry in that table and hands the rest of the line to a LineReader,
 * which chooses the parser by the field's type. A line that can't be used gives a warning and
 * makes Load answer false, but the lines after it are still read. The table is constant and
 * shared, so the same code serves whichever object Load is called on.
 */
#include "src/Common/GameVariables.h"

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <array>
#include <optional>

// Starts with the defaults of GameVariables. Nothing here loads a file into it by itself; its
// values change when Load is called on it or when other code writes to it.
GameVariables g_vars;

namespace {

// The field and its text come from one word, so they can't drift apart: QEL_GAME_VARIABLE(Inertia)
// gives {&GameVariables::Inertia, "Inertia"}. Renaming a field therefore also renames the word a
// data file must use for it.
#define QEL_GAME_VARIABLE(name) GameVariableDescriptor{&GameVariables::name, #name}

// A field missing from this table can't be set from a file: its name is reported as not found. The
// position of an entry is the index FindVariable returns, so inserting or moving entries changes
// the indexes of those behind them. The comments only group the entries; the lookup takes no
// notice of them.
const std::array kDescriptors = {
    // Story
    QEL_GAME_VARIABLE(FirstStoryLevel),
    // Controls and camera
    QEL_GAME_VARIABLE(MaxMouseRadius),
    QEL_GAME_VARIABLE(MaxGamePadRadius),
    QEL_GAME_VARIABLE(Inertia),
    QEL_GAME_VARIABLE(TemporaryInvincibilityTime),
    QEL_GAME_VARIABLE(ZoomFactorMin),
    QEL_GAME_VARIABLE(ZoomFactorMax),
    QEL_GAME_VARIABLE(MouseWheelZoomStep),
    QEL_GAME_VARIABLE(JoystickZoomStep),
    QEL_GAME_VARIABLE(DefaultCameraRadius),
    QEL_GAME_VARIABLE(DebrisWindowWidth),
    QEL_GAME_VARIABLE(DebrisWindowHeight),
    QEL_GAME_VARIABLE(CameraFollowRadius),
    // Avatar movement, collisions and the train
    QEL_GAME_VARIABLE(PelamiraSpeed),
    QEL_GAME_VARIABLE(PelamiraExtraBurstSpeed),
    QEL_GAME_VARIABLE(PelamiraRushSpeedThreshold),
    QEL_GAME_VARIABLE(LosingFriendsSpeed),
    QEL_GAME_VARIABLE(LosingFriendsRate),
    QEL_GAME_VARIABLE(PelamiraFreeExtraBurstSpeed),
    QEL_GAME_VARIABLE(PelamiraFreeSpeedBurstMaxTime),
    QEL_GAME_VARIABLE(PelamiraFreeSpeedBurstRecoverTime),
    QEL_GAME_VARIABLE(WallBounceForceFactors),
    QEL_GAME_VARIABLE(WallBounceMinForces),
    QEL_GAME_VARIABLE(WallBounceMaxForces),
    QEL_GAME_VARIABLE(TimeBetweenConsequentWallCollisions),
    QEL_GAME_VARIABLE(FriendLossCollisionTime),
    QEL_GAME_VARIABLE(FriendLossCollisionSpeed),
    QEL_GAME_VARIABLE(MinTimeBetweenFriendLoses),
    QEL_GAME_VARIABLE(EnemyHitForces),
    QEL_GAME_VARIABLE(TimeBetweenConsequentEnemyHits),
    QEL_GAME_VARIABLE(ChomperHitForce),
    QEL_GAME_VARIABLE(ConvertEnemyBounceFactor),
    QEL_GAME_VARIABLE(ConvertEnemyImpulse),
    QEL_GAME_VARIABLE(MaxChainAttackDist),
    QEL_GAME_VARIABLE(FriendsIconsFlashPeriod),
    QEL_GAME_VARIABLE(HouseIconFlashPeriod),
    // Creatures and friends in general
    QEL_GAME_VARIABLE(CreatureActivateDistance),
    QEL_GAME_VARIABLE(FriendRoamSpeed),
    QEL_GAME_VARIABLE(FriendChasedPanicRadius),
    QEL_GAME_VARIABLE(FriendChasedPanicTime),
    QEL_GAME_VARIABLE(FriendChasedPanicSpeed),
    QEL_GAME_VARIABLE(FriendLostPanicTimeMin),
    QEL_GAME_VARIABLE(FriendLostPanicTimeMax),
    QEL_GAME_VARIABLE(FriendLostPanicSpeed),
    QEL_GAME_VARIABLE(FriendConvertedFromEnemyPanicTime),
    QEL_GAME_VARIABLE(FriendConvertedFromEnemyPanicSpeed),
    QEL_GAME_VARIABLE(SummonBasicRadius),
    QEL_GAME_VARIABLE(SummonGrowRadiusFactor),
    QEL_GAME_VARIABLE(SummonForceFactor),
    // Chomper, Chaser, Puffer
    QEL_GAME_VARIABLE(ChomperRoamSpeed),
    QEL_GAME_VARIABLE(ChomperAttackRadius),
    QEL_GAME_VARIABLE(ChomperRoamDeceleration),
    QEL_GAME_VARIABLE(ChomperRoamAcceleration),
    QEL_GAME_VARIABLE(ChomperAttackAcceleration),
    QEL_GAME_VARIABLE(ChomperAttackSpeed),
    QEL_GAME_VARIABLE(ChomperLoseTargetRadius),
    QEL_GAME_VARIABLE(ChaserAttackRadius),
    QEL_GAME_VARIABLE(ChaserAttackTime),
    QEL_GAME_VARIABLE(ChaserAttackAcceleration),
    QEL_GAME_VARIABLE(ChaserAttackSpeed),
    QEL_GAME_VARIABLE(ChaserAttackDeceleration),
    QEL_GAME_VARIABLE(ChaserWaitBeforeReturnTime),
    QEL_GAME_VARIABLE(ChaserReturnAcceleration),
    QEL_GAME_VARIABLE(ChaserReturnSpeed),
    QEL_GAME_VARIABLE(PufferAlertRadius),
    QEL_GAME_VARIABLE(PufferIdleRadius),
    QEL_GAME_VARIABLE(PufferMinAlertTime),
    // Angler fish and shell
    QEL_GAME_VARIABLE(AnglerFishAttackRange),
    QEL_GAME_VARIABLE(AnglerFishDamageRange),
    QEL_GAME_VARIABLE(AnglerFishAttackDelay),
    QEL_GAME_VARIABLE(AnglerFishTimeBetweenAttacks),
    QEL_GAME_VARIABLE(ShellAttackRange),
    QEL_GAME_VARIABLE(ShellDamageRange),
    QEL_GAME_VARIABLE(ShellReactionTime),
    QEL_GAME_VARIABLE(ShellAttackDelay),
    QEL_GAME_VARIABLE(ShellTimeBetweenAttacks),
    // Catcher and thief
    QEL_GAME_VARIABLE(CatcherRoamSpeed),
    QEL_GAME_VARIABLE(CatcherAlertRadius),
    QEL_GAME_VARIABLE(CatcherRoamDeceleration),
    QEL_GAME_VARIABLE(CatcherRoamAcceleration),
    QEL_GAME_VARIABLE(CatcherLoseTargetRadius),
    QEL_GAME_VARIABLE(CatcherFollowSpeedFactor),
    QEL_GAME_VARIABLE(CatcherCatchRadius),
    QEL_GAME_VARIABLE(CatcherMaxAlertSpeed),
    QEL_GAME_VARIABLE(CatcherReloadTimeMin),
    QEL_GAME_VARIABLE(CatcherReloadTimeMax),
    QEL_GAME_VARIABLE(CatcherMaxFriends),
    QEL_GAME_VARIABLE(ThiefWaitingRadius),
    QEL_GAME_VARIABLE(ThiefAttackAcceleration),
    QEL_GAME_VARIABLE(ThiefAttackMaxSpeed),
    QEL_GAME_VARIABLE(ThiefNormalMaxSpeed),
    QEL_GAME_VARIABLE(ThiefFastRunAwayRadius),
    QEL_GAME_VARIABLE(ThiefFastRunAwayMaxSpeed),
    QEL_GAME_VARIABLE(ThiefDropFriendRadius),
    QEL_GAME_VARIABLE(ThiefDropFriendTime),
    // Generic creature and merger
    QEL_GAME_VARIABLE(GenericMaxSpeed),
    QEL_GAME_VARIABLE(GenericAttackAcceleration),
    QEL_GAME_VARIABLE(GenericRepeatAttackRadius),
    QEL_GAME_VARIABLE(GenericRunAwayAcceleration),
    QEL_GAME_VARIABLE(GenericFastRunAwayRadius),
    QEL_GAME_VARIABLE(GenericFastRunAwayMaxSpeed),
    QEL_GAME_VARIABLE(GenericReloadTime),
    QEL_GAME_VARIABLE(MergerSearchForAnotherMergerRadius),
    QEL_GAME_VARIABLE(MergerTimeBetweenMergesMin),
    QEL_GAME_VARIABLE(MergerTimeBetweenMergesMax),
    QEL_GAME_VARIABLE(MergerMergeFactor),
    // Fighter, crab, tank fish, dragon fish
    QEL_GAME_VARIABLE(FighterRadius),
    QEL_GAME_VARIABLE(FighterSearchEnemyRadius),
    QEL_GAME_VARIABLE(FighterDelayBetweenAttacks),
    QEL_GAME_VARIABLE(CrabWaitTimeRange),
    QEL_GAME_VARIABLE(CrabMoveTimeRange),
    QEL_GAME_VARIABLE(CrabTimeBetweenAttacksRange),
    QEL_GAME_VARIABLE(CrabMoveSpeed),
    QEL_GAME_VARIABLE(CrabAttackDistance),
    QEL_GAME_VARIABLE(CrabClawPunchFactor),
    QEL_GAME_VARIABLE(TankAttackSpeed),
    QEL_GAME_VARIABLE(TankDefaultMaxSpeed),
    QEL_GAME_VARIABLE(TankAttackPunchFactor),
    QEL_GAME_VARIABLE(TankStunningTime),
    QEL_GAME_VARIABLE(TankTimeBetweenAttacks),
    QEL_GAME_VARIABLE(DragonFishCatchRadius),
    QEL_GAME_VARIABLE(DragonFishDelayBetweenCatches),
    // Electric eel, sea serpent, squid, beholder, hive, scout, stealth
    QEL_GAME_VARIABLE(ElectricEelAlertRadius),
    QEL_GAME_VARIABLE(ElectricEelCalmRadius),
    QEL_GAME_VARIABLE(ElectricEelFlashTime),
    QEL_GAME_VARIABLE(ElectricEelTimeBetweenFlashes),
    QEL_GAME_VARIABLE(ElectricEelTimeBetweenAttacks),
    QEL_GAME_VARIABLE(ElectricEelPlayerShockTime),
    QEL_GAME_VARIABLE(SeaSerpentAlertRadius),
    QEL_GAME_VARIABLE(SeaSerpentCalmRadius),
    QEL_GAME_VARIABLE(SeaSerpentIgnorePlayerAfterDamagingTime),
    QEL_GAME_VARIABLE(SeaSerpentMinTimeBetweenRushes),
    QEL_GAME_VARIABLE(SeaSerpentMinTimeBetweenBackRushes),
    QEL_GAME_VARIABLE(SeaSerpentRushSpeedIncreaseFactor),
    QEL_GAME_VARIABLE(SeaSerpentTimeToBeginGrowTailAfterHit),
    QEL_GAME_VARIABLE(SeaSerpentTimeBetweenGrowTailSegments),
    QEL_GAME_VARIABLE(SquidInkSlowdownFactor),
    QEL_GAME_VARIABLE(SquidInkWearOffTime),
    QEL_GAME_VARIABLE(SquidDontAttackPlayerAfterSprayingInkTime),
    QEL_GAME_VARIABLE(BeholderSpeedFull),
    QEL_GAME_VARIABLE(BeholderSpeedEmpty),
    QEL_GAME_VARIABLE(BeholderBurstAmount),
    QEL_GAME_VARIABLE(BeholderTimeBetweenBursts),
    QEL_GAME_VARIABLE(BeholderScoreForKillingChild),
    QEL_GAME_VARIABLE(BeholderChildSonarPunchFactor),
    QEL_GAME_VARIABLE(HiveCatchRadius),
    QEL_GAME_VARIABLE(ScoutDelayBetweenFriendReturns),
    QEL_GAME_VARIABLE(StealthTimeToActivate),
    QEL_GAME_VARIABLE(StealthActiveTime),
    QEL_GAME_VARIABLE(StealthEnemyDetectRadius),
    // Bosses
    QEL_GAME_VARIABLE(BossFighterChargeSpeed),
    QEL_GAME_VARIABLE(BossFighterAttackPunchFactor),
    QEL_GAME_VARIABLE(BossFighterStunningTime),
    QEL_GAME_VARIABLE(BossSwimmerTwoStarTime),
    QEL_GAME_VARIABLE(BossSwimmerThreeStarTime),
    QEL_GAME_VARIABLE(BossSwimmerFourStarTime),
    QEL_GAME_VARIABLE(BossStealthHitPoints),
    QEL_GAME_VARIABLE(BossFreezerHitPoints),
    QEL_GAME_VARIABLE(BossFreezerSpeed),
    QEL_GAME_VARIABLE(BossFreezerReloadTime),
    QEL_GAME_VARIABLE(BossFreezerPlayerSlowTime),
    QEL_GAME_VARIABLE(BossFreezerPlayerSlowFactor),
    QEL_GAME_VARIABLE(BossSonarHitPoints),
    QEL_GAME_VARIABLE(BossSonarTimeBetweenAttacks),
    QEL_GAME_VARIABLE(BossSonarMaxAttackRadius),
    QEL_GAME_VARIABLE(BossDefendersMaxSpeed),
    QEL_GAME_VARIABLE(BossDefendersAttackAcceleration),
    QEL_GAME_VARIABLE(BossDefendersRepeatAttackRadius),
    QEL_GAME_VARIABLE(BossDefendersDontAttackAfterDamageTime),
    QEL_GAME_VARIABLE(BossUrchinActiveAreaMinX),
    QEL_GAME_VARIABLE(BossUrchinActiveAreaMinY),
    QEL_GAME_VARIABLE(BossUrchinActiveAreaMaxX),
    QEL_GAME_VARIABLE(BossUrchinActiveAreaMaxY),
    QEL_GAME_VARIABLE(BossUrchinNormalMoveSpeed),
    QEL_GAME_VARIABLE(BossUrchinNormalTurnSpeed),
    QEL_GAME_VARIABLE(BossUrchinChaseMoveSpeed),
    QEL_GAME_VARIABLE(BossUrchinChaseTurnSpeed),
    QEL_GAME_VARIABLE(BossUrchinBodyRadius),
    QEL_GAME_VARIABLE(BossUrchinStartWhirlpoolRadius),
    QEL_GAME_VARIABLE(BossUrchinMinChaseTime),
    QEL_GAME_VARIABLE(BossUrchinWhirlTakeFriendsFromPlayerInterval),
    QEL_GAME_VARIABLE(BossUrchinReleaseFriendsLimit),
    QEL_GAME_VARIABLE(BossUrchinMinDistanceBetweenSuckAndReleasePoints),
    QEL_GAME_VARIABLE(BossUrchinFuriousMoveSpeed),
    QEL_GAME_VARIABLE(BossUrchinFuriousTurnSpeed),
    QEL_GAME_VARIABLE(BossUrchinFuriousTime),
    QEL_GAME_VARIABLE(BossUrchinFuriousTimeBetweenChangingDirections),
    QEL_GAME_VARIABLE(BossUrchinTestMode),
    // Bubbles and helpers (freezer, seahorse, sonar, defenders)
    QEL_GAME_VARIABLE(BubbleMaxFriends),
    QEL_GAME_VARIABLE(BubbleMakerAttackRadius),
    QEL_GAME_VARIABLE(BubbleMakerTimeBetweenShots),
    QEL_GAME_VARIABLE(BubbleMakerProjectileStartVelocity),
    QEL_GAME_VARIABLE(BubbleMakerProjectileLifeTime),
    QEL_GAME_VARIABLE(FreezerScale),
    QEL_GAME_VARIABLE(FreezerCompletelyFreezeRadius),
    QEL_GAME_VARIABLE(FreezerReloadTime),
    QEL_GAME_VARIABLE(FreezerFreezeTime),
    QEL_GAME_VARIABLE(FreezerDefaultAlertRadius),
    QEL_GAME_VARIABLE(FreezerDefaultFreezeRadius),
    QEL_GAME_VARIABLE(SeahorseSearchEnemyRadius),
    QEL_GAME_VARIABLE(SeahorseReloadTime),
    QEL_GAME_VARIABLE(SeahorseHitDamagePercent),
    QEL_GAME_VARIABLE(SeahorseMinHitRadius),
    QEL_GAME_VARIABLE(SonarScale),
    QEL_GAME_VARIABLE(SonarReloadTime),
    QEL_GAME_VARIABLE(SonarDefaultAlertRadius),
    QEL_GAME_VARIABLE(SonarDefaultPushRadius),
    QEL_GAME_VARIABLE(SonarMaxPushForce),
    QEL_GAME_VARIABLE(SonarMinPushForce),
    QEL_GAME_VARIABLE(SonarWallHitDamage),
    QEL_GAME_VARIABLE(SonarMinWallHitDamageRadius),
    QEL_GAME_VARIABLE(DefendersCount),
    QEL_GAME_VARIABLE(DefendersTimeBeforeReturn),
    QEL_GAME_VARIABLE(DefendersOrbitScale),
    // Coins, scoring and combos
    QEL_GAME_VARIABLE(CoinScale),
    QEL_GAME_VARIABLE(CoinCost),
    QEL_GAME_VARIABLE(CoinSmallCreatureDropChance),
    QEL_GAME_VARIABLE(CoinMediumCreatureDropChance),
    QEL_GAME_VARIABLE(CoinLargeCreatureDropChance),
    QEL_GAME_VARIABLE(MediumCreatureRadius),
    QEL_GAME_VARIABLE(LargeCreatureRadius),
    QEL_GAME_VARIABLE(ScoringMultiplierRadiuses),
    QEL_GAME_VARIABLE(ScoringMultiplierPercents),
    QEL_GAME_VARIABLE(BringFriendScore),
    QEL_GAME_VARIABLE(PickCoinScore),
    QEL_GAME_VARIABLE(SpeedBurstKillAdditionalScores),
    QEL_GAME_VARIABLE(ComboKills),
    QEL_GAME_VARIABLE(SuperComboKills),
    QEL_GAME_VARIABLE(MegaComboKills),
    QEL_GAME_VARIABLE(FantasticComboKills),
    QEL_GAME_VARIABLE(ComboScore),
    QEL_GAME_VARIABLE(SuperComboScore),
    QEL_GAME_VARIABLE(MegaComboScore),
    QEL_GAME_VARIABLE(FantasticComboScore),
    // Power-ups
    QEL_GAME_VARIABLE(SpeedBurstPowerUpTime),
    QEL_GAME_VARIABLE(SuperGlowPowerUpTime),
    QEL_GAME_VARIABLE(InvincibilityPowerUpTime),
    QEL_GAME_VARIABLE(PyraBlastPowerUpRadius),
    // Helper upgrades
    QEL_GAME_VARIABLE(FighterUpgradeCost),
    QEL_GAME_VARIABLE(ScoutUpgradeCost),
    QEL_GAME_VARIABLE(StealthUpgradeCost),
    QEL_GAME_VARIABLE(SwimmerUpgradeCost),
    QEL_GAME_VARIABLE(FreezerUpgradeCost),
    QEL_GAME_VARIABLE(SonarUpgradeCost),
    QEL_GAME_VARIABLE(DefendersUpgradeCost),
    QEL_GAME_VARIABLE(SeahorseUpgradeCost),
    QEL_GAME_VARIABLE(HelperSmallStarDistance),
    QEL_GAME_VARIABLE(HelperMediumStarDistance),
};

#undef QEL_GAME_VARIABLE

// The array's size is deduced from its entries, so a line lost or added by mistake would otherwise
// compile unnoticed. Whoever adds or removes a variable has to change this number in the same
// step.
static_assert(kDescriptors.size() == 248);

// Reads one line's value into a variable. Only a complete, valid value is stored, so a bad line
// leaves the variable as it was.
class LineReader {
public:
    // Copies neither the file name, the table entry nor the text of the values, so all of them
    // must outlive the reader. Load meets this by using the reader as a temporary within a single
    // expression.
    LineReader(GameVariables& vars, const std::string& file, int line, const GameVariableDescriptor& variable,
               std::string_view values)
        : m_vars(vars), m_file(file), m_line(line), m_variable(variable), m_values(values)
    {
    }

    // True when the value was stored; false when a warning was given instead.
    bool Read()
    {
        // The lambda is compiled for each type the descriptor's variant can hold, and overload
        // resolution picks the matching Store. A new field type in the variant thus needs its own
        // Store overload, or this line won't compile.
        return std::visit([this](auto field) { return Store(field); }, m_variable.field);
    }

private:
    // The parser must accept the whole token, so "1.5x" is refused rather than read as 1.5. The
    // last argument completes the warning: "1.5x" is not a number.
    bool Store(float GameVariables::*field) { return StoreOne(field, &ParseFloatToken, "a number"); }
    bool Store(int32_t GameVariables::*field) { return StoreOne(field, &ParseIntToken, "a whole number"); }
    // ParseBool takes the two words in any letter case and whole numbers, which is what the text
    // for the warning lists.
    bool Store(bool GameVariables::*field) { return StoreOne(field, &ParseBool, "true, false or a whole number"); }
    // A string is a single token, so it can't contain white space: from a line ending in "deep
    // sea" only "deep" is stored.
    bool Store(std::string GameVariables::*field)
    {
        // The optional made here always holds a value, so the refusal branch of StoreOne isn't
        // reached for strings and the text for it can stay empty.
        return StoreOne(field, [](std::string_view token) { return std::optional<std::string>(token); }, "");
    }
    // The two list overloads parse each entry by the rule of the matching single value.
    bool Store(std::vector<float> GameVariables::*field) { return StoreList(field, &ParseFloatToken, "a number"); }
    bool Store(std::vector<int32_t> GameVariables::*field) { return StoreList(field, &ParseIntToken, "a whole number"); }

    // The first value; the rest of the line is not read.
    template <class T, class Parse>
    bool StoreOne(T GameVariables::*field, Parse parse, const char* kind)
    {
        std::string token;
        // A comment directly after the name counts as a missing value as well: "Inertia // 5"
        // reports "no value" and does not store 5.
        if (!NextValue(token)) {
            Report("no value");
            return false;
        }
        // An empty optional stands for refused text, which keeps a legitimate 0 or false apart
        // from a failure.
        const std::optional<T> value = parse(token);
        if (!value) {
            Report(Qel::Sprintf("\"%s\" is not %s", ShownInMessage(token).c_str(), kind));
            return false;
        }
        // The only write to the variable, reached after both checks have passed; this is what
        // makes the warning's "it keeps its value" true.
        m_vars.*field = *value;
        return true;
    }

    // Every value up to the end of the line or a comment; no values give an empty list.
    template <class T, class Parse>
    bool StoreList(std::vector<T> GameVariables::*field, Parse parse, const char* kind)
    {
        // Collected apart from the variable, so that a bad entry late in the line can't leave a
        // half-replaced list: with "1 2 x" the 1 and 2 are dropped along with the x and the old
        // list stays.
        std::vector<T> list;
        std::string token;
        // Ends at the end of the line or at a comment: "0.5 1 // near" gives two entries. The
        // number of entries is not compared with what the list held before.
        while (NextValue(token)) {
            const std::optional<T> value = parse(token);
            if (!value) {
                Report(Qel::Sprintf("\"%s\" is not %s", ShownInMessage(token).c_str(), kind));
                return false;
            }
            list.push_back(*value);
        }
        // Replaces the old list instead of adding to it, so loading the same file twice doesn't
        // double the entries.
        m_vars.*field = std::move(list);
        return true;
    }

    // A "//" token starts a comment that runs to the end of the line.
    bool NextValue(std::string& token)
    {
        // The slashes must begin a token. In "5 // fast" the value is 5, but "5// fast" yields the
        // token "5//", which the number parsers refuse. For the same reason a string value can't
        // start with "//".
        if (!ReadToken(m_values, token) || token.starts_with("//")) {
            // Makes both endings look alike to the caller: false with an empty token, never the
            // text of the comment.
            token.clear();
            return false;
        }
        return true;
    }

    // To be called only on paths that have not written the variable, since the message promises
    // that it keeps its value.
    void Report(const std::string& problem) const
    {
        Qel::Warning(Qel::Sprintf("variable %s: %s; it keeps its value\n File: %s, line %d\n", m_variable.name,
                                  problem.c_str(), m_file.c_str(), m_line));
    }

    // The object being filled, which need not be g_vars.
    GameVariables& m_vars;
    // Refers to the caller's path and is used only for the warning.
    const std::string& m_file;
    int m_line;
    // An entry of the constant table: it supplies both the field to write and the name shown in
    // the warning.
    const GameVariableDescriptor& m_variable;
    // The part of the line not read yet. ReadToken moves its start forward with each value, so a
    // reader serves for one Read; a second would go on where the first stopped.
    std::string_view m_values;
};

} // namespace

// The span views the constant table itself, so it stays valid while the program runs, and its
// order matches the indexes from FindVariable.
std::span<const GameVariableDescriptor> GetGameVariableDescriptors()
{
    return kDescriptors;
}

// The index of the name in the table, or -1. The comparison is exact and minds the letter case:
// "inertia" does not find Inertia. An index holds only for this arrangement of the table, so the
// name is the thing to keep in saved data.
int GameVariables::FindVariable(std::string_view name)
{
    for (size_t i = 0; i < kDescriptors.size(); ++i) {
        // The first match wins, so a second entry with the same name would never be reached.
        if (name == kDescriptors[i].name)
            return static_cast<int>(i);
    }
    return -1;
}

// Loads through the engine's shared bundle system; the other overload does the work and lets the
// caller name the bundle.
bool GameVariables::Load(const std::string& path)
{
    return Load(path, Qel::BundleSystem::Instance());
}

// True when no line had to be refused. False doesn't mean that nothing changed: the good lines
// before and after a bad one have taken effect. Variables the file doesn't mention keep their
// values, and when one is named twice the later valid line wins.
bool GameVariables::Load(const std::string& path, Qel::Bundle& bundle)
{
    Qel::FileStream stream(path, Qel::ModeRead | Qel::ModeShareRead, bundle);
    // Goes from true to false at the first problem and is never set back, so one bad line decides
    // the result whatever follows.
    bool clean = true;
    int lineNumber = 0;
    while (std::optional<std::string> line = Qel::ReadLine(stream)) {
        // Counted before any line is skipped, so blank lines and comments count too and the number
        // in a warning is the line's true place in the file.
        ++lineNumber;
        // A view into the string that the loop holds for this pass; trimming the mark and reading
        // tokens move the view and leave the string alone.
        std::string_view text = *line;
        // An editor may have put a byte-order mark in front of the first line.
        if (lineNumber == 1 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        // Passed over without a warning and without affecting the result. This test sees only
        // slashes at the very start of the line; those behind a value are handled by LineReader.
        if (text.size() < 2 || text.starts_with("//"))
            continue;
        std::string name;
        // A line of nothing but white space has no token and is skipped like an empty one.
        // Otherwise text now begins just behind the name, which is where LineReader expects the
        // values.
        if (!ReadToken(text, name))
            continue;
        const int index = FindVariable(name);
        // Checked before the index is converted to size_t, where -1 would become a huge position
        // in the table.
        if (index < 0) {
            Qel::Warning(Qel::Sprintf("variable %s not found!\n File: %s, line %d\n", ShownInMessage(name).c_str(),
                                      path.c_str(), lineNumber));
            // An unknown name costs only its own line; the loop goes on with the next.
            clean = false;
            continue;
        }
        // The reader has already warned about a value it refused, so the failure is only recorded
        // here.
        if (!LineReader(*this, path, lineNumber, kDescriptors[static_cast<size_t>(index)], text).Read())
            clean = false;
    }
    return clean;
}

// Nothing, rather than false, for text that is no truth value: "yes" gives an empty optional,
// which StoreOne turns into a warning while the variable stays as it was.
std::optional<bool> ParseBool(std::string_view token)
{
    // Compared in lower case, so "True" and "TRUE" are accepted too.
    const std::string lower = Qel::ToLower(token);
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    // Any whole number other than 0 is true: "0" gives false, "1" and "-3" give true.
    if (const std::optional<int32_t> number = ParseIntToken(token))
        return *number != 0;
    return std::nullopt;
}
