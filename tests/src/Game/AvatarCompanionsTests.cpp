// The avatar's companions and rewards in a running level: the flags its helpers give, the Stealth
// glow, the defender turtles, the summon radius, force and phase, the kill combos with their
// popups and banners, and the power-up timers with their effects.

#include "Support/TestHelperKind.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"

#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace AvatarCompanionsTests {

using GameTest::TestHelper;
using GameTest::TestLevel;
using Qel::Vector2;

constexpr int kSwimmer = 1;
constexpr int kScout = 3;
constexpr int kStealth = 4;

// A turtle for the defender ring: a creature with a scene and no behaviour of its own.
class TestTurtle : public SerializableClass<TestTurtle, GameTest::TestCreature> {
public:
    static constexpr std::string_view ClassName = "AvatarCompanionsTests::TestTurtle";

    TestTurtle()
    {
        isFriend = true;
        SetScene(new Qel::Scene);
    }
    void Fields(StateIo&) {}
};
QEL_REGISTER_CLASS(TestTurtle);

// Counts what the avatar tells every object when its helpers change.
class HelperWatcher : public SerializableClass<HelperWatcher, GameObject> {
public:
    static constexpr std::string_view ClassName = "AvatarCompanionsTests::HelperWatcher";

    int told = 0;
    void Fields(StateIo&) {}
    void OnHelpersChanged(Avatar*) override { ++told; }
};
QEL_REGISTER_CLASS(HelperWatcher);

// A Scout that answers the avatar's alarm as a test says, and counts the asks.
class AlarmedHelper : public SerializableClass<AlarmedHelper, TestHelper>, public ScoutAlarmHooks {
public:
    static constexpr std::string_view ClassName = "AvatarCompanionsTests::AlarmedHelper";

    bool accepts = false;
    int asked = 0;
    void Fields(StateIo&) {}
    bool RaiseAlarm(Creature*, Creature*) override
    {
        ++asked;
        return accepts;
    }
};
QEL_REGISTER_CLASS(AlarmedHelper);

class AvatarCompanionsTest : public ::testing::Test {
protected:
    AvatarCompanionsTest()
    {
        test.Start();
        test.Avatar().SetDefenderMaker([](int) { return new TestTurtle; });
    }

    Avatar& avatar() { return test.Avatar(); }

    // A helper of the kind at the level, handed to the avatar as the level does.
    TestHelper* AddHelper(int kind, int level)
    {
        auto* helper = new TestHelper;
        helper->kind = kind;
        helper->SetUpgradeLevel(level);
        helper->SetPosition(avatar().GetPosition());
        avatar().AddHelper(helper);
        test.level->AddObject(helper);
        return helper;
    }
    void RemoveHelper(TestHelper* helper)
    {
        avatar().RemoveHelper(helper);
        helper->Remove();
    }

    TestLevel test;
};

TEST_F(AvatarCompanionsTest, HelperFlagsFollowTheHelperList)
{
    auto* watcher = test.Add<HelperWatcher>({0, 0});
    struct Step {
        const char* what;
        int addKind;   // -1: none
        int addLevel;
        int removeAt;  // index among the helpers added so far; -1: none
        int speedLevel;
        bool swimmer;
        bool scout;
        bool strongScout;
    };
    const Step steps[] = {
        {"a Swimmer at level 0", kSwimmer, 0, -1, 1, true, false, false},
        {"a second Swimmer at level 2: the highest counts", kSwimmer, 2, -1, 3, true, false, false},
        {"a Scout at level 2 is no strong one", kScout, 2, -1, 3, true, true, false},
        {"a Scout at level 3 is", kScout, 3, -1, 3, true, true, true},
        {"the level-2 Swimmer goes: the other one counts", -1, 0, 1, 1, true, true, true},
        {"the last Swimmer goes: speed level 0 at once", -1, 0, 0, 0, false, true, true},
        {"the strong Scout goes", -1, 0, 3, 0, false, true, false},
        {"the last Scout goes", -1, 0, 2, 0, false, false, false},
    };
    std::vector<TestHelper*> added;
    int changes = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.addKind >= 0)
            added.push_back(AddHelper(step.addKind, step.addLevel));
        if (step.removeAt >= 0) {
            TestHelper* leaving = added[size_t(step.removeAt)];
            RemoveHelper(leaving);
            EXPECT_EQ(leaving->GetOwner(), nullptr) << "a helper that left has no owner";
        }
        ++changes;
        EXPECT_EQ(avatar().GetSpeedLevel(), step.speedLevel);
        EXPECT_EQ(avatar().HasSwimmer(), step.swimmer);
        EXPECT_EQ(avatar().HasScout(), step.scout);
        EXPECT_EQ(avatar().HasStrongScout(), step.strongScout);
        EXPECT_EQ(watcher->told, changes) << "every object hears of each change";
        test.Frame();
    }
}

TEST_F(AvatarCompanionsTest, ScoutsAreAskedInTurnUntilOneRaisesTheAlarm)
{
    const auto add = [&](int kind, bool accepts) {
        auto* helper = new AlarmedHelper;
        helper->kind = kind;
        helper->accepts = accepts;
        avatar().AddHelper(helper);
        test.level->AddObject(helper);
        return helper;
    };
    EXPECT_FALSE(avatar().AlarmScouts(nullptr, nullptr)) << "no Scout";
    AlarmedHelper* notAScout = add(kSwimmer, true);
    AlarmedHelper* declines = add(kScout, false);
    AlarmedHelper* accepts = add(kScout, true);
    AlarmedHelper* last = add(kScout, true);
    EXPECT_TRUE(avatar().AlarmScouts(nullptr, nullptr));
    EXPECT_EQ(notAScout->asked, 0);
    EXPECT_EQ(declines->asked, 1);
    EXPECT_EQ(accepts->asked, 1);
    EXPECT_EQ(last->asked, 0) << "one alarm is enough";
}

TEST_F(AvatarCompanionsTest, HidingEndsWithTheLastStealthAndTheGlowClimbsBack)
{
    TestHelper* first = AddHelper(kStealth, 0);
    TestHelper* second = AddHelper(kStealth, 1);
    for (int i = 0; i < 100; ++i) {
        avatar().SetStealth(0.01f, true, 10.0f);
        test.Frame();
    }
    EXPECT_TRUE(avatar().IsHidden());
    EXPECT_TRUE(avatar().IsHiddenFromEnemies());
    EXPECT_NEAR(avatar().GetGlowAlpha(), 0.2f, 1e-5f) << "dimmed by 2 a second down to 0.2";

    RemoveHelper(first);
    EXPECT_TRUE(avatar().IsHidden()) << "another Stealth still hides";
    RemoveHelper(second);
    EXPECT_FALSE(avatar().IsHidden()) << "cleared at once with the last Stealth";
    test.Run(10);
    EXPECT_NEAR(avatar().GetGlowAlpha(), 0.5f, 1e-4f) << "3 a second";
    test.Run(20);
    EXPECT_FLOAT_EQ(avatar().GetGlowAlpha(), 1.0f);
}

TEST_F(AvatarCompanionsTest, TheGlowPulsesDuringTheLastTwoSecondsOfHiding)
{
    // Time left → glow alpha: 0.2 + 0.6 × (sin(3π t − π/2) + 1) / 2.
    const struct {
        float timeLeft;
        float alpha;
    } cases[] = {{2.0f, 0.2f}, {1.5f, 0.5f}, {1.0f, 0.8f}, {1.0f / 3.0f, 0.8f}, {1.0f / 6.0f, 0.5f}, {0.0f, 0.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeLeft);
        avatar().SetGlowAlpha(1.0f);
        avatar().SetStealth(0.01f, true, c.timeLeft);
        EXPECT_NEAR(avatar().GetGlowAlpha(), c.alpha, 1e-4f);
    }
    avatar().SetGlowAlpha(0.3f);
    avatar().SetStealth(0.01f, true, 2.5f);
    EXPECT_NEAR(avatar().GetGlowAlpha(), 0.28f, 1e-5f) << "more than 2 s left: it only dims";
}

TEST_F(AvatarCompanionsTest, DefendersComeAndGoToTheCount)
{
    int made = 0;
    avatar().SetDefenderMaker([&made](int) {
        ++made;
        return new TestTurtle;
    });
    const struct {
        int count;
        int made;
    } steps[] = {{3, 3}, {5, 5}, {5, 5}, {2, 5}, {2, 5}, {0, 5}, {1, 6}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count);
        avatar().SetDefendersCount(step.count);
        EXPECT_EQ(avatar().GetDefendersCount(), step.count);
        EXPECT_EQ(avatar().GetTrain().GetDefenderCount(), step.count) << "the ring holds the same turtles";
        EXPECT_EQ(made, step.made) << "a repeated count makes none";
        test.Frame();
    }
    // Released turtles leave play; the kept ones are the ring's.
    test.Frame();
    int turtles = 0;
    for (const auto& entry : test.level->GetObjects())
        turtles += Qel::DynamicCast<TestTurtle>(entry.item) ? 1 : 0;
    EXPECT_EQ(turtles, 1);
    EXPECT_EQ(test.level->GetHelperKind(), 5);
}

TEST_F(AvatarCompanionsTest, AReleasedDefenderIsErasedByIdentity)
{
    avatar().SetDefendersCount(3);
    const std::vector<GameObject*> before = avatar().GetDefenders();
    // The ring loses its last turtle to a hit: it stays in the list but leaves the ring, so the
    // list's last is no longer the ring's.
    Creature* lost = avatar().LoseDefender();
    ASSERT_EQ(lost, before[2]);
    avatar().SetDefendersCount(1);
    // The ring gave up its two; the one that flew off is what is left.
    ASSERT_EQ(avatar().GetDefenders().size(), 1u);
    EXPECT_EQ(avatar().GetDefenders()[0], before[2]);
    EXPECT_EQ(avatar().GetTrain().GetDefenderCount(), 0);
    test.Frame();
    EXPECT_EQ(test.level->GetObjects().IndexOf(before[0]), -1);
    EXPECT_EQ(test.level->GetObjects().IndexOf(before[1]), -1);
    EXPECT_NE(test.level->GetObjects().IndexOf(before[2]), -1);
}

TEST_F(AvatarCompanionsTest, SummonRadiusForceAndPhase)
{
    g_vars.FriendRoamSpeed = 1.0f;
    const struct {
        const char* what;
        float basic, grow, forceFactor;
        bool superGlow;
        float radius, force;
    } cases[] = {
        // Nothing orbits: the orbit radius is 0.
        {"plain", 1.5f, 2.0f, 2.0f, false, 1.5f, -1.0f},
        {"no basic radius", 0.0f, 2.0f, 0.5f, false, 0.0f, 0.5f},
        {"SuperGlow raises both", 0.0f, 2.0f, 2.0f, true, 5.0f, 13.0f},
        {"SuperGlow keeps more", 6.0f, 2.0f, -20.0f, true, 6.0f, 21.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_vars.SummonBasicRadius = c.basic;
        g_vars.SummonGrowRadiusFactor = c.grow;
        g_vars.SummonForceFactor = c.forceFactor;
        g_vars.SuperGlowPowerUpTime = c.superGlow ? 10.0f : 0.0f;
        avatar().StartSuperGlow();
        ASSERT_EQ(avatar().GetTrain().GetOrbitRadius(), 0.0f);
        EXPECT_FLOAT_EQ(avatar().GetSummonRadius(), c.radius);
        EXPECT_FLOAT_EQ(avatar().GetSummonForce(), c.force);
    }

    // The phase turns at roam speed / radius × force a second and wraps. (The train's radius
    // moves with its frames: it is kept out of the radius and the force here.)
    g_vars.SummonBasicRadius = 2.0f;
    g_vars.SummonGrowRadiusFactor = 0.0f;
    g_vars.SummonForceFactor = 0.0f;
    g_vars.SuperGlowPowerUpTime = 0.0f;
    avatar().StartSuperGlow();
    test.Run(150);
    EXPECT_NEAR(avatar().GetSummonPhase(), 0.75f, 1e-3f);
    test.Run(100);
    EXPECT_NEAR(avatar().GetSummonPhase(), 0.25f, 1e-3f);
    // Without a radius it stays where it is.
    g_vars.SummonBasicRadius = 0.0f;
    test.Run(100);
    EXPECT_NEAR(avatar().GetSummonPhase(), 0.25f, 1e-3f);
    EXPECT_TRUE(std::isfinite(avatar().GetSummonPhase()));
}

class AvatarComboTest : public AvatarCompanionsTest {
protected:
    AvatarComboTest()
    {
        g_vars.ComboKills = 3;
        g_vars.SuperComboKills = 5;
        g_vars.MegaComboKills = 7;
        g_vars.FantasticComboKills = 10;
        g_vars.ComboScore = 100;
        g_vars.SuperComboScore = 250;
        g_vars.MegaComboScore = 500;
        g_vars.FantasticComboScore = 1000;
    }
    // What the screen was told since the last look: popups' scores and banners.
    std::vector<std::string> Told()
    {
        std::vector<std::string> told;
        for (size_t i = m_seen; i < test.screen.calls.size(); ++i) {
            const std::string& call = test.screen.calls[i];
            if (call.starts_with("AddScore") || call.starts_with("PlayBanner"))
                told.push_back(call);
        }
        m_seen = test.screen.calls.size();
        return told;
    }

private:
    size_t m_seen = 0;
};

TEST_F(AvatarComboTest, KillsWithinTwoSecondsReachTheTiersOnce)
{
    using Calls = std::vector<std::string>;
    // Five kills 0.3 s apart: a Combo at the third, a SuperCombo at the fifth.
    const Calls expected[] = {{}, {}, {"AddScore 100", "PlayBanner Combo"}, {}, {"AddScore 250", "PlayBanner SuperCombo"}};
    for (int kill = 0; kill < 5; ++kill) {
        SCOPED_TRACE(kill + 1);
        avatar().CheckCombo();
        EXPECT_EQ(Told(), expected[kill]);
        test.Run(30);
    }
    // Two more within the window: the Combo and SuperCombo lists were emptied, the MegaCombo list
    // holds all seven.
    avatar().CheckCombo();
    EXPECT_EQ(Told(), Calls());
    avatar().CheckCombo();
    EXPECT_EQ(Told(), Calls({"AddScore 500", "PlayBanner MegaCombo"}));
    // Kills older than 2 s no longer count.
    test.Run(201);
    avatar().CheckCombo();
    avatar().CheckCombo();
    EXPECT_EQ(Told(), Calls());
    avatar().CheckCombo();
    EXPECT_EQ(Told(), Calls({"AddScore 100", "PlayBanner Combo"}));
}

TEST_F(AvatarComboTest, TheHighestTierReachedWinsAndEmptiesTheLowerOnes)
{
    g_vars.ComboKills = 2;
    g_vars.SuperComboKills = 2;
    avatar().CheckCombo();
    EXPECT_EQ(Told(), std::vector<std::string>());
    avatar().CheckCombo();
    EXPECT_EQ(Told(), std::vector<std::string>({"AddScore 250", "PlayBanner SuperCombo"}));
    avatar().CheckCombo();
    EXPECT_EQ(Told(), std::vector<std::string>()) << "the Combo list was emptied too";
}

TEST_F(AvatarComboTest, KillsOfABoostAreCounted)
{
    g_vars.SpeedBurstPowerUpTime = 1.0f;
    EXPECT_EQ(avatar().CheckCombo(), 0);
    test.Frame();
    EXPECT_EQ(avatar().CheckCombo(), 0) << "without a boost the count starts over each frame";
    test.Frame();
    avatar().StartSpeedBurst();
    test.Frame();
    EXPECT_EQ(avatar().CheckCombo(), 0) << "the first kill of a boost";
    EXPECT_EQ(avatar().CheckCombo(), 1) << "the second";
    test.Run(10);
    EXPECT_EQ(avatar().CheckCombo(), 2);
    test.Run(100);
    EXPECT_EQ(avatar().CheckCombo(), 0) << "the burst ended";
}

TEST_F(AvatarCompanionsTest, PowerUpTimersAndTheirEffects)
{
    g_vars.SpeedBurstPowerUpTime = 3.0f;
    g_vars.SuperGlowPowerUpTime = 4.0f;
    g_vars.InvincibilityPowerUpTime = 5.0f; // its effect goes off at 3 s, while it still protects
    avatar().StartSpeedBurst();
    avatar().StartSuperGlow();
    avatar().StartInvincibility();
    EXPECT_FLOAT_EQ(avatar().GetSpeedBurstTimer(), 3.5f) << "the last half second is no burst";
    // Seconds after the start → burst boosting, SuperGlow shown, invincibility effect shown.
    const struct {
        int at; // in 10 ms frames
        bool boosting, superGlow, invincibilityShown;
    } table[] = {
        {1, true, true, true},     {290, true, true, true},    {310, false, true, false},
        {390, false, true, false}, {410, false, false, false}, {600, false, false, false},
    };
    int frames = 0;
    for (const auto& row : table) {
        SCOPED_TRACE(row.at);
        test.Run(row.at - frames);
        frames = row.at;
        EXPECT_EQ(avatar().GetSpeedBurstTimer() > 0.5f, row.boosting);
        EXPECT_EQ(avatar().IsSuperGlowActive(), row.superGlow);
        EXPECT_EQ(avatar().IsSuperGlowShown(), row.superGlow);
        EXPECT_EQ(avatar().IsInvincibilityShown(), row.invincibilityShown);
    }
    EXPECT_FALSE(avatar().GetInvincibilityTimer() > 0.0f);
}

} // namespace AvatarCompanionsTests
