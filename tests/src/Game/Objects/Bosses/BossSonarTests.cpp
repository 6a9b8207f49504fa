// The sonar boss: the fight music starts when the avatar comes near; its pings hit within
// BossSonarMaxAttackRadius (costing every friend) and push beyond it; its shell parts fall at
// their thresholds; beaten it joins four seconds later and the level ends four seconds after that.

#include "Support/BossFight.h"
#include "Support/FriendScene.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/HelperState.h"
#include "src/Game/Objects/Bosses/BossSonar.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

namespace BossSonarTests {

using GameTest::RestoreCheckpoint;
using GameTest::SaveCheckpoint;
using GameTest::TestLevel;
using Qel::Vector2;

void Tune()
{
    g_vars.CreatureActivateDistance = 9.0f;
    g_vars.BossSonarHitPoints = 18;
    g_vars.BossSonarTimeBetweenAttacks = 2.0f;
    g_vars.BossSonarMaxAttackRadius = 3.0f;
    g_vars.EnemyHitForces = {4.0f, 3.0f, 2.0f};
    g_vars.FriendLostPanicSpeed = 2.5f;
    g_vars.FriendLostPanicTimeMin = 1.0f;
    g_vars.FriendLostPanicTimeMax = 2.0f;
    g_vars.InvincibilityPowerUpTime = 1000.0f;
}

BossSonar* StartSonar(TestLevel& test, Vector2 avatar = {0, 0})
{
    Tune();
    test.PlaceAvatar(avatar);
    test.FileObject("BossSonar", GameTest::Placed("sonar", {0, 5}));
    return GameTest::StartFight<BossSonar>(test, "sonar");
}

// Whether the part has fallen: it played "Dead" and fires no more triggers.
bool Fallen(const Qel::Actor& part)
{
    const Qel::Marker* dead = part.GetMarkers().Find("Dead");
    return part.GetFrame() >= dead->frame && !part.GetAnimators().FindByProperty("Trigger");
}

TEST(BossSonarTest, TheAvatarsApproachStartsTheFightAndThePingsFollowEachOther)
{
    TestLevel test;
    BossSonar* sonar = StartSonar(test, {0, -10});
    ASSERT_NE(sonar, nullptr);
    test.Run(50);
    EXPECT_EQ(test.level->GetMusicMode(), 1);
    EXPECT_FALSE(sonar->IsActivated());
    test.Avatar().SetPosition({0, -3.5f});
    test.Frame();
    ASSERT_TRUE(sonar->IsActivated());
    EXPECT_EQ(test.level->GetMusicMode(), 2);
    EXPECT_FALSE(sonar->CanBecomeFriend());
    EXPECT_FALSE(sonar->CanBeFought());

    // The first ping comes BossSonarTimeBetweenAttacks after activation.
    int frames = 0;
    while (frames < 1000 && sonar->GetSonarState() != BossSonar::Pinging) {
        test.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 200, 2);
    EXPECT_EQ(sonar->GetVisualExtent(), 999.0f) << "never culled from now on";
    // The avatar 8.5 units away is never reached: the ping dies out past 6.5.
    frames = 0;
    while (frames < 1000 && sonar->GetSonarState() == BossSonar::Pinging) {
        test.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 100 + 6.5 / 5.5 * 100, 2);
    EXPECT_LE(test.Avatar().GetHurtTimer(), 0.0f);
    EXPECT_NEAR(sonar->GetTimer(), 2.0f, 1e-4f);
}

// Where the ping meets the avatar: a hit inside BossSonarMaxAttackRadius, a push from it
// outwards (exactly at it too), fading out to 6.5 units; with the radius at 6.5 it pushes at full
// strength.
TEST(BossSonarTest, PingsHitWithinTheAttackRadiusAndPushBeyond)
{
    struct Case {
        float maxRadius;
        float distance;
        bool hit;
        float push;
    } const cases[] = {
        {3.0f, 2.9f, true, 0.0f},
        {3.0f, 3.0f, false, 4.0f * 1.3f},
        {3.0f, 4.75f, false, 4.0f * 1.3f * 0.5f},
        {6.5f, 6.5f, false, 4.0f * 1.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("radius %.2f, avatar at %.2f", double(c.maxRadius), double(c.distance)));
        TestLevel test;
        BossSonar* sonar = StartSonar(test, {0, 5.0f - c.distance});
        g_vars.BossSonarMaxAttackRadius = c.maxRadius;
        Avatar& avatar = test.Avatar();
        avatar.StartInvincibility();
        int frames = 0;
        while (frames < 1000 && sonar->GetSonarState() != BossSonar::Pinging) {
            test.Frame();
            ++frames;
        }
        Vector2 velocity;
        while (frames < 2000 && sonar->GetSonarState() == BossSonar::Pinging) {
            avatar.SetPosition({0, 5.0f - c.distance});
            test.Frame();
            velocity = avatar.GetVelocity();
            ++frames;
        }
        EXPECT_EQ(avatar.GetHurtTimer() > 0.0f, c.hit);
        if (!c.hit) {
            EXPECT_NEAR(velocity.y, -c.push, 0.05f);
            EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
        } else {
            EXPECT_LT(velocity.y, -7.0f) << "knocked back by EnemyHitForces[0] x 2";
        }
    }
}

TEST(BossSonarTest, ItsHitCostsEveryFriend)
{
    TestLevel test;
    BossSonar* sonar = StartSonar(test, {0, 3});
    Avatar& avatar = test.Avatar();
    for (int i = 0; i < 4; ++i) {
        auto* creature = new Creature;
        creature->SetScene(GameTest::FriendScene());
        creature->SetFriend(true);
        creature->SetPosition({0, 2.5f - 0.2f * float(i)});
        test.level->AddObject(creature);
        avatar.GetTrain().AttachFriend(creature);
    }
    ASSERT_EQ(avatar.GetTrain().GetFriendCount(), 4);
    // An ordinary enemy's hit costs one friend; the sonar's every one, in a faster panic.
    avatar.HitByEnemy(test.Add<GameTest::TestCreature>({3, 3}), 1.0f);
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 3);
    avatar.SetTemporaryInvincibility(0.0f);
    avatar.HitByEnemy(sonar, 2.0f);
    EXPECT_EQ(avatar.GetTrain().GetFriendCount(), 0);
    EXPECT_FALSE(avatar.IsDead());
    int fastPanics = 0;
    for (const auto& entry : test.level->GetObjects())
        if (auto* creature = Qel::DynamicCast<Creature>(entry.item);
            creature && creature->IsFriend() && creature->GetPanicSpeed() > 2.5f * 1.6f - 1e-3f)
            ++fastPanics;
    // The hit releases the far end of the train as any hit does, then the rest in the faster panic.
    EXPECT_EQ(fastPanics, 2);
}

// The parts fall at p x BossSonarHitPoints / 9 hit points left, at most one a hit.
TEST(BossSonarTest, TheShellPartsFallAtTheirThresholdsOneAHitAtMost)
{
    struct Case {
        int hitPoints;
        std::vector<int> partsLeft; // after each hit
    } const cases[] = {
        {18, {8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 0}},
        {5, {7, 6, 5, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hitPoints);
        TestLevel test;
        Tune();
        g_vars.BossSonarHitPoints = c.hitPoints;
        test.PlaceAvatar({0, 0});
        test.Start();
        test.level->SetMusicMode(1);
        auto* sonar = test.Add<BossSonar>({0, 20}, "sonar");
        std::vector<int> left;
        for (int hit = 0; hit < c.hitPoints; ++hit) {
            ASSERT_TRUE(sonar->CanBeTailAttacked());
            EXPECT_TRUE(sonar->OnTailHit());
            left.push_back(sonar->GetPartsLeft());
        }
        EXPECT_EQ(left, c.partsLeft);
        for (int part = 1; part <= BossSonar::kParts; ++part)
            EXPECT_EQ(Fallen(*sonar->GetPart(part)), part > sonar->GetPartsLeft()) << part;
        EXPECT_EQ(sonar->GetSonarState(), BossSonar::Beaten);
        EXPECT_FALSE(sonar->CanBeTailAttacked());
        EXPECT_EQ(test.level->GetMusicMode(), 3);
        EXPECT_TRUE(sonar->OnTailHit()) << "a bullet still counts";
    }
}

// The scripted fight: the bullets hit the sonar twice a second while the avatar keeps out of the
// ping's reach. The frame the level completed at, or -1.
int Fight(Level& level, std::vector<int>* music, int from = 0, int to = 20000)
{
    int mode = level.GetMusicMode();
    for (int frame = from; frame < to; ++frame) {
        auto* sonar = dynamic_cast<BossSonar*>(level.FindObject("sonar"));
        if (frame % 50 == 25 && sonar->CanBeTailAttacked())
            sonar->OnTailHit();
        level.Update(10);
        if (music && level.GetMusicMode() != mode)
            music->push_back(mode = level.GetMusicMode());
        if (level.IsFinished())
            return frame;
    }
    return -1;
}

TEST(BossSonarTest, BeatenItJoinsAfterFourSecondsAndTheLevelEndsFourSecondsLater)
{
    TestLevel test;
    BossSonar* sonar = StartSonar(test, {0, -2.5f});
    std::vector<int> music;
    const int end = Fight(*test.level, &music);
    ASSERT_GE(end, 0);
    EXPECT_EQ(music, (std::vector<int>{2, 3}));
    EXPECT_EQ(test.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner SonarJoined"});
    EXPECT_EQ(test.level->GetHelperState().GetHelperLevel(HelperState::Sonar), 0);
    // 18 hits, one every half second from frame 25: the last at frame 875; then 4 + 4 seconds.
    EXPECT_NEAR(end, 875 + 800, 3);
    EXPECT_EQ(sonar->GetSonarState(), BossSonar::Joined);
}

// Saved mid-fight, the restored sonar has its whole shell again and ends the fight the same way.
TEST(BossSonarTest, ACheckpointMidFightGivesTheSameOutcome)
{
    int reference = -1;
    std::vector<int> referenceMusic;
    {
        TestLevel whole;
        StartSonar(whole, {0, -2.5f});
        reference = Fight(*whole.level, &referenceMusic);
    }
    ASSERT_GE(reference, 0);

    TestLevel test;
    BossSonar* sonar = StartSonar(test, {0, -2.5f});
    std::vector<int> music;
    const int saveAt = 400;
    ASSERT_EQ(Fight(*test.level, &music, 0, saveAt), -1);
    ASSERT_LT(sonar->GetPartsLeft(), 8);
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(SaveCheckpoint(*test.level), error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossSonar*>(restored->FindObject("sonar"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetHitPoints(), sonar->GetHitPoints());
    EXPECT_EQ(back->GetSonarState(), sonar->GetSonarState());
    EXPECT_EQ(back->GetPartsLeft(), 8);
    EXPECT_FALSE(Fallen(*back->GetPart(8)));
    test.level.reset();
    EXPECT_NEAR(Fight(*restored, &music, saveAt), reference, 2);
    EXPECT_EQ(music, referenceMusic);
    EXPECT_EQ(restored->GetHelperState().GetHelperLevel(HelperState::Sonar), 0);
    EXPECT_EQ(back->GetPartsLeft(), 0);
}

TEST(BossSonarTest, ACheckpointWithAStateItDoesNotHaveIsRefused)
{
    TestLevel test;
    StartSonar(test, {0, -10});
    GameTest::ExpectCheckpointRefusals(*test.level, "\tfld 0\n\tfld 18\n\tfld 2.00000\n}", {
        {"\tfld 4\n\tfld 18\n\tfld 2.00000\n}", "a sonar boss in state 4"},
        {"\tfld 0\n\tfld -3\n\tfld 2.00000\n}", "a sonar boss with -3 hit points"},
    });
}

// The whole fight with the train's own bullets, at the game's tuning: the avatar leads a chain of
// three friends round the sonar by the mouse and swims out beyond the attack radius as each ping
// starts to spread. The train fires at it, no ping hits the avatar, and the sonar joins. Played
// through, and saved and restored at a frame of the fight: the outcome is the same.
TEST(BossSonarTest, ATrainThatCirclesBetweenThePingsBeatsIt)
{
    struct Outcome {
        bool finished = false;
        int frames = 0;
        int lowestFriends = 3;
        int partsLeft = -1;
        int helperLevel = HelperState::kLocked;
    };
    auto play = [](int saveAt) {
        TestLevel test;
        StartSonar(test, {0, -3});
        g_vars.BossSonarHitPoints = 18;
        g_vars.BossSonarTimeBetweenAttacks = 4.0f;
        g_vars.BossSonarMaxAttackRadius = 3.0f;
        g_vars.MaxChainAttackDist = 3.0f;
        GameTest::TuneTrainAtGameSpeeds();
        GameTest::AttachFriends(test, 3, {0, -3});
        Outcome outcome;
        int frame = 0;
        for (; frame < 30000 && !test.level->IsFinished(); ++frame) {
            if (frame == saveAt && !GameTest::ResumeFromCheckpoint(test))
                return outcome;
            auto* sonar = dynamic_cast<BossSonar*>(test.level->FindObject("sonar"));
            Avatar& avatar = test.Avatar();
            const Vector2 centre = sonar->GetPosition();
            const Vector2 from = avatar.GetPosition() - centre;
            const float distance = from.GetLength();
            const float angle = distance > 0.01f ? std::atan2(from.y, from.x) : 0.0f;
            // The ping spreads a second after it starts: then out beyond the attack radius, where
            // it only pushes, until it has died out.
            const bool flee = sonar->GetSonarState() == BossSonar::Pinging && sonar->GetTimer() > 0.8f;
            const Vector2 aim = flee ? centre + from * (5.0f / std::max(distance, 1e-3f))
                                     : centre + Vector2(std::cos(angle + 0.8f), std::sin(angle + 0.8f)) * 1.3f;
            const Vector2 d = aim - avatar.GetPosition();
            test.pointer = TestLevel::WindowCentre + d * (400.0f / std::max(d.GetLength(), 1e-3f));
            test.Frame();
            outcome.lowestFriends = std::min(outcome.lowestFriends, test.Avatar().GetTrain().GetFriendCount());
            outcome.partsLeft = dynamic_cast<BossSonar*>(test.level->FindObject("sonar"))->GetPartsLeft();
        }
        outcome.finished = test.level->IsFinished();
        outcome.frames = frame;
        outcome.helperLevel = test.level->GetHelperState().GetHelperLevel(HelperState::Sonar);
        return outcome;
    };
    for (int saveAt : {-1, 700}) {
        SCOPED_TRACE(saveAt);
        const Outcome outcome = play(saveAt);
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.lowestFriends, 3) << "a ping reached the avatar";
        EXPECT_EQ(outcome.partsLeft, 0);
        EXPECT_EQ(outcome.helperLevel, 0);
        EXPECT_LT(outcome.frames, 9000) << "a fight of a minute and a half at most";
        if (saveAt > 0) {
            EXPECT_GT(outcome.frames, saveAt + 800) << "saved mid-fight";
        }
    }
}

} // namespace BossSonarTests
