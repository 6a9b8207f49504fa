// The crab: where it stands at spawn and the stretch of wall it measures, its walks and turns,
// walking towards the avatar (or away), the claws' attack that hits at most once, bullets, and its
// checkpoint.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Crab.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CrabTests {

using GameTest::TestLevel;
using Qel::Vector2;

// A closed cave of 7 x 4 cells of water: the floor's straight cells run from x 2 to 8 at y 5..6,
// the ceiling's at y 1..2, the left wall's from y 2 to 5 at x 1..2, the right wall's at x 8..9.
// One rock corner stands in the water at (5, 4), making the cells round it slopes.
const std::vector<std::string> kCave = {
    "#########",
    "#.......#",
    "#.......#",
    "#...#...#",
    "#.......#",
    "#########",
};

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::unique_ptr<Level> Load(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

void CrabVariables()
{
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.CrabWaitTimeRange = {0.3f};
    g_vars.CrabMoveTimeRange = {1.0f};
    g_vars.CrabTimeBetweenAttacksRange = {1.0f};
    g_vars.CrabMoveSpeed = 1.0f;
    g_vars.CrabAttackDistance = 0.6f;
    g_vars.CrabClawPunchFactor = 1.5f;
    g_vars.EnemyHitForces = {1.0f};
    g_vars.FriendRoamSpeed = 0.5f;
}

// Friends and the tile pieces' hit tests need the graphics device: the suite runs on it.
class CrabGlTest : public ::testing::Test {
protected:
    // A fresh harness on the cave (or the picture given), with the crab's tuning; a test changes
    // g_vars after this and before Start.
    TestLevel& Make(const std::vector<std::string>& corners = kCave)
    {
        harness.reset();
        harness.emplace(TestLevel::WithDevice);
        CrabVariables();
        harness->Corners(corners);
        return *harness;
    }

    void SetUp() override { Make(); }

    Level& Start(const Vector2& avatar)
    {
        test().PlaceAvatar(avatar);
        return test().Start();
    }

    TestLevel& test() { return *harness; }
    Avatar& avatar() { return test().Avatar(); }

    // Friends in the avatar's chain: each hit on the avatar costs one.
    void ChainFriends(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* stem = test().Add<Stem>(avatar().GetPosition() + Vector2(-0.3f * float(i + 1), -1.0f),
                                          "friend" + std::to_string(i));
            avatar().AttachFriend(stem);
        }
        ASSERT_EQ(avatar().GetTrain().GetFriendCount(), count);
    }

    std::optional<TestLevel> harness;
};

TEST_F(CrabGlTest, StandsOnAStraightWallAndMeasuresIt)
{
    struct Case {
        const char* what;
        Vector2 at;
        int32_t mask;
        float heading;
        Vector2 origin;
        float offset;
        float length;
    };
    const Case cases[] = {
        {"floor", {4.5f, 5.3f}, Crab::FloorMask, -90.0f, {2.0f, 5.3f}, 2.5f, 6.0f},
        {"ceiling", {3.25f, 1.7f}, Crab::CeilingMask, 90.0f, {2.0f, 1.7f}, 1.25f, 6.0f},
        {"left wall", {1.7f, 2.5f}, Crab::LeftWallMask, 0.0f, {1.7f, 2.0f}, 0.5f, 3.0f},
        {"right wall", {8.3f, 4.75f}, Crab::RightWallMask, 180.0f, {8.3f, 2.0f}, 2.75f, 3.0f},
    };
    Start({6.5f, 2.5f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* crab = test().Add<Crab>(c.at, c.what);
        EXPECT_EQ(crab->GetCrabState(), Crab::Waiting);
        EXPECT_EQ(crab->GetWallMask(), c.mask);
        EXPECT_NEAR(crab->GetHeading(), c.heading, 1e-4f);
        EXPECT_NEAR(crab->GetOrigin().x, c.origin.x, 1e-5f);
        EXPECT_NEAR(crab->GetOrigin().y, c.origin.y, 1e-5f);
        EXPECT_NEAR(crab->GetOffset(), c.offset, 1e-5f);
        EXPECT_NEAR(crab->GetLength(), c.length, 1e-5f);
        EXPECT_FLOAT_EQ(crab->GetStateTimer(), 0.3f);
        const Vector2 n(float(Crab::WallNormal(c.mask).x), float(Crab::WallNormal(c.mask).y));
        EXPECT_NEAR(n.x, std::cos(c.heading / 57.2957795f), 1e-5f) << "it stands with its back to the wall";
        EXPECT_NEAR(n.y, std::sin(c.heading / 57.2957795f), 1e-5f);
        crab->Remove();
    }
}

TEST_F(CrabGlTest, ACornerASlopeOrOpenWaterNeverMovesIt)
{
    struct Case {
        const char* what;
        Vector2 at;
        int32_t mask;
    };
    const Case cases[] = {
        {"corner", {1.5f, 1.5f}, 7},
        {"slope", {4.5f, 3.5f}, 8},
        {"open water", {6.5f, 2.5f}, 0},
    };
    Start({6.5f, 4.0f});
    std::vector<Crab*> crabs;
    for (const Case& c : cases) {
        auto* crab = test().Add<Crab>(c.at, c.what);
        EXPECT_EQ(crab->GetCrabState(), Crab::NotPlaced) << c.what;
        EXPECT_EQ(crab->GetWallMask(), c.mask) << c.what;
        crabs.push_back(crab);
    }
    test().Run(500);
    for (size_t i = 0; i < crabs.size(); ++i) {
        EXPECT_EQ(crabs[i]->GetPosition(), cases[i].at) << cases[i].what;
        EXPECT_EQ(crabs[i]->GetCrabState(), Crab::NotPlaced) << cases[i].what;
    }
}

TEST_F(CrabGlTest, WithoutATileGridItIsNotPlaced)
{
    test().Corners({});
    Start({0.0f, 0.0f});
    auto* crab = test().Add<Crab>({3.0f, 0.0f}, "crab");
    EXPECT_EQ(crab->GetCrabState(), Crab::NotPlaced);
    test().Run(200);
    EXPECT_EQ(crab->GetPosition(), Vector2(3.0f, 0.0f));
}

// The wait and walk times: one value is that value, two a random value between them, none 0.
TEST_F(CrabGlTest, TheTuningListsGiveTheirTimes)
{
    Start({6.5f, 2.5f});
    struct Case {
        std::vector<float> list;
        float low, high;
    };
    const Case cases[] = {{{}, 0.0f, 0.0f}, {{1.5f}, 1.5f, 1.5f}, {{1.0f, 2.0f}, 1.0f, 2.0f}, {{2.0f, 3.0f, 9.0f}, 2.0f, 3.0f}};
    for (const Case& c : cases) {
        g_vars.CrabWaitTimeRange = c.list;
        auto* crab = test().Add<Crab>({4.5f, 5.3f}, "crab");
        EXPECT_GE(crab->GetStateTimer(), c.low) << c.list.size();
        EXPECT_LE(crab->GetStateTimer(), c.high) << c.list.size();
        crab->Remove();
    }
}

// Alone, it walks the whole segment, turns at both ends and never leaves it.
TEST_F(CrabGlTest, WalksTheSegmentAndTurnsAtItsEnds)
{
    g_vars.CrabWaitTimeRange = {0.05f};
    g_vars.CrabMoveTimeRange = {20.0f};
    g_vars.CrabMoveSpeed = 2.0f;
    // The avatar far off at the cave's other end, out of the crab's notice.
    Start({7.5f, 1.9f});
    auto* crab = test().Add<Crab>({4.5f, 5.3f}, "crab");
    float lowest = 10.0f, highest = 0.0f;
    int turns = 0;
    int32_t last = crab->GetCrabState();
    for (int i = 0; i < 1500; ++i) {
        test().Frame();
        ASSERT_GE(crab->GetOffset(), 0.0f);
        ASSERT_LE(crab->GetOffset(), crab->GetLength());
        EXPECT_FLOAT_EQ(crab->GetPosition().y, 5.3f);
        EXPECT_NEAR(crab->GetPosition().x, 2.0f + crab->GetOffset(), 1e-5f);
        lowest = std::min(lowest, crab->GetPosition().x);
        highest = std::max(highest, crab->GetPosition().x);
        const int32_t state = crab->GetCrabState();
        if ((last == Crab::Forward && state == Crab::Back) || (last == Crab::Back && state == Crab::Forward))
            ++turns;
        last = state;
    }
    EXPECT_FLOAT_EQ(lowest, 2.0f);
    EXPECT_FLOAT_EQ(highest, 8.0f);
    EXPECT_GE(turns, 2);
}

TEST_F(CrabGlTest, ASegmentOfOneCellIsWalkedAcross)
{
    // A floor one cell wide, between two rock steps.
    test().Corners({"#######", "#.....#", "#.....#", "#..#..#", "#######"});
    g_vars.CrabWaitTimeRange = {0.05f};
    g_vars.CrabMoveTimeRange = {20.0f};
    Start({2.5f, 2.5f});
    auto* crab = test().Add<Crab>({5.5f, 4.3f}, "crab");
    ASSERT_EQ(crab->GetWallMask(), Crab::FloorMask);
    ASSERT_FLOAT_EQ(crab->GetLength(), 1.0f);
    float lowest = 10.0f, highest = 0.0f;
    for (int i = 0; i < 600; ++i) {
        test().Frame();
        lowest = std::min(lowest, crab->GetPosition().x);
        highest = std::max(highest, crab->GetPosition().x);
    }
    EXPECT_FLOAT_EQ(lowest, 5.0f);
    EXPECT_FLOAT_EQ(highest, 6.0f);
}

// Near the avatar it walks towards it along the wall, and away while weaker.
TEST_F(CrabGlTest, WalksTowardsTheAvatarOrAwayWhenWeaker)
{
    for (const bool weaker : {false, true}) {
        SCOPED_TRACE(weaker ? "weaker" : "stronger");
        TestLevel& local = Make();
        g_vars.CrabWaitTimeRange = {0.05f};
        g_vars.CrabMoveTimeRange = {0.5f};
        g_vars.CrabAttackDistance = -10.0f; // no attacks here
        local.PlaceAvatar({6.4f, 4.3f});
        local.Start();
        if (weaker) {
            auto* stem = local.Add<Stem>({6.0f, 4.3f}, "friend");
            local.Avatar().AttachFriend(stem);
            local.Avatar().GetTrain().SetOrbitMode(true);
        }
        auto* crab = local.Add<Crab>({4.5f, 5.3f}, "crab");
        crab->SetRadius(weaker ? 0.1f : 0.36f);
        ASSERT_EQ(crab->IsWeakerThanAvatar(local.Avatar()), weaker);
        std::vector<int32_t> walks;
        for (int i = 0; i < 300; ++i) {
            const int32_t before = crab->GetCrabState();
            local.Frame();
            if (before == Crab::Waiting && crab->GetCrabState() != Crab::Waiting)
                walks.push_back(crab->GetCrabState());
        }
        ASSERT_FALSE(walks.empty());
        EXPECT_EQ(walks.front(), weaker ? Crab::Back : Crab::Forward);
        if (weaker) {
            EXPECT_LT(crab->GetPosition().x, 4.5f);
        } else {
            EXPECT_GT(crab->GetPosition().x, 4.5f);
        }
    }
}

// An attack whose claws do not reach does no harm; one that reaches hits once, with the claw's
// force. A crab whose Speed is 0.1 or less stays put but still attacks.
TEST_F(CrabGlTest, AnAttackHitsAtMostOnceAndOnlyWhenAClawReaches)
{
    struct Case {
        const char* what;
        Vector2 avatar; // from the crab
        float speed;
        int hits;
    };
    const Case cases[] = {
        {"above, out of the claws' reach", {0.0f, -1.0f}, 1.0f, 0},
        {"beside the right claw", {0.66f, -0.1f}, 1.0f, 1},
        {"beside the left claw", {-0.66f, -0.1f}, 1.0f, 1},
        {"beside the right claw of a still crab", {0.66f, -0.1f}, 0.1f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLevel& local = Make();
        g_vars.CrabWaitTimeRange = {100.0f};
        g_vars.CrabTimeBetweenAttacksRange = {100.0f};
        const Vector2 at(4.5f, 5.3f);
        local.PlaceAvatar(at + c.avatar);
        local.Start();
        for (int i = 0; i < 5; ++i) {
            auto* stem = local.Add<Stem>({2.5f + 0.3f * float(i), 2.0f}, "friend" + std::to_string(i));
            local.Avatar().AttachFriend(stem);
        }
        auto* crab = local.Add<Crab>(at, "crab");
        crab->SetSpeed(c.speed);
        ASSERT_LT((local.Avatar().GetPosition() - crab->GetPosition()).GetLength(),
                  local.Avatar().GetOrbitRadius() + g_vars.CrabAttackDistance + crab->GetRadius());
        int attacks = 0;
        // Each attack sets the pause before the next one.
        for (int i = 0; i < 100; ++i) {
            const float timer = crab->GetAttackTimer();
            local.Frame();
            if (crab->GetAttackTimer() > timer)
                ++attacks;
        }
        EXPECT_EQ(attacks, 1);
        EXPECT_FALSE(crab->IsAttacking());
        EXPECT_EQ(5 - local.Avatar().GetTrain().GetFriendCount(), c.hits);
        EXPECT_EQ(crab->GetPosition(), at);
        if (c.speed <= 0.1f) {
            local.Run(400);
            EXPECT_EQ(crab->GetPosition(), at) << "too slow to walk";
            EXPECT_EQ(crab->GetCrabState(), Crab::Waiting);
        }
    }
}

// With the default radius the fourteenth bullet converts it; a friend crab takes no more.
TEST_F(CrabGlTest, TheFourteenthBulletConvertsIt)
{
    Start({6.5f, 2.5f});
    auto* crab = test().Add<Crab>({4.5f, 5.3f}, "crab");
    test().Frame();
    for (int i = 0; i < 13; ++i)
        ASSERT_TRUE(crab->OnTailHit());
    EXPECT_FALSE(crab->IsFriend());
    EXPECT_TRUE(crab->OnTailHit());
    EXPECT_TRUE(crab->IsFriend());
    EXPECT_EQ(crab->GetCrabState(), Crab::FriendState);
    const float radius = crab->GetRadius();
    EXPECT_TRUE(crab->OnTailHit());
    EXPECT_EQ(crab->GetRadius(), radius);
    test().Run(100);
}

// Saved, read and saved again the state is the same in every state; bad values are refused.
TEST_F(CrabGlTest, CheckpointKeepsEveryStateAndRefusesBadOnes)
{
    g_vars.CrabWaitTimeRange = {0.05f};
    g_vars.CrabMoveTimeRange = {20.0f};
    Start({7.5f, 1.9f});
    auto* unplaced = test().Add<Crab>({6.5f, 2.5f}, "unplaced");
    auto* waiting = test().Add<Crab>({4.5f, 1.7f}, "waiting");
    waiting->SetSpeed(0.0f);
    auto* walking = test().Add<Crab>({4.5f, 5.3f}, "walking");
    auto* befriended = test().Add<Crab>({1.7f, 3.0f}, "befriended");
    test().Frame();
    befriended->BecomeFriend(0, nullptr, -1.0f);
    test().Run(30);
    ASSERT_EQ(unplaced->GetCrabState(), Crab::NotPlaced);
    ASSERT_EQ(waiting->GetCrabState(), Crab::Waiting);
    ASSERT_EQ(befriended->GetCrabState(), Crab::FriendState);
    bool forward = false, back = false;
    for (int i = 0; i < 2000 && !(forward && back); ++i) {
        test().Frame();
        const int32_t state = walking->GetCrabState();
        if (state != Crab::Forward && state != Crab::Back)
            continue;
        bool& seen = state == Crab::Forward ? forward : back;
        if (seen)
            continue;
        seen = true;
        SCOPED_TRACE(state);
        const std::string text = Save(*test().level);
        std::string error;
        std::unique_ptr<Level> restored = Load(text, error);
        ASSERT_NE(restored, nullptr) << error;
        EXPECT_EQ(Save(*restored), text);
        auto* back = dynamic_cast<Crab*>(restored->FindObject("walking"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetCrabState(), state);
        EXPECT_EQ(back->GetOrigin(), walking->GetOrigin());
        EXPECT_EQ(back->GetOffset(), walking->GetOffset());
        for (int f = 0; f < 100; ++f)
            restored->Update(10);
    }
    ASSERT_TRUE(forward && back);

    const std::string text = Save(*test().level);
    // The walking crab's state and mask, as the writer puts them.
    const std::string fields = Qel::Sprintf("\tfld %d\n\tfld %d\n\tfld [ %.5f %.5f ]\n", walking->GetCrabState(),
                                            Crab::FloorMask, double(walking->GetOrigin().x),
                                            double(walking->GetOrigin().y));
    const size_t at = text.find(fields);
    ASSERT_NE(at, std::string::npos) << text;
    struct Bad {
        const char* state;
        const char* mask;
        const char* message;
    };
    const Bad bads[] = {{"5", "12", "a crab in state 5"},
                        {"4", "12", "a crab in state 4 for a enemy"},
                        {"2", "7", "a walking crab on corner mask 7"},
                        {"2", "16", "a crab on corner mask 16"}};
    for (const Bad& bad : bads) {
        std::string broken = text;
        broken.replace(at, fields.find("\tfld [") , std::string("\tfld ") + bad.state + "\n\tfld " + bad.mask + "\n");
        std::string error;
        EXPECT_EQ(Load(broken, error), nullptr) << bad.message;
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

} // namespace CrabTests
