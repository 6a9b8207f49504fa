/*
 * Checks the game's table of tunable variables, the reader that fills them from a text config, and
 * the demo's own config data. The parser tests pass short texts through LoadText, which writes
 * them to a temporary folder, runs GameVariables::Load and returns the record together with the
 * result and the log. Tests that must cover the whole record walk GetGameVariableDescriptors and
 * use std::visit on each descriptor's member pointer. The last two tests load the real Config.cfg
 * through DemoConfig, first for completeness and then for relations between values.
 */
#include "src/Common/GameVariables.h"

#include "Support/LogRecorder.h"
#include "QelEngine/Common/TempFolder.h"
#include "Support/CommaLocale.h"

#include "QelEngine/Common/PlainBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// The variables as the game's design lists them, in record order, with their type codes
// (f float, i int, b bool, fl float list, il int list, t text).
const char* const kDesignedVariables[] = {
    "FirstStoryLevel t",
    "MaxMouseRadius f", "MaxGamePadRadius f", "Inertia f", "TemporaryInvincibilityTime f", "ZoomFactorMin f",
    "ZoomFactorMax f", "MouseWheelZoomStep f", "JoystickZoomStep f", "DefaultCameraRadius f", "DebrisWindowWidth f",
    "DebrisWindowHeight f", "CameraFollowRadius f",
    "PelamiraSpeed f", "PelamiraExtraBurstSpeed fl", "PelamiraRushSpeedThreshold f", "LosingFriendsSpeed f",
    "LosingFriendsRate fl", "PelamiraFreeExtraBurstSpeed fl", "PelamiraFreeSpeedBurstMaxTime fl",
    "PelamiraFreeSpeedBurstRecoverTime fl", "WallBounceForceFactors fl", "WallBounceMinForces fl",
    "WallBounceMaxForces fl", "TimeBetweenConsequentWallCollisions f", "FriendLossCollisionTime f",
    "FriendLossCollisionSpeed f", "MinTimeBetweenFriendLoses fl", "EnemyHitForces fl",
    "TimeBetweenConsequentEnemyHits f", "ChomperHitForce f", "ConvertEnemyBounceFactor f", "ConvertEnemyImpulse f",
    "MaxChainAttackDist f", "FriendsIconsFlashPeriod f", "HouseIconFlashPeriod f",
    "CreatureActivateDistance f", "FriendRoamSpeed f", "FriendChasedPanicRadius f", "FriendChasedPanicTime f",
    "FriendChasedPanicSpeed f", "FriendLostPanicTimeMin f", "FriendLostPanicTimeMax f", "FriendLostPanicSpeed f",
    "FriendConvertedFromEnemyPanicTime f", "FriendConvertedFromEnemyPanicSpeed f", "SummonBasicRadius f",
    "SummonGrowRadiusFactor f", "SummonForceFactor f",
    "ChomperRoamSpeed f", "ChomperAttackRadius f", "ChomperRoamDeceleration f", "ChomperRoamAcceleration f",
    "ChomperAttackAcceleration f", "ChomperAttackSpeed f", "ChomperLoseTargetRadius f", "ChaserAttackRadius f",
    "ChaserAttackTime f", "ChaserAttackAcceleration f", "ChaserAttackSpeed f", "ChaserAttackDeceleration f",
    "ChaserWaitBeforeReturnTime f", "ChaserReturnAcceleration f", "ChaserReturnSpeed f", "PufferAlertRadius f",
    "PufferIdleRadius f", "PufferMinAlertTime f",
    "AnglerFishAttackRange f", "AnglerFishDamageRange f", "AnglerFishAttackDelay f", "AnglerFishTimeBetweenAttacks f",
    "ShellAttackRange f", "ShellDamageRange f", "ShellReactionTime f", "ShellAttackDelay f",
    "ShellTimeBetweenAttacks f",
    "CatcherRoamSpeed f", "CatcherAlertRadius f", "CatcherRoamDeceleration f", "CatcherRoamAcceleration f",
    "CatcherLoseTargetRadius f", "CatcherFollowSpeedFactor f", "CatcherCatchRadius f", "CatcherMaxAlertSpeed f",
    "CatcherReloadTimeMin f", "CatcherReloadTimeMax f", "CatcherMaxFriends i", "ThiefWaitingRadius f",
    "ThiefAttackAcceleration f", "ThiefAttackMaxSpeed f", "ThiefNormalMaxSpeed f", "ThiefFastRunAwayRadius f",
    "ThiefFastRunAwayMaxSpeed f", "ThiefDropFriendRadius f", "ThiefDropFriendTime f",
    "GenericMaxSpeed f", "GenericAttackAcceleration f", "GenericRepeatAttackRadius f", "GenericRunAwayAcceleration f",
    "GenericFastRunAwayRadius f", "GenericFastRunAwayMaxSpeed f", "GenericReloadTime f",
    "MergerSearchForAnotherMergerRadius f", "MergerTimeBetweenMergesMin f", "MergerTimeBetweenMergesMax f",
    "MergerMergeFactor f",
    "FighterRadius fl", "FighterSearchEnemyRadius f", "FighterDelayBetweenAttacks fl", "CrabWaitTimeRange fl",
    "CrabMoveTimeRange fl", "CrabTimeBetweenAttacksRange fl", "CrabMoveSpeed f", "CrabAttackDistance f",
    "CrabClawPunchFactor f", "TankAttackSpeed f", "TankDefaultMaxSpeed f", "TankAttackPunchFactor f",
    "TankStunningTime f", "TankTimeBetweenAttacks f", "DragonFishCatchRadius f", "DragonFishDelayBetweenCatches f",
    "ElectricEelAlertRadius f", "ElectricEelCalmRadius f", "ElectricEelFlashTime f",
    "ElectricEelTimeBetweenFlashes f", "ElectricEelTimeBetweenAttacks f", "ElectricEelPlayerShockTime f",
    "SeaSerpentAlertRadius f", "SeaSerpentCalmRadius f", "SeaSerpentIgnorePlayerAfterDamagingTime f",
    "SeaSerpentMinTimeBetweenRushes f", "SeaSerpentMinTimeBetweenBackRushes f",
    "SeaSerpentRushSpeedIncreaseFactor f", "SeaSerpentTimeToBeginGrowTailAfterHit f",
    "SeaSerpentTimeBetweenGrowTailSegments f", "SquidInkSlowdownFactor f", "SquidInkWearOffTime f",
    "SquidDontAttackPlayerAfterSprayingInkTime f", "BeholderSpeedFull f", "BeholderSpeedEmpty f",
    "BeholderBurstAmount i", "BeholderTimeBetweenBursts f", "BeholderScoreForKillingChild i",
    "BeholderChildSonarPunchFactor f", "HiveCatchRadius f", "ScoutDelayBetweenFriendReturns fl",
    "StealthTimeToActivate fl", "StealthActiveTime fl", "StealthEnemyDetectRadius f",
    "BossFighterChargeSpeed f", "BossFighterAttackPunchFactor f", "BossFighterStunningTime f",
    "BossSwimmerTwoStarTime f", "BossSwimmerThreeStarTime f", "BossSwimmerFourStarTime f", "BossStealthHitPoints il",
    "BossFreezerHitPoints il", "BossFreezerSpeed f", "BossFreezerReloadTime f", "BossFreezerPlayerSlowTime f",
    "BossFreezerPlayerSlowFactor f", "BossSonarHitPoints i", "BossSonarTimeBetweenAttacks f",
    "BossSonarMaxAttackRadius f", "BossDefendersMaxSpeed fl", "BossDefendersAttackAcceleration fl",
    "BossDefendersRepeatAttackRadius f", "BossDefendersDontAttackAfterDamageTime f", "BossUrchinActiveAreaMinX f",
    "BossUrchinActiveAreaMinY f", "BossUrchinActiveAreaMaxX f", "BossUrchinActiveAreaMaxY f",
    "BossUrchinNormalMoveSpeed f", "BossUrchinNormalTurnSpeed f", "BossUrchinChaseMoveSpeed f",
    "BossUrchinChaseTurnSpeed f", "BossUrchinBodyRadius f", "BossUrchinStartWhirlpoolRadius f",
    "BossUrchinMinChaseTime f", "BossUrchinWhirlTakeFriendsFromPlayerInterval f", "BossUrchinReleaseFriendsLimit i",
    "BossUrchinMinDistanceBetweenSuckAndReleasePoints f", "BossUrchinFuriousMoveSpeed f",
    "BossUrchinFuriousTurnSpeed f", "BossUrchinFuriousTime f", "BossUrchinFuriousTimeBetweenChangingDirections f",
    "BossUrchinTestMode b",
    "BubbleMaxFriends i", "BubbleMakerAttackRadius f", "BubbleMakerTimeBetweenShots f",
    "BubbleMakerProjectileStartVelocity f", "BubbleMakerProjectileLifeTime f", "FreezerScale fl",
    "FreezerCompletelyFreezeRadius fl", "FreezerReloadTime fl", "FreezerFreezeTime fl", "FreezerDefaultAlertRadius f",
    "FreezerDefaultFreezeRadius f", "SeahorseSearchEnemyRadius f", "SeahorseReloadTime fl",
    "SeahorseHitDamagePercent fl", "SeahorseMinHitRadius f", "SonarScale fl", "SonarReloadTime fl",
    "SonarDefaultAlertRadius f", "SonarDefaultPushRadius f", "SonarMaxPushForce fl", "SonarMinPushForce fl",
    "SonarWallHitDamage f", "SonarMinWallHitDamageRadius f", "DefendersCount il", "DefendersTimeBeforeReturn f",
    "DefendersOrbitScale f",
    "CoinScale fl", "CoinCost il", "CoinSmallCreatureDropChance il", "CoinMediumCreatureDropChance il",
    "CoinLargeCreatureDropChance il", "MediumCreatureRadius f", "LargeCreatureRadius f",
    "ScoringMultiplierRadiuses fl", "ScoringMultiplierPercents il", "BringFriendScore i", "PickCoinScore il",
    "SpeedBurstKillAdditionalScores il", "ComboKills i", "SuperComboKills i", "MegaComboKills i",
    "FantasticComboKills i", "ComboScore i", "SuperComboScore i", "MegaComboScore i", "FantasticComboScore i",
    "SpeedBurstPowerUpTime f", "SuperGlowPowerUpTime f", "InvincibilityPowerUpTime f", "PyraBlastPowerUpRadius f",
    "FighterUpgradeCost il", "ScoutUpgradeCost il", "StealthUpgradeCost il", "SwimmerUpgradeCost il",
    "FreezerUpgradeCost il", "SonarUpgradeCost il", "DefendersUpgradeCost il", "SeahorseUpgradeCost il",
    "HelperSmallStarDistance f", "HelperMediumStarDistance f",
};

// Turns a variable's type into the short code used in kDesignedVariables, so that name and type
// can be compared as one string such as "Inertia f".
const char* TypeCode(GameVariableType type)
{
    // The switch has no default, so a compiler that checks enum switches can point out a type
    // added without a code.
    switch (type) {
    case GameVariableType::Float:
        return "f";
    case GameVariableType::Int:
        return "i";
    case GameVariableType::Bool:
        return "b";
    case GameVariableType::FloatList:
        return "fl";
    case GameVariableType::IntList:
        return "il";
    case GameVariableType::Text:
        return "t";
    }
    // Matches no code in the design list, so a variable of an unlisted type fails the comparison
    // instead of passing unnoticed.
    return "?";
}

// Where a variable lives in a record, for telling the record's order.
const void* AddressIn(const GameVariables& vars, const GameVariableDescriptor& descriptor)
{
    // The descriptor holds a pointer to member in a variant, one alternative for each value type.
    // The generic lambda applies it to the given record, and the explicit return type gives all
    // alternatives the one result type std::visit needs.
    return std::visit([&](auto field) -> const void* { return &(vars.*field); }, descriptor.field);
}

// Loads a "Config.cfg" of the given text into a fresh record, with the log of it.
struct Loaded {
    // Holds the values after loading. A variable whose line was rejected still has what it had
    // before that line.
    GameVariables vars;
    // The return value of Load: true when the text gave no warning, false when at least one line
    // was complained about.
    bool clean = false;
    std::string log;
};

// Each call uses its own folder and a new record, so no value can leak from one text into the
// next. Tests of repeated lines therefore put both lines into the same text.
Loaded LoadText(const std::string& text)
{
    QelTest::TempFolder folder;
    folder.Write("Config.cfg", text);
    Qel::PlainBundle bundle(folder.Path());
    Loaded loaded;
    // The recorder has to exist before Load runs, or the warnings would be missed. Its text is
    // copied into the result because the recorder ends with this function.
    GameTest::LogRecorder log;
    loaded.clean = loaded.vars.Load("Config.cfg", bundle);
    loaded.log = log.Text();
    return loaded;
}

} // namespace

// Ties the descriptor table, the record's layout and the design list together. A new variable
// needs an entry at the same position in all three, and a line in the demo config for
// DemoConfigTest.
TEST(GameVariablesTest, TableHoldsTheDesignedVariablesInRecordOrder)
{
    const std::span<const GameVariableDescriptor> table = GetGameVariableDescriptors();
    // Fatal on a mismatch, because the loop below indexes kDesignedVariables with the table's size
    // and would run past its end if the table were longer.
    ASSERT_EQ(table.size(), std::size(kDesignedVariables));
    const GameVariables vars;
    // Null compares below the address of a real member, so the first variable passes without a
    // special case.
    const void* previous = nullptr;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(std::string(table[i].name) + " " + TypeCode(table[i].GetType()), kDesignedVariables[i]);
        // The lookup must return the variable's own index. This also catches a name listed twice,
        // since one name can't give two different indexes.
        EXPECT_EQ(GameVariables::FindVariable(table[i].name), static_cast<int>(i)) << table[i].name;
        const void* address = AddressIn(vars, table[i]);
        // Members declared later in a class have higher addresses, so strictly rising addresses
        // mean that the table follows the declaration order and that no member is listed twice.
        EXPECT_LT(previous, address) << table[i].name << " is out of the record's order";
        previous = address;
    }
}

TEST(GameVariablesTest, FindVariableIsExactAndCaseSensitive)
{
    EXPECT_EQ(GameVariables::FindVariable("FirstStoryLevel"), 0);
    // This is the last entry, so the table has 248 variables, counted from 0. The number must grow
    // when a variable is added before it.
    EXPECT_EQ(GameVariables::FindVariable("HelperMediumStarDistance"), 247);
    // Near misses that a looser lookup would accept: other case, a trailing space, a mere
    // beginning of a name, the empty string and a real name with a character added.
    for (const char* name : {"firstStoryLevel", "FIRSTSTORYLEVEL", "FirstStoryLevel ", "FirstStory", "", "Inertia2"})
        EXPECT_EQ(GameVariables::FindVariable(name), -1) << name;
}

TEST(GameVariablesTest, EverythingStartsEmpty)
{
    // Nothing is loaded here, so the values come from the record's own initialisation. Other tests
    // rely on it when they expect 0 or an empty list after a rejected line.
    const GameVariables vars;
    for (const GameVariableDescriptor& d : GetGameVariableDescriptors()) {
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(vars.*field)>;
                // Value{} is 0 for numbers, false for a bool and empty for lists and text. Value
                // is stripped of const and reference first, because the record is const and a
                // reference couldn't be made from empty braces.
                EXPECT_EQ(vars.*field, Value{}) << d.name;
            },
            d.field);
    }
}

TEST(GameVariablesTest, ReadsLinesOfEveryKind)
{
    // One text, a check of the resulting record and the expected complaint. The check is a
    // std::function so that each row can look at a different member.
    struct Case {
        const char* text;
        std::function<void(const GameVariables&)> check;
        const char* warning; // a piece of the expected log, or null for a clean read
    };
    // Scalars and lists treat extra words differently. "Inertia 2 anything" reads 2 and ignores
    // the rest, while a list takes each word up to a comment, so the x in "1 x 3" rejects the
    // whole line and the old 4 5 stay. Limits are tested from both sides: -2147483648 fits an
    // int32_t but 2147483648 doesn't, and 1e39 is beyond the float maximum of about 3.4e38.
    const Case cases[] = {
        // One of each type code.
        {"Inertia 2.5", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 2.5f); }, nullptr},
        {"Inertia -0.125e1", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, -1.25f); }, nullptr},
        {"Inertia +.5", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 0.5f); }, nullptr},
        {"CatcherMaxFriends 3", [](auto& v) { EXPECT_EQ(v.CatcherMaxFriends, 3); }, nullptr},
        {"CatcherMaxFriends -2147483648", [](auto& v) { EXPECT_EQ(v.CatcherMaxFriends, INT32_MIN); }, nullptr},
        {"BossUrchinTestMode TRUE", [](auto& v) { EXPECT_TRUE(v.BossUrchinTestMode); }, nullptr},
        {"BossUrchinTestMode 2", [](auto& v) { EXPECT_TRUE(v.BossUrchinTestMode); }, nullptr},
        {"BossUrchinTestMode True\nBossUrchinTestMode fAlSe", [](auto& v) { EXPECT_FALSE(v.BossUrchinTestMode); },
         nullptr},
        {"BossUrchinTestMode 1\nBossUrchinTestMode 0", [](auto& v) { EXPECT_FALSE(v.BossUrchinTestMode); }, nullptr},
        {"EnemyHitForces 1 2.5 -3", [](auto& v) { EXPECT_EQ(v.EnemyHitForces, (std::vector<float>{1, 2.5f, -3})); },
         nullptr},
        {"DefendersCount 1 2 3", [](auto& v) { EXPECT_EQ(v.DefendersCount, (std::vector<int32_t>{1, 2, 3})); },
         nullptr},
        {"FirstStoryLevel Data/Levels/Level01.vql",
         [](auto& v) { EXPECT_EQ(v.FirstStoryLevel, "Data/Levels/Level01.vql"); }, nullptr},
        // Comments, blanks and line ends.
        {"// Inertia 5\nInertia 1", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 1.0f); }, nullptr},
        {"Inertia 2 // quick to turn", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 2.0f); }, nullptr},
        {"Inertia 2 anything after the value", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 2.0f); }, nullptr},
        {"DefendersCount 1 2 // per upgrade level 3 4",
         [](auto& v) { EXPECT_EQ(v.DefendersCount, (std::vector<int32_t>{1, 2})); }, nullptr},
        {"DefendersCount 1 2 //3", [](auto& v) { EXPECT_EQ(v.DefendersCount, (std::vector<int32_t>{1, 2})); },
         nullptr},
        {"\t  Inertia\t\t3.5  \t", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 3.5f); }, nullptr},
        {"Inertia 1.5\r\nCatcherMaxFriends 4\r\n",
         [](auto& v) {
             // The carriage return before the line feed must not become part of the value, or
             // "1.5\r" would be refused as a number.
             EXPECT_FLOAT_EQ(v.Inertia, 1.5f);
             EXPECT_EQ(v.CatcherMaxFriends, 4);
         },
         nullptr},
        {"Inertia 1.5\rCatcherMaxFriends 4\r\rComboKills 3",
         [](auto& v) {
             // A lone carriage return ends a line too. If it didn't, the text would be a single
             // line and the two later variables would stay 0.
             EXPECT_FLOAT_EQ(v.Inertia, 1.5f);
             EXPECT_EQ(v.CatcherMaxFriends, 4);
             // Reached only if the empty line between the two carriage returns is skipped.
             EXPECT_EQ(v.ComboKills, 3);
         },
         nullptr},
        {"x\n\n  \n\t\nComboKills 3", [](auto& v) { EXPECT_EQ(v.ComboKills, 3); }, nullptr},
        {"\xEF\xBB\xBFInertia 4", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 4.0f); }, nullptr},
        {"ComboKills 3", [](auto& v) { EXPECT_EQ(v.ComboKills, 3); }, nullptr},
        // Repeats: the last line wins; a list line without values empties the list.
        {"ComboKills 3\nComboKills 5", [](auto& v) { EXPECT_EQ(v.ComboKills, 5); }, nullptr},
        {"EnemyHitForces 1 2 3\nEnemyHitForces", [](auto& v) { EXPECT_TRUE(v.EnemyHitForces.empty()); }, nullptr},
        {"EnemyHitForces 1 2 3\nEnemyHitForces 7", [](auto& v) { EXPECT_EQ(v.EnemyHitForces, std::vector<float>{7}); },
         nullptr},
        // Names are exact.
        {"inertia 3\nInertia 1",
         [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 1.0f); }, "Warning: variable inertia not found!\n File: Config.cfg, line 1\n"},
        {"\n\nNoSuchThing 1", [](auto&) {}, "Warning: variable NoSuchThing not found!\n File: Config.cfg, line 3\n"},
        {"# Inertia 3", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "variable # not found!"},
        // Bad values leave the variable as it was.
        {"Inertia 2\nInertia abc", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 2.0f); },
         "Warning: variable Inertia: \"abc\" is not a number; it keeps its value\n File: Config.cfg, line 2\n"},
        {"Inertia 1.5f", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "\"1.5f\" is not a number"},
        {"Inertia 1,5", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "\"1,5\" is not a number"},
        {"Inertia nan", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "\"nan\" is not a number"},
        {"Inertia inf", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "\"inf\" is not a number"},
        {"Inertia 1e39", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "\"1e39\" is not a number"},
        {"Inertia +-1", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "\"+-1\" is not a number"},
        {"Inertia 3\nInertia", [](auto& v) { EXPECT_FLOAT_EQ(v.Inertia, 3.0f); },
         "Warning: variable Inertia: no value; it keeps its value\n File: Config.cfg, line 2\n"},
        {"Inertia // later", [](auto& v) { EXPECT_EQ(v.Inertia, 0.0f); }, "variable Inertia: no value"},
        {"CatcherMaxFriends 2.5", [](auto& v) { EXPECT_EQ(v.CatcherMaxFriends, 0); },
         "\"2.5\" is not a whole number"},
        {"CatcherMaxFriends 2147483648", [](auto& v) { EXPECT_EQ(v.CatcherMaxFriends, 0); },
         "\"2147483648\" is not a whole number"},
        {"BossUrchinTestMode true\nBossUrchinTestMode yes", [](auto& v) { EXPECT_TRUE(v.BossUrchinTestMode); },
         "\"yes\" is not true, false or a whole number"},
        {"EnemyHitForces 4 5\nEnemyHitForces 1 x 3",
         [](auto& v) { EXPECT_EQ(v.EnemyHitForces, (std::vector<float>{4, 5})); }, "\"x\" is not a number"},
        {"DefendersCount 1 2.0", [](auto& v) { EXPECT_TRUE(v.DefendersCount.empty()); },
         "\"2.0\" is not a whole number"},
        {"FirstStoryLevel a.vql\nFirstStoryLevel", [](auto& v) { EXPECT_EQ(v.FirstStoryLevel, "a.vql"); },
         "variable FirstStoryLevel: no value"},
    };
    for (const Case& c : cases) {
        // Adds the text to the message of any failure below, since all the rows share the same
        // assertions.
        SCOPED_TRACE(c.text);
        const Loaded loaded = LoadText(c.text);
        c.check(loaded.vars);
        // A row with a warning needs both signs of trouble: Load returns false and the log
        // contains the piece. It is only searched for, so a row may give the full message with
        // file and line, or just the part that matters.
        if (c.warning) {
            EXPECT_FALSE(loaded.clean);
            EXPECT_NE(loaded.log.find(c.warning), std::string::npos) << loaded.log;
        } else {
            // A clean row must leave the log completely empty, so an unexpected complaint fails it
            // even when the value is right.
            EXPECT_TRUE(loaded.clean);
            EXPECT_EQ(loaded.log, "");
        }
    }
}

// Guards against a descriptor that points to the wrong member, or a load that writes beside its
// target. The tests of single lines look only at the members they expect to change.
TEST(GameVariablesTest, OnlyTheNamedVariablesChange)
{
    const Loaded loaded = LoadText("ComboKills 3\nEnemyHitForces 1 2\n");
    // Counts variables that differ from their empty value. Both lines give values that aren't
    // empty, so each adds exactly one.
    int changed = 0;
    for (const GameVariableDescriptor& d : GetGameVariableDescriptors()) {
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(loaded.vars.*field)>;
                changed += loaded.vars.*field != Value{};
            },
            d.field);
    }
    // ComboKills and EnemyHitForces. A higher count means that a line touched another variable, a
    // lower one that a line was lost.
    EXPECT_EQ(changed, 2);
}

TEST(GameVariablesTest, LongTokensAreReadWhole)
{
    // The lengths are far beyond normal names and values, so a reader with a fixed token size
    // would cut or split them. The text value must come back with all 300 letters.
    const std::string level(300, 'L');
    const std::string name(20000, 'N');
    const Loaded loaded = LoadText("FirstStoryLevel " + level + "\n" + name + " 1\nInertia " + std::string(20000, '7'));
    EXPECT_EQ(loaded.vars.FirstStoryLevel, level);
    // Messages show the start of a long token only.
    EXPECT_NE(loaded.log.find("variable " + std::string(64, 'N') + "... not found!"), std::string::npos);
    // Twenty thousand digits are well formed but far too large for a float, so the value is
    // refused. The message quotes the first 64 characters and three dots, which keeps the log
    // readable.
    EXPECT_NE(loaded.log.find("\"" + std::string(64, '7') + "...\" is not a number"), std::string::npos);
}

TEST(GameVariablesTest, NumbersIgnoreTheLocale)
{
    // Must come before the load, so that the numbers are read while the comma locale is in force.
    // Functions such as strtof follow the locale and would stop at the point, reading 2.5 as 2.
    QEL_REQUIRE_COMMA_LOCALE(comma);
    const Loaded loaded = LoadText("Inertia 2.5\nEnemyHitForces 0.25 1.75\n");
    EXPECT_TRUE(loaded.clean) << loaded.log;
    EXPECT_FLOAT_EQ(loaded.vars.Inertia, 2.5f);
    // Lists are checked as well as the single value, and both entries have a fraction so that a
    // cut at the point would show. 0.25 and 1.75 are exact in binary, which allows a plain
    // comparison.
    EXPECT_EQ(loaded.vars.EnemyHitForces, (std::vector<float>{0.25f, 1.75f}));
}

// A missing config ends the program with exit code 1 instead of returning false, which Load keeps
// for a file that was read with warnings.
TEST(GameVariablesDeathTest, MissingFileIsFatal)
{
    // The folder is left empty, so the bundle has no Config.cfg. It is made outside the tested
    // statement because that statement runs in a child process, where exit skips the destructors
    // of local objects.
    QelTest::TempFolder folder;
    EXPECT_EXIT(
        {
            Qel::PlainBundle bundle(folder.Path());
            GameVariables vars;
            vars.Load("Config.cfg", bundle);
        },
        testing::ExitedWithCode(1), "Failed to create file stream");
}

TEST(GameVariablesTest, ListsAreReadAtTheLastEntryPastTheirEnd)
{
    // Indexes are clamped to the list: 3 and 100 give the last entry, 3.0, and -1 gives the first,
    // 1.0. A level above the configured ones therefore keeps the last value.
    const std::vector<float> list{1.0f, 2.0f, 3.0f};
    struct Case {
        int index;
        float value;
    };
    for (const Case c : {Case{0, 1.0f}, Case{2, 3.0f}, Case{3, 3.0f}, Case{100, 3.0f}, Case{-1, 1.0f}})
        EXPECT_EQ(GetListValue(list, c.index), c.value) << c.index;
    // An empty list has no entry to clamp to, so the fallback is returned: zero when none is
    // given, otherwise the caller's third argument, here 0.1.
    EXPECT_EQ(GetListValue(std::vector<int32_t>{}, 2), 0);
    EXPECT_EQ(GetListValue(std::vector<float>{}, 0, 0.1f), 0.1f);
}

// The result has three states: true, false and no value for a token that is neither. The last lets
// a caller keep the old setting instead of taking a typing error for false.
TEST(GameVariablesTest, ParseBoolTakesWordsAndWholeNumbers)
{
    struct Case {
        const char* token;
        std::optional<bool> value;
    };
    // Any whole number other than zero is true, so -7 counts, and a sign is allowed, so +0 is
    // false. The empty braces stand for an optional without a value: 1.0 isn't a whole number, and
    // truex must match to its end.
    const Case cases[] = {{"true", true},   {"TRUE", true},         {"false", false},   {"False", false},
                          {"1", true},      {"-7", true},           {"0", false},       {"+0", false},
                          {"yes", {}},      {"1.0", {}},            {"", {}},           {"truex", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseBool(c.token), c.value) << c.token;
}

namespace {

// The demo data's "Config.cfg", loaded with the game's loader.
struct DemoConfig {
    DemoConfig() : bundle(PELAMIRA_DATA_SOURCE_DIR)
    {
        // Created before the load for the same reason as in LoadText. The members clean and log
        // already have their initial values when this body runs, so the results assigned here
        // stay.
        GameTest::LogRecorder recorder;
        clean = vars.Load("Config.cfg", bundle);
        log = recorder.Text();
    }

    Qel::PlainBundle bundle;
    GameVariables vars;
    bool clean = false;
    std::string log;
};

} // namespace

TEST(DemoConfigTest, GivesEveryVariableOneValue)
{
    // The loader alone can't prove the config complete. It lets a later line replace an earlier
    // one and says nothing about variables that are absent, so the file is also read as plain text
    // below.
    const DemoConfig config;
    EXPECT_TRUE(config.clean) << config.log;
    EXPECT_EQ(config.log, "");

    // Each variable on exactly one line, with a value.
    std::map<std::string, int> lines;
    std::ifstream text(std::string(PELAMIRA_DATA_SOURCE_DIR) + "/Config.cfg");
    // Fatal, because a file that didn't open would give no lines and then one misleading failure
    // for each variable.
    ASSERT_TRUE(text.is_open());
    for (std::string line; std::getline(text, line);) {
        std::istringstream words(line);
        std::string name, value;
        if (!(words >> name) || name.starts_with("//"))
            continue;
        // Only the first word after the name is looked at. Whether it suits the variable's type is
        // already settled by the clean load above.
        EXPECT_TRUE(words >> value) << name << " has no value";
        // A new name starts at 0 in the map, so a name found on two lines ends at 2 and fails the
        // check for exactly 1.
        ++lines[name];
    }
    // Looking up an absent name inserts it with 0, which fails the comparison and names the
    // missing variable.
    for (const GameVariableDescriptor& d : GetGameVariableDescriptors())
        EXPECT_EQ(lines[d.name], 1) << d.name;
    // After the loop the map holds all the known names, found or not, so a larger size means that
    // the file has a name the table doesn't know.
    EXPECT_EQ(lines.size(), GetGameVariableDescriptors().size());
}

// What the game's rules need of the values, so that a level plays as designed.
TEST(DemoConfigTest, ValuesFitTheRules)
{
    // Binding a reference to a member of the temporary keeps the whole DemoConfig alive until the
    // test ends, so v stays valid.
    const GameVariables& v = DemoConfig().vars;

    EXPECT_TRUE(v.FirstStoryLevel.ends_with(".vql")) << v.FirstStoryLevel;
    EXPECT_GT(v.DefaultCameraRadius, 0.0f);
    // The zoom range must contain 1, the unscaled view, and its lower end must be above 0 because
    // the factor multiplies the camera radius.
    EXPECT_LT(0.0f, v.ZoomFactorMin);
    EXPECT_LE(v.ZoomFactorMin, 1.0f);
    EXPECT_LE(1.0f, v.ZoomFactorMax);
    // The debris box covers the widest view (16:9) at the furthest zoom.
    const float widest = v.DefaultCameraRadius * v.ZoomFactorMax;
    // The camera radius is half the height of the view. With a radius of 10 and a largest zoom of
    // 2, widest is 20, so the box must be at least 40 high and about 71.1 wide (40 * 1366 / 768).
    EXPECT_GE(v.DebrisWindowHeight, 2.0f * widest);
    EXPECT_GE(v.DebrisWindowWidth, 2.0f * widest * 1366.0f / 768.0f);
    // Compared with the smallest view, where the limit is tightest. A radius of 10 and a smallest
    // zoom of 0.5 require a follow radius below 5.
    EXPECT_LT(v.CameraFollowRadius, v.DefaultCameraRadius * v.ZoomFactorMin);
    EXPECT_GT(v.CreatureActivateDistance, widest);
    EXPECT_GT(v.Inertia, 0.0f);

    // Lists by the avatar's speed level (5), a helper's upgrade level (4), upgrade prices (3) and
    // coin size (3); every list the rules read must have entries.
    for (const auto* list : {&v.PelamiraExtraBurstSpeed, &v.LosingFriendsRate, &v.PelamiraFreeExtraBurstSpeed,
                             &v.PelamiraFreeSpeedBurstMaxTime, &v.PelamiraFreeSpeedBurstRecoverTime,
                             &v.MinTimeBetweenFriendLoses})
        EXPECT_EQ(list->size(), 5u);
    for (const auto* list : {&v.FighterRadius, &v.FighterDelayBetweenAttacks, &v.ScoutDelayBetweenFriendReturns,
                             &v.StealthTimeToActivate, &v.StealthActiveTime, &v.FreezerScale,
                             &v.FreezerCompletelyFreezeRadius, &v.FreezerReloadTime, &v.FreezerFreezeTime,
                             &v.SeahorseReloadTime, &v.SeahorseHitDamagePercent, &v.SonarScale, &v.SonarReloadTime,
                             &v.SonarMaxPushForce, &v.SonarMinPushForce})
        EXPECT_EQ(list->size(), 4u);
    EXPECT_EQ(v.DefendersCount.size(), 4u);
    for (const auto* list : {&v.FighterUpgradeCost, &v.ScoutUpgradeCost, &v.StealthUpgradeCost, &v.SwimmerUpgradeCost,
                             &v.FreezerUpgradeCost, &v.SonarUpgradeCost, &v.DefendersUpgradeCost,
                             &v.SeahorseUpgradeCost}) {
        // Fatal, because front() must not be called on an empty list.
        ASSERT_EQ(list->size(), 3u);
        // Equal neighbours are allowed, so 100, 200, 200 passes. With rising order, checking that
        // the first price is above 0 covers the others too.
        EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
        EXPECT_GT(list->front(), 0);
    }
    EXPECT_EQ(v.CoinScale.size(), 3u);
    EXPECT_EQ(v.CoinCost.size(), 3u);
    EXPECT_EQ(v.PickCoinScore.size(), 3u);
    EXPECT_FALSE(v.EnemyHitForces.empty());
    EXPECT_FALSE(v.WallBounceForceFactors.empty());
    // The three wall bounce lists belong together by index: entry i of each describes the same
    // case, so their lengths must agree. The same holds for the two lists of the defenders boss
    // below.
    EXPECT_EQ(v.WallBounceMinForces.size(), v.WallBounceForceFactors.size());
    EXPECT_EQ(v.WallBounceMaxForces.size(), v.WallBounceForceFactors.size());
    for (size_t i = 0; i < v.WallBounceMinForces.size(); ++i)
        EXPECT_LE(v.WallBounceMinForces[i], v.WallBounceMaxForces[i]);
    EXPECT_FALSE(v.BossStealthHitPoints.empty());
    EXPECT_FALSE(v.BossFreezerHitPoints.empty());
    EXPECT_FALSE(v.BossDefendersMaxSpeed.empty());
    EXPECT_EQ(v.BossDefendersAttackAcceleration.size(), v.BossDefendersMaxSpeed.size());
    EXPECT_FALSE(v.SpeedBurstKillAdditionalScores.empty());
    // The crab draws its times from one or two values.
    for (const auto* range : {&v.CrabWaitTimeRange, &v.CrabMoveTimeRange, &v.CrabTimeBetweenAttacksRange}) {
        // With one value, front() and back() are the same entry and the range is a fixed time.
        // With two they are the minimum and maximum. An empty list must stop the test before
        // either is called.
        ASSERT_TRUE(range->size() == 1 || range->size() == 2);
        EXPECT_LE(range->front(), range->back());
    }

    // Random ranges run from their minimum to their maximum.
    EXPECT_LE(v.FriendLostPanicTimeMin, v.FriendLostPanicTimeMax);
    EXPECT_LE(v.CatcherReloadTimeMin, v.CatcherReloadTimeMax);
    EXPECT_LE(v.MergerTimeBetweenMergesMin, v.MergerTimeBetweenMergesMax);
    // Leaving is harder than noticing.
    EXPECT_LT(v.ChomperAttackRadius, v.ChomperLoseTargetRadius);
    EXPECT_LT(v.CatcherAlertRadius, v.CatcherLoseTargetRadius);
    EXPECT_LT(v.ElectricEelAlertRadius, v.ElectricEelCalmRadius);
    EXPECT_LT(v.SeaSerpentAlertRadius, v.SeaSerpentCalmRadius);
    // Equal radii are accepted for this pair, unlike the strict comparisons above.
    EXPECT_LE(v.PufferAlertRadius, v.PufferIdleRadius);
    EXPECT_LT(v.AnglerFishDamageRange, v.AnglerFishAttackRange);
    EXPECT_LE(v.ShellDamageRange, v.ShellAttackRange);
    // The serpent's back rush needs its turn-back timer above 2.4 s to wait at all.
    EXPECT_GT(v.SeaSerpentMinTimeBetweenBackRushes, 2.4f);
    // The sonar boss hurts close by and pushes out to 6.5 units.
    EXPECT_LT(v.BossSonarMaxAttackRadius, 6.5f);
    EXPECT_GT(v.BossSonarHitPoints, 0);

    // Drop chances are percentages of one draw.
    for (const auto* chances :
         {&v.CoinSmallCreatureDropChance, &v.CoinMediumCreatureDropChance, &v.CoinLargeCreatureDropChance}) {
        ASSERT_EQ(chances->size(), 3u);
        int sum = 0;
        for (int32_t c : *chances) {
            // Checked one by one because a negative chance could hide an excess: 120, -30 and 10
            // add up to an acceptable 100.
            EXPECT_GE(c, 0);
            sum += c;
        }
        // The sum may be below 100, and the rest is the chance of no coin. Chances of 50, 30 and
        // 15 leave 5.
        EXPECT_LE(sum, 100);
    }
    EXPECT_LT(v.MediumCreatureRadius, v.LargeCreatureRadius);
    // Each radius has its percentage at the same index, and the radii must not fall from one entry
    // to the next.
    EXPECT_EQ(v.ScoringMultiplierRadiuses.size(), v.ScoringMultiplierPercents.size());
    EXPECT_TRUE(std::is_sorted(v.ScoringMultiplierRadiuses.begin(), v.ScoringMultiplierRadiuses.end()));
    // One chain orders all four levels strictly, so no two combos can need the same number of
    // kills, and a combo needs at least one.
    EXPECT_TRUE(0 < v.ComboKills && v.ComboKills < v.SuperComboKills && v.SuperComboKills < v.MegaComboKills &&
                v.MegaComboKills < v.FantasticComboKills);
    EXPECT_TRUE(0 < v.ComboScore && v.ComboScore < v.SuperComboScore && v.SuperComboScore < v.MegaComboScore &&
                v.MegaComboScore < v.FantasticComboScore);

    // The swimmer race: four stars for beating the swimmer well, two for losing narrowly.
    EXPECT_LT(v.BossSwimmerFourStarTime, v.BossSwimmerThreeStarTime);
    EXPECT_LT(v.BossSwimmerThreeStarTime, v.BossSwimmerTwoStarTime);
    // Strict on both axes, so the area has a width and a height. Swapped corners fail here.
    EXPECT_LT(v.BossUrchinActiveAreaMinX, v.BossUrchinActiveAreaMaxX);
    EXPECT_LT(v.BossUrchinActiveAreaMinY, v.BossUrchinActiveAreaMaxY);
    EXPECT_GT(v.BossUrchinBodyRadius, 0.0f);
    // The flag must be off in the demo data, even though the loader accepts true for it.
    EXPECT_FALSE(v.BossUrchinTestMode);
}
