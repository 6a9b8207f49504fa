// The stealth boss: it hides at the six places in turn, is hurt only while hidden, shows itself
// each time its hit points run out, and the sixth time transforms, joins and leaves the level,
// which goes on.

#include "Support/BossFight.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/HelperState.h"
#include "src/Game/Objects/Bosses/BossStealth.h"

#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

namespace BossStealthTests {

using GameTest::RestoreCheckpoint;
using GameTest::SaveCheckpoint;
using GameTest::TestLevel;
using Qel::Vector2;

// Place n at (2n, 1).
Vector2 Place(int n)
{
    // The coordinates are small whole numbers, exact as floats and in the five decimals of the
    // level text, so the tests can compare positions with ==.
    return {2.0f * float(n), 1.0f};
}

// Sets the game variables before the level starts, files the boss and its places, and returns the
// running boss. The pointer is no good once the boss has left, so code that plays the fight out
// looks it up by name again.
BossStealth* StartStealth(TestLevel& test)
{
    g_vars.CreatureActivateDistance = 100.0f;
    // The first entry means that two hits bring it out the first time, which the reveal light test
    // relies on. The list may be shorter than the six showings.
    g_vars.BossStealthHitPoints = {2, 3};
    test.PlaceAvatar({0, 0});
    test.FileObject("BossStealth", "\t\tName \"stealth\"\n");
    for (int n = 1; n <= 6; ++n)
        test.FileObject("Landmark", Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n\t\tName \"StealthPosition%d\"\n",
                                                 double(Place(n).x), double(Place(n).y), n));
    return GameTest::StartFight<BossStealth>(test, "stealth");
}

// The scripted fight: the bullets hit whenever they can, four times a second. Records the places
// it showed itself at. The frame it left the level at, or -1.
int Fight(Level& level, std::vector<Vector2>* shownAt, std::vector<int>* music, int from = 0, int to = 20000,
          bool* transformed = nullptr)
{
    int mode = level.GetMusicMode();
    for (int frame = from; frame < to; ++frame) {
        auto* stealth = dynamic_cast<BossStealth*>(level.FindObject("stealth"));
        if (!stealth)
            return frame;
        // Frames are 10 ms, so 25 of them are a quarter second. Counting by the absolute frame
        // keeps the rhythm when a restored fight begins at a later `from`: after a save at 300 the
        // next hit falls on 300, following the one at 275.
        if (frame % 25 == 0) {
            // Both are read before the hit, which may itself switch the state and use up the hit
            // points.
            const int32_t before = stealth->GetHitPoints();
            const bool hurt = stealth->CanBeTailAttacked();
            EXPECT_TRUE(stealth->OnTailHit());
            if (!hurt) {
                EXPECT_EQ(stealth->GetHitPoints(), before) << "not hurt while showing or hiding";
            }
            // Hurt before the hit and showing after it means that this very hit brought the boss
            // out, so a place is recorded once per showing.
            if (stealth->GetStealthState() == BossStealth::Showing && hurt && shownAt)
                shownAt->push_back(stealth->GetPosition());
        }
        level.Update(10);
        if (music && level.GetMusicMode() != mode)
            music->push_back(mode = level.GetMusicMode());
        // The update may have removed the boss, so the lookup comes first and `stealth` is read
        // only if it is still there. The flag is overwritten in each transformed frame and ends as
        // the answer for the last one: had the scene reached the marker?
        if (transformed && level.FindObject("stealth") && stealth->GetStealthState() == BossStealth::Transformed) {
            const Qel::Marker* marker = stealth->GetScene()->GetMarkers().Find("Transform");
            *transformed = marker && stealth->GetScene()->GetFrame() >= marker->frame;
        }
    }
    return -1;
}

TEST(BossStealthTest, SpawnsAtTheFirstPlaceAndNeverHurtsTheAvatar)
{
    TestLevel test;
    BossStealth* stealth = StartStealth(test);
    ASSERT_NE(stealth, nullptr);
    EXPECT_EQ(stealth->GetPosition(), Place(1));
    EXPECT_EQ(stealth->GetHeading(), 90.0f);
    EXPECT_GE(stealth->GetAttackCooldown(), 999.0f);
    EXPECT_TRUE(stealth->CanBeTailAttacked());
    EXPECT_FALSE(stealth->CanBecomeFriend());
    // Two seconds right on top of the boss would hurt if contact did. They also take the cooldown
    // from 999 no lower than about 997, inside the bound below.
    test.Avatar().SetPosition(Place(1));
    test.Run(200);
    EXPECT_LE(test.Avatar().GetHurtTimer(), 0.0f);
    EXPECT_FALSE(test.Avatar().IsDead());
    EXPECT_GE(stealth->GetAttackCooldown(), 990.0f);
}

TEST(BossStealthTest, ShownSixTimesAtTheSixPlacesItTransformsJoinsAndLeaves)
{
    TestLevel test;
    StartStealth(test);
    std::vector<Vector2> shownAt;
    std::vector<int> music;
    bool transformed = false;
    const int left = Fight(*test.level, &shownAt, &music, 0, 20000, &transformed);
    ASSERT_GE(left, 0);
    EXPECT_TRUE(transformed) << "it plays \"Transform\" before it goes";
    EXPECT_EQ(shownAt, (std::vector<Vector2>{Place(1), Place(2), Place(3), Place(4), Place(5), Place(6)}));
    EXPECT_TRUE(music.empty()) << "the stealth never changes the music";
    EXPECT_EQ(test.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner StealthJoined"});
    EXPECT_EQ(test.level->GetHelperState().GetHelperLevel(HelperState::Stealth), 0);
    EXPECT_EQ(test.level->FindObject("stealth"), nullptr);
    EXPECT_FALSE(test.level->IsFinished()) << "play goes on";
}

TEST(BossStealthTest, TheRevealLightFollowsTheState)
{
    TestLevel test;
    BossStealth* stealth = StartStealth(test);
    float alpha = 1.0f;
    float scale = 1.0f;
    stealth->GetRevealLight(alpha, scale);
    EXPECT_EQ(alpha, 0.0f) << "hidden";
    stealth->OnTailHit();
    stealth->OnTailHit();
    ASSERT_EQ(stealth->GetStealthState(), BossStealth::Showing);
    EXPECT_EQ(stealth->GetTimesShown(), 1);
    EXPECT_EQ(stealth->GetHitPoints(), 0);
    // Ten frames are 0.1 s: alpha is about 0.1 / 2.35 = 0.043 and scale about (1.2 * 0.206 + 0.4)
    // * 2 = 1.30.
    test.Run(10);
    stealth->GetRevealLight(alpha, scale);
    EXPECT_GT(stealth->GetStateTime(), 0.05f);
    EXPECT_NEAR(alpha, stealth->GetStateTime() / 2.35f, 1e-5f);
    EXPECT_NEAR(scale, (1.2f * std::sqrt(alpha) + 0.4f) * 2.0f, 1e-3f);
}

// Saved mid-fight, the restored stealth finds its places again and the fight ends the same way.
TEST(BossStealthTest, ACheckpointMidFightGivesTheSameOutcome)
{
    int reference = -1;
    {
        TestLevel whole;
        StartStealth(whole);
        reference = Fight(*whole.level, nullptr, nullptr);
    }
    ASSERT_GE(reference, 0);

    TestLevel test;
    BossStealth* stealth = StartStealth(test);
    // Three seconds in, the hits at frames 0 and 25 have used up the first two hit points, so at
    // least one showing has begun.
    const int saveAt = 300;
    ASSERT_EQ(Fight(*test.level, nullptr, nullptr, 0, saveAt), -1);
    ASSERT_GT(stealth->GetTimesShown(), 0);
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(SaveCheckpoint(*test.level), error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossStealth*>(restored->FindObject("stealth"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTimesShown(), stealth->GetTimesShown());
    EXPECT_EQ(back->GetStealthState(), stealth->GetStealthState());
    // Ends the saved level and its boss with it, so comparisons with `stealth` have to come before
    // this.
    test.level.reset();
    // Frame numbers go on from the save, so the result compares directly with the uninterrupted
    // fight; 30 frames allow 0.3 s for the state's clock.
    EXPECT_NEAR(Fight(*restored, nullptr, nullptr, saveAt), reference, 30)
        << "the time in the current state is not kept";
    EXPECT_EQ(restored->GetHelperState().GetHelperLevel(HelperState::Stealth), 0);
}

TEST(BossStealthTest, ACheckpointShownMoreThanSixTimesIsRefused)
{
    TestLevel test;
    StartStealth(test);
    // The three fields are the state, the hit points and the times shown. A fresh boss has 0, 2
    // and 0, and each replacement spoils one of them; 7 and -1 lie just outside the 0 to 6
    // showings.
    GameTest::ExpectCheckpointRefusals(*test.level, "\tfld 0\n\tfld 2\n\tfld 0\n}", {
        {"\tfld 0\n\tfld 2\n\tfld 7\n}", "a stealth boss shown 7 times"},
        {"\tfld 0\n\tfld 2\n\tfld -1\n}", "a stealth boss shown -1 times"},
        {"\tfld 4\n\tfld 2\n\tfld 0\n}", "a stealth boss in state 4"},
        {"\tfld 0\n\tfld -1\n\tfld 0\n}", "a stealth boss with -1 hit points"},
    });
}

// The message names the place missing, the boss and the level file.
TEST(BossStealthDeathTest, ALevelWithoutItsPlacesFailsAsItLoads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so its game variables and level do not touch later tests.
    // Place 1 exists, so the first one missing is 2. The expected text is a regular expression,
    // hence the escaped brackets and dot.
    EXPECT_DEATH(
        {
            TestLevel test;
            g_vars.BossStealthHitPoints = {2};
            test.PlaceAvatar({0, 0});
            test.FileObject("BossStealth", "\t\tName \"stealth\"\n");
            test.FileObject("Landmark", "\t\tName \"StealthPosition1\"\n");
            test.Start();
        },
        "Object not found: StealthPosition2 \\(a place of BossStealth \"stealth\"\\)\n File: Levels/Test\\.vql");
}


// The whole fight with the train's own bullets: the avatar leads a chain of three friends round
// the stealth's place by the mouse until it shows itself, then on to the next place. Played
// through, and saved and restored mid-fight: the outcome is the same.
TEST(BossStealthTest, TheTrainCirclingItBringsItOutSixTimes)
{
    struct Outcome {
        int shown = 0;
        int frames = 0;
        bool gone = false;
        int friends = 0;
        int helperLevel = HelperState::kLocked;
    };
    auto play = [](int saveAt) {
        TestLevel test;
        g_vars.MaxChainAttackDist = 3.0f;
        g_vars.PelamiraSpeed = 2.0f;
        g_vars.Inertia = 10.0f;
        g_vars.PelamiraRushSpeedThreshold = 100.0f;
        g_vars.LosingFriendsSpeed = 100.0f;
        g_vars.FriendRoamSpeed = 0.5f;
        StartStealth(test);
        GameTest::AttachFriends(test, 3, {0, 0});
        Outcome outcome;
        int frame = 0;
        for (; frame < 30000 && test.level->FindObject("stealth"); ++frame) {
            if (frame == saveAt && !GameTest::ResumeFromCheckpoint(test))
                return outcome;
            // Boss and avatar are fetched after the resume, because those of the saved level are
            // no longer the ones in play.
            auto* stealth = dynamic_cast<BossStealth*>(test.level->FindObject("stealth"));
            Avatar& avatar = test.Avatar();
            // Aim ahead on a circle of 1.2 round it, turning anticlockwise.
            const Vector2 centre = stealth->GetPosition();
            const Vector2 from = avatar.GetPosition() - centre;
            const float angle = from.GetLength() > 0.01f ? std::atan2(from.y, from.x) : 0.0f;
            // The aim is 0.8 radians, about 46 degrees, ahead: from centre + (1.2, 0) it is centre
            // + (0.84, 0.86). An avatar off the circle is led onto it in the same way.
            const Vector2 aim = centre + Vector2(std::cos(angle + 0.8f), std::sin(angle + 0.8f)) * 1.2f;
            const Vector2 d = aim - avatar.GetPosition();
            // The pointer sits 400 from the window centre however near the aim is: d = (0.3, 0.4)
            // gives an offset of (240, 320). The lower bound avoids a division by zero.
            test.pointer = TestLevel::WindowCentre + d * (400.0f / std::max(d.GetLength(), 1e-3f));
            test.Frame();
            // It may have left the level in that frame.
            if (auto* still = dynamic_cast<BossStealth*>(test.level->FindObject("stealth")))
                outcome.shown = still->GetTimesShown();
        }
        outcome.frames = frame;
        outcome.gone = !test.level->FindObject("stealth");
        outcome.friends = test.Avatar().GetTrain().GetFriendCount();
        outcome.helperLevel = test.level->GetHelperState().GetHelperLevel(HelperState::Stealth);
        EXPECT_FALSE(test.level->IsFinished()) << "play goes on";
        return outcome;
    };
    for (int saveAt : {-1, 600}) {
        SCOPED_TRACE(saveAt);
        const Outcome outcome = play(saveAt);
        EXPECT_EQ(outcome.shown, 6);
        EXPECT_TRUE(outcome.gone) << "after " << outcome.frames << " frames";
        EXPECT_EQ(outcome.helperLevel, 0);
        EXPECT_EQ(outcome.friends, 3) << "the stealth never hurts";
        if (saveAt > 0) {
            // Had the fight ended before frame 600, there would have been no restore at all; this
            // shows that more than 300 frames were played after it.
            EXPECT_GT(outcome.frames, saveAt + 300) << "saved mid-fight";
        }
    }
}

} // namespace BossStealthTests
