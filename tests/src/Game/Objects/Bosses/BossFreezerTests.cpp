// The freezer boss: idle until its first break-down, then it hunts the avatar, winds up and
// freezes it; five break-downs under the train's bullets beat it, it joins two seconds later and
// the level ends six seconds after that.

#include "Support/BossFight.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Bullet.h"
#include "src/Game/HelperState.h"
#include "src/Game/Objects/Bosses/BossFreezer.h"

#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace BossFreezerTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Whether the scene has just played the marker: its frame is the marker's.
bool Plays(const Qel::Graphic& scene, const std::string& marker)
{
    const Qel::Marker* found = scene.GetMarkers().Find(marker);
    return found && scene.GetFrame() >= found->frame && scene.GetFrame() < found->frame + 5;
}

void Tune()
{
    g_vars.CreatureActivateDistance = 20.0f;
    g_vars.BossFreezerHitPoints = {2, 3};
    g_vars.BossFreezerSpeed = 1.5f;
    g_vars.BossFreezerReloadTime = 3.0f;
    g_vars.BossFreezerPlayerSlowTime = 2.0f;
    g_vars.BossFreezerPlayerSlowFactor = 0.4f;
    g_vars.EnemyHitForces = {4.0f, 3.0f, 2.0f};
    g_vars.InvincibilityPowerUpTime = 1000.0f;
}

BossFreezer* StartFreezer(TestLevel& test)
{
    Tune();
    test.PlaceAvatar({0, 0});
    test.FileObject("BossFreezer", GameTest::Placed("freezer", {5, 0}));
    auto* freezer = GameTest::StartFight<BossFreezer>(test, "freezer");
    test.Avatar().StartInvincibility(); // touches only knock it back
    return freezer;
}

// The scripted fight: the train's bullets hit the freezer twice a second whenever they can.
// Returns the frame the level completed at, or -1; the music modes in the order they were set.
int Fight(Level& level, std::vector<int>* music, int from = 0, int to = 20000)
{
    int mode = level.GetMusicMode();
    for (int frame = from; frame < to; ++frame) {
        auto* freezer = dynamic_cast<BossFreezer*>(level.FindObject("freezer"));
        if (frame % 50 == 0 && freezer->CanBeTailAttacked())
            freezer->OnTailHit();
        level.Update(10);
        if (music && level.GetMusicMode() != mode)
            music->push_back(mode = level.GetMusicMode());
        if (level.IsFinished())
            return frame;
    }
    return -1;
}

TEST(BossFreezerTest, IdlesUntilItsFirstBreakDownAndThenHunts)
{
    TestLevel test;
    BossFreezer* freezer = StartFreezer(test);
    ASSERT_NE(freezer, nullptr);
    EXPECT_EQ(freezer->GetHitPoints(), 2);
    test.Run(100);
    EXPECT_EQ(freezer->GetFreezerState(), BossFreezer::Idle);
    EXPECT_EQ(freezer->GetPosition(), Vector2(5, 0));
    EXPECT_EQ(test.level->GetMusicMode(), 1);
    EXPECT_TRUE(freezer->IsActivated());
    EXPECT_FALSE(freezer->CanBecomeFriend());
    EXPECT_FALSE(freezer->IsVulnerable(0));

    EXPECT_TRUE(freezer->OnTailHit());
    EXPECT_EQ(freezer->GetFreezerState(), BossFreezer::Idle);
    EXPECT_TRUE(freezer->OnTailHit());
    EXPECT_EQ(freezer->GetBreakDowns(), 1);
    EXPECT_EQ(freezer->GetFreezerState(), BossFreezer::Hunting);
    EXPECT_EQ(freezer->GetHitPoints(), 3);
    EXPECT_TRUE(Plays(*freezer->GetScene(), "Crash1"));
    EXPECT_EQ(test.level->GetMusicMode(), 2);

    // It swims up to the avatar, winds up within 2.5 units and freezes it.
    bool woundUp = false;
    for (int i = 0; i < 1000 && freezer->GetFreezerState() != BossFreezer::Freezing; ++i) {
        test.Frame();
        woundUp = woundUp || freezer->GetFreezerState() == BossFreezer::WindingUp;
    }
    EXPECT_TRUE(woundUp);
    ASSERT_EQ(freezer->GetFreezerState(), BossFreezer::Freezing);
    // Its touch knocked the avatar back; within 2.5 units it is frozen, farther out it is not.
    test.Avatar().SetPosition(freezer->GetPosition() + Vector2(0, 2.6f));
    test.Frame();
    EXPECT_FALSE(test.Avatar().IsSlowed());
    test.Avatar().SetPosition(freezer->GetPosition() + Vector2(0, 2.4f));
    test.Frame();
    EXPECT_TRUE(test.Avatar().IsSlowed());
    // When "Attack" has ended it hunts again after its reload time.
    for (int i = 0; i < 1000 && freezer->GetFreezerState() == BossFreezer::Freezing; ++i)
        test.Frame();
    EXPECT_EQ(freezer->GetFreezerState(), BossFreezer::Hunting);
    EXPECT_NEAR(freezer->GetTimer(), 3.0f, 0.011f);
}

// The bullets of the train count as hits.
TEST(BossFreezerTest, TheTrainsBulletsHitIt)
{
    TestLevel test;
    BossFreezer* freezer = StartFreezer(test);
    auto* bullet = new Bullet;
    bullet->SetPosition({4, 0});
    bullet->SetTarget(freezer);
    test.level->AddObject(bullet);
    test.Run(100);
    EXPECT_EQ(freezer->GetHitPoints(), 1);
}

// Five break-downs: "Crash1" to "Crash4" with the fight music, "Crash5" with the helper jingle;
// two seconds later it joins and six seconds after that the level ends.
TEST(BossFreezerTest, FiveBreakDownsBeatItAndTheLevelEndsSixSecondsAfterItJoins)
{
    TestLevel test;
    BossFreezer* freezer = StartFreezer(test);
    for (int breakDown = 1; breakDown <= 5; ++breakDown) {
        SCOPED_TRACE(breakDown);
        test.level->SetMusicMode(1);
        while (freezer->GetBreakDowns() < breakDown) {
            ASSERT_TRUE(freezer->CanBeTailAttacked());
            freezer->OnTailHit();
            test.Run(20);
            if (freezer->GetBreakDowns() < breakDown) {
                EXPECT_EQ(test.level->GetMusicMode(), 1) << "no music before the break-down";
            }
        }
        const std::string marker = Qel::Sprintf("Crash%d", breakDown);
        const Qel::Marker* found = freezer->GetScene()->GetMarkers().Find(marker);
        ASSERT_NE(found, nullptr);
        EXPECT_GE(freezer->GetScene()->GetFrame(), found->frame) << marker;
        EXPECT_EQ(test.level->GetMusicMode(), breakDown < 5 ? 2 : 3);
    }
    EXPECT_EQ(freezer->GetFreezerState(), BossFreezer::Beaten);
    EXPECT_FALSE(freezer->CanBeTailAttacked());
    // 0.2 s have passed since the fifth; the joining comes 2 s after it.
    int frames = 0;
    while (frames < 1000 && freezer->GetFreezerState() != BossFreezer::Joined) {
        test.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 181, 2);
    EXPECT_EQ(test.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner FreezerJoined"});
    EXPECT_EQ(test.level->GetHelperState().GetHelperLevel(HelperState::Freezer), 0);
    EXPECT_EQ(test.level->GetMusicMode(), 3);
    frames = 0;
    while (frames < 2000 && !test.level->IsFinished()) {
        test.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 600, 2);
}

TEST(BossFreezerTest, AnEmptyHitPointListMakesItImmune)
{
    TestLevel test;
    StartFreezer(test);
    g_vars.BossFreezerHitPoints = {};
    auto* freezer = test.Add<BossFreezer>({3, 3}, "immune");
    EXPECT_EQ(freezer->GetHitPoints(), 0);
    EXPECT_FALSE(freezer->CanBeTailAttacked());
    EXPECT_TRUE(freezer->OnTailHit()) << "the bullet's hit still counts";
    EXPECT_EQ(freezer->GetBreakDowns(), 0);
}

// Saved mid-fight, the restored fight ends the same way.
TEST(BossFreezerTest, ACheckpointMidFightGivesTheSameOutcome)
{
    std::vector<int> referenceMusic;
    int reference = -1;
    {
        TestLevel whole;
        StartFreezer(whole);
        reference = Fight(*whole.level, &referenceMusic);
    }
    ASSERT_GE(reference, 0);
    EXPECT_EQ(referenceMusic, (std::vector<int>{2, 3}));

    TestLevel test;
    BossFreezer* freezer = StartFreezer(test);
    std::vector<int> music;
    const int saveAt = 600;
    ASSERT_EQ(Fight(*test.level, &music, 0, saveAt), -1);
    ASSERT_GT(freezer->GetBreakDowns(), 0);
    ASSERT_LT(freezer->GetBreakDowns(), 5);
    std::string error;
    std::unique_ptr<Level> restored = GameTest::RestoreCheckpoint(GameTest::SaveCheckpoint(*test.level), error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossFreezer*>(restored->FindObject("freezer"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetBreakDowns(), freezer->GetBreakDowns());
    EXPECT_EQ(back->GetHitPoints(), freezer->GetHitPoints());
    EXPECT_EQ(back->GetFreezerState(), freezer->GetFreezerState());
    test.level.reset();
    const int end = Fight(*restored, &music, saveAt);
    EXPECT_NEAR(end, reference, 2);
    EXPECT_EQ(music, referenceMusic);
    EXPECT_EQ(restored->GetHelperState().GetHelperLevel(HelperState::Freezer), 0);
}

TEST(BossFreezerTest, ACheckpointWithAStateItDoesNotHaveIsRefused)
{
    TestLevel test;
    StartFreezer(test);
    // Its own fields: state 0, 2 hit points, no break-downs, the timer and the speed.
    GameTest::ExpectCheckpointRefusals(*test.level, "\tfld 0\n\tfld 2\n\tfld 0\n\tfld 0.00000\n\tfld 0.00000\n}", {
        {"\tfld 6\n\tfld 2\n\tfld 0\n\tfld 0.00000\n\tfld 0.00000\n}", "a freezer boss in state 6"},
        {"\tfld 1\n\tfld 2\n\tfld 6\n\tfld 0.00000\n\tfld 0.00000\n}", "a freezer boss after 6 break-downs"},
        {"\tfld 1\n\tfld 2\n\tfld -1\n\tfld 0.00000\n\tfld 0.00000\n}", "a freezer boss after -1 break-downs"},
        {"\tfld 1\n\tfld -2\n\tfld 0\n\tfld 0.00000\n\tfld 0.00000\n}", "a freezer boss with -2 hit points"},
    });
}


// The whole fight with the train's own bullets, at the game's tuning: the avatar leads a chain of
// three friends round the freezer by the mouse, out of its freezing reach. Five break-downs, and
// the freezer joins. Played through, and saved and restored mid-fight: the outcome is the same.
TEST(BossFreezerTest, ATrainThatCirclesOutOfItsReachBeatsIt)
{
    struct Outcome {
        bool finished = false;
        int frames = 0;
        int lowestFriends = 3;
        int breakDowns = -1;
        int helperLevel = HelperState::kLocked;
    };
    auto play = [](int saveAt) {
        TestLevel test;
        Tune();
        g_vars.BossFreezerHitPoints = {4, 5, 6};
        test.PlaceAvatar({0, 0});
        test.FileObject("BossFreezer", GameTest::Placed("freezer", {3, 0}));
        GameTest::StartFight<BossFreezer>(test, "freezer");
        g_vars.MaxChainAttackDist = 3.0f;
        GameTest::TuneTrainAtGameSpeeds();
        GameTest::AttachFriends(test, 3, {0, 0});
        Outcome outcome;
        int frame = 0;
        for (; frame < 30000 && !test.level->IsFinished(); ++frame) {
            if (frame == saveAt && !GameTest::ResumeFromCheckpoint(test))
                return outcome;
            auto* freezer = dynamic_cast<BossFreezer*>(test.level->FindObject("freezer"));
            Avatar& avatar = test.Avatar();
            const Vector2 centre = freezer->GetPosition();
            const Vector2 from = avatar.GetPosition() - centre;
            const float angle = from.GetLength() > 0.01f ? std::atan2(from.y, from.x) : 0.0f;
            const Vector2 aim = centre + Vector2(std::cos(angle + 0.6f), std::sin(angle + 0.6f)) * 2.9f;
            const Vector2 d = aim - avatar.GetPosition();
            test.pointer = TestLevel::WindowCentre + d * (400.0f / std::max(d.GetLength(), 1e-3f));
            test.Frame();
            outcome.lowestFriends = std::min(outcome.lowestFriends, test.Avatar().GetTrain().GetFriendCount());
            outcome.breakDowns = dynamic_cast<BossFreezer*>(test.level->FindObject("freezer"))->GetBreakDowns();
        }
        outcome.finished = test.level->IsFinished();
        outcome.frames = frame;
        outcome.helperLevel = test.level->GetHelperState().GetHelperLevel(HelperState::Freezer);
        return outcome;
    };
    for (int saveAt : {-1, 400}) {
        SCOPED_TRACE(saveAt);
        const Outcome outcome = play(saveAt);
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.breakDowns, 5);
        EXPECT_EQ(outcome.lowestFriends, 3) << "it froze the avatar";
        EXPECT_EQ(outcome.helperLevel, 0);
        EXPECT_LT(outcome.frames, 12000) << "a fight of two minutes at most";
        if (saveAt > 0) {
            EXPECT_GT(outcome.frames, saveAt + 800) << "saved mid-fight";
        }
    }
}

} // namespace BossFreezerTests
