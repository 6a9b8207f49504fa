// The coins a converted creature drops: by its size class and the drop chances, jumping from a
// creature in open water, placed out of the wall for one a crusher squeezed.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace CreatureCoinDropTests {

using GameTest::TestLevel;
using Qel::Vector2;

// A crusher's box, moving at the motion given.
class Slab : public Qel::RTTIClass<Slab, DefaultBoxBlocker> {
public:
    static constexpr std::string_view ClassName = "CreatureCoinDropTests::Slab";
    Vector2 motion;
    void GetMotion(Vector2& out) const override { out = motion; }
};

void DropTuning()
{
    g_vars.CoinScale = {0.8f, 1.0f, 1.3f};
    g_vars.MediumCreatureRadius = 0.38f;
    g_vars.LargeCreatureRadius = 0.6f;
    g_vars.CoinSmallCreatureDropChance = {30, 5, 0};
    g_vars.CoinMediumCreatureDropChance = {40, 15, 3};
    g_vars.CoinLargeCreatureDropChance = {40, 30};
}

Creature* Enemy(TestLevel& test, const Vector2& at, float radius)
{
    auto* creature = new GameTest::TestCreature;
    creature->SetScene(GetCharacter("Stem"));
    creature->SetRadius(radius);
    creature->SetPosition(at);
    test.level->AddObject(creature);
    return creature;
}

// The coins of the level by size.
std::array<int, 3> CountCoins(Level& level)
{
    std::array<int, 3> counts{};
    for (const auto& entry : level.GetObjects())
        if (const auto* coin = dynamic_cast<const Coin*>(entry.item))
            ++counts[size_t(coin->GetCoinSize())];
    return counts;
}

TEST(CreatureCoinDropTest, ConvertedCreaturesDropCoinsByTheirSizeClass)
{
    struct Case {
        float radius;
        std::array<int, 3> percent; // the chance of each coin size
    };
    const Case cases[] = {
        {0.2f, {30, 5, 0}},
        {0.5f, {40, 15, 3}},
        {0.8f, {40, 30, 30}}, // the large list stops at medium: its last entry stands for large
    };
    constexpr int kConversions = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        TestLevel test;
        DropTuning();
        test.PlaceAvatar({-50, -50});
        Level& level = test.Start();
        Qel::SetRandomSeed(5, 0);
        for (int i = 0; i < kConversions; ++i)
            Enemy(test, {float(i % 40), float(i / 40)}, c.radius)->BecomeFriend(0, nullptr, -1.0f);
        const std::array<int, 3> counts = CountCoins(level);
        for (size_t size = 0; size < 3; ++size)
            EXPECT_NEAR(double(counts[size]) / kConversions, c.percent[size] * 0.01, 0.03) << "size " << size;
    }
}

TEST(CreatureCoinDropTest, CertainAndImpossibleDrops)
{
    struct Case {
        std::vector<int32_t> chances;
        std::array<int, 3> coins;
    };
    const Case cases[] = {
        {{}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{100}, {10, 0, 0}},
        {{0, 0, 100}, {0, 0, 10}},
        {{100, 100, 100}, {10, 0, 0}},
        {{0, 50, 50}, {0, 10, 0}}, // the chances stack: with 100 in all a coin always drops
    };
    for (const Case& c : cases) {
        TestLevel test;
        DropTuning();
        g_vars.CoinSmallCreatureDropChance = c.chances;
        test.PlaceAvatar({-50, -50});
        Level& level = test.Start();
        for (int i = 0; i < 10; ++i)
            Enemy(test, {float(i), 0}, 0.2f)->BecomeFriend(0, nullptr, -1.0f);
        const std::array<int, 3> counts = CountCoins(level);
        EXPECT_EQ(counts[0] + counts[1] + counts[2], c.coins[0] + c.coins[1] + c.coins[2]);
        if (c.chances != std::vector<int32_t>{0, 50, 50}) {
            EXPECT_EQ(counts, c.coins);
        } else {
            EXPECT_EQ(counts[0], 0);
            EXPECT_GT(counts[1], 0);
            EXPECT_GT(counts[2], 0);
        }
    }
}

TEST(CreatureCoinDropTest, ADroppedCoinJumpsAlongTheCoinAngle)
{
    TestLevel test;
    DropTuning();
    g_vars.CoinSmallCreatureDropChance = {100};
    test.PlaceAvatar({-50, -50});
    Level& level = test.Start();
    Enemy(test, {3, 3}, 0.2f)->BecomeFriend(0, nullptr, 90.0f);
    const Coin* coin = nullptr;
    for (const auto& entry : level.GetObjects())
        if (const auto* found = dynamic_cast<const Coin*>(entry.item))
            coin = found;
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetPosition(), Vector2(3, 3));
    EXPECT_NEAR(coin->GetVelocity().GetLength(), 0.5f, 1e-4f);
    EXPECT_GT(coin->GetVelocity().y, 0.45f) << "down, give or take 20 degrees";
}

TEST(CreatureCoinDropGlTest, ACrushedCreaturesCoinLiesOutOfTheWall)
{
    struct Case {
        Vector2 at;
        Vector2 motion;
        bool drops;
    };
    // Rock from x = 4.9 or so on; the slab presses right, into it.
    const Case cases[] = {
        {{5.25f, 2.5f}, {1.0f, 0}, true},    // a few steps back and clear of the rock
        {{4.8f, 2.5f}, {1.0f, 0}, true},     // in water, but the coin would touch the rock
        {{3.0f, 2.5f}, {1.0f, 0}, true},     // open water: where the creature was
        {{7.5f, 2.5f}, {0.05f, 0}, false},   // deep in the rock: ten small steps are not enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        TestLevel test(TestLevel::WithDevice);
        DropTuning();
        g_vars.CoinSmallCreatureDropChance = {100};
        test.Corners({".....####", ".....####", ".....####", ".....####"});
        test.PlaceAvatar({1, 4});
        Level& level = test.Start();
        auto* slab = new Slab;
        slab->SetPosition({-20, -20});
        slab->motion = c.motion;
        level.AddObject(slab);
        Enemy(test, c.at, 0.2f)->BecomeFriend(0, slab, -1.0f);
        const Coin* coin = nullptr;
        for (const auto& entry : level.GetObjects())
            if (const auto* found = dynamic_cast<const Coin*>(entry.item))
                coin = found;
        ASSERT_EQ(coin != nullptr, c.drops);
        if (!coin)
            continue;
        const Vector2 at = coin->GetPosition();
        EXPECT_EQ(coin->GetVelocity(), Vector2()) << "placed, not launched";
        EXPECT_FALSE(IsPointBlocked(at.x, at.y, level));
        EXPECT_FALSE(IsPointBlocked(at.x + coin->GetScale() * 0.5f, at.y, level)) << at.x;
        EXPECT_LE(at.x, c.at.x);
        EXPECT_GT(at.x, std::min(c.at.x, 4.9f) - 0.2f) << "not further back than needed";
    }
}

} // namespace CreatureCoinDropTests

QEL_REGISTER_CLASS(CreatureCoinDropTests::Slab);
