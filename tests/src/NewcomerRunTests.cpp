// The first levels of the story played as a newcomer plays them: on the in-game screen as the
// program runs it, steered with the arrow keys, going only where the goal the heads-up display
// shows points (the goal arrow's object: a lost friend, the friends' house, the exit).

#include "Support/DemoLevelSwim.h"
#include "Support/DemoScreen.h"
#include "Support/ShownGoals.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameData.h"
#include "src/Game/Profile.h"
#include "src/Game/Objects/Creatures/Stem.h"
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
                // A place a goal shows (where an eaten fruit's plant grows): once there, the
                // player goes back to the friends still lost, then to the house and the exit its
                // signs show.
                const Qel::Vector2 place = target->GetPosition();
                ASSERT_TRUE(swim.SwimTo(place, [&] {
                    return (swim.avatar->GetPosition() - place).GetLength() < 1.0f || level.GetGoalTarget() != target;
                })) << "the place shown was not reached" << swim.Where();
                if (level.GetGoalTarget() == target) {
                    GameObject* next = swim.house->IsFilled() ? static_cast<GameObject*>(swim.exit) : swim.house;
                    for (Stem* stem : swim.stems)
                        if (!stem->IsInTrain() && !stem->IsAttached() && next == swim.house)
                            next = stem;
                    level.SetGoalTarget(next);
                }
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
