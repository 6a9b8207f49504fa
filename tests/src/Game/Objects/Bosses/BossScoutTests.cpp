// The scout boss: in an ordinary level a trigger makes it tease and leave for good; in its final
// level the trigger makes it join, and the level ends ten seconds later.

#include "Support/TestLevel.h"

#include "src/Game/HelperState.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Bosses/BossScout.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

namespace BossScoutTests {

using GameTest::TestLevel;

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::unique_ptr<Level> Restore(const std::string& text)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    EXPECT_NE(restored, nullptr) << error;
    return restored;
}

class BossScoutTest : public ::testing::Test {
protected:
    BossScout* Start(bool final)
    {
        test.PlaceAvatar({0, 0});
        test.FileObject("BossScout", std::string("\t\tPosition [ 3.00000 0.00000 ]\n\t\tName \"scout\"\n") +
                                         (final ? "\t\tFinal true\n" : ""));
        test.Start();
        test.level->SetMusicMode(1);
        return dynamic_cast<BossScout*>(test.level->FindObject("scout"));
    }

    TestLevel test;
};

TEST_F(BossScoutTest, InAnOrdinaryLevelItTeasesAndIsGone)
{
    BossScout* scout = Start(false);
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(scout->GetScoutState(), BossScout::Waiting);
    test.Run(50);
    // Never triggered, it stays and is saved.
    EXPECT_NE(Save(*test.level).find("BossScout"), std::string::npos);

    scout->Trigger(nullptr);
    EXPECT_EQ(scout->GetScoutState(), BossScout::Teasing);
    EXPECT_EQ(Save(*test.level).find("BossScout"), std::string::npos) << "a leaving scout is not kept";
    // Another trigger while it leaves does nothing.
    scout->Trigger(nullptr);
    EXPECT_EQ(scout->GetScoutState(), BossScout::Teasing);
    for (int i = 0; i < 1000 && test.level->FindObject("scout"); ++i)
        test.Frame();
    EXPECT_EQ(test.level->FindObject("scout"), nullptr);
    EXPECT_EQ(test.level->GetMusicMode(), 1);
    EXPECT_TRUE(test.screen.Calls("PlayBanner").empty());
    EXPECT_EQ(test.level->GetHelperState().GetHelperLevel(HelperState::Scout), HelperState::kLocked);
    EXPECT_FALSE(test.level->IsFinished());
}

TEST_F(BossScoutTest, InItsFinalLevelItJoinsAndTheLevelEndsTenSecondsLater)
{
    BossScout* scout = Start(true);
    ASSERT_NE(scout, nullptr);
    EXPECT_EQ(scout->GetScoutState(), BossScout::WaitingToJoin);
    test.Run(20);
    EXPECT_EQ(test.level->GetMusicMode(), 1) << "no music before it joins";

    scout->Trigger(nullptr);
    EXPECT_EQ(scout->GetScoutState(), BossScout::Joined);
    EXPECT_EQ(test.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner ScoutJoined"});
    EXPECT_EQ(test.screen.Calls("CheckAllHelpersAchievement").size(), 1u);
    EXPECT_EQ(test.level->GetHelperState().GetHelperLevel(HelperState::Scout), 0);
    EXPECT_EQ(test.level->GetMusicMode(), 3);
    scout->Trigger(nullptr);
    EXPECT_EQ(test.screen.Calls("PlayBanner").size(), 1u) << "joined once";

    // Saved half-way, the restored scout keeps its countdown.
    test.Run(500);
    const std::string text = Save(*test.level);
    std::unique_ptr<Level> restored = Restore(text);
    ASSERT_NE(restored, nullptr);
    auto* back = dynamic_cast<BossScout*>(restored->FindObject("scout"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetScoutState(), BossScout::Joined);
    EXPECT_TRUE(back->GetFinal());
    EXPECT_NEAR(back->GetTimer(), scout->GetTimer(), 1e-4f);

    int frames = 0;
    while (frames < 2000 && !test.level->IsFinished()) {
        test.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 500, 2);
    EXPECT_FALSE(test.level->IsFailed());
}

TEST_F(BossScoutTest, ACheckpointWithAStateItDoesNotHaveIsRefused)
{
    Start(true);
    const std::string text = Save(*test.level);
    // The scout's own fields: its state (2), its timer and Final.
    const std::string fields = "\tfld 2\n\tfld 0.00000\n\tfld true\n";
    const size_t at = text.find(fields);
    ASSERT_NE(at, std::string::npos) << text;
    std::string bad = text;
    bad.replace(at, 7, "\tfld 5\n");
    Qel::MemoryStream in(bad.data(), int32_t(bad.size()), 0);
    std::string error;
    EXPECT_EQ(ReadLevelCheckpoint(in, error), nullptr);
    EXPECT_NE(error.find("a scout boss in state 5"), std::string::npos) << error;
}

} // namespace BossScoutTests
