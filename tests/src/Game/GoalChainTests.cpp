// The goal chain of a small level played with the arrow keys, through the goals of objects that
// have left it: a box across the way from the start points at the first friend and goes once it
// has fired, a second box across the way tells a hint and points at a landmark, and the friends
// lead on to the house. The friend met first is the second one, ahead of its turn: the goal goes
// back to the first, which is still lost, with or without a checkpoint saved and restored in
// between, and from an older checkpoint that kept no goals of the objects gone.

#include "Support/LevelCheckpointText.h"
#include "Support/LevelPilot.h"
#include "Support/TestLevel.h"

#include "src/Game/Creature.h"
#include "src/Game/Level.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using GameTest::LevelPilot;
using GameTest::PilotAim;
using GameTest::Placed;
using GameTest::TestLevel;
using Qel::Vector2;

namespace GoalChainTests {

std::string Goal(const char* text, const char* target)
{
    return Qel::Sprintf("\t\tGoal \"%s\"\n\t\tGoalTarget \"%s\"\n", text, target);
}

// The size of a box across the whole height of the cave.
constexpr const char* kAcross = "\t\tSize [ 1.00000 14.00000 ]\n";

// The checkpoint as a checkpoint saved before the level kept the goals of the objects gone: the
// "Level" section ends with its visited grid, the size of the grid and one value a cell. Empty
// when the section is not found so.
std::string WithoutGoalRecord(const std::string& checkpoint)
{
    const size_t section = checkpoint.find("\n\"Level\" {\n");
    const size_t end = checkpoint.find("\n}\n", section);
    if (section == std::string::npos || end == std::string::npos)
        return {};
    std::istringstream lines(checkpoint.substr(section + 1, end - section));
    std::string kept, line;
    long cells = -1;
    while (std::getline(lines, line)) {
        kept += line + "\n";
        int width = 0, height = 0;
        char close = 0;
        if (cells < 0 && std::sscanf(line.c_str(), "\tfld [ %d %d %c", &width, &height, &close) == 3 && close == ']')
            cells = long(width) * height;
        else if (cells > 0 && --cells == 0)
            break;
    }
    if (cells != 0)
        return {};
    return checkpoint.substr(0, section + 1) + kept + checkpoint.substr(end + 1);
}

// A closed cave of 18 x 10 units: the avatar starts at its left end, the box at the start stands
// across the cave beside it, the hint's box in the corner below the start, the first friend waits
// in the far corner, the second below half-way, and the house between them.
class ChainCave {
public:
    static constexpr Vector2 kHint{3, 10};

    ChainCave()
    {
        GameTest::ClosedCave(test);
        test.PlaceAvatar({3, 6});
        test.FileObject("AreaTrigger", Placed("start", {5, 6.5f}, Goal("Find the first", "first") + kAcross));
        test.FileObject("AreaTrigger",
                        Placed("hint", kHint, Goal("Look there", "spot") + "\t\tSize [ 2.00000 2.00000 ]\n"));
        test.FileObject("Landmark", Placed("spot", {2, 2}));
        test.FileObject("Stem", Placed("first", {18, 3}, Goal("Find the second", "second")));
        test.FileObject("Stem", Placed("second", {11, 10}, Goal("Take them home", "house")));
        test.FileObject("FriendsHouse", Placed("house", {16, 9}, "\t\tOrder 1\n\t\tCount 2\n"));
        test.Start();
        pilot.Restarted();
    }

    Level& TheLevel() { return *test.level; }
    std::string GoalName() const
    {
        const GameObject* target = test.level->GetGoalTarget();
        return target ? target->GetName() : std::string();
    }
    // Whether the friend of that name has joined the avatar.
    bool Met(const char* name)
    {
        const auto* stem = Qel::DynamicCast<Creature>(TheLevel().FindObject(name));
        return stem && (stem->IsInTrain() || stem->IsAttached());
    }

    // The checkpoint restored into a new level that the harness then runs, as the in-game screen
    // restores one: it shows the goal it was saved with, and saved again it reads back the same.
    void Restore(const std::string& checkpoint)
    {
        pilot.Release();
        const std::string goal = GoalName();
        const std::string message = TheLevel().GetMessage();
        std::string error;
        std::unique_ptr<Level> restored = GameTest::RestoreCheckpoint(checkpoint, error);
        ASSERT_NE(restored, nullptr) << error;
        test.level = std::move(restored);
        pilot.Restarted();
        EXPECT_EQ(GoalName(), goal);
        EXPECT_EQ(TheLevel().GetMessage(), message);
        const std::string again = GameTest::SaveCheckpoint(TheLevel());
        const std::unique_ptr<Level> twice = GameTest::RestoreCheckpoint(again, error);
        ASSERT_NE(twice, nullptr) << error;
        EXPECT_EQ(GameTest::SaveCheckpoint(*twice), again);
    }

    TestLevel test{TestLevel::WithDevice};
    LevelPilot pilot{[this] { return test.level.get(); }, [this](int ms) { test.Frame(ms); },
                     [this](const char* key, bool down) {
                         const Qel::InputEventType type = down ? Qel::ButtonPressed : Qel::ButtonReleased;
                         test.Input(Qel::InputEvent(type, "KEYBOARD", 0, key));
                     },
                     GameTest::FrameClock::Fixed(10)};
};

} // namespace GoalChainTests

using namespace GoalChainTests;

TEST(GoalChainGlTest, AFriendMetAheadOfItsTurnLeavesTheGoalOnTheFirstStillLost)
{
    enum Checkpoint { None, Today, Older };
    const struct {
        const char* name;
        // Whether the avatar takes the hint before it meets the second friend.
        bool hint;
        Checkpoint checkpoint;
    } cases[] = {
        {"through the hint", true, None},
        {"through the hint and a checkpoint", true, Today},
        // An older checkpoint knows no goal of the boxes gone: the goal it shows, the first
        // friend, is the one to go back to.
        {"through an older checkpoint", false, Older},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.name);
        ChainCave cave;
        LevelPilot& pilot = cave.pilot;
        ASSERT_TRUE(pilot.Drive([&] { return cave.GoalName() == "first"; }, [] { return PilotAim{{6, 6}}; }, 20000))
            << "the box at the start gave no goal";
        EXPECT_EQ(cave.TheLevel().FindObject("start"), nullptr) << "the box at the start fired and went";
        if (run.hint) {
            ASSERT_TRUE(pilot.Drive([&] { return cave.GoalName() == "spot"; },
                                    [] { return PilotAim{ChainCave::kHint}; }, 20000))
                << "the hint gave no goal";
        }
        if (run.checkpoint == Today)
            cave.Restore(GameTest::SaveCheckpoint(cave.TheLevel()));
        if (run.checkpoint == Older) {
            const std::string older = WithoutGoalRecord(GameTest::SaveCheckpoint(cave.TheLevel()));
            ASSERT_NE(older, "");
            cave.Restore(older);
        }
        const auto second = [&] { return cave.TheLevel().FindObject("second")->GetPosition(); };
        ASSERT_TRUE(pilot.Drive([&] { return cave.Met("second"); }, [&] { return PilotAim{second()}; }, 20000))
            << "the second friend was not met";
        pilot.Release();
        cave.test.Run(10);
        EXPECT_FALSE(cave.Met("first"));
        EXPECT_EQ(cave.GoalName(), "first");
        EXPECT_NE(cave.TheLevel().GetMessage(), "Take them home");
    }
}
