// The chomper: its ambush from hiding to the lunge, the latch the avatar decides, the slowing of
// the chompers riding on the avatar, the shake-off, bullets, and every way the game has of
// touching a latched chomper (conversion, freezing, the avatar's death, a checkpoint), none of
// which may run its behaviour while latched or detach one that let go.

#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ChomperTests {

using GameTest::TestLevel;
using Qel::Vector2;

void ChomperVariables()
{
    g_vars.CreatureActivateDistance = 6.0f;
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
    g_vars.ChomperHitForce = 2.0f;
    g_vars.ChomperRoamSpeed = 1.0f;
    g_vars.ChomperAttackRadius = 3.0f;
    g_vars.ChomperRoamDeceleration = 2.0f;
    g_vars.ChomperRoamAcceleration = 0.5f;
    g_vars.ChomperAttackAcceleration = 8.0f;
    g_vars.ChomperAttackSpeed = 5.0f;
    g_vars.ChomperLoseTargetRadius = 6.0f;
}

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::unique_ptr<Level> Restore(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

const char* PhaseName(Chomper::Phase phase)
{
    static const char* const names[] = {"Hidden", "Alert", "Attack", "Calm", "Latched", "Befriended"};
    return names[phase];
}

// An open level with the avatar at the origin, standing still unless steered.
class ChomperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ChomperVariables();
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    Avatar& avatar() { return test.Avatar(); }
    Level& level() { return *test.level; }

    // Frames until the chomper is in the phase; false after the seconds.
    bool RunUntil(Chomper* chomper, Chomper::Phase phase, float seconds = 5.0f)
    {
        for (int frame = 0; frame < int(seconds * 100.0f) && chomper->GetPhase() != phase; ++frame)
            test.Frame();
        return chomper->GetPhase() == phase;
    }
    // A chomper two units off that has lunged and latched on.
    Chomper* Latched(const Vector2& at, const char* name)
    {
        auto* chomper = test.Add<Chomper>(at, name);
        EXPECT_TRUE(RunUntil(chomper, Chomper::Latched)) << name << " " << PhaseName(chomper->GetPhase());
        return chomper;
    }

    TestLevel test;
};

// The ambush as the phases it goes through, each with the second it began, while the test acts on
// the avatar when a phase begins.
TEST_F(ChomperTest, TheAmbushGoesFromHidingThroughTheLungeToTheLatchOrBackToHiding)
{
    struct Case {
        const char* what;
        // Called as each phase begins (and once at the start with Hidden).
        std::function<void(TestLevel&, Chomper&, Chomper::Phase)> act;
        std::vector<Chomper::Phase> phases;
    };
    const auto hideAt = [](Chomper::Phase when) {
        return [when](TestLevel& level, Chomper&, Chomper::Phase phase) {
            if (phase == when)
                level.Avatar().SetStealth(0.01f, true, 100.0f);
        };
    };
    // The avatar circles a friend in a ring wider than the chomper once it has shrunk.
    const auto weakerAt = [](Chomper::Phase when) {
        return [when](TestLevel& level, Chomper& chomper, Chomper::Phase phase) {
            if (phase == Chomper::Hidden && chomper.GetRadius() > 0.3f) {
                auto* stem = level.Add<Stem>({0, 0}, "ring");
                level.Avatar().AttachFriend(stem);
                level.Avatar().GetTrain().SetOrbitMode(true);
            }
            if (phase == when)
                chomper.SetRadius(0.2f);
        };
    };
    const Case cases[] = {
        {"close by: alert, lunge, latch", nullptr,
         {Chomper::Hidden, Chomper::Alert, Chomper::Attack, Chomper::Latched}},
        {"an avatar hidden from the start is never noticed", hideAt(Chomper::Hidden), {Chomper::Hidden}},
        {"hidden during the lunge: the chomper calms down and hides again", hideAt(Chomper::Attack),
         {Chomper::Hidden, Chomper::Alert, Chomper::Attack, Chomper::Calm, Chomper::Hidden}},
        {"hidden while it turns: the lunge starts and runs down", hideAt(Chomper::Alert),
         {Chomper::Hidden, Chomper::Alert, Chomper::Attack, Chomper::Calm, Chomper::Hidden}},
        {"weaker than the avatar: it keeps hiding", weakerAt(Chomper::Hidden), {Chomper::Hidden}},
        {"weaker when the lunge starts: it gives up at once", weakerAt(Chomper::Attack),
         {Chomper::Hidden, Chomper::Alert, Chomper::Attack, Chomper::Calm, Chomper::Hidden}},
    };
    for (const Case& c : cases) {
        TestLevel one;
        ChomperVariables();
        one.PlaceAvatar({0, 0});
        one.Start();
        auto* chomper = one.Add<Chomper>({2, 0}, "chomper");
        std::vector<Chomper::Phase> seen{chomper->GetPhase()};
        std::vector<float> began{0.0f};
        if (c.act)
            c.act(one, *chomper, Chomper::Hidden);
        for (int frame = 1; frame <= 500; ++frame) {
            one.Frame();
            if (chomper->GetPhase() != seen.back()) {
                seen.push_back(chomper->GetPhase());
                began.push_back(float(frame) * 0.01f);
                if (c.act)
                    c.act(one, *chomper, seen.back());
            }
        }
        std::string names;
        for (Chomper::Phase phase : seen)
            names += std::string(PhaseName(phase)) + " ";
        EXPECT_EQ(seen, c.phases) << c.what << ": " << names;
        if (seen.size() > 1) {
            // The pace of 1 runs down at 2 a second; activation takes the first frame.
            EXPECT_NEAR(began[1], 0.51f, 0.02f) << c.what;
        }
        if (seen.size() > 2) {
            // The alert waits for its animation (half a second) even when the turn is done.
            EXPECT_NEAR(began[2] - began[1], 0.5f, 0.06f) << c.what;
        }
        EXPECT_TRUE(std::isfinite(chomper->GetPosition().x) && std::isfinite(chomper->GetPosition().y)) << c.what;
    }
}

// After calming down, and after the shake-off, the chomper roams on at full pace with the avatar
// beside it until its alert cool-down has passed; only then does the pace run down.
TEST_F(ChomperTest, NoAlertWhileTheCooldownRuns)
{
    auto* chomper = test.Add<Chomper>({2, 0}, "chomper");
    ASSERT_TRUE(RunUntil(chomper, Chomper::Attack));
    avatar().SetStealth(0.01f, true, 100.0f);
    ASSERT_TRUE(RunUntil(chomper, Chomper::Calm));
    ASSERT_TRUE(RunUntil(chomper, Chomper::Hidden));
    avatar().SetStealth(0.01f, false, 0.0f);
    EXPECT_FLOAT_EQ(chomper->GetAlertCooldown(), 1.0f);
    EXPECT_FLOAT_EQ(chomper->GetPace(), 0.1f);
    int hiddenFrames = 0;
    while (chomper->GetPhase() == Chomper::Hidden && hiddenFrames < 500) {
        // Kept beside the avatar so that it is always within reach.
        chomper->SetPosition({1, 0});
        test.Frame();
        ++hiddenFrames;
        if (chomper->GetAlertCooldown() >= 0.0f) {
            ASSERT_EQ(chomper->GetPhase(), Chomper::Hidden) << "alerted during the cool-down";
        }
    }
    EXPECT_EQ(chomper->GetPhase(), Chomper::Alert);
    // One second of cool-down, in which the pace grew from 0.1 by 0.5 a second to 0.6, then the
    // pace runs down at 2 a second.
    EXPECT_NEAR(hiddenFrames * 0.01f, 1.0f + 0.6f / 2.0f, 0.03f);
}

// What a touch of the avatar does, by the chomper's phase: nothing while hidden, a latch while
// lunging, an ordinary hit (which kills an avatar without friends) otherwise.
TEST_F(ChomperTest, ATouchLatchesOnlyDuringTheLunge)
{
    enum Outcome { Nothing, Latch, Hit };
    struct Case {
        Chomper::Phase phase;
        Outcome outcome;
    };
    const Case cases[] = {{Chomper::Hidden, Nothing}, {Chomper::Alert, Hit}, {Chomper::Attack, Latch},
                          {Chomper::Calm, Hit}};
    for (const Case& c : cases) {
        TestLevel one;
        ChomperVariables();
        one.PlaceAvatar({0, 0});
        one.Start();
        auto* chomper = one.Add<Chomper>({2.5f, 0}, "chomper");
        if (c.phase == Chomper::Calm) {
            // The lunge runs down at an avatar hidden; the chomper calms, and the avatar shows again.
            for (int i = 0; i < 300 && chomper->GetPhase() != Chomper::Attack; ++i)
                one.Frame();
            one.Avatar().SetStealth(0.01f, true, 100.0f);
        }
        for (int i = 0; i < 500 && chomper->GetPhase() != c.phase; ++i)
            one.Frame();
        ASSERT_EQ(chomper->GetPhase(), c.phase) << PhaseName(c.phase);
        one.Avatar().SetStealth(0.01f, false, 0.0f);
        // Right on the avatar: a lunge there has no direction and must stay where it is.
        chomper->SetPosition({0, 0});
        const Vector2 velocity = one.Avatar().GetVelocity();
        one.Frame();
        const bool latched = chomper->GetPhase() == Chomper::Latched;
        const Outcome outcome = latched ? Latch : one.Avatar().IsDead() ? Hit : Nothing;
        EXPECT_EQ(outcome, c.outcome) << PhaseName(c.phase);
        EXPECT_EQ(chomper->IsInTrain(), latched) << PhaseName(c.phase);
        EXPECT_EQ(one.Avatar().GetLatchedEnemies().size(), latched ? 1u : 0u) << PhaseName(c.phase);
        EXPECT_TRUE(std::isfinite(chomper->GetPosition().x) && std::isfinite(chomper->GetPosition().y))
            << PhaseName(c.phase);
        if (c.outcome == Nothing) {
            EXPECT_EQ(one.Avatar().GetVelocity(), velocity) << "a hidden chomper bumps nothing";
            EXPECT_FALSE(one.Avatar().GetHurtTimer() > 0.0f);
        }
        if (c.outcome == Latch) {
            EXPECT_NEAR(one.Avatar().GetHurtTimer(), 0.05f * g_vars.ChomperHitForce, 0.011f);
        }
    }
}

// The latch costs no friend and no life, and the chomper rides at its place round the avatar.
TEST_F(ChomperTest, ALatchCostsNothingAndTheChomperRidesAlong)
{
    auto* stem = test.Add<Stem>({0.3f, 0}, "stem");
    test.Frame();
    ASSERT_TRUE(stem->IsInTrain());
    Chomper* chomper = Latched({0, 2}, "chomper");
    EXPECT_TRUE(stem->IsInTrain()) << "a latch costs no friend";
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 1);
    EXPECT_FALSE(avatar().IsDead());
    ASSERT_EQ(avatar().GetLatchedEnemies().size(), 1u);
    EXPECT_EQ(avatar().GetLatchedEnemies()[0].creature, chomper);
    // It slides onto its place 0.3 from the avatar in a quarter of a second, and stays there as
    // the avatar swims.
    test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RIGHT_ARROW"));
    test.Run(100);
    EXPECT_NEAR((chomper->GetPosition() - avatar().GetPosition()).GetLength(), 0.3f, 0.01f);
    EXPECT_GT(avatar().GetPosition().x, 0.5f);
    EXPECT_EQ(chomper->GetPhase(), Chomper::Latched);
    // Bullets do nothing to it while it rides.
    const float radius = chomper->GetRadius();
    EXPECT_TRUE(chomper->OnTailHit());
    EXPECT_EQ(chomper->GetRadius(), radius);
}

// Each latched chomper slows the avatar more, down to 0.35 of its speed with four.
TEST_F(ChomperTest, FourLatchedChompersHoldTheAvatarAtAThirdOfItsSpeed)
{
    const auto speedWith = [](int chompers) {
        TestLevel one;
        ChomperVariables();
        one.PlaceAvatar({0, 0});
        one.Start();
        std::vector<Chomper*> list;
        for (int i = 0; i < chompers; ++i)
            list.push_back(one.Add<Chomper>(VectorFromAngle(90.0f * float(i)) * 2.0f, "chomper"));
        for (int i = 0; i < 300 && int(one.Avatar().GetLatchedEnemies().size()) < chompers; ++i)
            one.Frame();
        EXPECT_EQ(int(one.Avatar().GetLatchedEnemies().size()), chompers);
        one.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "DOWN_ARROW"));
        one.Run(200);
        const float from = one.Avatar().GetPosition().y;
        one.Run(100);
        one.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "DOWN_ARROW"));
        return one.Avatar().GetPosition().y - from;
    };
    const float free = speedWith(0);
    ASSERT_GT(free, 1.0f);
    EXPECT_NEAR(speedWith(1) / free, 0.7f, 0.01f);
    EXPECT_NEAR(speedWith(4) / free, 0.35f, 0.01f);
}

// The shake-off lets go of the last chomper only: it hides, flees in panic and does not notice
// the avatar for four seconds.
TEST_F(ChomperTest, TheShakeOffDetachesTheLastChomper)
{
    Chomper* first = Latched({2, 0}, "first");
    Chomper* second = Latched({-2, 0}, "second");
    ASSERT_EQ(avatar().GetLatchedEnemies().size(), 2u);
    avatar().ShakeOffEnemies();
    EXPECT_EQ(second->GetPhase(), Chomper::Hidden);
    EXPECT_FALSE(second->IsInTrain());
    EXPECT_FLOAT_EQ(second->GetAlertCooldown(), 4.0f);
    EXPECT_FLOAT_EQ(second->GetPace(), 0.1f);
    EXPECT_FLOAT_EQ(second->GetPanicTimer(), 2.0f);
    EXPECT_FLOAT_EQ(second->GetPanicSpeed(), 3.0f);
    EXPECT_EQ(first->GetPhase(), Chomper::Latched);
    ASSERT_EQ(avatar().GetLatchedEnemies().size(), 1u);
    EXPECT_EQ(avatar().GetLatchedEnemies()[0].creature, first);
    // It flees on its own, harmless, and the avatar stays whole.
    const Vector2 at = second->GetPosition();
    test.Run(100);
    EXPECT_GT((second->GetPosition() - at).GetLength(), 0.5f);
    EXPECT_EQ(second->GetPhase(), Chomper::Hidden);
    EXPECT_FALSE(avatar().IsDead());

    // Shaking the keys does the same through the level.
    for (int i = 0; i < 20; ++i) {
        const char* key = i % 2 ? "LEFT_ARROW" : "RIGHT_ARROW";
        test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, key));
        test.Frame();
        test.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, key));
        test.Frame();
    }
    EXPECT_EQ(first->GetPhase(), Chomper::Hidden);
    EXPECT_TRUE(avatar().GetLatchedEnemies().empty());
}

// The seconds the keys take to shake a latched chomper off: from the avatar at rest, the left and
// right arrows take turns, each pressed as the other is released, every period milliseconds. The
// key events come as the game's input pump hands them over, at the start of the first frame after
// their time, the frames lasting the frame lengths given in turn, each advancing the level as the
// scene graph does (in steps of at most 49 ms). -1 when the chomper still holds on after three
// seconds.
double SecondsToShakeOff(int periodMs, const std::vector<int>& frameMs)
{
    TestLevel test;
    ChomperVariables();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* chomper = test.Add<Chomper>({2, 0}, "chomper");
    for (int frame = 0; frame < 500 && chomper->GetPhase() != Chomper::Latched; ++frame)
        test.Frame();
    EXPECT_EQ(chomper->GetPhase(), Chomper::Latched);
    const auto key = [&](Qel::InputEventType type, int turn) {
        test.Input(Qel::InputEvent(type, "KEYBOARD", 0, turn % 2 ? "RIGHT_ARROW" : "LEFT_ARROW"));
    };
    int turn = 0;
    int now = 0;
    for (size_t frame = 0; now < 3000; ++frame) {
        for (; turn * periodMs <= now; ++turn) {
            if (turn > 0)
                key(Qel::ButtonReleased, turn - 1);
            key(Qel::ButtonPressed, turn);
        }
        const int length = frameMs[frame % frameMs.size()];
        test.level->Advance(length);
        now += length;
        if (test.Avatar().GetLatchedEnemies().empty())
            return now / 1000.0;
    }
    return -1.0;
}

// Shaking free counts the changes of the keys' direction as their events come: the same rhythm
// frees the avatar at 15, 25, 30 and 100 frames a second and at frames of uneven lengths, where
// counting the direction once a frame missed the changes between two frames (at 15 frames a
// second, keys turned every 40 or 80 ms never freed it). A slow rhythm, ten changes of 2 a
// second, frees it at none.
TEST(ChomperShakeTest, TheSameKeyRhythmShakesAChomperOffAtAnyFrameRate)
{
    const struct {
        const char* rate;
        std::vector<int> frameMs;
    } rates[] = {
        {"15 frames a second", {67}},
        {"25 frames a second", {40}},
        {"30 frames a second", {33}},
        {"100 frames a second", {10}},
        {"uneven frames", {7, 61, 12, 45, 70, 24, 33, 9}},
    };
    for (const int periodMs : {40, 55, 80, 100}) {
        for (const auto& rate : rates) {
            const double seconds = SecondsToShakeOff(periodMs, rate.frameMs);
            EXPECT_GT(seconds, 0.0) << "keys turned every " << periodMs << " ms at " << rate.rate;
            EXPECT_LT(seconds, 1.5) << "keys turned every " << periodMs << " ms at " << rate.rate;
        }
    }
    for (const auto& rate : rates)
        EXPECT_EQ(SecondsToShakeOff(200, rate.frameMs), -1.0) << "keys turned every 200 ms at " << rate.rate;
}

// A default chomper turns friend at the fifth bullet: 0.34 less four hundredths is not yet below
// 0.3 in single precision.
TEST_F(ChomperTest, TheFifthBulletConvertsIt)
{
    auto* chomper = test.Add<Chomper>({5, 0}, "chomper");
    for (int hit = 1; hit <= 4; ++hit) {
        EXPECT_TRUE(chomper->OnTailHit());
        ASSERT_FALSE(chomper->IsFriend()) << "hit " << hit;
    }
    EXPECT_TRUE(chomper->OnTailHit());
    EXPECT_TRUE(chomper->IsFriend());
    EXPECT_EQ(chomper->GetPhase(), Chomper::Befriended);
    const float radius = chomper->GetRadius();
    EXPECT_TRUE(chomper->OnTailHit());
    EXPECT_EQ(chomper->GetRadius(), radius);
}

// Whatever happens to a latched chomper, its behaviour step never runs while latched and the
// shake-off never detaches one that let go: each route plays on for two seconds and shakes off.
TEST_F(ChomperTest, NoRouteRunsALatchedChomperOrDetachesAFreeOne)
{
    struct Case {
        const char* what;
        std::function<void(TestLevel&, Chomper&)> act;
        // Where the chomper ends, two seconds later and shaken off.
        Chomper::Phase after;
    };
    const Case cases[] = {
        {"converted while latched (a blast wave)",
         [](TestLevel&, Chomper& chomper) { chomper.BecomeFriend(0, nullptr, -1.0f); }, Chomper::Befriended},
        {"frozen while latched",
         [](TestLevel&, Chomper& chomper) { chomper.Freeze(0.25f, 1.0f, Creature::FrozenFull); }, Chomper::Hidden},
        {"the avatar dies with it latched", [](TestLevel& level, Chomper&) { level.Avatar().Die(); }, Chomper::Hidden},
        {"converted and shaken off in the same frame",
         [](TestLevel& level, Chomper& chomper) {
             chomper.BecomeFriend(0, nullptr, -1.0f);
             level.Avatar().ShakeOffEnemies();
         },
         Chomper::Befriended},
    };
    for (const Case& c : cases) {
        TestLevel one;
        ChomperVariables();
        one.PlaceAvatar({0, 0});
        one.Start();
        auto* chomper = one.Add<Chomper>({2, 0}, "chomper");
        for (int i = 0; i < 300 && chomper->GetPhase() != Chomper::Latched; ++i)
            one.Frame();
        ASSERT_EQ(chomper->GetPhase(), Chomper::Latched) << c.what;
        c.act(one, *chomper);
        one.Run(200);
        if (c.after == Chomper::Befriended) {
            EXPECT_TRUE(one.Avatar().GetLatchedEnemies().empty()) << c.what;
            EXPECT_TRUE(chomper->IsFriend()) << c.what;
        } else {
            EXPECT_EQ(chomper->GetPhase(), Chomper::Latched) << c.what << ": it rides on";
        }
        one.Avatar().ShakeOffEnemies();
        one.Run(50);
        EXPECT_EQ(chomper->GetPhase(), c.after) << c.what;
        EXPECT_TRUE(one.Avatar().GetLatchedEnemies().empty()) << c.what;
        // Riding only in the train (a friend may have joined it by now): otherwise it moves, is
        // drawn and touches on its own again.
        EXPECT_EQ(chomper->IsInTrain(), one.Avatar().GetTrain().GetFriendCount() == 1) << c.what;
    }
}

// A checkpoint keeps each phase: saved, restored and saved again it gives the same text, and a
// chomper restored latched rides on at its place round the avatar and can be shaken off.
TEST_F(ChomperTest, CheckpointsKeepEveryPhase)
{
    auto* chomper = test.Add<Chomper>({0, 2}, "chomper");
    auto* converted = test.Add<Chomper>({-5, 0}, "converted");
    for (int i = 0; i < 5; ++i)
        converted->OnTailHit();
    ASSERT_TRUE(converted->IsFriend());
    std::vector<Chomper::Phase> saved;
    const auto check = [&] {
        const std::string text = Save(level());
        std::string error;
        std::unique_ptr<Level> restored = Restore(text, error);
        ASSERT_NE(restored, nullptr) << PhaseName(chomper->GetPhase()) << ": " << error;
        EXPECT_EQ(Save(*restored), text) << PhaseName(chomper->GetPhase());
        auto* back = dynamic_cast<Chomper*>(restored->FindObject("chomper"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetPhase(), chomper->GetPhase());
        EXPECT_EQ(dynamic_cast<Chomper*>(restored->FindObject("converted"))->GetPhase(), Chomper::Befriended);
        saved.push_back(chomper->GetPhase());
    };
    check();
    for (Chomper::Phase phase : {Chomper::Alert, Chomper::Attack, Chomper::Latched}) {
        ASSERT_TRUE(RunUntil(chomper, phase)) << PhaseName(phase);
        check();
    }
    EXPECT_EQ(saved.size(), 4u);

    // Mid-latch, while it still slides onto its place: the restored level carries it on, on the
    // side of the avatar where it bit.
    const auto bearing = [&](const Chomper& latched) {
        const Vector2 d = latched.GetPosition() - avatar().GetPosition();
        return AngleDifference(avatar().GetAngle(), std::atan2(d.y, d.x) * 180.0f / 3.14159265f);
    };
    const float side = bearing(*chomper);
    ASSERT_NEAR(side, 90.0f, 1.0f);
    const std::string text = Save(level());
    std::string error;
    test.level = Restore(text, error);
    ASSERT_NE(test.level, nullptr) << error;
    auto* back = dynamic_cast<Chomper*>(level().FindObject("chomper"));
    ASSERT_EQ(avatar().GetLatchedEnemies().size(), 1u);
    EXPECT_EQ(avatar().GetLatchedEnemies()[0].creature, back);
    EXPECT_TRUE(back->IsInTrain());
    test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "UP_ARROW"));
    test.Run(100);
    EXPECT_NEAR((back->GetPosition() - avatar().GetPosition()).GetLength(), 0.3f, 0.01f)
        << "the restored chomper rides at " << back->GetPosition().x << ", " << back->GetPosition().y;
    EXPECT_NEAR(bearing(*back), side, 2.0f);
    avatar().ShakeOffEnemies();
    EXPECT_EQ(back->GetPhase(), Chomper::Hidden);

    // Calm, by way of a lunge that runs down at an avatar hidden.
    TestLevel other;
    ChomperVariables();
    other.PlaceAvatar({0, 0});
    other.Start();
    auto* calm = other.Add<Chomper>({2, 0}, "calm");
    for (int i = 0; i < 300 && calm->GetPhase() != Chomper::Attack; ++i)
        other.Frame();
    other.Avatar().SetStealth(0.01f, true, 100.0f);
    for (int i = 0; i < 500 && calm->GetPhase() != Chomper::Calm; ++i)
        other.Frame();
    ASSERT_EQ(calm->GetPhase(), Chomper::Calm);
    const std::string calmText = Save(*other.level);
    std::unique_ptr<Level> calmBack = Restore(calmText, error);
    ASSERT_NE(calmBack, nullptr) << error;
    EXPECT_EQ(Save(*calmBack), calmText);
    EXPECT_EQ(dynamic_cast<Chomper*>(calmBack->FindObject("calm"))->GetPhase(), Chomper::Calm);
}

// A checkpoint whose chomper cannot be is refused with its problem named.
TEST_F(ChomperTest, CheckpointsWithAnImpossibleChomperAreRefused)
{
    auto* chomper = test.Add<Chomper>({2, 0}, "chomper");
    ASSERT_TRUE(RunUntil(chomper, Chomper::Latched));
    const std::string text = Save(level());
    // The chomper's section ends with its state, pace and cool-down.
    const size_t section = text.rfind("\"Chomper\" {");
    ASSERT_NE(section, std::string::npos) << text;
    size_t state = text.find("}", section);
    for (int field = 0; field < 3 && state != std::string::npos; ++field)
        state = text.rfind("\tfld ", state - 1);
    ASSERT_NE(state, std::string::npos);
    ASSERT_EQ(text.compare(state, 7, "\tfld 4\n"), 0) << text.substr(section);
    struct Case {
        std::string from;
        std::string to;
        const char* problem;
    };
    const Case cases[] = {
        {"\tfld 4\n", "\tfld 9\n", "chomper state 9"},
        {"\tfld 4\n", "\tfld 5\n", "chomper state 5 for a enemy"},
    };
    for (const Case& c : cases) {
        std::string bad = text;
        bad.replace(state, c.from.size(), c.to);
        std::string error;
        EXPECT_EQ(Restore(bad, error), nullptr) << c.problem;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

// The two states no route of the game reaches stay fatal: a behaviour step while latched, and
// letting go of a chomper that is not latched.
TEST(ChomperDeathTest, ABehaviourStepWhileLatchedAndADetachOfAFreeChomperAreFatal)
{
    TestLevel test;
    ChomperVariables();
    test.PlaceAvatar({0, 0});
    test.Start();
    auto* free = test.Add<Chomper>({2, 0}, "free");
    EXPECT_DEATH(free->Detach(), "Assertion failed");
    for (int i = 0; i < 300 && free->GetPhase() != Chomper::Latched; ++i)
        test.Frame();
    ASSERT_EQ(free->GetPhase(), Chomper::Latched);
    EXPECT_DEATH(free->DoAI(0.01f), "Chomper::DoAI called during attached state!");
}

} // namespace ChomperTests
