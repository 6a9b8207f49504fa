#include "src/Game/CoinStatistics.h"

#include "src/Game/LevelList.h"
#include "src/Game/StatisticsHooks.h"
#include "Support/TestLevel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using GameTest::TestLevel;

// What the report counts, one class for each kind of object it meets.
template <class T, int Size, bool Secret>
class StatCoin : public SerializableClass<T, GameObject>, public CoinHooks {
public:
    void Fields(StateIo&) {}
    int GetCoinSize() const override { return Size; }
    bool IsInSecretArea() const override { return Secret; }
    bool IsTaken() const override { return false; }
};

class StatSmallCoin : public StatCoin<StatSmallCoin, 0, false> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatSmallCoin";
};
class StatMediumCoin : public StatCoin<StatMediumCoin, 1, false> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatMediumCoin";
};
// Of a size beyond CoinCost's list: worth its last entry.
class StatSecretHugeCoin : public StatCoin<StatSecretHugeCoin, 5, true> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatSecretHugeCoin";
};

template <class T, int SizeClass, bool Friend, bool Convertible>
class StatCreature : public SerializableClass<T, GameObject>, public ConvertibleHooks {
public:
    void Fields(StateIo&) {}
    bool IsFriend() const override { return Friend; }
    bool CanBecomeFriend() const override { return Convertible; }
    int GetSizeClass() const override { return SizeClass; }
    bool IsInTrain() const override { return false; }
    bool IsAttached() const override { return false; }
};

class StatSmallEnemy : public StatCreature<StatSmallEnemy, 0, false, true> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatSmallEnemy";
};
class StatMediumEnemy : public StatCreature<StatMediumEnemy, 1, false, true> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatMediumEnemy";
};
class StatLargeEnemy : public StatCreature<StatLargeEnemy, 2, false, true> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatLargeEnemy";
};
class StatMediumFriend : public StatCreature<StatMediumFriend, 1, true, true> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatMediumFriend";
};
class StatStubbornEnemy : public StatCreature<StatStubbornEnemy, 2, false, false> {
public:
    static constexpr std::string_view ClassName = "GameTest::StatStubbornEnemy";
};

QEL_REGISTER_CLASS(StatSmallCoin);
QEL_REGISTER_CLASS(StatMediumCoin);
QEL_REGISTER_CLASS(StatSecretHugeCoin);
QEL_REGISTER_CLASS(StatSmallEnemy);
QEL_REGISTER_CLASS(StatMediumEnemy);
QEL_REGISTER_CLASS(StatLargeEnemy);
QEL_REGISTER_CLASS(StatMediumFriend);
QEL_REGISTER_CLASS(StatStubbornEnemy);

// Puts the program's level list back after a test that builds its own.
class CoinStatisticsTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < GetLevelCount(); ++i)
            m_levels.push_back(GetLevelName(i));
        if (!m_levels.empty())
            m_storyStart = GetLevelName(GetFirstStoryLevel());
    }
    void TearDown() override
    {
        ClearLevelList();
        if (!m_levels.empty()) {
            const std::string first = g_vars.FirstStoryLevel;
            g_vars.FirstStoryLevel = m_storyStart;
            BuildLevelList(m_levels);
            g_vars.FirstStoryLevel = first;
        }
    }

    // The tuning of the tests: coins of 1, 5 and 10; small creatures drop a small coin half the
    // time and a bigger one a tenth of the time, medium ones 30, 20 and 5 percent, large ones
    // nothing (an empty list).
    static void SetCoinTuning()
    {
        g_vars.CoinCost = {1, 5, 10};
        g_vars.CoinSmallCreatureDropChance = {50, 10};
        g_vars.CoinMediumCreatureDropChance = {30, 20, 5};
        g_vars.CoinLargeCreatureDropChance = {};
    }

    // Writes a level file with these objects besides the avatar into the harness's folder.
    static void WriteLevel(const std::string& path, const std::vector<std::string>& classes)
    {
        TestLevel level;
        for (const std::string& name : classes)
            level.FileObject(name);
        TestLevel::WriteFile(path, level.LevelText());
    }

private:
    std::vector<std::string> m_levels;
    std::string m_storyStart;
};

TEST_F(CoinStatisticsTest, ExpectedCreatureCoinsFollowTheDropChancesAndRoundPerLevel)
{
    const GameVariables saved = g_vars;
    SetCoinTuning();
    struct Case {
        std::array<int32_t, 3> convertible;
        int32_t coins;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},
        {{2, 0, 0}, 4},   // (1 x 50 + 5 x 10 + 10 x 10) x 2 %
        {{0, 1, 0}, 2},   // 1.8 rounds up
        {{0, 0, 7}, 0},   // no drop chances for large creatures
        {{1, 0, 0}, 2},   // 2.0
        {{0, 5, 0}, 9},   // 9.0
        {{1, 1, 0}, 4},   // 3.8
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpectedCreatureCoins(c.convertible), c.coins)
            << c.convertible[0] << " " << c.convertible[1] << " " << c.convertible[2];

    g_vars.CoinSmallCreatureDropChance.clear();
    g_vars.CoinMediumCreatureDropChance.clear();
    EXPECT_EQ(ExpectedCreatureCoins({3, 3, 3}), 0);
    g_vars.CoinCost.clear();
    EXPECT_EQ(CoinValue(0), 0);
    g_vars = saved;
}

TEST_F(CoinStatisticsTest, ALevelCountsItsCoinsAndOnlyTheEnemiesThatCanBeConverted)
{
    TestLevel test;
    SetCoinTuning();
    for (const char* name : {"GameTest::StatSmallCoin", "GameTest::StatSmallCoin", "GameTest::StatSecretHugeCoin",
                             "GameTest::StatSmallEnemy", "GameTest::StatSmallEnemy", "GameTest::StatMediumFriend",
                             "GameTest::StatStubbornEnemy"})
        test.FileObject(name);
    Level& level = test.Start();
    // A deactivated coin still counts.
    auto* parked = test.Add<StatMediumCoin>({2.0f, 2.0f}, "parked");
    parked->Deactivate();
    level.MaintainObjectLists();
    ASSERT_EQ(level.GetInactiveObjects().GetCount(), 1u);

    const LevelCoinCount count = CountLevelCoins(level);
    EXPECT_EQ(count.normal, 1 + 1 + 5);
    EXPECT_EQ(count.secret, 10);
    EXPECT_EQ(count.convertible, (std::array<int32_t, 3>{2, 0, 0}));
}

// Three level files, the story starting at the second: story level 01 is "Levels/B.vql", and the
// fifty story levels go round the three.
TEST_F(CoinStatisticsTest, TheReportOfAGeneratedLevelSetMatchesItsGoldenFile)
{
    TestLevel harness;
    SetCoinTuning();
    WriteLevel("Levels/A.vql", {"GameTest::StatSmallCoin", "GameTest::StatSmallCoin", "GameTest::StatSecretHugeCoin",
                                "GameTest::StatSmallEnemy", "GameTest::StatSmallEnemy", "GameTest::StatMediumFriend",
                                "GameTest::StatStubbornEnemy"});
    WriteLevel("Levels/B.vql", {"GameTest::StatMediumCoin", "GameTest::StatMediumEnemy", "GameTest::StatLargeEnemy"});
    WriteLevel("Levels/C.vql", {});
    g_vars.FirstStoryLevel = "Levels/B.vql";
    BuildLevelList({"Levels/C.vql", "Levels/A.vql", "Levels/B.vql"});

    std::vector<int> progress;
    const std::string report = BuildCoinReport(CountStoryLevel, [&progress](int percent) { progress.push_back(percent); });

    std::ifstream golden(QEL_TEST_DATA_DIR "/stats/coin-report.txt", std::ios::binary);
    ASSERT_TRUE(golden);
    std::ostringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(report, expected.str());
    // The first story level is B, not the first file in sorted order.
    EXPECT_NE(report.find("Level 01 coins: 7 (5 normal, 0 secret, 2 from creatures)\n"), std::string::npos);
    EXPECT_NE(report.find("Level 03 coins: 16 (2 normal, 10 secret, 4 from creatures)\n"), std::string::npos);

    ASSERT_EQ(progress.size(), 51u);
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], int(i) * 100 / 50);
}

TEST_F(CoinStatisticsTest, AReportFileThatCannotBeCreatedEndsTheProgram)
{
    // A file where a folder should be.
    const std::string path = QEL_TEST_DATA_DIR "/stats/coin-report.txt/stats.txt";
    EXPECT_DEATH(WriteCoinReport(path, "report"), "Failed to open file: .*coin-report.txt/stats.txt");
}

} // namespace
