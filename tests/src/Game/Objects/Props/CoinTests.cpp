// Coins: who takes them and from how far, what a taken coin pays, how dropped coins fly, the
// markers of coins out of view, secret coins, and the coins converted creatures drop.

#include "Support/FriendScene.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Helpers/Swimmer.h"
#include "src/Game/Objects/Props/Coin.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace CoinTests {

using GameTest::TestLevel;
using Qel::Vector2;

void CoinTuning()
{
    g_vars.CoinScale = {0.8f, 1.0f, 1.3f};
    g_vars.CoinCost = {1, 5, 10};
    g_vars.PickCoinScore = {10, 50, 100};
}

// The position has to be set before AddObject, because whether the coin lies in a secret area is
// settled as it joins the level. CoinSize{size} is handed on unchecked, and SetSize clamps it.
Coin* AddCoin(TestLevel& test, const Vector2& at, int size, const std::string& name = {})
{
    auto* coin = new Coin;
    coin->SetPosition(at);
    coin->SetName(name);
    coin->SetSize(CoinSize{size});
    test.level->AddObject(coin);
    return coin;
}

// The fixture holds the level and remembers the Swimmers it adds. TearDown takes them away before
// the fixture's members are destroyed, while the avatar they are attached to still exists. A test
// that needs objects from the level file registers them on "test" before calling Start.
class CoinTest : public ::testing::Test {
protected:
    CoinTest() { CoinTuning(); }
    Level& Start(const Vector2& avatar = {0, 0})
    {
        test.PlaceAvatar(avatar);
        return test.Start();
    }
    // A Swimmer helper of the level at the point, with its upgrade level; the avatar leads it.
    Swimmer* AddSwimmer(const Vector2& at, int upgradeLevel)
    {
        auto* swimmer = new Swimmer;
        swimmer->SetPosition(at);
        swimmer->SetUpgradeLevel(upgradeLevel);
        test.Avatar().AddHelper(swimmer);
        test.level->AddObject(swimmer);
        m_swimmers.push_back(swimmer);
        return swimmer;
    }
    // Each Swimmer is taken from the avatar before it is removed from the level, so the avatar is
    // not left leading a removed helper. Clearing the list makes a second call harmless, which
    // matters because a test may call this itself and TearDown then calls it again.
    void RemoveSwimmers()
    {
        for (Swimmer* swimmer : m_swimmers) {
            test.Avatar().RemoveHelper(swimmer);
            swimmer->Remove();
        }
        m_swimmers.clear();
    }
    void TearDown() override { RemoveSwimmers(); }

    TestLevel test;

private:
    std::vector<Swimmer*> m_swimmers;
};

// A coin is taken when the distance between the centres is no more than the avatar's reach plus
// the coin's radius. The pairs of coins lie just inside and just outside that sum, first with the
// bare body, then with the wider ring of orbiting friends.
TEST_F(CoinTest, TheAvatarReachesAsFarAsItsRing)
{
    Level& level = Start();
    Avatar& avatar = test.Avatar();
    // Without a ring the reach is the avatar's body; defenders put a ring round it.
    const float r = 1.0f * 0.2f; // a medium coin
    const float body = avatar.GetOrbitRadius();
    EXPECT_FLOAT_EQ(body, Avatar::BodyRadius);
    Coin* near = AddCoin(test, avatar.GetPosition() + Vector2(body + r - 0.01f, 0), 1);
    Coin* far = AddCoin(test, avatar.GetPosition() + Vector2(0, -(body + r + 0.01f)), 1);
    test.Frame();
    EXPECT_TRUE(near->IsTaken());
    EXPECT_FALSE(far->IsTaken());

    for (int i = 0; i < 3; ++i) {
        auto* creature = new Creature;
        creature->SetScene(GameTest::FriendScene());
        creature->SetFriend(true);
        creature->SetPosition(avatar.GetPosition() + Vector2(-1.0f, float(i)));
        level.AddObject(creature);
        avatar.GetTrain().AttachFriend(creature);
    }
    avatar.GetTrain().SetOrbitMode(true);
    // The ring needs time to form. Its radius is read after these three seconds and must hardly
    // change in the next frame, since the coins below leave a margin of just 0.02.
    test.Run(300);
    const float ring = avatar.GetOrbitRadius();
    ASSERT_GT(ring, body + 0.1f);
    Coin* inRing = AddCoin(test, avatar.GetPosition() + Vector2(0, ring + r - 0.02f), 1);
    Coin* pastRing = AddCoin(test, avatar.GetPosition() + Vector2(-(ring + r + 0.02f), 0), 1);
    test.Frame();
    EXPECT_TRUE(inRing->IsTaken());
    EXPECT_FALSE(pastRing->IsTaken());
}

// The rule in the table is that size plus upgrade level must reach 2: level 0 goes for large
// coins, level 1 for medium ones too, and level 2 and above for all. A coin set to ignore Swimmers
// is refused even when it is large and the level is 3.
TEST_F(CoinTest, ASwimmerGoesForTheSizesItsLevelAllows)
{
    Start({-20, -20});
    struct Case {
        int upgradeLevel;
        bool takes[3]; // small, medium, large
    };
    const Case cases[] = {
        {0, {false, false, true}},
        {1, {false, true, true}},
        {2, {true, true, true}},
        {3, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upgradeLevel);
        // The cases lie 4 units apart, so Swimmers left over from earlier cases don't reach the
        // new coins. The avatar waits at {-20, -20} for the same reason.
        const Vector2 at(4.0f * float(c.upgradeLevel), 5.0f);
        AddSwimmer(at, c.upgradeLevel);
        Coin* coins[3];
        for (int size = 0; size < 3; ++size)
            coins[size] = AddCoin(test, at + Vector2(0.1f * float(size), 0.0f), size);
        Coin* ignoring = AddCoin(test, at, 2);
        ignoring->SetIgnoredBySwimmer(true);
        test.Frame();
        for (int size = 0; size < 3; ++size)
            EXPECT_EQ(coins[size]->IsTaken(), c.takes[size]) << "size " << size;
        EXPECT_FALSE(ignoring->IsTaken());
        EXPECT_FALSE(ignoring->AcceptsSwimmer(3));
    }
    // A taken coin is no longer worth going for.
    Coin* taken = AddCoin(test, {30, 30}, 2);
    // A reach of 0 at the coin's own centre is enough to collect it, which takes the coin without
    // help from the avatar or a Swimmer.
    taken->TryCollect(taken->GetPosition(), 0.0f);
    EXPECT_FALSE(taken->AcceptsSwimmer(3));
}

// The coin lies within reach of both the avatar at the origin and the Swimmer beside it. Whichever
// comes first marks it as taken, and the other must then get nothing: one payment of 10 coins, one
// flight to the counter and one score of 100, the values for a large coin.
TEST_F(CoinTest, TheAvatarAndASwimmerReachingACoinInOneFrameTakeItOnce)
{
    Start();
    AddSwimmer({0.1f, 0}, 3);
    Coin* coin = AddCoin(test, {0.1f, 0.1f}, 2);
    test.Run(3);
    EXPECT_TRUE(coin->IsTaken());
    EXPECT_EQ(test.screen.Calls("AddCoins"), std::vector<std::string>{"AddCoins 10"});
    EXPECT_EQ(test.screen.Calls("SpawnCoinFlyEffect").size(), 1u);
    EXPECT_EQ(test.screen.Calls("AddScore"), std::vector<std::string>{"AddScore 100"});
}

TEST_F(CoinTest, ATakenCoinPaysFliesToTheCounterFiresAndGoes)
{
    Level& level = Start();
    Coin* coin = AddCoin(test, {0.2f, 0}, 1, "coin");
    coin->SetGoal("Well done");
    test.Frame();
    ASSERT_TRUE(coin->IsTaken());
    EXPECT_EQ(test.screen.Calls("AddCoins"), std::vector<std::string>{"AddCoins 5"});
    EXPECT_EQ(test.screen.Calls("AddScore"), std::vector<std::string>{"AddScore 50"});
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Well done");
    // The fly effect starts at the coin, as large as the coin looks on the screen.
    const float pixels = (level.WorldToScreen({0.4f, 0}) - level.WorldToScreen({0.0f, 0})).GetLength();
    EXPECT_EQ(test.screen.Last("SpawnCoinFlyEffect"),
              Qel::Sprintf("SpawnCoinFlyEffect 0.20 0.00 %.2f", double(pixels * 0.025f)));
    // It stays, inert, while "Take" plays, then goes.
    test.Run(2);
    EXPECT_EQ(level.FindObject("coin"), coin);
    test.Run(200);
    EXPECT_EQ(level.FindObject("coin"), nullptr);
    // The avatar has been over the coin all this time, so a count still at 1 shows that a taken
    // coin doesn't pay again while it plays out.
    EXPECT_EQ(test.screen.Calls("AddCoins").size(), 1u);
}

// A large coin with lists of two entries uses the medium values: scale 1.0 gives the radius 0.2,
// and it pays 5 coins. With empty lists the radius is 0 and the coin can still be taken; AddCoins
// is called with 0, but AddScore is not called at all.
TEST_F(CoinTest, SizesPastTheListsTakeTheLastEntryAndEmptyListsPayNothing)
{
    struct Case {
        std::vector<float> scale;
        std::vector<int32_t> cost;
        std::vector<int32_t> score;
        float radius;
        const char* coins;
        size_t scores;
    };
    const Case cases[] = {
        {{0.8f, 1.0f}, {1, 5}, {10, 50}, 0.2f, "AddCoins 5", 1},
        {{}, {}, {}, 0.0f, "AddCoins 0", 0},
    };
    for (const Case& c : cases) {
        // This level hides the fixture's member of the same name, which is never started here.
        // AddSwimmer would work on the fixture's level, so it can't be used inside this loop.
        TestLevel test;
        g_vars.CoinScale = c.scale;
        g_vars.CoinCost = c.cost;
        g_vars.PickCoinScore = c.score;
        test.PlaceAvatar({0, 0});
        test.Start();
        Coin* coin = AddCoin(test, {0.1f, 0}, 2);
        EXPECT_FLOAT_EQ(coin->GetScale(), c.radius);
        test.Frame();
        EXPECT_TRUE(coin->IsTaken());
        EXPECT_EQ(test.screen.Last("AddCoins"), c.coins);
        EXPECT_EQ(test.screen.Calls("AddScore").size(), c.scores);
    }
}

// Sizes are clamped to the nearest end, so -4 becomes 0 and 7 becomes 2. The whole log is
// compared, which also shows that the valid size 1 logs nothing. The coin needs no level for this.
TEST_F(CoinTest, SizesOutOfRangeAreClampedWithAWarning)
{
    GameTest::LogRecorder logged;
    Coin coin;
    coin.SetName("c");
    coin.SetSize(CoinSize{-4});
    EXPECT_EQ(coin.GetCoinSize(), 0);
    coin.SetSize(CoinSize{7});
    EXPECT_EQ(coin.GetCoinSize(), 2);
    coin.SetSize(CoinSize{1});
    EXPECT_EQ(coin.GetCoinSize(), 1);
    EXPECT_EQ(logged.Text(), "Warning: Coin \"c\": size -4 is out of range 0..2, using 0\n"
                             "Warning: Coin \"c\": size 7 is out of range 0..2, using 2\n");
}

// atan2 gives -180 to 180 degrees, and negative results are moved up by a full turn. The vector
// {0, -1} gives -90 and so 270, which points up here because y grows downwards.
float AngleOf(const Vector2& v)
{
    float degrees = std::atan2(v.y, v.x) * 180.0f / std::numbers::pi_v<float>;
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

// A nearby wall decides first, then the angle passed in, and a negative angle stands for none
// given. The first two spread up to 20 degrees to each side, so 270 becomes 250 to 290 and 90
// becomes 70 to 110, at a speed of 0.5; without either, the coin leaves in any direction at 0.3.
TEST_F(CoinTest, ALaunchedCoinJumpsAwayFromAWallElseAlongItsAngleElseAnywhere)
{
    // A wall below the row y = 3: its normal near (2.5, 2.9) points up, at 270 degrees.
    test.Corners({"......", "......", "######"});
    Level& level = Start({10, 10});
    struct Case {
        Vector2 at;
        float angle;
        float low, high; // the launch angle's range, degrees
        float speed;
    };
    const Case cases[] = {
        {{3.5f, 2.9f}, 0.0f, 250.0f, 290.0f, 0.5f},   // the wall wins over the angle given
        {{3.5f, 1.0f}, 90.0f, 70.0f, 110.0f, 0.5f},   // open water: the angle given
        {{3.5f, 1.0f}, -1.0f, 0.0f, 360.0f, 0.3f},    // none given: any direction, slower
    };
    // A fixed seed makes the random angles the same in every run, so the comparison of the first
    // and last angle can't fail by chance now and then.
    Qel::SetRandomSeed(7, 0);
    for (const Case& c : cases) {
        std::vector<float> angles;
        for (int i = 0; i < 20; ++i) {
            Coin* coin = SpawnCoin(c.at.x, c.at.y, 0, level, true, c.angle);
            EXPECT_NEAR(coin->GetVelocity().GetLength(), c.speed, 1e-4f);
            float angle = AngleOf(coin->GetVelocity());
            if (c.high > 360.0f && angle < c.low)
                angle += 360.0f;
            EXPECT_GE(angle, c.low);
            EXPECT_LE(angle, c.high);
            angles.push_back(angle);
            coin->Remove();
        }
        EXPECT_NE(angles.front(), angles.back()) << "the spread is random";
    }
    // Not launched: it lies still.
    EXPECT_EQ(SpawnCoin(3.5f, 1.0f, 1, level, false, 45.0f)->GetVelocity(), Vector2());
}

// The coin is spawned without a launch and gets its velocity by hand, so its path is known:
// straight to the right along y = 2.5. It must never move back, and it has to lose its whole
// velocity at the wall instead of bouncing or sliding.
TEST(CoinDriftGlTest, ADriftingCoinStopsDeadBeforeAWall)
{
    CoinTuning();
    TestLevel test(TestLevel::WithDevice);
    // A wall from x = 6 on; the coin flies right at it.
    test.Corners({".....###", ".....###", ".....###", ".....###"});
    test.PlaceAvatar({1, 4});
    Level& level = test.Start();
    Coin* coin = SpawnCoin(3.0f, 2.5f, 2, level, false, 0.0f);
    coin->SetVelocity({2.0f, 0});
    float last = coin->GetPosition().x;
    // The loop ends as soon as the coin stops. The limit of 300 frames, three seconds, is ample
    // for under 3 units at a speed of 2 and keeps a coin that never stops from hanging the test.
    for (int i = 0; i < 300 && coin->GetVelocity().x > 0.0f; ++i) {
        test.Frame();
        EXPECT_GE(coin->GetPosition().x, last);
        last = coin->GetPosition().x;
    }
    EXPECT_EQ(coin->GetVelocity(), Vector2()) << "stopped dead";
    // The coin's edge counts, not its centre: with a radius of 0.26 the centre has to stay left of
    // 5.74.
    EXPECT_LT(coin->GetPosition().x + coin->GetScale(), 6.0f) << "before the wall";
    EXPECT_GT(coin->GetPosition().x, 4.5f) << "it drifted most of the way";
    test.Run(50);
    EXPECT_EQ(coin->GetPosition().x, last) << "and stays";
}

TEST_F(CoinTest, CoinsOutOfViewShowAMarkerAtTheEdgeWhileTheAvatarHasASwimmer)
{
    Level& level = Start({50, 50});
    const Qel::Aabb2 view(0, 0, 10, 8);
    struct Case {
        float beyond; // units right of the view's right edge
        bool shown;
        float alpha, size;
    };
    const Case cases[] = {
        {0.0f, false, 0, 0},                       // on the edge: inside
        {0.6f, true, 0.4f, 4.4f + 1.5f},           // fading in, large
        {1.2f, true, 0.8f, 3.8f + 1.5f},
        {5.0f, true, 0.8f, 1.5f},                  // far: the smallest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond);
        Coin* coin = AddCoin(test, {10.0f + c.beyond, 4.0f}, 0);
        RenderQueue queue;
        LightQueue lights;
        // Without a Swimmer, no marker at all.
        coin->QueueRender(queue, lights, view);
        EXPECT_EQ(coin->GetMarker(), nullptr);
        coin->OnHelpersChanged(&test.Avatar());
        EXPECT_FALSE(coin->IsShowingMarker());
        // Gaining the helper is what switches the marker on, without a frame in between. A Swimmer
        // of level 0 goes for large coins alone, so it leaves these small ones where they are.
        AddSwimmer({50, 50}, 0);
        ASSERT_TRUE(coin->IsShowingMarker());
        Coin* dropped = SpawnCoin(40, 40, 0, *test.level, false, 0.0f);
        EXPECT_TRUE(dropped->IsShowingMarker()) << "a coin that appears later shows its marker too";
        dropped->Remove();
        // The queue still holds the entries of the first render; without clearing it they would
        // mix with those of the second.
        queue.Clear();
        coin->QueueRender(queue, lights, view);
        bool queued = false;
        for (const RenderQueue::Entry& entry : queue.GetEntries())
            if (entry.graphic == coin->GetMarker() && entry.pass == 5)
                queued = true;
        // In the first case the coin lies exactly on the view's edge. It has a marker, as checked
        // above, but the marker is not queued, so having one and drawing it are separate
        // questions.
        EXPECT_EQ(queued, c.shown);
        if (c.shown) {
            Qel::Graphic* marker = coin->GetMarker();
            // The opacity is the top byte of the packed colour, so 0.4 appears as about 102 out of
            // 255.
            EXPECT_NEAR(float(marker->GetColor().value >> 24) / 255.0f, c.alpha, 0.01f);
            EXPECT_NEAR(marker->GetScale().x * 256.0f, c.size, 1e-3f);
            EXPECT_NEAR(marker->GetPosition().x, 10.0f, 1e-4f);
            EXPECT_NEAR(marker->GetPosition().y, 4.0f, 1e-4f);
        }
        // Losing the Swimmer deletes the marker at once.
        RemoveSwimmers();
        EXPECT_EQ(coin->GetMarker(), nullptr);
        coin->Remove();
        test.Frame();
    }
    (void)level;
}

// Both triggers are 2 x 2, so the enabled one covers 3 to 5 and its corner {5, 5} counts as
// inside. The coins are asked directly after being added, with no frame run.
TEST_F(CoinTest, CoinsAppearingInAnEnabledTriggerAreSecret)
{
    test.FileObject("AreaTrigger", "\t\tPosition [ 4.00000 4.00000 ]\n\t\tSize [ 2.00000 2.00000 ]\n");
    test.FileObject("AreaTrigger",
                    "\t\tPosition [ 10.00000 4.00000 ]\n\t\tEnabled false\n\t\tSize [ 2.00000 2.00000 ]\n");
    Start({-10, -10});
    struct Case {
        Vector2 at;
        bool secret;
    };
    const Case cases[] = {
        {{4, 4}, true}, {{5, 5}, true} /* the corner */, {{5.01f, 4}, false}, {{10, 4}, false} /* disabled */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddCoin(test, c.at, 0)->IsInSecretArea(), c.secret) << c.at.x << " " << c.at.y;
}

// The checkpoint catches one coin in the middle of its "Take" and another drifting. After loading,
// the taken one must play on and go without paying again, and the drifting one must keep its size
// and velocity.
TEST_F(CoinTest, ACoinSavedWhileTakenPlaysTakeAgainAndGoes)
{
    Start();
    Coin* coin = AddCoin(test, {0.1f, 0}, 1, "coin");
    coin->SetIgnoredBySwimmer(true);
    Coin* waiting = AddCoin(test, {5, 5}, 2, "waiting");
    waiting->SetVelocity({0.25f, -0.5f});
    test.Run(3);
    ASSERT_TRUE(coin->IsTaken());
    // The velocity is read after the three frames, so the expected value includes whatever they
    // did to it.
    const Vector2 velocity = waiting->GetVelocity();

    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(save(*restored), text);
    auto* back = dynamic_cast<Coin*>(restored->FindObject("coin"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsTaken());
    EXPECT_TRUE(back->GetIgnoredBySwimmer());
    EXPECT_TRUE(back->GetScene()->IsPlaying());
    auto* drifting = dynamic_cast<Coin*>(restored->FindObject("waiting"));
    ASSERT_NE(drifting, nullptr);
    EXPECT_EQ(drifting->GetCoinSize(), 2);
    EXPECT_NEAR(drifting->GetVelocity().x, velocity.x, 1e-5f);
    EXPECT_NEAR(drifting->GetVelocity().y, velocity.y, 1e-5f);
    for (int i = 0; i < 300 && restored->FindObject("coin"); ++i)
        restored->Update(10);
    EXPECT_EQ(restored->FindObject("coin"), nullptr);
    EXPECT_EQ(test.screen.Calls("AddCoins").size(), 1u) << "it pays nothing again";

    // A size no list has is clamped, with a warning, rather than read before the lists.
    const std::string sized = "\tfld \"waiting\"\n\tfld \"\"\n\tfld \"\"\n\tfld \"\"\n\tfld 0\n\tfld false\n\tfld 2\n";
    const size_t at = text.find(sized);
    ASSERT_NE(at, std::string::npos);
    std::string bad = text;
    // The pattern ends in the size digit and a line break, so the digit is the second character
    // from its end. The 2 becomes -5, and the rest of the checkpoint stays as it was.
    bad.replace(at + sized.size() - 2, 1, "-5");
    GameTest::LogRecorder logged;
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    std::unique_ptr<Level> clamped = ReadLevelCheckpoint(badIn, error);
    ASSERT_NE(clamped, nullptr) << error;
    EXPECT_EQ(dynamic_cast<Coin*>(clamped->FindObject("waiting"))->GetCoinSize(), 0);
    EXPECT_NE(logged.Text().find("Warning: Coin \"waiting\": size -5 is out of range 0..2, using 0"), std::string::npos)
        << logged.Text();
}

} // namespace CoinTests
