// The Swimmer helper in a running level: its roaming ring, the coins it fetches by upgrade level
// and view, the nearby coin it falls back to, the avatar's speed level, objects leaving while it
// scans, and its checkpoint state.

#include "Support/DemoData.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperState.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Helpers/Swimmer.h"
#include "src/Game/Objects/Props/Coin.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>

namespace SwimmerTests {

using GameTest::TestLevel;
using Qel::Vector2;

std::string Save(Level& level)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

std::unique_ptr<Level> Restore(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

class SwimmerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CoinScale = {0.8f, 1.0f, 1.3f};
        g_vars.CoinCost = {1, 5, 10};
        g_vars.PickCoinScore = {10, 50, 100};
        test.PlaceAvatar({0, 0});
        test.Start();
    }

    Swimmer* Make(int level)
    {
        test.level->SetHelper(Swimmer::Kind, level);
        return dynamic_cast<Swimmer*>(test.level->GetCurrentHelper());
    }
    Coin* AddCoin(const Vector2& at, int size)
    {
        auto* coin = new Coin;
        coin->SetPosition(at);
        coin->SetSize(CoinSize{size});
        test.level->AddObject(coin);
        return coin;
    }
    bool RunUntil(const std::function<bool()>& done, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            test.Frame();
        }
        return done();
    }
    Avatar& avatar() { return test.Avatar(); }

    TestLevel test;
};

TEST_F(SwimmerTest, RoamOffsetsStayWithinTheirRing)
{
    Swimmer* swimmer = Make(0);
    ASSERT_NE(swimmer, nullptr);
    int offsets = 0;
    Vector2 last = swimmer->GetRoamOffset();
    for (int frame = 0; frame < 6000; ++frame) {
        test.Frame();
        const Vector2 offset = swimmer->GetRoamOffset();
        if (offset.x == last.x && offset.y == last.y)
            continue;
        ++offsets;
        last = offset;
        const float length = offset.GetLength();
        EXPECT_GE(length, 0.4f - 1e-5f);
        EXPECT_LE(length, 1.4f + 1e-5f);
        EXPECT_LT((swimmer->GetGoalPoint() - avatar().GetPosition() - offset).GetLength(), 1e-4f);
    }
    EXPECT_GE(offsets, 10);
    EXPECT_EQ(swimmer->GetSwimmerState(), Swimmer::Roaming);
}

// Which coins in view a Swimmer of each level fetches: level 0 large ones only, level 1 medium
// and large, level 2 any; never one out of view.
TEST_F(SwimmerTest, ItFetchesOnlyCoinsInViewThatSuitItsLevel)
{
    struct Case {
        int level;
        int size;
        bool inView;
        bool fetched;
    };
    const Case cases[] = {
        {0, 0, true, false}, {0, 1, true, false}, {0, 2, true, true},  {1, 0, true, false},
        {1, 1, true, true},  {2, 0, true, true},  {3, 0, true, true},  {2, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " size " << c.size << (c.inView ? "" : " out of view"));
        TestLevel fresh;
        g_vars.CoinScale = {0.8f, 1.0f, 1.3f};
        g_vars.CoinCost = {1, 5, 10};
        g_vars.PickCoinScore = {10, 50, 100};
        fresh.PlaceAvatar({0, 0});
        fresh.Start();
        fresh.level->SetHelper(Swimmer::Kind, c.level);
        auto* swimmer = dynamic_cast<Swimmer*>(fresh.level->GetCurrentHelper());
        ASSERT_NE(swimmer, nullptr);
        fresh.Frame();
        const Qel::Aabb2& view = fresh.level->GetViewRect();
        const Vector2 at = c.inView ? Vector2(2.5f, 0.5f) : Vector2(view.max.x + 3.0f, 0.5f);
        auto* coin = new Coin;
        coin->SetPosition(at);
        coin->SetSize(CoinSize{c.size});
        fresh.level->AddObject(coin);
        bool fetching = false;
        for (int frame = 0; frame < 300 && !coin->IsTaken(); ++frame) {
            fresh.Frame();
            fetching = fetching || swimmer->GetSwimmerState() == Swimmer::Fetching;
        }
        EXPECT_EQ(fetching, c.fetched);
        EXPECT_EQ(coin->IsTaken(), c.fetched);
    }
}

// The coin it swims for is taken by the avatar: it goes for another coin close by, and with none
// left it roams again.
TEST_F(SwimmerTest, ItFallsBackToANearbyCoinWhenItsCoinIsTaken)
{
    Swimmer* swimmer = Make(2);
    ASSERT_NE(swimmer, nullptr);
    Coin* first = AddCoin({3.0f, 2.0f}, 1);
    ASSERT_TRUE(RunUntil([&] { return swimmer->GetCoin() == first; }));
    Coin* second = AddCoin({3.0f, 3.2f}, 1);
    first->TryCollect(first->GetPosition(), 1.0f);
    ASSERT_TRUE(first->IsTaken());
    test.Frame();
    EXPECT_EQ(swimmer->GetCoin(), second);
    EXPECT_EQ(swimmer->GetSwimmerState(), Swimmer::Fetching);
    second->TryCollect(second->GetPosition(), 1.0f);
    test.Frame();
    EXPECT_EQ(swimmer->GetCoin(), nullptr);
    EXPECT_EQ(swimmer->GetSwimmerState(), Swimmer::Roaming);
}

TEST_F(SwimmerTest, RemovingItDropsTheSpeedLevelAndLeavesTheSwimmerList)
{
    Make(2);
    test.Frame();
    EXPECT_EQ(avatar().GetSpeedLevel(), 3);
    EXPECT_EQ(test.level->GetSwimmers().GetCount(), 1u);
    test.level->SetHelper(HelperState::kNoHelper, 0);
    test.Frame();
    EXPECT_EQ(avatar().GetSpeedLevel(), 0);
    EXPECT_EQ(test.level->GetSwimmers().GetCount(), 0u);
}

// Many objects leave the level while the scan runs through them; the scan wraps on the
// collection as it is now (a sanitizer build catches a read past its end).
TEST_F(SwimmerTest, ObjectsLeavingWhileItScansAreSkipped)
{
    Swimmer* swimmer = Make(2);
    ASSERT_NE(swimmer, nullptr);
    std::vector<Coin*> coins;
    for (int i = 0; i < 30; ++i)
        coins.push_back(AddCoin({-20.0f - float(i), 0.0f}, 0));
    test.Run(25);
    for (Coin* coin : coins)
        coin->Remove(test.level.get());
    Coin* near = AddCoin({2.0f, 1.0f}, 0);
    EXPECT_TRUE(RunUntil([&] { return near->IsTaken(); }, 500));
}

TEST_F(SwimmerTest, CheckpointStateSavesLoadsAndSavesTheSameRoamingAndFetching)
{
    Swimmer* swimmer = Make(1);
    ASSERT_NE(swimmer, nullptr);
    test.Run(30);
    AddCoin({4.0f, 2.0f}, 2);
    for (const Swimmer::State state : {Swimmer::Roaming, Swimmer::Fetching}) {
        ASSERT_TRUE(RunUntil([&] { return swimmer->GetSwimmerState() == state; }));
        const std::string text = Save(*test.level);
        std::string error;
        std::unique_ptr<Level> restored = Restore(text, error);
        ASSERT_NE(restored, nullptr) << error;
        EXPECT_EQ(Save(*restored), text);
        auto* back = dynamic_cast<Swimmer*>(restored->GetAvatar()->GetHelpers()[0]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetSwimmerState(), state);
        EXPECT_EQ(back->GetCoin(), nullptr) << "the coin is not kept";
        // A restored fetch finds its coin again, or roams.
        back->Update(0.01f);
        back->Update(0.01f);
        EXPECT_EQ(restored->GetSwimmers().GetCount(), 1u);
    }
}

// A scripted run with the game's own tuning, in fixed 10 ms frames, in a chamber with a pocket
// behind a gap narrower than the avatar: the avatar swims at the gap with the right arrow held
// and stays outside; the coins in the pocket are only taken when a Swimmer fetches them.
struct PocketRun {
    int taken = 0;
    float farthest = 0.0f;
};

PocketRun SwimAtThePocket(bool withSwimmer)
{
    TestLevel test(TestLevel::WithDevice);
    const GameTest::DemoData demo;
    EXPECT_TRUE(g_vars.Load(demo.Path("Config.cfg")));
    // Half-unit cells: the wall at x = 7 is open only round (7, 3.5), half a unit wide.
    test.Corners({"########################",
                  "#...........#..........#",
                  "#...........#..........#",
                  "#...........#..........#",
                  "#...........#..........#",
                  "#...........#..........#",
                  "#......................#",
                  "#...........#..........#",
                  "#...........#..........#",
                  "#...........#..........#",
                  "#...........#..........#",
                  "#...........#..........#",
                  "########################"},
                 0.5f);
    test.PlaceAvatar({3.0f, 3.5f});
    test.Start();
    if (withSwimmer)
        test.level->SetHelper(Swimmer::Kind, 3);
    // A taken coin leaves the level: they are looked up by name.
    const std::vector<std::string> names = {"coin0", "coin1", "coin2"};
    for (size_t i = 0; i < names.size(); ++i) {
        auto* coin = new Coin;
        coin->SetPosition({8.5f + float(i), 3.5f});
        coin->SetSize(CoinSize{1});
        coin->SetName(names[i]);
        test.level->AddObject(coin);
    }
    auto taken = [&](const std::string& name) {
        auto* coin = Qel::DynamicCast<Coin>(test.level->FindObject(name));
        return !coin || coin->IsTaken();
    };
    PocketRun run;
    test.Input(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RIGHT_ARROW"));
    for (int frame = 0; frame < 1500; ++frame) {
        test.Frame();
        run.farthest = std::max(run.farthest, test.Avatar().GetPosition().x);
    }
    test.Input(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "RIGHT_ARROW"));
    for (const std::string& name : names)
        run.taken += taken(name) ? 1 : 0;
    return run;
}

TEST(SwimmerPocketGlTest, AScriptedRunAtAPocketTheAvatarCannotEnter)
{
    const PocketRun alone = SwimAtThePocket(false);
    EXPECT_EQ(alone.taken, 0);
    EXPECT_LT(alone.farthest, 7.0f) << "the gap is too narrow for the avatar";
    const PocketRun helped = SwimAtThePocket(true);
    EXPECT_EQ(helped.taken, 3);
    EXPECT_LT(helped.farthest, 7.0f);
}

} // namespace SwimmerTests
