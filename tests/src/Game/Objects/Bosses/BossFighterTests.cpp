// The fighter boss: it circles once triggered, charges an avatar two to three units in front of
// it, hurts the avatar with its charge, crashes into walls and is stunned, and six hits with a ring
// while it is stunned make it join; the level ends five seconds later.

#include "Support/BossFight.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/HelperState.h"
#include "src/Game/Objects/Bosses/BossFighter.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace BossFighterTests {

using GameTest::RestoreCheckpoint;
using GameTest::SaveCheckpoint;
using GameTest::TestLevel;
using Qel::Vector2;

void Tune()
{
    g_vars.BossFighterChargeSpeed = 7.0f;
    g_vars.BossFighterAttackPunchFactor = 2.5f;
    g_vars.BossFighterStunningTime = 2.5f;
    g_vars.ConvertEnemyImpulse = 1.5f;
    g_vars.ConvertEnemyBounceFactor = 0.6f;
    g_vars.EnemyHitForces = {4.0f, 3.0f, 2.0f};
    g_vars.InvincibilityPowerUpTime = 1000.0f;
}

// A closed arena of 22 x 22 units with its walls all round: open water from 2 to 24.
std::vector<std::string> Arena()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 24; ++i)
        lines.push_back(i == 0 || i == 23 ? std::string(24, '#') : "#" + std::string(22, '.') + "#");
    return lines;
}

class BossFighterGlTest : public ::testing::Test {
protected:
    BossFighter* Start(bool arena, Vector2 at = {13, 13})
    {
        // The walls' tile pieces are hit-tested on their pictures: that needs the device.
        m_level.emplace(arena ? TestLevel::WithDevice : TestLevel::NoDevice);
        test = &*m_level;
        Tune();
        if (arena)
            test->Corners(Arena());
        test->PlaceAvatar(at + Vector2(0, 5));
        test->FileObject("BossFighter", GameTest::Placed("fighter", at));
        auto* fighter = GameTest::StartFight<BossFighter>(*test, "fighter");
        test->Avatar().StartInvincibility(); // hits only knock it back
        return fighter;
    }

    std::optional<TestLevel> m_level;
    TestLevel* test = nullptr;
};

TEST_F(BossFighterGlTest, WaitsUntilTriggeredAndEveryTriggerStartsTheFightMusic)
{
    BossFighter* fighter = Start(false);
    ASSERT_NE(fighter, nullptr);
    test->Avatar().SetPosition(fighter->GetPosition() + Vector2(2.5f, 0));
    test->Run(50);
    EXPECT_EQ(fighter->GetFighterState(), BossFighter::Waiting) << "not even a provoking avatar moves it";
    fighter->Trigger(nullptr);
    EXPECT_EQ(fighter->GetFighterState(), BossFighter::Circling);
    EXPECT_EQ(test->level->GetMusicMode(), 2);
    test->level->SetMusicMode(1);
    fighter->Trigger(nullptr);
    EXPECT_EQ(test->level->GetMusicMode(), 2);
    EXPECT_EQ(fighter->GetFighterState(), BossFighter::Circling);
}

// Heading 0 faces +x. The avatar provokes a charge strictly between 2 and 3 units away, and only
// in front (cosine above 0.4).
TEST_F(BossFighterGlTest, AChargeIsProvokedOnlyTwoToThreeUnitsAwayAndInFront)
{
    BossFighter* fighter = Start(false, {0, 0});
    struct Case {
        float distance;
        float degrees;
        bool provoked;
    } const cases[] = {
        {2.5f, 0.0f, true},   {2.9f, 60.0f, true},   {1.9f, 0.0f, false},  {3.1f, 0.0f, false},
        {2.5f, 180.0f, false}, {2.5f, 70.0f, false}, {2.5f, -60.0f, true}, {2.5f, 90.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("%.1f units at %.0f degrees", double(c.distance), double(c.degrees)));
        TestLevel local;
        Tune();
        local.PlaceAvatar(VectorFromAngle(c.degrees) * c.distance);
        local.FileObject("BossFighter", "\t\tName \"fighter\"\n");
        local.Start();
        auto* boss = dynamic_cast<BossFighter*>(local.level->FindObject("fighter"));
        boss->Trigger(nullptr);
        local.Frame();
        EXPECT_EQ(boss->GetFighterState(), c.provoked ? BossFighter::WindingUp : BossFighter::Circling);
    }
    (void)fighter;
}

// Runs frames until the check holds; the frames it took, or -1 past the limit.
template <class Check>
int Until(TestLevel& test, Check check, int limit = 3000)
{
    for (int frame = 0; frame < limit; ++frame) {
        if (check())
            return frame;
        test.Frame();
    }
    return check() ? limit : -1;
}

TEST_F(BossFighterGlTest, AChargeIntoTheAvatarHurtsItWithThePunchFactor)
{
    BossFighter* fighter = Start(false, {0, 0});
    Avatar& avatar = test->Avatar();
    avatar.SetPosition({2.5f, 0});
    fighter->Trigger(nullptr);
    ASSERT_GE(Until(*test, [&] { return fighter->GetFighterState() == BossFighter::Charging; }), 0);
    EXPECT_NEAR(fighter->GetVelocity().GetLength(), 7.0f, 0.2f);
    // Nothing brakes the charge until it meets the avatar.
    const float speed = fighter->GetVelocity().GetLength();
    test->Frame();
    if (fighter->GetFighterState() == BossFighter::Charging) {
        EXPECT_GE(fighter->GetVelocity().GetLength(), speed - 1e-4f);
    }
    Vector2 velocityAtHit;
    const int frames = Until(*test, [&] {
        velocityAtHit = avatar.GetVelocity();
        return fighter->GetFighterState() == BossFighter::HitAvatar;
    });
    ASSERT_GE(frames, 0);
    // Knocked back by EnemyHitForces[0] x 2.5 = 10, away from the fighter.
    EXPECT_NEAR(avatar.GetVelocity().GetLength(), 10.0f, 1.0f);
    EXPECT_GT(avatar.GetVelocity().Dot(avatar.GetPosition() - fighter->GetPosition()), 0.0f);
    EXPECT_NEAR(fighter->GetContactCooldown(), 0.3f, 1e-4f);
    // After "Boom" it recovers and circles again.
    EXPECT_GE(Until(*test, [&] { return fighter->GetFighterState() == BossFighter::Recovering; }), 0);
    EXPECT_GE(Until(*test, [&] { return fighter->GetFighterState() == BossFighter::Circling; }), 0);
}

// The charge misses (the avatar leaves its way) and ends at the arena's wall: crashed, then
// stunned for BossFighterStunningTime.
TEST_F(BossFighterGlTest, AChargeIntoAWallCrashesAndStuns)
{
    BossFighter* fighter = Start(true, {13, 13});
    Avatar& avatar = test->Avatar();
    avatar.SetPosition({15.5f, 13});
    fighter->Trigger(nullptr);
    ASSERT_GE(Until(*test, [&] { return fighter->GetFighterState() == BossFighter::Charging; }), 0);
    avatar.SetPosition({13, 20});
    ASSERT_GE(Until(*test, [&] { return fighter->GetFighterState() != BossFighter::Charging; }), 0);
    EXPECT_EQ(fighter->GetFighterState(), BossFighter::Crashed);
    EXPECT_GT(fighter->GetPosition().x, 22.0f) << "at the right wall";
    EXPECT_LT(fighter->GetVelocity().x, 0.0f) << "bounced off it";
    const int toStun = Until(*test, [&] { return fighter->GetFighterState() == BossFighter::Stunned; });
    ASSERT_GE(toStun, 0);
    const int stunned = Until(*test, [&] { return fighter->GetFighterState() != BossFighter::Stunned; });
    EXPECT_NEAR(stunned, 250, 2);
    EXPECT_EQ(fighter->GetFighterState(), BossFighter::Recovering);
}

// In open water a charge that meets nothing ends as a crash after five seconds.
TEST_F(BossFighterGlTest, AChargeThatMeetsNothingEndsAfterFiveSeconds)
{
    BossFighter* fighter = Start(false, {0, 0});
    Avatar& avatar = test->Avatar();
    avatar.SetPosition({2.5f, 0});
    fighter->Trigger(nullptr);
    ASSERT_GE(Until(*test, [&] { return fighter->GetFighterState() == BossFighter::Charging; }), 0);
    avatar.SetPosition({0, 50});
    const int frames = Until(*test, [&] { return fighter->GetFighterState() != BossFighter::Charging; });
    EXPECT_NEAR(frames, 500, 2);
    EXPECT_EQ(fighter->GetFighterState(), BossFighter::Crashed);
    EXPECT_TRUE(std::isfinite(fighter->GetPosition().x));
    EXPECT_LT(fighter->GetPosition().x, 40.0f);
}

// The scripted fight: the avatar stands in front of the circling fighter, leaves the way of the
// charge, and swims onto the stunned fighter with its ring formed. Returns the frame the level
// completed at, or -1.
int Fight(Level& level, std::vector<int>* music, int from = 0, int to = 12000)
{
    int mode = level.GetMusicMode();
    for (int frame = from; frame < to; ++frame) {
        auto* fighter = dynamic_cast<BossFighter*>(level.FindObject("fighter"));
        Avatar& avatar = *level.GetAvatar();
        if (frame == 0)
            fighter->Trigger(nullptr);
        const Vector2 at = fighter->GetPosition();
        const Vector2 toCentre = Vector2(13, 13) - at;
        const float length = toCentre.GetLength();
        const Vector2 inward = length > 0.5f ? toCentre * (1.0f / length) : VectorFromAngle(fighter->GetHeading());
        switch (fighter->GetFighterState()) {
        case BossFighter::Circling:
        case BossFighter::WindingUp:
            avatar.GetTrain().SetOrbitMode(false);
            avatar.SetPosition(at + inward * 2.5f);
            break;
        case BossFighter::Stunned:
            avatar.GetTrain().SetOrbitMode(true);
            avatar.SetPosition(at + inward * 0.3f);
            break;
        default:
            avatar.GetTrain().SetOrbitMode(false);
            avatar.SetPosition(at + Vector2(-inward.y, inward.x) * 4.0f);
            break;
        }
        level.Update(10);
        if (level.GetMusicMode() != mode && music)
            music->push_back(mode = level.GetMusicMode());
        if (level.IsFinished())
            return frame;
    }
    return -1;
}

TEST_F(BossFighterGlTest, SixHitsWithARingBeatItAndTheLevelEndsFiveSecondsLater)
{
    BossFighter* fighter = Start(true);
    std::vector<int> music;
    const int end = Fight(*test->level, &music);
    ASSERT_GE(end, 0) << "state " << fighter->GetFighterState() << ", hit points " << fighter->GetHitPoints();
    EXPECT_EQ(fighter->GetHitPoints(), 0);
    EXPECT_EQ(fighter->GetFighterState(), BossFighter::Beaten);
    EXPECT_EQ(test->level->GetHelperState().GetHelperLevel(HelperState::Fighter), 0);
    EXPECT_EQ(music, (std::vector<int>{2, 3}));
    // "LoveTap" comes before the check for all the helpers.
    std::vector<std::string> joining;
    for (const std::string& call : test->screen.calls)
        if (call.starts_with("PlayBanner") || call.starts_with("UnlockAchievement") ||
            call.starts_with("CheckAllHelpers"))
            joining.push_back(call);
    EXPECT_EQ(joining, (std::vector<std::string>{"PlayBanner FighterJoined", "UnlockAchievement LoveTap",
                                                 "CheckAllHelpersAchievement"}));
    EXPECT_FALSE(test->level->IsFailed());
}

// The damage groups show the hits taken: "One" after the first, up to "Five" after the fifth.
TEST_F(BossFighterGlTest, TheDamageGroupsShowTheHitsTaken)
{
    BossFighter* fighter = Start(true);
    Qel::Actor* body = fighter->GetBodyDamage();
    Qel::Actor* head = fighter->GetHeadDamage();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(head, nullptr);
    auto markerFrame = [](const Qel::Actor& group, const char* name) { return group.GetMarkers().Get(name)->frame; };
    const char* const names[] = {"One", "Two", "Three", "Four", "Five"};
    int hits = 6;
    int frame = 0;
    int beatenAt = -1;
    for (; frame < 12000 && beatenAt < 0; ++frame) {
        Fight(*test->level, nullptr, frame, frame + 1);
        if (fighter->GetHitPoints() != hits) {
            hits = fighter->GetHitPoints();
            if (hits > 0) {
                const int taken = 6 - hits;
                EXPECT_GE(body->GetFrame(), markerFrame(*body, names[taken - 1])) << taken;
                EXPECT_LT(body->GetFrame(), markerFrame(*body, names[taken - 1]) + 10) << taken;
                EXPECT_EQ(head->GetFrame(), body->GetFrame());
            } else {
                beatenAt = frame;
            }
        }
    }
    ASSERT_GE(beatenAt, 0);
    int completed = -1;
    for (int f = frame; f < frame + 1000 && completed < 0; ++f) {
        test->Frame();
        if (test->level->IsFinished())
            completed = f;
    }
    EXPECT_NEAR(completed - beatenAt, 500, 2);
}

// Saved mid-fight, the restored fight ends the same way.
TEST_F(BossFighterGlTest, ACheckpointMidFightGivesTheSameOutcome)
{
    int reference = -1;
    std::vector<int> referenceMusic;
    {
        TestLevel whole(TestLevel::WithDevice);
        Tune();
        whole.Corners(Arena());
        whole.PlaceAvatar({13, 18});
        whole.FileObject("BossFighter", "\t\tPosition [ 13.00000 13.00000 ]\n\t\tName \"fighter\"\n");
        Level& level = whole.Start();
        level.SetMusicMode(1);
        whole.Avatar().StartInvincibility();
        reference = Fight(level, &referenceMusic);
    }
    ASSERT_GE(reference, 0);

    BossFighter* fighter = Start(true);
    const int saveAt = 1500;
    std::vector<int> music;
    ASSERT_EQ(Fight(*test->level, &music, 0, saveAt), -1);
    const int hitsAtSave = fighter->GetHitPoints();
    EXPECT_LT(hitsAtSave, 6) << "saved mid-fight";
    EXPECT_GT(hitsAtSave, 0);
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(SaveCheckpoint(*test->level), error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossFighter*>(restored->FindObject("fighter"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetHitPoints(), hitsAtSave);
    EXPECT_EQ(back->GetFighterState(), fighter->GetFighterState());
    test->level.reset();
    const int end = Fight(*restored, &music, saveAt);
    ASSERT_GE(end, 0);
    EXPECT_EQ(music, referenceMusic);
    EXPECT_EQ(restored->GetHelperState().GetHelperLevel(HelperState::Fighter), 0);
    EXPECT_NEAR(end, reference, 300) << "a checkpoint rounds the fighter's motion to five decimals";
}

TEST_F(BossFighterGlTest, RestoredStatesAreCheckedAndAFighterWithoutHitPointsFallsAtTheNextHit)
{
    BossFighter* fighter = Start(true);
    const std::string text = SaveCheckpoint(*test->level);
    // The fighter's own fields: state 0, two timers, its hit points.
    const std::string fields = "\tfld 0\n\tfld 0.00000\n\tfld 0.00000\n\tfld 6\n";
    ASSERT_NE(text.find(fields), std::string::npos) << text;
    auto with = [&](const std::string& replacement) {
        std::string changed = text;
        changed.replace(changed.find(fields), fields.size(), replacement);
        return changed;
    };
    std::string error;
    EXPECT_EQ(RestoreCheckpoint(with("\tfld 9\n\tfld 0.00000\n\tfld 0.00000\n\tfld 6\n"), error), nullptr);
    EXPECT_NE(error.find("a fighter boss in state 9"), std::string::npos) << error;

    // Stunned with no hit points left: the next hit with a ring beats it.
    std::unique_ptr<Level> restored = RestoreCheckpoint(with("\tfld 6\n\tfld 0.00000\n\tfld 0.00000\n\tfld 0\n"), error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossFighter*>(restored->FindObject("fighter"));
    ASSERT_NE(back, nullptr);
    test->level.reset();
    Avatar& avatar = *restored->GetAvatar();
    avatar.GetTrain().SetOrbitMode(true);
    avatar.SetPosition(back->GetPosition() + Vector2(0.2f, 0));
    restored->Update(10);
    EXPECT_EQ(back->GetFighterState(), BossFighter::Beaten);
    (void)fighter;
}


// The whole fight by the mouse and the orbit key, at the game's speeds: the avatar leads three
// friends, waits in a corner of the arena for the fighter to charge, swims aside as the charge
// starts, forms its ring over the stunned fighter and swims into it, and opens the ring again to
// wait for the next charge. Played through, and saved and restored mid-fight: the outcome is the
// same.
TEST_F(BossFighterGlTest, APlayerWhoDodgesTheChargesBeatsIt)
{
    for (int saveAt : {-1, 2500}) {
        SCOPED_TRACE(saveAt);
        Start(true);
        GameTest::TuneTrainAtGameSpeeds();
        GameTest::AttachFriends(*test, 3, test->Avatar().GetPosition());
        auto orbit = [&](bool on) {
            if (test->Avatar().GetTrain().IsOrbitMode() != on) {
                test->Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "SPACE"));
                test->Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "SPACE"));
            }
        };
        dynamic_cast<BossFighter*>(test->level->FindObject("fighter"))->Trigger(nullptr);
        const Vector2 middle(13, 13);
        const Vector2 corner(4.5f, 4.5f);
        Vector2 dodge;
        int crashes = 0;
        int previous = BossFighter::Circling;
        int frame = 0;
        for (; frame < 20000 && !test->level->IsFinished(); ++frame) {
            if (frame == saveAt) {
                ASSERT_TRUE(GameTest::ResumeFromCheckpoint(*test));
            }
            auto* fighter = dynamic_cast<BossFighter*>(test->level->FindObject("fighter"));
            Avatar& avatar = test->Avatar();
            const int state = fighter->GetFighterState();
            if (state == BossFighter::Charging && previous != BossFighter::Charging) {
                // Aside, across the charge, towards the middle.
                const Vector2 v = fighter->GetVelocity();
                dodge = Vector2(-v.y, v.x) * (1.0f / std::max(v.GetLength(), 1e-3f));
                if (dodge.Dot(middle - avatar.GetPosition()) < 0.0f)
                    dodge = dodge * -1.0f;
            }
            if (state == BossFighter::Crashed && previous != BossFighter::Crashed)
                ++crashes;
            previous = state;
            Vector2 aim;
            if (state == BossFighter::Charging) {
                orbit(false);
                aim = avatar.GetPosition() + dodge;
            } else if (state == BossFighter::Stunned) {
                orbit(true);
                aim = fighter->GetPosition();
            } else {
                // It waits in a corner: a charge that misses it ends in the walls close by.
                orbit(false);
                aim = corner;
            }
            const Vector2 d = aim - avatar.GetPosition();
            test->pointer = d.GetLength() > 0.3f ? TestLevel::WindowCentre + d * (400.0f / d.GetLength())
                                                 : TestLevel::WindowCentre;
            test->Frame();
        }
        auto* fighter = dynamic_cast<BossFighter*>(test->level->FindObject("fighter"));
        EXPECT_TRUE(test->level->IsFinished()) << "hit points left " << fighter->GetHitPoints();
        EXPECT_EQ(fighter->GetFighterState(), BossFighter::Beaten);
        EXPECT_GE(crashes, 6);
        EXPECT_EQ(test->level->GetHelperState().GetHelperLevel(HelperState::Fighter), 0);
        EXPECT_LT(frame, 12000) << "a fight of two minutes at most";
        if (saveAt > 0) {
            EXPECT_GT(frame, saveAt + 500) << "saved mid-fight";
        }
        m_level.reset();
    }
}

} // namespace BossFighterTests
