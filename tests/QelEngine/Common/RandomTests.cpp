#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/RandomPair.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qel;

namespace {

std::vector<int> Draws(uint32_t seed, int stream, int range, int count)
{
    SetRandomSeed(seed, stream);
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(RandomInt(range, stream));
    return out;
}

} // namespace

TEST(RandomTest, StreamsAreReproduciblePerSeedAndIndependent)
{
    // x = x * 214013 + 2531011 from seed 1: 2745024, then 3357800067, then 415139642.
    SetRandomSeed(1, 2);
    EXPECT_FLOAT_EQ(RandomFloat(2), static_cast<float>(2745024u >> 16) / 65535.0f);
    EXPECT_FLOAT_EQ(RandomFloat(2), static_cast<float>(3357800067u >> 16) / 65535.0f);
    EXPECT_EQ(RandomInt(100, 2), static_cast<int>(((415139642u >> 16) * 100u) >> 16));

    const std::vector<int> first = Draws(12345, 3, 1000, 50);
    EXPECT_EQ(Draws(12345, 3, 1000, 50), first);
    EXPECT_NE(Draws(12346, 3, 1000, 50), first);

    // Drawing from another stream leaves this one alone; only the low three bits pick a stream.
    SetRandomSeed(777, 4);
    const int expected = Draws(777, 5, 1000, 1)[0];
    SetRandomSeed(777, 4);
    SetRandomSeed(99, 5);
    RandomInt(1000, 5);
    EXPECT_EQ(RandomInt(1000, 4 + 8), expected);
}

TEST(RandomTest, RandomIntStaysInRange)
{
    struct Case {
        int range;
        int lowestMaximum; // the largest draw of many must reach at least this
    };
    const Case cases[] = {{1, 0}, {2, 1}, {100, 99}, {65534, 65000}, {65535, 65000}, {100000, 99000},
                          {2147483647, 2000000000}};
    for (const Case& c : cases) {
        SetRandomSeed(42, 6);
        int highest = -1;
        for (int i = 0; i < 200000; ++i) {
            const int v = RandomInt(c.range, 6);
            ASSERT_GE(v, 0) << c.range;
            ASSERT_LT(v, c.range) << c.range;
            highest = std::max(highest, v);
        }
        EXPECT_GE(highest, c.lowestMaximum) << c.range;
    }
    EXPECT_EQ(RandomInt(0, 6), 0);
    EXPECT_EQ(RandomInt(-5, 6), 0);
}

TEST(RandomTest, RandomFloatCoversBothEnds)
{
    SetRandomSeed(0, 7);
    float lowest = 1, highest = 0;
    for (int i = 0; i < 1 << 20; ++i) {
        const float f = RandomFloat(7);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 1.0f);
}

TEST(RandomTest, RandomPairDrawsAroundItsBase)
{
    SetRandomSeed(5, 0);
    const RandomPair fixed(3, 0);
    EXPECT_EQ(fixed.GetUniform(), 3.0f);
    EXPECT_EQ(fixed.GetGaussian(), 3.0f);
    const RandomPair pair(10, 2);
    for (int i = 0; i < 1000; ++i) {
        const float u = pair.GetUniform();
        EXPECT_GE(u, 9.0f);
        EXPECT_LE(u, 11.0f);
        const float g = pair.GetGaussian();
        EXPECT_GE(g, -2.0f);
        EXPECT_LE(g, 22.0f);
    }
}

TEST(RandomTest, MakeRandomSeedVariesWithTheThread)
{
    // The seed mixes the thread id with the clock. Over four bytes that checksum depends only on
    // their exclusive or, so one pair of calls can collide (ids and ticks one apart); a few pairs
    // cannot all collide. The seed then drives a stream like any other.
    uint32_t here = 0;
    uint32_t other = 0;
    bool differed = false;
    for (int attempt = 0; attempt < 5 && !differed; ++attempt) {
        here = MakeRandomSeed();
        std::thread([&] { other = MakeRandomSeed(); }).join();
        differed = here != other;
    }
    EXPECT_TRUE(differed);
    SetRandomSeed(here, 1);
    const float f = RandomFloat(1);
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
}
