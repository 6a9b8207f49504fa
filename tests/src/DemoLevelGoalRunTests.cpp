// The goals of the generated levels as a player who swims their own way meets them: each level
// started by the in-game screen as the program starts it, the avatar steered by key events through
// the host's input (Support/DemoLevelSwim.h, Support/LevelPilot.h). A house filled from the side
// away from the way in still leaves nothing behind, and friends met in any order move the goal on,
// never back, never to what is done already and never past a friend still lost, also through a
// checkpoint; a friend met once the house is full leaves the goal where the full house put it.

#include "Support/GoalRun.h"
#include "Support/LevelCheckpointText.h"

#include "src/Common/GameUtils.h"
#include "src/Game/CheckpointMoment.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/Profile.h"
#include "src/Game/TailAttackedObject.h"

#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace GameTest;

namespace DemoLevelGoalRunTests {

// Whether what a goal points at is done already: a friend with the avatar or on its way into the
// house, a full house, a taken coin.
bool IsDone(const GameObject& target)
{
    if (const auto* creature = Qel::DynamicCast<Creature>(&target))
        return creature->IsInTrain() || creature->IsAttached() || creature->GetTargetHouse();
    if (const auto* house = Qel::DynamicCast<FriendsHouse>(&target))
        return house->IsFilled();
    if (const auto* coin = Qel::DynamicCast<Coin>(&target))
        return coin->IsTaken();
    return false;
}

// How far on a goal text is: finding the friends, more of them, home with them, the full house,
// what comes after it. Tips and warnings on the way (what the house needs among them) have no
// place in that order.
int Stage(const std::string& text)
{
    static const std::vector<std::pair<const char*, int>> stages = {
        {"GOAL_FIND_FRIENDS", 0},         {"GOAL_RING", 1},
        {"GOAL_MORE_FRIENDS", 1},         {"GOAL_BRING_HOME", 2},
        {"GOAL_HOUSE_FULL", 3},           {"GOAL_HOUSE_FULL_BOSS", 3},
        {"GOAL_HOUSE_FULL_SEAHORSE", 3},  {"GOAL_HOUSE_FULL_SQUAD", 3},
        {"GOAL_HOUSE_FULL_FIGHTER", 3},   {"GOAL_HOUSE_FULL_FREEZER", 3},
        {"GOAL_HOUSE_FULL_SONAR", 3},     {"GOAL_HOUSE_FULL_STEALTH", 3},
        {"GOAL_HOUSE_FULL_URCHIN", 3},    {"GOAL_FIND_EXIT", 4}};
    for (const auto& [key, stage] : stages)
        if (text == Qel::ExpandText(std::string("$") + key))
            return stage;
    return -1;
}

// The house from the side away from where the way in reaches it: the open corner 3 corners off
// the house (along either axis) farthest from the first corner of the shortest swim from the start
// that comes within 2 of it, with the water round that corner and the house's centre made dear, so
// that the swim there goes round them.
struct FarSide {
    Qel::Vector2 wayIn;
    Qel::Vector2 far;
};

FarSide FarSideOf(const Level& level, const Qel::Vector2& start, const Qel::Vector2& house)
{
    const TileGrid& grid = *level.GetMainGrid();
    const DistanceField toHouse(grid, grid.NearestCorner(house.x, house.y));
    Qel::IntVector2 at = grid.NearestCorner(start.x, start.y);
    const Qel::IntVector2 centre = grid.NearestCorner(house.x, house.y);
    while (std::max(std::abs(at.x - centre.x), std::abs(at.y - centre.y)) > 2 && toHouse.Get(at) != INT_MAX) {
        const Qel::IntVector2 next = toHouse.Ahead(at);
        if (next == at)
            break;
        at = next;
    }
    FarSide side{CornerPoint(grid, at), house};
    float farthest = -1.0f;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const Qel::IntVector2 c(centre.x + dx, centre.y + dy);
            if (std::max(std::abs(dx), std::abs(dy)) != 3 || toHouse.Get(c) == INT_MAX)
                continue;
            const float d = (CornerPoint(grid, c) - side.wayIn).GetLength();
            if (d > farthest) {
                farthest = d;
                side.far = CornerPoint(grid, c);
            }
        }
    return side;
}

// Whether the friend of that name is no longer lost: with the avatar, or gone on to the house.
bool Met(const LevelPilot& pilot, const std::string& name)
{
    const auto* friendOf = Qel::DynamicCast<Creature>(pilot.level ? pilot.level->FindObject(name) : nullptr);
    return !friendOf || friendOf->IsInTrain() || friendOf->IsAttached() || friendOf->GetTargetHouse();
}

// Whether the object is an area trigger that wakes a boss: the start of a fight, a boss joining.
bool WakesABoss(const Level& level, const GameObject& object)
{
    if (!Qel::DynamicCast<AreaTrigger>(&object))
        return false;
    for (const std::string& name : GameObject::SplitNames(object.GetTarget())) {
        const GameObject* target = level.FindObject(name);
        if (target && target->GetClassInfo()->GetName().starts_with("Boss"))
            return true;
    }
    return false;
}

// Keeps the pilot clear of the lost friends of these names, as it keeps clear of enemies, so that
// it meets the friends in the order a test asks for, and of the triggers that wake a boss, whose
// fight or joining is not in question; wherever they lie, so that the way round them stays the
// same as the avatar swims. The set is the test's, which may change it.
void KeepClearOf(LevelPilot& pilot, const std::set<std::string>& names)
{
    constexpr float kClearOfFriend = 1.2f;
    constexpr float kClearOfTrigger = 0.6f;
    pilot.lastingDangers = [&pilot, &names](std::vector<LevelPilot::Danger>& out) {
        for (const auto& entry : pilot.level->GetObjects()) {
            const GameObject& object = *entry.item;
            if (names.count(object.GetName()) && !Met(pilot, object.GetName())) {
                out.push_back({object.GetPosition(), kClearOfFriend});
            } else if (WakesABoss(*pilot.level, object)) {
                const Qel::Aabb2 box = static_cast<const AreaTrigger&>(object).GetBounds();
                for (float y = box.min.y; y <= box.max.y; y += kClearOfTrigger)
                    for (float x = box.min.x; x <= box.max.x; x += kClearOfTrigger)
                        out.push_back({{x, y}, kClearOfTrigger});
            }
        }
    };
}

// Swims to the friend of that name until it joins the avatar.
bool Meet(LevelPilot& pilot, const std::string& name, int maxMs)
{
    return pilot.Drive([&] { return Met(pilot, name); },
                       [&] { return PilotAim{pilot.level->FindObject(name)->GetPosition()}; }, maxMs);
}

// A moment without steering, for the goal a friend met gives.
void Pause(LevelPilot& pilot)
{
    pilot.Drive([] { return false; },
                [&] { return PilotAim{pilot.avatar->GetPosition(), false, false, true}; }, 300);
}

// The rectangles of the goal past the bubble wall, which tells of the way out, enabled or waiting.
std::vector<const AreaTrigger*> GoalsPastTheWall(const Level& level)
{
    std::vector<const AreaTrigger*> goals;
    for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (const auto& entry : *list)
            if (const auto* trigger = Qel::DynamicCast<AreaTrigger>(entry.item); trigger && trigger->GetName() == "GoalExit")
                goals.push_back(trigger);
    return goals;
}

// The name of what the goal points at; empty for nothing.
std::string GoalName(const Level& level)
{
    return level.GetGoalTarget() ? level.GetGoalTarget()->GetName() : std::string();
}

} // namespace DemoLevelGoalRunTests

using namespace DemoLevelGoalRunTests;

// Levels 01 to 03 with their coins and enemies taken out (what is left of them is not in question
// here): the avatar gathers the stems, finds the secret pocket, fills the house coming in from its
// far side, away from the way the swim from the start reaches it, and leaves by the exit. With
// everything done the level rates 4, and nothing says the house is not full once it is.
TEST(GoalRunGlTest, TheFirstLevelsRateFourWithTheHouseFilledFromItsFarSide)
{
    constexpr int kMs = 240000;
    for (const char* file : {"Data/Levels/Level01.vql", "Data/Levels/Level02.vql", "Data/Levels/Level03.vql"}) {
        SCOPED_TRACE(file);
        GoalRun run(file, true);
        Level& level = run.TheLevel();
        LevelPilot& pilot = run.Pilot();
        ASSERT_NE(pilot.avatar, nullptr);
        FriendsHouse* house = pilot.House();
        ASSERT_NE(house, nullptr);
        const FarSide side = FarSideOf(level, pilot.avatar->GetPosition(), house->GetPosition());
        ASSERT_GT((side.far - side.wayIn).GetLength(), 3.0f) << "no far side to the house";
        // Keeps out of the way in and the house's centre until it comes in from the far side.
        bool fromFarSide = false;
        pilot.dangers = [&](const GameObject& object, std::vector<LevelPilot::Danger>& out) {
            pilot.DefaultDangers(object, out);
            if (&object == house && !fromFarSide) {
                out.push_back({house->GetPosition(), 1.4f});
                out.push_back({side.wayIn, 1.5f});
            }
        };
        std::string wentThroughWayIn;
        run.afterFrame = [&] {
            if (!fromFarSide && !house->IsFilled() && pilot.avatar && pilot.Friends() == house->GetCount() &&
                (pilot.avatar->GetPosition() - side.wayIn).GetLength() < 0.5f && wentThroughWayIn.empty())
                wentThroughWayIn = "with every friend";
        };

        // Every stem, in order.
        ASSERT_TRUE(pilot.Drive([&] { return pilot.Friends() >= house->GetCount(); },
                                [&] {
                                    PilotAim aim;
                                    Creature* next = pilot.LooseFriend(6.0f);
                                    aim.point = next ? next->GetPosition() : pilot.avatar->GetPosition();
                                    return aim;
                                },
                                kMs))
            << "the stems were not gathered";
        // The secret pocket.
        if (const GameObject* secret = level.FindObject("Secret1")) {
            const Qel::Vector2 at = secret->GetPosition();
            ASSERT_TRUE(pilot.Drive([&] { return level.FindObject("Secret1") == nullptr; },
                                    [&] { return PilotAim{at}; }, kMs))
                << "the secret pocket was not found";
        }
        // Round to the far side, then into the house from there.
        ASSERT_TRUE(pilot.Drive([&] { return (pilot.avatar->GetPosition() - side.far).GetLength() < 0.6f; },
                                [&] { return PilotAim{side.far}; }, kMs))
            << "the far side of the house was not reached";
        fromFarSide = true;
        ASSERT_TRUE(pilot.Drive([&] { return house->IsFilled(); },
                                [&] {
                                    PilotAim aim{house->GetPosition()};
                                    aim.direct = true;
                                    return aim;
                                },
                                kMs))
            << "the house was not filled from its far side";
        EXPECT_EQ(wentThroughWayIn, "") << "the avatar came in by the way in";
        const size_t filled = run.goals.texts.size();
        ASSERT_NE(pilot.level->FindObject("Exit"), nullptr);
        const Qel::Vector2 exit = pilot.level->FindObject("Exit")->GetPosition();
        ASSERT_TRUE(pilot.Drive([&] { return level.IsFinished(); }, [&] { return PilotAim{exit}; }, kMs))
            << "the exit was not reached";
        EXPECT_FALSE(level.IsFailed());
        EXPECT_FALSE(run.goals.Showed("GOAL_HOUSE_NEEDS", filled)) << "the full house was said to need friends"
                                                                    << run.goals.List();
        EXPECT_EQ(level.ComputeRating(), 4) << run.goals.List();
        pilot.Release();
    }
}

// Level25 and Level30 with their enemies taken out: the avatar meets the stems last first, the
// reverse of the order the goals lead through, and then fills the house. The goal text never goes
// back to an earlier goal; the goal never points at what is done; while the avatar is not at what
// it points at, the arrow shows it; and each friend met moves the goal on.
TEST(GoalRunGlTest, FriendsMetOutOfOrderMoveTheGoalOnAndNeverBack)
{
    constexpr int kMs = 300000;
    for (const char* file : {"Data/Levels/Level25.vql", "Data/Levels/Level30.vql"}) {
        SCOPED_TRACE(file);
        GoalRun run(file, true);
        Level& level = run.TheLevel();
        LevelPilot& pilot = run.Pilot();
        ASSERT_NE(pilot.avatar, nullptr);
        FriendsHouse* house = pilot.House();
        ASSERT_NE(house, nullptr);
        std::vector<Stem*> stems;
        for (int k = 1; const GameObject* found = level.FindObject(Qel::Sprintf("LostFriend%d", k)); ++k)
            stems.push_back(Qel::DynamicCast<Stem>(const_cast<GameObject*>(found)));
        ASSERT_GE(stems.size(), 3u);
        Qel::Actor* arrow = run.Screen().GetChild("Arrow", true);
        ASSERT_NE(arrow, nullptr);

        int stage = -1;
        size_t seen = 0;
        std::string back, pointsAtDone, noArrow;
        run.afterFrame = [&] {
            if (level.IsFinished())
                return;
            for (; seen < run.goals.texts.size(); ++seen) {
                const int now = Stage(run.goals.texts[seen]);
                if (now >= 0 && now < stage && back.empty())
                    back = run.goals.texts[seen] + " after a later goal" + run.goals.List();
                stage = std::max(stage, now);
            }
            const GameObject* target = level.GetGoalTarget();
            if (target && IsDone(*target) && pointsAtDone.empty())
                pointsAtDone = target->GetName();
            if (target && !IsDone(*target) && (target->GetPosition() - level.GetCameraCenter()).GetLength() > 3.0f &&
                !arrow->IsVisible() && noArrow.empty())
                noArrow = target->GetName();
        };
        const size_t startGoals = run.goals.texts.size();
        for (auto stem = stems.rbegin(); stem != stems.rend(); ++stem) {
            Stem* friendMet = *stem;
            if (friendMet->IsInTrain() || friendMet->IsAttached())
                continue;
            ASSERT_TRUE(pilot.Drive([&] { return friendMet->IsInTrain() || friendMet->IsAttached(); },
                                    [&] {
                                        PilotAim aim{friendMet->GetPosition()};
                                        aim.ring = pilot.Friends() >= 2;
                                        return aim;
                                    },
                                    kMs))
                << friendMet->GetName() << " was not met";
            // A moment for the goal it gives.
            Pause(pilot);
            const GameObject* target = level.GetGoalTarget();
            ASSERT_NE(target, nullptr) << "the goal points nowhere after " << friendMet->GetName() << run.goals.List();
            // The goal is on the first friend still to find, the house once all are met.
            const auto missing = std::find_if(stems.begin(), stems.end(),
                                              [](const Stem* s) { return !s->IsInTrain() && !s->IsAttached(); });
            EXPECT_EQ(target, missing != stems.end() ? static_cast<const GameObject*>(*missing) : house)
                << "after " << friendMet->GetName();
        }
        EXPECT_GT(run.goals.texts.size(), startGoals);
        EXPECT_TRUE(run.goals.Showed("GOAL_BRING_HOME")) << run.goals.List();
        ASSERT_TRUE(pilot.Drive([&] { return house->IsFilled(); },
                                [&] {
                                    PilotAim aim = pilot.GatherAndFillHouse();
                                    aim.ring = false;
                                    return aim;
                                },
                                kMs))
            << "the house was not filled";
        Pause(pilot);
        EXPECT_EQ(stage, 3) << "the full house did not move the goal on" << run.goals.List();
        EXPECT_EQ(back, "");
        EXPECT_EQ(pointsAtDone, "") << "the goal pointed at what was done";
        EXPECT_EQ(noArrow, "") << "the arrow was hidden while its goal was far";
        pilot.Release();
    }
}

// Level13's start gives its goal by one box across the way, which goes once it has fired. The
// avatar leaves the start through it and, keeping clear of LostFriend1, meets LostFriend2, the
// last friend before the house: the goal stays on LostFriend1, which is still lost, and nothing
// says to take the friends home. A checkpoint taken then and restored as the game's next start
// restores it shows the same goal and saves again byte for byte; LostFriend1 met after it moves
// the goal on to the house.
TEST(GoalRunFirstFriendGlTest, AFriendMetAheadOfTheFirstLeavesTheGoalOnTheFirstThroughACheckpoint)
{
    constexpr int kMs = 120000;
    GoalRun run("Data/Levels/Level13.vql", true);
    Level& level = run.TheLevel();
    LevelPilot& pilot = run.Pilot();
    ASSERT_NE(pilot.avatar, nullptr);
    ASSERT_NE(level.FindObject("LostFriend1"), nullptr);
    ASSERT_NE(level.FindObject("LostFriend2"), nullptr);
    ASSERT_EQ(level.FindObject("LostFriend1")->GetGoalTarget(), "LostFriend2");
    FriendsHouse* house = pilot.House();
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(house->GetCount(), 2);
    ASSERT_EQ(level.FindObject("LostFriend2")->GetGoalTarget(), house->GetName());
    Qel::Actor* arrow = run.Screen().GetChild("Arrow", true);
    ASSERT_NE(arrow, nullptr);
    const std::set<std::string> lost = {"LostFriend1"};
    KeepClearOf(pilot, lost);

    ASSERT_TRUE(pilot.Drive([&] { return GoalName(level) == "LostFriend1"; },
                            [&] { return PilotAim{level.FindObject("LostFriend2")->GetPosition()}; }, kMs))
        << "leaving the start gave no goal" << run.goals.List();
    ASSERT_TRUE(Meet(pilot, "LostFriend2", kMs)) << "LostFriend2 was not met";
    Pause(pilot);
    ASSERT_FALSE(Met(pilot, "LostFriend1")) << "LostFriend1 was met on the way";
    EXPECT_EQ(GoalName(level), "LostFriend1") << run.goals.List();
    EXPECT_TRUE(arrow->IsVisible()) << "no arrow to LostFriend1";
    EXPECT_FALSE(run.goals.Showed("GOAL_BRING_HOME")) << run.goals.List();
    const std::string message = level.GetMessage();

    const std::string saved = run.TakeCheckpoint();
    ASSERT_NE(saved, "");
    {
        std::string error;
        const std::unique_ptr<Level> again = RestoreCheckpoint(saved, error);
        ASSERT_NE(again, nullptr) << error;
        EXPECT_EQ(SaveCheckpoint(*again), saved) << "the checkpoint read back and saved again differs";
    }
    run.Restart();
    Level& restored = run.TheLevel();
    EXPECT_EQ(GoalName(restored), "LostFriend1");
    EXPECT_EQ(restored.GetMessage(), message);

    ASSERT_TRUE(Meet(pilot, "LostFriend1", kMs)) << "LostFriend1 was not met";
    Pause(pilot);
    EXPECT_EQ(restored.GetGoalTarget(), pilot.House());
    EXPECT_TRUE(run.goals.Showed("GOAL_BRING_HOME")) << run.goals.List();
    pilot.Release();
}

// Levels 10, 20, 25, 30, 35, 40, 45 and 50 hold more friends than their houses take (the boss
// levels among them, whose full house sends the player to the fight). The avatar takes the first
// friends of the chain to the house and fills it, which moves the goal on to what follows the house
// (the boss, the fighter, the sonar, the stealth, the exit); then it meets every friend left over,
// the last one first. Each leaves the goal where the full house put it and tells nothing. The
// fruits stay: one eaten on the way takes no goal.
TEST(GoalRunFullHouseGlTest, FriendsMetAfterTheHouseIsFullLeaveTheGoalOnWhatFollowsIt)
{
    constexpr int kMs = 300000;
    for (const char* file : {"Data/Levels/Level10.vql", "Data/Levels/Level20.vql", "Data/Levels/Level25.vql",
                             "Data/Levels/Level30.vql", "Data/Levels/Level35.vql", "Data/Levels/Level40.vql",
                             "Data/Levels/Level45.vql", "Data/Levels/Level50.vql"}) {
        SCOPED_TRACE(file);
        GoalRun run(file, true);
        Level& level = run.TheLevel();
        LevelPilot& pilot = run.Pilot();
        ASSERT_NE(pilot.avatar, nullptr);
        FriendsHouse* house = pilot.House();
        ASSERT_NE(house, nullptr);
        std::vector<std::string> stems;
        for (int k = 1; level.FindObject(Qel::Sprintf("LostFriend%d", k)); ++k)
            stems.push_back(Qel::Sprintf("LostFriend%d", k));
        ASSERT_LT(size_t(house->GetCount()), stems.size()) << "the house takes every friend";
        const GameObject* after = level.FindObject(house->GetGoalTarget());
        ASSERT_NE(after, nullptr) << "the full house points nowhere";

        std::set<std::string> leftOver(stems.begin() + house->GetCount(), stems.end());
        KeepClearOf(pilot, leftOver);
        for (int k = 0; k < house->GetCount(); ++k)
            ASSERT_TRUE(Meet(pilot, stems[size_t(k)], kMs)) << stems[size_t(k)] << " was not met";
        ASSERT_TRUE(pilot.Drive([&] { return house->IsFilled(); }, [&] { return PilotAim{house->GetPosition()}; }, kMs))
            << "the house was not filled";
        Pause(pilot);
        ASSERT_EQ(level.GetGoalTarget(), after) << run.goals.List();
        const size_t filled = run.goals.texts.size();

        std::string movedBy;
        run.afterFrame = [&] {
            if (movedBy.empty() && level.GetGoalTarget() != after && !level.IsFinished())
                movedBy = GoalName(level);
        };
        for (auto stem = stems.rbegin(); stem != stems.rend(); ++stem) {
            if (!leftOver.count(*stem))
                continue;
            leftOver.erase(*stem);
            ASSERT_TRUE(Meet(pilot, *stem, kMs)) << *stem << " was not met";
            Pause(pilot);
            EXPECT_EQ(movedBy, "") << "the goal moved after " << *stem << " was met" << run.goals.List();
        }
        ASSERT_FALSE(level.IsFinished());
        // Nothing said after the full house sends the player back to the friends.
        for (size_t k = filled; k < run.goals.texts.size(); ++k) {
            EXPECT_FALSE(Stage(run.goals.texts[k]) >= 0 && Stage(run.goals.texts[k]) < 3)
                << run.goals.texts[k] << " after the house was full" << run.goals.List();
        }
        pilot.Release();
    }
}

// The nine levels whose way out the bubble wall shuts with a goal just past it ("GoalExit"), which
// fired before the house was full where part of its rectangle lay in front of the wall: the avatar
// swims to each of the goal's rectangles, keeping clear of every friend, and is told nothing of
// the way out. Played again from the house, with the friends it takes (and without the hazards and
// the eels of the way), the swim on from the full house through the wall tells of the way out.
TEST(GoalRunExitGlTest, TheWayOutBehindTheBubbleWallIsToldOnlyOnceTheHouseIsFull)
{
    constexpr int kToTheGoalMs = 30000;
    constexpr int kMs = 300000;
    constexpr float kInset = 0.3f;
    for (const char* number : {"03", "05", "07", "09", "27", "32", "37", "43", "45"}) {
        const std::string file = std::string("Data/Levels/Level") + number + ".vql";
        SCOPED_TRACE(file);
        {
            GoalRun run(file, true);
            Level& level = run.TheLevel();
            LevelPilot& pilot = run.Pilot();
            ASSERT_NE(pilot.avatar, nullptr);
            FriendsHouse* house = pilot.House();
            ASSERT_NE(house, nullptr);
            std::vector<Qel::Aabb2> boxes;
            for (const AreaTrigger* goal : GoalsPastTheWall(level))
                boxes.push_back(goal->GetBounds());
            ASSERT_FALSE(boxes.empty()) << "no goal past the wall";
            std::set<std::string> friends;
            for (int k = 1; level.FindObject(Qel::Sprintf("LostFriend%d", k)); ++k)
                friends.insert(Qel::Sprintf("LostFriend%d", k));
            KeepClearOf(pilot, friends);

            // To each rectangle, its middle and both ends, as near as the shut wall lets the avatar
            // come.
            for (const Qel::Aabb2& box : boxes) {
                const Qel::Vector2 middle = box.GetCenter();
                const Qel::Vector2 half = (box.max - box.min) * 0.5f - Qel::Vector2(kInset, kInset);
                const Qel::Vector2 along = half.x > half.y ? Qel::Vector2(half.x, 0.0f) : Qel::Vector2(0.0f, half.y);
                for (const Qel::Vector2& point : {middle, middle - along, middle + along})
                    pilot.Drive([&] { return (pilot.avatar->GetPosition() - point).GetLength() < kInset; },
                                [&] { return PilotAim{point}; }, kToTheGoalMs);
            }
            Pause(pilot);
            EXPECT_FALSE(house->IsFilled());
            EXPECT_FALSE(run.goals.Showed("GOAL_FIND_EXIT")) << "the way out was told before the house was full"
                                                            << run.goals.List();

            pilot.Release();
        }

        // The level again, the avatar brought to the house with the friends it takes (the game
        // going on from a checkpoint taken there); once they are in, on to the exit.
        GoalRun again(file, true);
        LevelPilot& player = again.Pilot();
        // The hazards and the eels on the way are not in question either.
        for (const auto& entry : player.level->GetObjects())
            if (CheckpointMoment::IsStrikingProp(*entry.item) || Qel::DynamicCast<BasicSwarm>(entry.item))
                entry.item->Remove();
        player.avatar->SetPosition(player.House()->GetPosition());
        ASSERT_NE(again.TakeCheckpoint(), "");
        again.Restart();
        FriendsHouse* full = player.House();
        ASSERT_NE(full, nullptr);
        for (int k = 0; k < full->GetCount(); ++k)
            player.avatar->SpawnStem();
        // A frame that takes no time: the door opens and the avatar sends its friends in.
        again.Frame(0);
        ASSERT_TRUE(player.Drive([&] { return full->IsFilled(); },
                                 [&] { return PilotAim{player.avatar->GetPosition(), false, false, true}; }, kMs))
            << "the house was not filled";
        const size_t filled = again.goals.texts.size();
        for (const AreaTrigger* goal : GoalsPastTheWall(*player.level))
            player.Drive([&] { return again.goals.Showed("GOAL_FIND_EXIT", filled) || player.level->IsFinished(); },
                         [&] { return PilotAim{goal->GetBounds().GetCenter()}; }, kMs);
        EXPECT_TRUE(again.goals.Showed("GOAL_FIND_EXIT", filled)) << "the way out was not told past the wall"
                                                                 << again.goals.List();
        player.Release();
    }
}
