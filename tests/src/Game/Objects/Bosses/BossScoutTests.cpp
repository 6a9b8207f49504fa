// The scout boss: in an ordinary level a trigger makes it tease and leave for good; in its final
// level the trigger makes it join, and the level ends ten seconds later.

#include "Support/BossFight.h"
#include "Support/TestLevel.h"

#include "src/Game/HelperState.h"
#include "src/Game/Objects/Bosses/BossScout.h"

#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

namespace BossScoutTests {

using GameTest::SaveCheckpoint;
using GameTest::TestLevel;

// Drives a scout boss in a small test level and checks its state, music, banner, helper unlock and
// saved form. Each test first calls Start, whose flag picks the ordinary or the final variant,
// then triggers the scout by hand and steps frames to see what follows. The level and its recorded
// screen calls belong to the fixture, which gtest builds anew for each test, so no calls carry
// over from one to the next.
class BossScoutTest : public ::testing::Test {
protected:
    BossScout* Start(bool final)
    {
        test.PlaceAvatar({0, 0});
        // Only the final variant gets a Final line in its object text; the ordinary one leaves the
        // field out and so relies on its default.
        test.FileObject("BossScout", GameTest::Placed("scout", {3, 0}, final ? "\t\tFinal true\n" : ""));
        return GameTest::StartFight<BossScout>(test, "scout");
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
    EXPECT_NE(SaveCheckpoint(*test.level).find("BossScout"), std::string::npos);

    scout->Trigger(nullptr);
    EXPECT_EQ(scout->GetScoutState(), BossScout::Teasing);
    EXPECT_EQ(SaveCheckpoint(*test.level).find("BossScout"), std::string::npos) << "a leaving scout is not kept";
    // Another trigger while it leaves does nothing.
    scout->Trigger(nullptr);
    EXPECT_EQ(scout->GetScoutState(), BossScout::Teasing);
    // Looked up by name on each pass because the scout leaves the level during this loop, after
    // which the pointer must not be used. The limit of 1000 frames keeps a scout that never goes
    // from hanging the test.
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
    // The recorded calls are not cleared in between, so a second join would make this count 2.
    EXPECT_EQ(test.screen.Calls("PlayBanner").size(), 1u) << "joined once";

    // Saved half-way, the restored scout keeps its countdown.
    test.Run(500);
    std::string error;
    std::unique_ptr<Level> restored = GameTest::RestoreCheckpoint(SaveCheckpoint(*test.level), error);
    ASSERT_NE(restored, nullptr) << error;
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
    // A frame is a hundredth of a second, so ten seconds are 1000 frames: 500 ran before the save,
    // leaving about 500 here. The original level is the one run on, not the restored copy.
    EXPECT_NEAR(frames, 500, 2);
    EXPECT_FALSE(test.level->IsFailed());
}

TEST_F(BossScoutTest, ACheckpointWithAStateItDoesNotHaveIsRefused)
{
    // An untriggered final scout is in state 2 with Final true, which the searched text relies on.
    // The replacement changes the state alone, so the refusal must come from it.
    Start(true);
    // The scout's own fields: its state (2), its timer and Final.
    GameTest::ExpectCheckpointRefusals(*test.level, "\tfld 2\n\tfld 0.00000\n\tfld true\n",
                                       {{"\tfld 5\n\tfld 0.00000\n\tfld true\n", "a scout boss in state 5"}});
}

} // namespace BossScoutTests
