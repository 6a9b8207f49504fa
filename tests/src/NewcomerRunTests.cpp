// The first levels of the story played as a newcomer plays them: on the in-game screen as the
// program runs it, steered with the arrow keys, going only where the goal the heads-up display
// shows points (the goal arrow's object: a lost friend, the friends' house, the exit), or along
// the way the coins line.

#include "Support/DemoLevelSwim.h"
#include "Support/DemoScreen.h"
#include "Support/GoalRun.h"
#include "Support/ShownGoals.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameData.h"
#include "src/Game/Profile.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/PowerUps/Fruit.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/TailAttackedObject.h"

#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace GameTest;

namespace NewcomerRunTests {

// The first enemy of the level (a creature that is no friend and no boss) within the distance.
const GameObject* EnemyWithin(Level& level, const Qel::Vector2& at, float distance)
{
    for (const auto& entry : level.GetObjects()) {
        const auto* body = Qel::DynamicCast<TailAttackedObject>(entry.item);
        if (body && !Qel::DynamicCast<Stem>(entry.item) &&
            !entry.item->GetClassInfo()->GetName().starts_with("Boss") &&
            (body->GetPosition() - at).GetLength() < distance)
            return body;
    }
    return nullptr;
}

} // namespace NewcomerRunTests

using namespace NewcomerRunTests;

// Each of the first three levels, started as the story starts it, is won by following the goal
// arrow alone: the start shows the goal to find the friends, each friend found points on, the
// full house points at the way out and the level ends at its exit. A checkpoint is saved before
// the avatar first comes near an enemy, so a newcomer's first death does not restart the level,
// and the first level with enemies warns of them before the first comes near.
TEST(NewcomerRunGlTest, TheFirstLevelsAreWonByFollowingTheGoalsTheDisplayShows)
{
    constexpr float kNear = 4.0f;
    struct Run {
        const char* file;
        // The dictionary's key of the warning shown before the first enemy comes near; null for none.
        const char* warning;
    };
    for (const Run& run : {Run{"Data/Levels/Level01.vql", nullptr}, Run{"Data/Levels/Level02.vql", "GOAL_ENEMY"},
                           Run{"Data/Levels/Level03.vql", nullptr}}) {
        const char* file = run.file;
        const char* warning = run.warning;
        SCOPED_TRACE(file);
        TestLevel test(TestLevel::WithDevice);
        const DemoLevelData demo;
        DemoScreen screen(demo, file);
        Level& level = screen.TheLevel();
        DemoLevelSwim swim(level, [&](int ms) { screen.Frame(ms); }, &DemoScreen::Key);
        ASSERT_NE(swim.avatar, nullptr);
        ShownGoals goals(*screen.screen);
        ASSERT_TRUE(goals.Found());
        Profile* profile = GetGameData().GetCurrentProfile();
        ASSERT_NE(profile, nullptr);
        ASSERT_EQ(profile->GetSavedGame(), nullptr) << "a fresh player has no checkpoint";
        std::string metUnsaved;
        std::string metUnwarned;
        swim.afterFrame = [&](int) {
            goals.Look();
            const GameObject* enemy = EnemyWithin(level, swim.avatar->GetPosition(), kNear);
            if (!enemy)
                return;
            const std::string met = Qel::Sprintf("%s at %.1f, %.1f", enemy->GetClassInfo()->GetName().c_str(),
                                                 enemy->GetPosition().x, enemy->GetPosition().y) +
                                    swim.Where().GetString();
            if (metUnsaved.empty() && !profile->GetSavedGame())
                metUnsaved = met;
            if (metUnwarned.empty() && warning && !goals.Showed(warning))
                metUnwarned = met;
        };
        for (int i = 0; i < 5; ++i) {
            screen.Frame(10);
            goals.Look();
        }

        // The first strokes, forward along the way, where the start's goal waits a little off
        // the start: nothing is shown before them.
        EXPECT_EQ(level.GetGoalTarget(), nullptr);
        const GameObject* start = level.FindObject("GoalStart");
        ASSERT_NE(start, nullptr);
        const Qel::Vector2 forward = start->GetPosition();
        ASSERT_TRUE(swim.SwimTo(forward, [&] { return level.GetGoalTarget() != nullptr; }))
            << "no goal shown off the start" << swim.Where();
        bool followedToExit = false;
        int steps = 0;
        while (!level.IsFinished() && ++steps < 40) {
            GameObject* target = level.GetGoalTarget();
            ASSERT_NE(target, nullptr) << "the display points nowhere" << swim.Where() << goals.List();
            if (auto* stem = Qel::DynamicCast<Stem>(target)) {
                ASSERT_TRUE(swim.Catch(stem)) << "a friend shown was not caught" << swim.Where();
            } else if (auto* house = Qel::DynamicCast<FriendsHouse>(target)) {
                ASSERT_TRUE(swim.SwimTo(house->GetPosition(),
                                        [&] { return house->IsFilled() || level.GetGoalTarget() != target; }))
                    << "the house shown was not filled" << swim.Where() << goals.List();
            } else if (Qel::DynamicCast<Exit>(target)) {
                followedToExit = true;
                swim.exit = Qel::DynamicCast<Exit>(target);
                ASSERT_TRUE(swim.SwimToExit([&] { return level.IsFinished(); }))
                    << "the exit shown was not reached" << swim.Where() << goals.List();
            } else {
                // A hint on the way (the plant an eaten fruit tells of) leaves the arrow where it
                // was: it never points off the way.
                FAIL() << "the display points off the way, at the " << target->GetClassInfo()->GetName() << " "
                       << target->GetName() << swim.Where() << goals.List();
            }
            // The goal the object found gives may come a moment later.
            for (int i = 0; i < 50 && !level.IsFinished() && level.GetGoalTarget() == target; ++i) {
                screen.Frame(10);
                goals.Look();
            }
        }
        swim.Release();
        EXPECT_TRUE(level.IsFinished()) << "the goals did not lead to the end" << goals.List();
        ASSERT_FALSE(goals.texts.empty());
        EXPECT_EQ(goals.texts.front(), Qel::ExpandText("$GOAL_FIND_FRIENDS")) << goals.List();
        EXPECT_TRUE(goals.Showed("GOAL_BRING_HOME")) << goals.List();
        EXPECT_TRUE(followedToExit) << "the full house did not point at the exit" << goals.List();
        EXPECT_EQ(metUnsaved, "") << "an enemy came near before any checkpoint was saved";
        if (warning) {
            EXPECT_TRUE(goals.Showed(warning)) << goals.List();
            EXPECT_EQ(metUnwarned, "") << "an enemy came near before the warning" << goals.List();
        }
    }
}

// Level04, where the player meets the chompers, played along its main way as a newcomer swims it,
// with its enemies and coins: from the start, where the goal is shown, to the fruit on the way and
// on down the way the coins line towards the house, past the first chomper. The eaten fruit tells
// of its plant and leaves the goal and its arrow on the first friend still lost, down to the
// chomper; and while the chomper notices the avatar, lunges and holds it, no red fish lies within
// the distance at which the avatar wakes it.
TEST(NewcomerRunGlTest, TheFruitsHintKeepsTheArrowOnTheFriendAndNoRedFishGuardsTheFirstChomper)
{
    constexpr int kMs = 120000;
    GoalRun run("Data/Levels/Level04.vql", false);
    Level& level = run.TheLevel();
    LevelPilot& pilot = run.Pilot();
    ASSERT_NE(pilot.avatar, nullptr);
    Qel::Actor* arrow = run.Screen().GetChild("Arrow", true);
    ASSERT_NE(arrow, nullptr);
    const std::vector<Chomper*> chompers = pilot.Objects<Chomper>();
    ASSERT_EQ(chompers.size(), 1u);
    Chomper& chomper = *chompers.front();
    const Fruit* fruit = nullptr;
    for (const Fruit* found : pilot.Objects<Fruit>())
        if (!found->GetGoal().empty())
            fruit = found;
    ASSERT_NE(fruit, nullptr) << "no fruit on the way";
    const GameObject* friendLost = level.FindObject("LostFriend1");
    ASSERT_NE(friendLost, nullptr);
    const auto onTheFriend = [&] {
        return level.GetGoalTarget() == friendLost && arrow->IsVisible();
    };

    // The fruit, on the way down from the start.
    const Qel::Vector2 fruitAt = fruit->GetPosition();
    const size_t beforeTheFruit = run.goals.texts.size();
    ASSERT_TRUE(pilot.Drive([&] { return fruit->IsEaten(); }, [&] { return PilotAim{fruitAt, false, true}; }, kMs))
        << "the fruit was not eaten";
    pilot.Drive([] { return false; }, [&] { return PilotAim{pilot.avatar->GetPosition(), false, false, true}; }, 300);
    EXPECT_TRUE(run.goals.Showed("GOAL_PLANT", beforeTheFruit)) << "the fruit told nothing" << run.goals.List();
    EXPECT_TRUE(onTheFriend()) << "after the fruit the goal points at "
                               << (level.GetGoalTarget() ? level.GetGoalTarget()->GetName() : std::string("nothing"));

    // On down the way to the house until the chomper notices the avatar, and on while it lunges
    // and holds: where the red fish are the while. A death ends the run (the level the screen
    // restores is another).
    std::string offTheFriend;
    float nearestRedFish = 1e9f;
    run.afterFrame = [&] {
        if (pilot.deaths > 0)
            return;
        if (offTheFriend.empty() && chomper.GetPhase() == Chomper::Hidden && !onTheFriend())
            offTheFriend = level.GetGoalTarget() ? level.GetGoalTarget()->GetName() : "nothing";
        if (chomper.GetPhase() != Chomper::Alert && chomper.GetPhase() != Chomper::Attack &&
            chomper.GetPhase() != Chomper::Latched)
            return;
        const Qel::Vector2 held = pilot.avatar->GetPosition();
        for (const MrGeneric* fish : pilot.Objects<MrGeneric>())
            if (!fish->IsFriend())
                nearestRedFish = std::min(nearestRedFish, (fish->GetPosition() - held).GetLength());
    };
    // The newcomer swims the way as the coins line it, round the hazards but not round the red
    // fish, whose bite it has been warned of only.
    pilot.dangers = [&](const GameObject& object, std::vector<LevelPilot::Danger>& out) {
        if (!Qel::DynamicCast<MrGeneric>(&object))
            pilot.DefaultDangers(object, out);
    };
    const Qel::Vector2 house = pilot.House()->GetPosition();
    ASSERT_TRUE(pilot.Drive([&] { return pilot.deaths > 0 || chomper.GetPhase() != Chomper::Hidden; },
                            [&] { return PilotAim{house}; }, kMs))
        << "the chomper was not met on the way";
    const auto letGo = [&] { return chomper.GetPhase() == Chomper::Calm || chomper.GetPhase() == Chomper::Hidden; };
    pilot.Drive([&] { return pilot.deaths > 0 || letGo(); }, [&] { return PilotAim{house}; }, 5000);
    EXPECT_EQ(offTheFriend, "") << "the arrow left the friend on the way down to the chomper";
    EXPECT_GE(nearestRedFish, g_vars.CreatureActivateDistance) << "a red fish guards the chomper";
    EXPECT_EQ(pilot.deaths, 0) << "the avatar died at the chomper";
    pilot.Release();
}
