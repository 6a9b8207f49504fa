// The seahorse boss: it joins a second after the avatar comes near, clears the goal message nine
// seconds later and completes the level a second after that; a checkpoint keeps its place.

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/HelperState.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Bosses/BossSeahorse.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

namespace BossSeahorseTests {

using GameTest::TestLevel;

class BossSeahorseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.CreatureActivateDistance = 3.0f;
        test.PlaceAvatar({0, 0});
        test.Start();
        test.level->SetMusicMode(1);
        seahorse = test.Add<BossSeahorse>({2, 0}, "seahorse");
    }

    // Frames until the level's state changes as the check says, at most the limit.
    template <class Check>
    int FramesUntil(Level& level, Check check, int limit = 2000)
    {
        int frames = 0;
        while (frames < limit && !check()) {
            level.Update(10);
            ++frames;
        }
        return frames;
    }

    TestLevel test;
    BossSeahorse* seahorse = nullptr;
};

TEST_F(BossSeahorseTest, JoinsASecondAfterTheAvatarComesAndEndsTheLevel)
{
    Level& level = *test.level;
    test.Frame(); // activated
    ASSERT_TRUE(seahorse->IsActivated());
    ASSERT_TRUE(seahorse->IsFriend());
    EXPECT_EQ(test.screen.Calls("PlayBanner").size(), 0u);

    const int toJoin = FramesUntil(level, [&] { return !test.screen.Calls("PlayBanner").empty(); });
    EXPECT_NEAR(toJoin, 100, 2);
    EXPECT_EQ(test.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner WinnieJoined"});
    EXPECT_EQ(test.screen.Calls("CheckAllHelpersAchievement").size(), 1u);
    EXPECT_EQ(level.GetHelperState().GetHelperLevel(HelperState::Seahorse), 0);
    EXPECT_EQ(level.GetMusicMode(), 3);
    EXPECT_FALSE(seahorse->IsInTrain()) << "the avatar's touch does not take it";

    test.screen.calls.clear();
    const int toClear = FramesUntil(level, [&] { return !test.screen.Calls("ShowGoalMessage").empty(); });
    EXPECT_NEAR(toClear, 900, 2);
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage ");
    EXPECT_FALSE(level.IsFinished());
    const int toEnd = FramesUntil(level, [&] { return level.IsFinished(); });
    EXPECT_NEAR(toEnd, 100, 2);
    EXPECT_FALSE(level.IsFailed());
}

// Saved half-way through the jingle, the restored level goes on from there: the helper stays
// unlocked, the music stays the jingle and the message is cleared when it was due.
TEST_F(BossSeahorseTest, ACheckpointMidJingleResumesIt)
{
    test.Run(1 + 100 + 400);
    ASSERT_EQ(seahorse->GetSeahorseState(), BossSeahorse::Jingle);
    const float left = seahorse->GetTimer();

    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, stream);
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossSeahorse*>(restored->FindObject("seahorse"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSeahorseState(), BossSeahorse::Jingle);
    EXPECT_NEAR(back->GetTimer(), left, 1e-4f);
    EXPECT_EQ(restored->GetHelperState().GetHelperLevel(HelperState::Seahorse), 0);
    EXPECT_EQ(restored->GetMusicMode(), 3);

    test.screen.calls.clear();
    const int toClear = FramesUntil(*restored, [&] { return !test.screen.Calls("ShowGoalMessage").empty(); });
    EXPECT_NEAR(toClear, int(left * 100.0f), 2);
    EXPECT_TRUE(test.screen.Calls("PlayBanner").empty()) << "it joins once";
    const int toEnd = FramesUntil(*restored, [&] { return restored->IsFinished(); });
    EXPECT_NEAR(toEnd, 100, 2);

    // A state the seahorse does not have is refused.
    const std::string state = "\tfld 1\n\tfld " + Qel::Sprintf("%.5f", double(left)) + "\n";
    std::string bad = text;
    const size_t at = bad.rfind(state);
    ASSERT_NE(at, std::string::npos) << text;
    bad.replace(at, 7, "\tfld 9\n");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("a seahorse boss in state 9"), std::string::npos) << error;
}

} // namespace BossSeahorseTests
