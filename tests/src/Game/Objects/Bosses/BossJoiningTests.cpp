// What the bosses share: the joining step, the ring test, the tail-attack list of the bosses that
// are no creatures, and the countdown to the level's end.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/HelperState.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Bosses/BossJoining.h"
#include "src/Game/Objects/Bosses/BossRing.h"
#include "src/Game/Objects/Bosses/BossTailTargets.h"
#include "src/Game/Objects/Bosses/LevelEndCountdown.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

namespace BossJoiningTests {

using GameTest::TestLevel;

// A boss that is no creature and whose fight a test starts: in the tail-attack list while it
// fights.
class FightingBoss : public SerializableClass<FightingBoss, TailAttackedObject> {
public:
    static constexpr std::string_view ClassName = "BossJoiningTests::FightingBoss";

    int32_t state = 0;
    BossTailTargets targets;

    void Fields(StateIo& io) { io.Field(state); }
    void StartFight()
    {
        state = 1;
        targets.Enter(*GetLevel(), *this);
    }
    void AddedToLevel(Level* level) override
    {
        TailAttackedObject::AddedToLevel(level);
        targets.AddedToLevel(*level, *this, state != 0);
    }
    void RemovedFromLevel(Level* level) override
    {
        targets.RemovedFromLevel(*level, *this);
        TailAttackedObject::RemovedFromLevel(level);
    }
    bool OnTailHit() override { return false; }
};

QEL_REGISTER_CLASS(FightingBoss);

class BossJoiningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test.PlaceAvatar({0, 0});
        test.Start();
        test.level->SetMusicMode(2);
    }
    TestLevel test;
};

// The steps in their order, per boss kind; a helper already unlocked keeps its level.
TEST_F(BossJoiningTest, TheJoiningStepUnlocksTheHelperAndPlaysItsBanner)
{
    struct Case {
        int kind;
        BossJoining::Music music;
        int levelBefore;
        std::vector<std::string> calls;
        int musicAfter;
    } const cases[] = {
        {HelperState::Sonar, BossJoining::PlayJingle, HelperState::kLocked,
         {"PlayBanner SonarJoined", "CheckAllHelpersAchievement"}, 3},
        {HelperState::Fighter, BossJoining::PlayJingle, HelperState::kLocked,
         {"PlayBanner FighterJoined", "UnlockAchievement LoveTap", "CheckAllHelpersAchievement"}, 3},
        {HelperState::Stealth, BossJoining::KeepMusic, 2, {"PlayBanner StealthJoined", "CheckAllHelpersAchievement"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HelperState& helpers = test.level->GetHelperState();
        helpers.SetHelperLevel(c.kind, c.levelBefore);
        test.level->SetMusicMode(2);
        test.screen.calls.clear();
        BossJoining::Join(*test.level, c.kind, c.music);
        EXPECT_EQ(test.screen.calls, c.calls);
        EXPECT_EQ(helpers.GetHelperLevel(c.kind), c.levelBefore == HelperState::kLocked ? 0 : c.levelBefore);
        EXPECT_EQ(test.level->GetMusicMode(), c.musicAfter);
    }
}

// A touch is closer than the orbit radius plus the boss's reach; with a ring (and, where the boss
// asks, a ring wider than it) the boss is hurt, else the avatar, at most once every 0.3 s.
TEST_F(BossJoiningTest, TheRingTestHurtsTheBossOnlyThroughARing)
{
    g_vars.InvincibilityPowerUpTime = 100.0f;
    Avatar& avatar = test.Avatar();
    avatar.StartInvincibility(); // hits only knock it back
    auto* boss = test.Add<FightingBoss>({0.5f, 0});
    const float orbit = avatar.GetOrbitRadius();
    ASSERT_FALSE(avatar.HasFriends());
    // Without friends in orbit the orbit radius is the avatar's body (0.23).
    struct Case {
        const char* what;
        bool ring;
        float distance;
        BossRing::Rule rule;
        BossRing::Touch expected;
    } const cases[] = {
        {"out of reach", true, orbit + 0.5f, {0.4f, 0.0f, 1.0f}, BossRing::None},
        {"a ring hurts the boss", true, orbit + 0.3f, {0.4f, 0.0f, 1.0f}, BossRing::HurtsBoss},
        {"a ring wider than the boss hurts it", true, orbit + 0.3f, {0.4f, orbit - 0.01f, 1.4f}, BossRing::HurtsBoss},
        {"a ring no wider than the boss does not", true, orbit + 0.3f, {0.4f, orbit, 1.4f}, BossRing::HurtsAvatar},
        {"nor again within 0.3 s", true, orbit + 0.3f, {0.4f, orbit, 1.4f}, BossRing::None},
        {"without a ring the boss is never hurt", false, orbit + 0.3f, {0.4f, 0.0f, 1.0f}, BossRing::None},
    };
    BossRing ring;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        avatar.GetTrain().SetOrbitMode(c.ring);
        boss->SetPosition({c.distance, 0});
        avatar.SetPosition({0, 0});
        EXPECT_EQ(ring.Check(avatar, *boss, c.rule), c.expected);
    }
    ring.Update(0.31f);
    EXPECT_EQ(ring.Check(avatar, *boss, {0.4f, 0.0f, 1.4f}), BossRing::HurtsAvatar) << "after the pause";
}

// A boss whose fight started is back in the tail-attack list after a checkpoint; one that never
// started is not.
TEST_F(BossJoiningTest, AFightingBossIsBackInTheTailAttackListAfterACheckpoint)
{
    auto* fighting = test.Add<FightingBoss>({3, 0}, "fighting");
    test.Add<FightingBoss>({-3, 0}, "waiting");
    fighting->StartFight();
    ASSERT_EQ(test.level->GetTailAttackTargets().GetCount(), 1u);

    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, stream);
    Qel::MemoryStream in(stream.GetData(), int32_t(stream.GetSize()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto& targets = restored->GetTailAttackTargets();
    ASSERT_EQ(targets.GetCount(), 1u);
    EXPECT_EQ(targets.Get(0), restored->FindObject("fighting"));

    // Removed, it leaves the list.
    restored->FindObject("fighting")->Remove();
    restored->MaintainObjectLists();
    EXPECT_TRUE(restored->GetTailAttackTargets().IsEmpty());
}

TEST_F(BossJoiningTest, TheCountdownCompletesTheLevelWhenItRunsOut)
{
    float timer = 0.05f;
    for (int i = 0; i < 4; ++i)
        LevelEndCountdown::Update(*test.level, timer, 0.01f);
    EXPECT_FALSE(test.level->IsFinished());
    LevelEndCountdown::Update(*test.level, timer, 0.01f);
    EXPECT_TRUE(test.level->IsFinished());
    EXPECT_FALSE(test.level->IsFailed());
}

} // namespace BossJoiningTests
