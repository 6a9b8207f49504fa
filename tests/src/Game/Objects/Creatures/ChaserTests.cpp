// The chaser: it waits at its post, charges at free friends that come within reach so that they
// panic, calms down and swims home; bullets, and checkpoints of every phase.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Chaser.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace ChaserTests {

using GameTest::TestLevel;
using Qel::Vector2;

void ChaserVariables()
{
    g_vars.CreatureActivateDistance = 100.0f;
    g_vars.FriendRoamSpeed = 0.5f;
    g_vars.ChaserAttackRadius = 3.0f;
    g_vars.ChaserAttackTime = 1.5f;
    g_vars.ChaserAttackAcceleration = 10.0f;
    g_vars.ChaserAttackSpeed = 5.0f;
    g_vars.ChaserAttackDeceleration = 6.0f;
    g_vars.ChaserWaitBeforeReturnTime = 1.0f;
    g_vars.ChaserReturnAcceleration = 2.0f;
    g_vars.ChaserReturnSpeed = 1.5f;
    g_vars.FriendChasedPanicRadius = 1.5f;
    g_vars.FriendChasedPanicTime = 1.5f;
    g_vars.FriendChasedPanicSpeed = 3.0f;
}

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

bool Finite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// An open level; the avatar far off at (-30, 0), out of everyone's way. The chaser's post is at
// the origin.
class ChaserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ChaserVariables();
        test.PlaceAvatar({-30, 0});
        test.Start();
    }
    // A friend that stands still until chased.
    Stem* Friend(const Vector2& at, const char* name = "friend")
    {
        auto* stem = test.Add<Stem>(at, name);
        stem->SetMoveSpeed(0.0f);
        return stem;
    }
    // Frames until the phase, at most the seconds; the seconds it took, or -1.
    float RunUntil(Chaser* chaser, Chaser::Phase phase, float seconds = 6.0f)
    {
        for (int frame = 0; frame < int(seconds * 100.0f); ++frame) {
            if (chaser->GetPhase() == phase)
                return float(frame) * 0.01f;
            test.Frame();
        }
        return chaser->GetPhase() == phase ? seconds : -1.0f;
    }
    Avatar& avatar() { return test.Avatar(); }
    TestLevel test;
};

// The post is where its first behaviour step finds it (the frame that wakes it up runs none).
// The post holds it: pushed or moved while waiting, it is back at home the next frame. With no
// free friend about it never leaves.
TEST_F(ChaserTest, ItIsHeldAtHomeWhileWaiting)
{
    auto* chaser = test.Add<Chaser>({0, 0}, "chaser");
    test.Frame();
    EXPECT_FALSE(chaser->IsHomeSet());
    chaser->SetPosition({1, 2});
    test.Frame();
    EXPECT_TRUE(chaser->IsHomeSet());
    EXPECT_EQ(chaser->GetHome(), Vector2(1, 2));
    for (int i = 0; i < 300; ++i) {
        if (i % 50 == 0) {
            chaser->SetPosition({0.7f, -0.4f});
            chaser->AddPush(3.0f, 1.0f);
        }
        test.Frame();
        ASSERT_EQ(chaser->GetPosition(), Vector2(1, 2)) << "frame " << i;
        ASSERT_EQ(chaser->GetPhase(), Chaser::Ambush);
    }
}

// Which friends it charges at: only one that roams free and within reach.
TEST_F(ChaserTest, ItChargesOnlyAtAFreeFriendInReach)
{
    struct Case {
        const char* what;
        std::function<Creature*(TestLevel&)> place;
        bool charges;
    };
    const auto still = [](TestLevel& level, const Vector2& at) {
        auto* stem = level.Add<Stem>(at, "friend");
        stem->SetMoveSpeed(0.0f);
        return stem;
    };
    const Case cases[] = {
        {"a free friend in reach", [&](TestLevel& level) { return still(level, {2.5f, 0}); }, true},
        {"a free friend out of reach", [&](TestLevel& level) { return still(level, {3.1f, 0}); }, false},
        {"a friend being carried off", [&](TestLevel& level) {
             Creature* stem = still(level, {2.0f, 0});
             stem->SetCaught(true);
             return stem;
         }, false},
        {"a friend swimming into a house", [&](TestLevel& level) {
             Creature* stem = still(level, {2.0f, 0});
             auto* house = level.Add<FriendsHouse>({20, 20}, "house");
             house->SetCount(1);
             stem->SendToHouse(house);
             stem->SetMoveSpeed(0.0f);
             return stem;
         }, false},
        {"a friend in the avatar's train", [&](TestLevel& level) {
             Creature* stem = still(level, {2.0f, 0});
             level.Avatar().AttachFriend(stem);
             return stem;
         }, false},
    };
    for (const Case& c : cases) {
        TestLevel one;
        ChaserVariables();
        one.PlaceAvatar({-30, 0});
        one.Start();
        auto* chaser = one.Add<Chaser>({0, 0}, "chaser");
        Creature* target = c.place(one);
        for (int i = 0; i < 300 && chaser->GetPhase() == Chaser::Ambush; ++i)
            one.Frame();
        EXPECT_EQ(chaser->GetPhase() == Chaser::Charge, c.charges) << c.what;
        EXPECT_EQ(chaser->GetTarget(), c.charges ? target : nullptr) << c.what;
    }
}

// A whole round: the first scan 1 to 2 s after the start, the charge at the friend, which panics
// anew every frame it is within the panic distance, the calming down once the charge time is
// over, the wait, the swim home, and the next scan 1 to 2 s after coming home.
TEST_F(ChaserTest, ARoundFromThePostToTheChargeAndBackHome)
{
    auto* chaser = test.Add<Chaser>({0, 0}, "chaser");
    const float firstTimer = chaser->GetTimer();
    EXPECT_GE(firstTimer, 1.0f);
    EXPECT_LE(firstTimer, 2.0f);
    Stem* stem = Friend({2.0f, 0});
    const float scan = RunUntil(chaser, Chaser::Charge);
    // Activation takes the first frame.
    EXPECT_NEAR(scan, firstTimer + 0.01f, 0.015f);
    ASSERT_EQ(chaser->GetTarget(), stem);

    int panicking = 0;
    float charged = 0.0f;
    // The chaser measures the distance before it moves: in reach at the end of one frame, the
    // friend panics in the next.
    bool inReach = false;
    while (chaser->GetPhase() == Chaser::Charge && charged < 5.0f) {
        test.Frame();
        charged += 0.01f;
        if (inReach && chaser->GetPhase() == Chaser::Charge) {
            ++panicking;
            ASSERT_NEAR(stem->GetPanicTimer(), g_vars.FriendChasedPanicTime, 0.011f) << "panic not restarted";
        }
        inReach = (stem->GetPosition() - chaser->GetPosition()).GetLength() < g_vars.FriendChasedPanicRadius;
        EXPECT_LE(chaser->GetChargeSpeed(), 5.0f + 1e-4f);
    }
    EXPECT_GT(panicking, 10);
    EXPECT_EQ(chaser->GetPhase(), Chaser::CalmDown);
    EXPECT_EQ(chaser->GetTarget(), nullptr);
    // Charge time, then the full speed of 5 runs down at 6 a second.
    EXPECT_NEAR(charged, 1.5f + 5.0f / 6.0f, 0.03f);
    EXPECT_GT(chaser->GetPosition().GetLength(), 1.0f) << "it went after the friend";

    EXPECT_NEAR(RunUntil(chaser, Chaser::Returning), 1.0f, 0.015f);
    const float home = RunUntil(chaser, Chaser::Ambush, 20.0f);
    ASSERT_GT(home, 0.0f);
    EXPECT_EQ(chaser->GetPosition(), Vector2(0, 0));
    EXPECT_GE(chaser->GetTimer(), 1.0f);
    EXPECT_LE(chaser->GetTimer(), 2.0f);
    // The friend is back in reach: the next scan comes after the timer drawn at home.
    stem->SetPosition({2.0f, 0});
    const float timer = chaser->GetTimer();
    EXPECT_NEAR(RunUntil(chaser, Chaser::Charge), timer, 0.015f);
}

// A target that stops being a free friend mid-charge is followed while the speed runs down; one
// that leaves the level is let go at once.
TEST_F(ChaserTest, ATargetLostMidChargeEndsTheCharge)
{
    struct Case {
        const char* what;
        std::function<void(TestLevel&, Stem&)> take;
        bool followed;
    };
    const Case cases[] = {
        {"collected by the avatar", [](TestLevel& level, Stem& stem) { level.Avatar().AttachFriend(&stem); }, true},
        {"caught by another creature", [](TestLevel&, Stem& stem) { stem.SetCaught(true); }, true},
        {"taken out of the level", [](TestLevel&, Stem& stem) { stem.Remove(); }, false},
    };
    for (const Case& c : cases) {
        TestLevel one;
        ChaserVariables();
        one.PlaceAvatar({-30, 0});
        one.Start();
        auto* chaser = one.Add<Chaser>({0, 0}, "chaser");
        auto* stem = one.Add<Stem>({2.5f, 0}, "friend");
        stem->SetMoveSpeed(0.0f);
        for (int i = 0; i < 300 && chaser->GetPhase() != Chaser::Charge; ++i)
            one.Frame();
        one.Run(30);
        ASSERT_EQ(chaser->GetPhase(), Chaser::Charge) << c.what;
        const float speed = chaser->GetChargeSpeed();
        ASSERT_GT(speed, 1.0f);
        c.take(one, *stem);
        one.Frame();
        if (c.followed) {
            EXPECT_EQ(chaser->GetPhase(), Chaser::Charge) << c.what;
            EXPECT_LT(chaser->GetChargeSpeed(), speed) << c.what;
            for (int i = 0; i < 200 && chaser->GetPhase() == Chaser::Charge; ++i)
                one.Frame();
        }
        EXPECT_EQ(chaser->GetPhase(), Chaser::CalmDown) << c.what;
        EXPECT_EQ(chaser->GetTarget(), nullptr) << c.what;
        EXPECT_TRUE(Finite(chaser->GetPosition())) << c.what;
    }
}

// Nothing makes it lose its place: a charge at a friend right on top of it, and a return home
// that has no speed to give.
TEST_F(ChaserTest, ZeroDistancesKeepItsPositionFinite)
{
    auto* chaser = test.Add<Chaser>({0, 0}, "chaser");
    Stem* stem = Friend({0, 0});
    ASSERT_GT(RunUntil(chaser, Chaser::Charge), 0.0f);
    for (int i = 0; i < 10; ++i) {
        stem->SetPosition(chaser->GetPosition());
        test.Frame();
        ASSERT_TRUE(Finite(chaser->GetPosition()));
    }
    stem->Remove();
    // It waits and returns home without a step: at its post it is home.
    g_vars.ChaserReturnAcceleration = 0.0f;
    chaser->SetPosition({0, 0});
    ASSERT_GT(RunUntil(chaser, Chaser::Returning), 0.0f);
    chaser->SetPosition({0, 0});
    test.Frame();
    EXPECT_EQ(chaser->GetPhase(), Chaser::Ambush);
    EXPECT_EQ(chaser->GetPosition(), Vector2(0, 0));
}

// A default chaser turns friend at the fifteenth bullet, and then wanders as friends do.
TEST_F(ChaserTest, TheFifteenthBulletConvertsIt)
{
    auto* chaser = test.Add<Chaser>({0, 0}, "chaser");
    for (int hit = 1; hit <= 14; ++hit) {
        EXPECT_TRUE(chaser->OnTailHit());
        ASSERT_FALSE(chaser->IsFriend()) << "hit " << hit;
    }
    EXPECT_TRUE(chaser->OnTailHit());
    EXPECT_TRUE(chaser->IsFriend());
    EXPECT_EQ(chaser->GetPhase(), Chaser::Befriended);
    chaser->SetMoveSpeed(1.0f);
    test.Run(100);
    EXPECT_NE(chaser->GetPosition(), Vector2(0, 0)) << "a friend is not held at the post";
}

// Saved, restored and saved again, each phase gives the same text, the target kept; a phase the
// chaser does not have is refused.
TEST_F(ChaserTest, CheckpointsKeepEveryPhase)
{
    auto* chaser = test.Add<Chaser>({0, 0}, "chaser");
    auto* converted = test.Add<Chaser>({-10, 5}, "converted");
    for (int i = 0; i < 15; ++i)
        converted->OnTailHit();
    Friend({2.0f, 0});
    int checked = 0;
    for (Chaser::Phase phase : {Chaser::Ambush, Chaser::Charge, Chaser::CalmDown, Chaser::Returning}) {
        ASSERT_GE(RunUntil(chaser, phase, 20.0f), 0.0f);
        const std::string text = Save(*test.level);
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        std::string error;
        std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
        ASSERT_NE(restored, nullptr) << error;
        EXPECT_EQ(Save(*restored), text) << phase;
        auto* back = dynamic_cast<Chaser*>(restored->FindObject("chaser"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetPhase(), phase);
        EXPECT_EQ(back->GetTarget(), phase == Chaser::Charge ? restored->FindObject("friend") : nullptr);
        EXPECT_EQ(dynamic_cast<Chaser*>(restored->FindObject("converted"))->GetPhase(), Chaser::Befriended);
        ++checked;
        if (phase == Chaser::Charge) {
            // The chaser's section: state, speed, timer, target, home and home set end it.
            const size_t section = text.find("\"Chaser\" {");
            ASSERT_NE(section, std::string::npos);
            size_t state = text.find("}", section);
            for (int field = 0; field < 6; ++field)
                state = text.rfind("\tfld ", state - 1);
            ASSERT_EQ(text.compare(state, 7, "\tfld 1\n"), 0) << text.substr(section, 300);
            std::string bad = text;
            bad.replace(state, 7, "\tfld 7\n");
            Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
            EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
            EXPECT_NE(error.find("chaser state 7"), std::string::npos) << error;
        }
    }
    EXPECT_EQ(checked, 4);
}

} // namespace ChaserTests
