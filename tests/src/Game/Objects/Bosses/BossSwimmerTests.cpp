// The swimmer race: the start trigger sends the swimmer along its path in the three-star time,
// the finish trigger stops the player's clock; a win makes the swimmer join once it has come to
// rest, a loss opens the escaped-swimmer menu. The player's time rates the level.

#include "Support/BossFight.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/HelperState.h"
#include "src/Game/Objects/Bosses/BossSwimmer.h"
#include "src/Game/Objects/Props/PathVertex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace BossSwimmerTests {

using GameTest::LogRecorder;
using GameTest::RestoreCheckpoint;
using GameTest::SaveCheckpoint;
using GameTest::TestLevel;
using Qel::Vector2;

// What a race did from some frame on: the screen calls, the music modes in the order they were
// set, the frame the level completed at, and the rating.
struct Outcome {
    std::vector<std::string> calls;
    std::vector<int> music;
    // Stays -1 when the level does not complete, as after a loss.
    int completedAt = -1;
    int rating = -1;
    int helperLevel = HelperState::kLocked;
};

// Vertex and Start append objects to the level text, and Start then sets the level going, so the
// vertices it needs are filed before it. Play is static and takes its level as an argument,
// because the tests also run levels of their own and restored ones.
class BossSwimmerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The player's time is rated against 8 < 10 < 14 seconds: 4 below the first, 3 below the
        // second, 2 below the third, else 1. The 10 s are also the swimmer's own time for the
        // path.
        g_vars.BossSwimmerThreeStarTime = 10.0f;
        g_vars.BossSwimmerFourStarTime = 8.0f;
        g_vars.BossSwimmerTwoStarTime = 14.0f;
        test.PlaceAvatar({0, -3});
    }
    void Vertex(const std::string& name, const std::string& next, Vector2 at)
    {
        test.FileObject("PathVertex", GameTest::Placed(name.c_str(), at, "\t\tNextVertexName \"" + next + "\"\n"));
    }
    BossSwimmer* Start(const std::string& first = "A")
    {
        test.FileObject("BossSwimmer", "\t\tName \"swimmer\"\n\t\tPathVertex \"" + first + "\"\n");
        return GameTest::StartFight<BossSwimmer>(test, "swimmer");
    }
    // A path of length 10 swum in 10 s, so the swimmer does 1 per second and frame n finds it near
    // x = n / 100.
    BossSwimmer* StartStraight()
    {
        Vertex("A", "B", {0, 0});
        Vertex("B", "C", {5, 0});
        Vertex("C", "", {10, 0});
        return Start();
    }

    // Runs the level from frame `from` on: the race starts at frame 0 and the player finishes at
    // `finishAt`; stops a second after the level completed, or at frame 3000.
    static Outcome Play(Level& level, TestLevel& test, int from, int finishAt)
    {
        Outcome outcome;
        const size_t firstCall = test.screen.calls.size();
        int music = level.GetMusicMode();
        for (int frame = from; frame < 3000; ++frame) {
            auto* swimmer = dynamic_cast<BossSwimmer*>(level.FindObject("swimmer"));
            // A restored race begins at a later `from` and so skips this: a second trigger would
            // count as the finish.
            if (frame == 0)
                swimmer->Trigger(nullptr);
            // The same call starts the race the first time and stops the player's clock the
            // second.
            if (frame == finishAt)
                swimmer->Trigger(nullptr);
            level.Update(10);
            if (level.GetMusicMode() != music)
                outcome.music.push_back(music = level.GetMusicMode());
            if (level.IsFinished() && outcome.completedAt < 0)
                outcome.completedAt = frame;
            if (outcome.completedAt >= 0 && frame > outcome.completedAt + 100)
                break;
        }
        outcome.calls.assign(test.screen.calls.begin() + std::ptrdiff_t(firstCall), test.screen.calls.end());
        outcome.rating = level.ComputeRating();
        outcome.helperLevel = level.GetHelperState().GetHelperLevel(HelperState::Swimmer);
        return outcome;
    }

    TestLevel test;
};

TEST_F(BossSwimmerTest, SpawnsAtTheStartOfItsPathAndWaits)
{
    BossSwimmer* swimmer = StartStraight();
    ASSERT_NE(swimmer, nullptr);
    EXPECT_EQ(swimmer->GetPosition(), Vector2(0, 0));
    EXPECT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Waiting);
    EXPECT_EQ(swimmer->GetHeading(), 90.0f);
    EXPECT_EQ(swimmer->GetPath().GetVertices().size(), 3u);
    test.Run(100);
    EXPECT_EQ(swimmer->GetPosition(), Vector2(0, 0));
    EXPECT_EQ(swimmer->GetPlayerTime(), 0.0f);
    EXPECT_EQ(test.level->ComputeRating(), 0) << "a race not run rates 0";
}

TEST_F(BossSwimmerTest, TheSwimmerTakesTheThreeStarTimeForItsPath)
{
    BossSwimmer* swimmer = StartStraight();
    swimmer->Trigger(nullptr);
    EXPECT_EQ(test.level->GetMusicMode(), 2);
    // 500 frames are 5 s, half of the race time, so it is halfway along the 10; the tolerance is
    // two frames of travel.
    test.Run(500);
    EXPECT_NEAR(swimmer->GetPosition().x, 5.0f, 0.02f);
    EXPECT_NEAR(swimmer->GetHeading(), 0.0f, 1.0f) << "turned along the path";
    // 999 frames are 9.99 s, just short of the end. The next two reach 10.01 s, one frame over,
    // which leaves room for rounding in the summed time.
    test.Run(499);
    EXPECT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Racing);
    test.Run(2);
    EXPECT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Coasting);
    // The player has not finished here, so the swimmer's arrival alone changes the music.
    EXPECT_EQ(test.level->GetMusicMode(), 4);
    // It coasts on at the speed of its last quarter second, slowing down.
    const Vector2 coast = swimmer->GetCoastVelocity();
    EXPECT_GT(coast.x, 0.3f);
    EXPECT_EQ(coast.y, 0.0f);
    test.Run(100);
    EXPECT_GT(swimmer->GetPosition().x, 10.1f);
    EXPECT_LT(swimmer->GetCoastVelocity().x, coast.x * 0.3f);
}

// The outcomes by the player's finishing time: a win below and above the four-star time, a loss
// below and above the two-star time.
TEST_F(BossSwimmerTest, ThePlayersTimeRatesTheRaceAndOnlyAWinJoins)
{
    struct Case {
        int finishAt;
        int rating;
        bool won;
    };
    // The frames stand for 5, 9, 12 and 15 s, one in each band cut by 8, 10 and 14. Winning ends
    // at the three-star time because the swimmer itself arrives then.
    for (const Case& c : {Case{500, 4, true}, Case{900, 3, true}, Case{1200, 2, false}, Case{1500, 1, false}}) {
        SCOPED_TRACE(c.finishAt);
        TestLevel local;
        g_vars.BossSwimmerThreeStarTime = 10.0f;
        g_vars.BossSwimmerFourStarTime = 8.0f;
        g_vars.BossSwimmerTwoStarTime = 14.0f;
        local.PlaceAvatar({0, -3});
        // Each string holds a vertex's name, the next one's name and x. "C - 10" is C at (10, 0)
        // with an empty next name, which ends the path; `line + 4` is the text from the x on.
        for (const char* line : {"A B 0", "B C 5", "C - 10"}) {
            char name[2] = {line[0], 0}, next[2] = {line[2] == '-' ? '\0' : line[2], 0};
            local.FileObject("PathVertex", Qel::Sprintf("\t\tPosition [ %s 0.00000 ]\n", line + 4) + "\t\tName \"" +
                                               name + "\"\n\t\tNextVertexName \"" + next + "\"\n");
        }
        local.FileObject("BossSwimmer", "\t\tName \"swimmer\"\n\t\tPathVertex \"A\"\n");
        Level& level = local.Start();
        // Starts from a mode the race does not set, so that the change to 2 is seen and recorded.
        level.SetMusicMode(1);
        const Outcome outcome = Play(level, local, 0, c.finishAt);
        auto* swimmer = dynamic_cast<BossSwimmer*>(level.FindObject("swimmer"));
        ASSERT_NE(swimmer, nullptr);
        EXPECT_NEAR(swimmer->GetPlayerTime(), float(c.finishAt) * 0.01f, 0.02f) << "the clock stops at the finish";
        EXPECT_EQ(outcome.rating, c.rating);
        EXPECT_EQ(swimmer->HasPlayerWon(), c.won);
        EXPECT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Over);
        if (c.won) {
            // 2 comes with the start, 4 with the end of the race and 3 with the win. Setting the
            // same mode again would not be recorded.
            EXPECT_EQ(outcome.music, (std::vector<int>{2, 4, 3}));
            EXPECT_EQ(local.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner ProAmJoined"});
            EXPECT_EQ(local.screen.Calls("CheckAllHelpersAchievement").size(), 1u);
            EXPECT_TRUE(local.screen.Calls("ShowInGameMenu").empty());
            EXPECT_EQ(outcome.helperLevel, 0);
            // Even a player home at frame 500 has to wait for the swimmer, whose path takes 1000
            // frames.
            EXPECT_GT(outcome.completedAt, 1000) << "after it came to rest and played \"Dead\"";
            EXPECT_FALSE(swimmer->GetScene()->IsPlaying());
        } else {
            EXPECT_EQ(outcome.music, (std::vector<int>{2, 4}));
            EXPECT_EQ(local.screen.Calls("ShowInGameMenu"),
                      std::vector<std::string>{"ShowInGameMenu (swimmer escaped)"});
            EXPECT_TRUE(local.screen.Calls("PlayBanner").empty());
            EXPECT_EQ(outcome.helperLevel, HelperState::kLocked);
            EXPECT_EQ(outcome.completedAt, -1);
        }
    }
}

// A level with a bending race path whose last vertex comes after the swimmer in the file.
Level& StartBentRace(TestLevel& test)
{
    // The path is 5 + sqrt(34), about 10.83, long and is swum in 10 s. C follows the swimmer in
    // the text, so the path cannot be complete at the moment the swimmer is read. C has no next
    // name at all, which ends the path like an empty one.
    g_vars.BossSwimmerThreeStarTime = 10.0f;
    g_vars.BossSwimmerFourStarTime = 8.0f;
    g_vars.BossSwimmerTwoStarTime = 14.0f;
    test.PlaceAvatar({0, -3});
    test.FileObject("PathVertex", "\t\tPosition [ 0.00000 0.00000 ]\n\t\tName \"A\"\n\t\tNextVertexName \"B\"\n");
    test.FileObject("PathVertex", "\t\tPosition [ 4.00000 3.00000 ]\n\t\tName \"B\"\n\t\tNextVertexName \"C\"\n");
    test.FileObject("BossSwimmer", "\t\tName \"swimmer\"\n\t\tPathVertex \"A\"\n");
    test.FileObject("PathVertex", "\t\tPosition [ 9.00000 0.00000 ]\n\t\tName \"C\"\n");
    Level& level = test.Start();
    level.SetMusicMode(1);
    return level;
}

// Saved mid-race (a win and a loss) and while it coasts, the restored race ends the same way as
// the race played through.
TEST_F(BossSwimmerTest, ACheckpointMidRaceGivesTheSameOutcome)
{
    struct Case {
        int saveAt;
        int finishAt;
    };
    // A win at 7 s and a loss at 13 s, both saved at 3 s, then a save at 10.5 s, half a second
    // after the swimmer arrived, with the player in at 11 s.
    for (const Case& c : {Case{300, 700}, Case{300, 1300}, Case{1050, 1100}}) {
        SCOPED_TRACE(c.saveAt);
        SCOPED_TRACE(c.finishAt);
        Outcome reference;
        {
            TestLevel whole;
            reference = Play(StartBentRace(whole), whole, 0, c.finishAt);
        }

        TestLevel played;
        Level& level = StartBentRace(played);
        auto* swimmer = dynamic_cast<BossSwimmer*>(level.FindObject("swimmer"));
        // Repeats the order in Play: the trigger, then one update per frame. After saveAt updates
        // the next frame is number saveAt, which is where Play takes over below.
        swimmer->Trigger(nullptr);
        for (int frame = 0; frame < c.saveAt; ++frame)
            level.Update(10);
        const std::string text = SaveCheckpoint(level);
        std::string error;
        std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
        ASSERT_NE(restored, nullptr) << error;
        auto* back = dynamic_cast<BossSwimmer*>(restored->FindObject("swimmer"));
        ASSERT_NE(back, nullptr);
        // Values are kept to five decimals.
        EXPECT_NEAR((back->GetPosition() - swimmer->GetPosition()).GetLength(), 0.0f, 1e-4f);
        EXPECT_EQ(back->GetSwimmerState(), swimmer->GetSwimmerState());
        EXPECT_EQ(back->GetPath().GetVertices().size(), 3u);
        EXPECT_NEAR(back->GetPath().GetTotalLength(), swimmer->GetPath().GetTotalLength(), 1e-4f);
        EXPECT_NEAR((back->GetPath().PointAt(5.0f) - swimmer->GetPath().PointAt(5.0f)).GetLength(), 0.0f, 1e-4f);
        // Takes the swimmer of the saved level with it, so the comparisons with it have to be done
        // by now.
        played.level.reset();
        played.screen.calls.clear();

        const Outcome second = Play(*restored, played, c.saveAt, c.finishAt);
        EXPECT_EQ(second.rating, reference.rating);
        EXPECT_EQ(second.completedAt, reference.completedAt);
        EXPECT_EQ(second.helperLevel, reference.helperLevel);
        // The restored run makes the part of the music sequence and the calls after the save.
        ASSERT_LE(second.music.size(), reference.music.size());
        // Compared from the end, because the restored run holds a tail of the reference: after a
        // save at 3 s, {4, 3} against {2, 4, 3}. std::equal reads as many entries from the
        // reference as the first range has, so the size check has to stop a longer one first.
        EXPECT_TRUE(std::equal(second.music.rbegin(), second.music.rend(), reference.music.rbegin()));
        ASSERT_LE(second.calls.size(), reference.calls.size());
        EXPECT_TRUE(std::equal(second.calls.rbegin(), second.calls.rend(), reference.calls.rbegin()));
        // Two empty tails would compare equal and prove nothing.
        EXPECT_FALSE(second.calls.empty());
    }
}

TEST_F(BossSwimmerTest, AOneVertexPathEndsTheRaceInTheFirstFrame)
{
    Vertex("A", "", {3, 4});
    BossSwimmer* swimmer = Start();
    swimmer->Trigger(nullptr);
    test.Frame();
    EXPECT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Coasting);
    EXPECT_EQ(swimmer->GetPosition(), Vector2(3, 4));
    EXPECT_EQ(swimmer->GetCoastVelocity(), Vector2(0, 0));
    // The player was not in yet, so the arrival alone loses the race and opens the menu.
    EXPECT_EQ(test.screen.Calls("ShowInGameMenu").size(), 1u);
}

TEST_F(BossSwimmerTest, WithoutARaceTimeTheSwimmerArrivesAtOnceWithAWarning)
{
    // Zero and negative times end alike: the swimmer is put on the last vertex in one frame, and
    // that jump of 6 gives it no coasting speed.
    for (float time : {0.0f, -2.0f}) {
        TestLevel local;
        g_vars.BossSwimmerThreeStarTime = time;
        local.PlaceAvatar({0, -3});
        local.FileObject("PathVertex", "\t\tPosition [ 0.00000 0.00000 ]\n\t\tName \"A\"\n\t\tNextVertexName \"B\"\n");
        local.FileObject("PathVertex", "\t\tPosition [ 6.00000 0.00000 ]\n\t\tName \"B\"\n");
        local.FileObject("BossSwimmer", "\t\tName \"swimmer\"\n\t\tPathVertex \"A\"\n");
        Level& level = local.Start();
        auto* swimmer = dynamic_cast<BossSwimmer*>(level.FindObject("swimmer"));
        // Recording begins after the level has loaded, so the warning found below comes from
        // running the race.
        LogRecorder log;
        swimmer->Trigger(nullptr);
        local.Frame();
        EXPECT_NE(log.Text().find("BossSwimmerThreeStarTime"), std::string::npos) << log.Text();
        EXPECT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Coasting);
        EXPECT_EQ(swimmer->GetPosition(), Vector2(6, 0));
        EXPECT_EQ(swimmer->GetCoastVelocity(), Vector2(0, 0));
    }
}

TEST_F(BossSwimmerTest, CoincidingVerticesKeepTheSwimmerInPlace)
{
    Vertex("A", "B", {2, 2});
    Vertex("B", "", {2, 2});
    BossSwimmer* swimmer = Start();
    swimmer->Trigger(nullptr);
    // There are two vertices but no distance between them, so the swimmer arrives at once although
    // the race time is 10 s.
    test.Frame();
    EXPECT_EQ(swimmer->GetSwimmerState(), BossSwimmer::Coasting);
    EXPECT_EQ(swimmer->GetPosition(), Vector2(2, 2));
}

TEST_F(BossSwimmerTest, ABrokenChainKeepsTheVerticesFound)
{
    Vertex("A", "B", {1, 0});
    Vertex("B", "Gone", {2, 0});
    // Has to exist before Start, as the chain is followed, and the message logged, while the level
    // loads.
    LogRecorder log;
    BossSwimmer* swimmer = Start();
    EXPECT_EQ(swimmer->GetPath().GetVertices().size(), 2u);
    EXPECT_NE(log.Text().find("Path vertex Gone not found (this may be caused by circular references)\n"),
              std::string::npos);
}

// The path in the checkpoint: its total length, 3 vertices, 2 lengths, the vertices' indexes in
// the class list (the avatar is 0), the lengths.
TEST_F(BossSwimmerTest, ARestoredPathIsCheckedAndRebuiltWhenAVertexIsMissing)
{
    StartStraight();
    const std::string path = "\tfld 10.00000\n\tfld 3\n\tfld 2\n\tfld 1\n\tfld 2\n\tfld 3\n";
    // The first replacement claims 3 lengths where 3 vertices have 2 between them, the second a
    // negative total. Each leaves the other fields as they were, so the message has to name the
    // spoilt one.
    GameTest::ExpectCheckpointRefusals(*test.level, path, {
        {"\tfld 10.00000\n\tfld 3\n\tfld 3\n\tfld 1\n\tfld 2\n\tfld 3\n", "a path of 3 vertices with 3 lengths"},
        {"\tfld -1.00000\n\tfld 3\n\tfld 2\n\tfld 1\n\tfld 2\n\tfld 3\n", "a path of length -1"},
    });

    // The avatar where a vertex should be: the path is resolved again before the swimmer moves.
    std::string text = SaveCheckpoint(*test.level);
    // Without a match the replace below would throw std::out_of_range; this stops with the
    // checkpoint text instead.
    ASSERT_NE(text.find(path), std::string::npos) << text;
    // The fifth field changes from 2, vertex B, to 0, the avatar. The counts still agree, so the
    // restore is accepted, and MissesVertices reports the gap until the next update resolves the
    // path again.
    text.replace(text.find(path), path.size(), "\tfld 10.00000\n\tfld 3\n\tfld 2\n\tfld 1\n\tfld 0\n\tfld 3\n");
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* swimmer = dynamic_cast<BossSwimmer*>(restored->FindObject("swimmer"));
    ASSERT_NE(swimmer, nullptr);
    EXPECT_TRUE(swimmer->GetPath().MissesVertices());
    swimmer->Trigger(nullptr);
    restored->Update(10);
    EXPECT_FALSE(swimmer->GetPath().MissesVertices());
    EXPECT_EQ(swimmer->GetPath().GetVertices().size(), 3u);
    EXPECT_GT(swimmer->GetPosition().x, 0.0f);
}

TEST_F(BossSwimmerTest, ACheckpointWithAStateItDoesNotHaveIsRefused)
{
    StartStraight();
    // State 0 is Waiting and 90 the heading; both are searched for together, because a lone 0
    // could match another field.
    GameTest::ExpectCheckpointRefusals(*test.level, "\tfld 0\n\tfld 90.00000\n",
                                       {{"\tfld 4\n\tfld 90.00000\n", "a swimmer boss in state 4"}});
}

// A level rates by its race whenever it has one, and by its leftovers without.
TEST_F(BossSwimmerTest, ALevelWithoutARaceRatesByItsLeftovers)
{
    {
        TestLevel plain;
        plain.PlaceAvatar({0, 0});
        Level& level = plain.Start();
        EXPECT_EQ(level.ComputeRating(), 4) << "nothing left";
        auto* enemy = plain.Add<GameTest::TestCreature>({5, 5}, "enemy");
        (void)enemy;
        // The rating is worked out when asked for, so an enemy added after the start counts at
        // once.
        EXPECT_LT(level.ComputeRating(), 4) << "an enemy left";
    }
    BossSwimmer* swimmer = StartStraight();
    test.Add<GameTest::TestCreature>({5, 5}, "enemy");
    EXPECT_EQ(test.level->ComputeRating(), 0);
    swimmer->Trigger(nullptr);
    test.Run(100);
    // Finishes after 1 s, far below the 8 for four stars, while the enemy that would cost a level
    // without a race its 4 is still there.
    swimmer->Trigger(nullptr);
    EXPECT_EQ(test.level->ComputeRating(), 4) << "the race's rating, whatever is left";
}

} // namespace BossSwimmerTests
