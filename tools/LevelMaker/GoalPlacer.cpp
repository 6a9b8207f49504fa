#include "GoalPlacer.h"

#include "CheckpointPlacer.h"
#include "SavingPlaces.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/BubbleWall.h"
#include "src/Game/TailAttackedObject.h"

#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace LevelMaker {

namespace {

// The story's first level teaches; its second is the first with an enemy; chompers wait from its
// fourth on, and its fourth to sixth tell of them before the first.
constexpr int kTeachingStory = 0;
constexpr int kFirstEnemyStory = 1;
constexpr int kFirstChomperStory = 3;
constexpr int kLastChomperTipStory = 5;
// The start's goal rings the avatar's start this many swim steps out, where its first strokes
// take it whichever way it swims (a trigger round the start itself would fire before the level is
// seen); the other triggers keep outside that ring.
constexpr int kStartRing = 3;
constexpr int kOutsideTheStartRing = kStartRing + 2;
// The house's goal rings the house this many steps out: beyond the unit within which the house
// takes friends in, short of the house's centre.
constexpr int kHouseRing = 2;
// The boost's tip waits this many corners along the way.
constexpr int kBoostAt = 8;
// A warning of the enemies of a class (any enemy where none is named), given in the story's levels
// where the player first meets them, before any swim comes near the first of them.
struct Warning {
    int firstStory;
    int lastStory;
    const char* enemy;
    const char* goal;
};
constexpr Warning kWarnings[] = {{kFirstEnemyStory, kFirstEnemyStory, nullptr, "[Warning]$GOAL_ENEMY"},
                                 {kFirstChomperStory, kLastChomperTipStory, "Chomper", "[Warning]$GOAL_CHOMPER"}};
// Triggers before the first enemy stand this many corners of the way before the swim the goals
// lead along first comes within an enemy's waking distance; past the bubble wall this many after it.
constexpr int kLead = 6;
constexpr int kPastTheWall = 3;

// The corner an object stands on (world (j + 1, i + 1) is corner (j, i)).
Point CornerOf(const GameObject& object)
{
    return {int(std::lround(object.GetPosition().x)) - 1, int(std::lround(object.GetPosition().y)) - 1};
}

// The name the object answers to, given one when it has none.
const std::string& NameOf(GameObject& object, const std::string& name)
{
    if (object.GetName().empty())
        object.SetName(name);
    return object.GetName();
}

bool Overlap(const std::vector<Box>& a, const std::vector<Box>& b)
{
    for (const Box& p : a)
        for (const Box& q : b)
            if (std::abs(p.centre.x - q.centre.x) * 2.0f < p.size.x + q.size.x &&
                std::abs(p.centre.y - q.centre.y) * 2.0f < p.size.y + q.size.y)
                return true;
    return false;
}

} // namespace

std::vector<int> ReachWhileShut(const Plan& plan, const BubbleWall* wall)
{
    // The wall shuts the water this far round its box.
    constexpr float kWallMargin = 0.25f;
    Cave shut = plan.cave;
    Qel::Aabb2 box;
    if (wall && wall->GetBox(box))
        for (int y = 0; y < plan.cave.Height(); ++y)
            for (int x = 0; x < plan.cave.Width(); ++x) {
                const Qel::Vector2 at = WorldOf({x, y});
                if (at.x >= box.min.x - kWallMargin && at.x <= box.max.x + kWallMargin &&
                    at.y >= box.min.y - kWallMargin && at.y <= box.max.y + kWallMargin)
                    shut.Set(x, y, true);
            }
    return shut.Distances(plan.start);
}

bool IsEnemy(const GameObject& object)
{
    return Qel::DynamicCast<TailAttackedObject>(&object) && !Qel::DynamicCast<Stem>(&object) &&
           !object.GetClassInfo()->GetName().starts_with("Boss");
}

std::vector<GoalTrigger> PlaceGoals(const std::vector<GameObject*>& objects, const Plan& plan, const ChainPlacer& chain,
                                    int story)
{
    std::vector<GoalTrigger> triggers;
    const int length = int(plan.path.size());
    if (length == 0)
        return triggers;
    const auto pathIndex = [&](const GameObject& object) {
        const Point at = CornerOf(object);
        return plan.cave.Solid(at.x, at.y) ? length : chain.PathIndex(at);
    };

    GameObject* avatar = nullptr;
    GameObject* house = nullptr;
    GameObject* exit = nullptr;
    GameObject* wall = nullptr;
    GameObject* lightSwitch = nullptr;
    std::vector<GameObject*> stems;
    std::vector<const GameObject*> enemies;
    // Those a trigger wakes among them.
    std::vector<const GameObject*> allEnemies;
    // What a trigger that saves keeps clear of: the enemies and the props that strike.
    std::vector<const GameObject*> dangers;
    std::vector<const GameObject*> strikingProps;
    for (GameObject* object : objects) {
        if (Qel::DynamicCast<Avatar>(object))
            avatar = object;
        else if (Qel::DynamicCast<FriendsHouse>(object) && !house)
            house = object;
        else if (Qel::DynamicCast<Exit>(object) || object->GetName() == "Level_end_special")
            exit = object;
        else if (Qel::DynamicCast<BubbleWall>(object))
            wall = object;
        // The chain's stems wait unnamed; a boss's stems have names of their own.
        else if (Qel::DynamicCast<Stem>(object) && object->GetName().empty())
            stems.push_back(object);
        else if (Qel::DynamicCast<AreaTrigger>(object) && object->GetTarget().starts_with("DarkLight"))
            lightSwitch = object;
        // An enemy a trigger wakes is not there from the start.
        if (IsEnemy(*object) && object->GetName().empty())
            enemies.push_back(object);
        if (IsEnemy(*object))
            allEnemies.push_back(object);
        if (SavingPlaces::KeepOut(*object) > 0.0f)
            dangers.push_back(object);
        if (SavingPlaces::KeepOut(*object) > 0.0f && !IsEnemy(*object))
            strikingProps.push_back(object);
    }
    if (!avatar || !house)
        return triggers;
    std::stable_sort(stems.begin(), stems.end(),
                     [&](const GameObject* a, const GameObject* b) { return pathIndex(*a) < pathIndex(*b); });
    const std::string houseName = NameOf(*house, "FriendsHouse");
    const std::string exitName = exit ? NameOf(*exit, "Exit") : std::string();
    std::vector<std::string> stemNames;
    for (size_t k = 0; k < stems.size(); ++k)
        stemNames.push_back(NameOf(*stems[k], Qel::Sprintf("LostFriend%zu", k + 1)));

    const Gates gates(plan.cave);
    const Point start = CornerOf(*avatar);
    const Point home = CornerOf(*house);
    // A ring round the start, which the first strokes cross whichever way they go: find the
    // friends, the arrow on the first.
    triggers.push_back({gates.Ring(start, kStartRing), "GoalStart", "[Info]$GOAL_FIND_FRIENDS",
                        stemNames.empty() ? houseName : stemNames.front(), false});
    // The way the goals lead along: the start, each stem in turn, the house and the exit; each stem
    // found and the full house save a checkpoint where the way reaches them.
    GoalWay goalWay{{start}, 0, {}};
    std::vector<Point>& route = goalWay.corners;
    std::vector<GameObject*> goals = stems;
    goals.push_back(house);
    if (exit)
        goals.push_back(exit);
    for (const GameObject* goal : goals) {
        const std::vector<Point> way = plan.cave.Way(route.back(), CornerOf(*goal));
        route.insert(route.end(), way.begin() + std::min<ptrdiff_t>(1, ptrdiff_t(way.size())), way.end());
        if (goal == house)
            goalWay.houseAt = int(route.size()) - 1;
        if (goal != exit)
            goalWay.saves.push_back(int(route.size()) - 1);
    }
    if (story == kTeachingStory)
        triggers.push_back({gates.Gate(route, kBoostAt, kOutsideTheStartRing, int(route.size()) - 1, start, {home},
                                       kOutsideTheStartRing),
                            "GoalBoost", "[Info]$GOAL_BOOST", "", false});
    // Each friend found points on to the next, the last to the house; the teaching level's first
    // friend shows the ring it can make.
    for (size_t k = 0; k < stems.size(); ++k) {
        const bool last = k + 1 == stems.size();
        stems[k]->SetGoal(last ? "[House]$GOAL_BRING_HOME"
                               : story == kTeachingStory && k == 0 ? "[Info]$GOAL_RING" : "[Info]$GOAL_MORE_FRIENDS");
        stems[k]->SetGoalTarget(last ? houseName : stemNames[k + 1]);
        // Each friend found is kept by a checkpoint.
        stems[k]->SetSaveOnTrigger(true);
    }
    // A checkpoint before the first enemy the player meets, and in the levels that first have
    // enemies (of a class) a warning with one: across every swim from the start before it comes
    // within the distance that wakes one of them (and so swims at the avatar), a few corners back
    // from where the way the goals lead along first does. An enemy that wakes from the start's
    // ring is met before anything could come before it, and is passed over.
    const float wakes = g_vars.CreatureActivateDistance;
    const std::vector<int> fromStart = gates.Steps(start);
    const auto gateBefore = [&](const char* enemy) -> std::vector<Box> {
        std::vector<Point> beyond;
        std::vector<bool> waking(size_t(plan.cave.Width()) * size_t(plan.cave.Height()), false);
        for (const GameObject* object : enemies) {
            if (enemy && object->GetClassInfo()->GetName() != enemy)
                continue;
            const std::vector<Point> near = gates.Within(object->GetPosition(), wakes);
            const bool atStart = std::any_of(near.begin(), near.end(), [&](const Point& p) {
                const int steps = fromStart[plan.cave.Index(p.x, p.y)];
                return steps >= 0 && steps <= kOutsideTheStartRing;
            });
            if (atStart)
                continue;
            for (const Point& p : near) {
                beyond.push_back(p);
                waking[plan.cave.Index(p.x, p.y)] = true;
            }
        }
        if (beyond.empty())
            return {};
        int met = int(route.size()) - 1;
        for (size_t i = 0; i < route.size(); ++i)
            if (waking[plan.cave.Index(route[i].x, route[i].y)]) {
                met = int(i);
                break;
            }
        beyond.push_back(home);
        // It saves: out of the avatar's reach of every danger, as the other saving triggers, where
        // the water before the first enemy leaves such a place; else of the props that strike at
        // least. (An enemy that wakes from the start's ring may stand by every such place; the
        // checkpoint then waits for the avatar to leave it behind, CheckpointMoment.h.)
        for (const std::vector<const GameObject*>* clearOf : {&dangers, &strikingProps})
            if (std::vector<Box> clear =
                    gates.Gate(route, met - kLead, kOutsideTheStartRing, met - 1, start, beyond, kOutsideTheStartRing,
                               {}, [&](const std::vector<Box>& boxes) { return CheckpointPlacer::ClearOf(boxes, *clearOf); });
                !clear.empty())
                return clear;
        return gates.Gate(route, met - kLead, kOutsideTheStartRing, met - 1, start, beyond, kOutsideTheStartRing);
    };
    const std::vector<Box> checkpoint = gateBefore(nullptr);
    const size_t checkpointTrigger = triggers.size();
    if (!checkpoint.empty())
        triggers.push_back({checkpoint, "GoalCheckpoint", "", "", true});
    for (const Warning& warning : kWarnings)
        if (story >= warning.firstStory && story <= warning.lastStory) {
            const std::vector<Box> at = gateBefore(warning.enemy);
            if (at.empty())
                continue;
            // Where the two would stand together, the checkpoint gives the warning.
            if (!checkpoint.empty() && Overlap(at, checkpoint))
                triggers[checkpointTrigger].goal = warning.goal;
            else
                triggers.push_back({at, "GoalWarning", warning.goal, "", true});
        }
    // A checkpoint before each further pack of enemies the way wakes (CheckpointPlacer.h).
    const CheckpointPlacer checkpoints(plan, goalWay, wakes);
    for (const GoalTrigger& trigger : triggers)
        if (const int met = checkpoints.FirstOnTheWay(trigger.boxes); trigger.save && met >= 0)
            goalWay.saves.push_back(met);
    for (GoalTrigger& trigger :
         checkpoints.Place(allEnemies, dangers, start, home, exit ? std::optional<Point>(CornerOf(*exit)) : std::nullopt,
                           "GoalCheckpoint", 2))
        triggers.push_back(std::move(trigger));
    // At the house: what it needs. Full: on to the way out, or to the boss where the boss's fight
    // ends the level (the boss's placer has pointed the house at it, and told how the boss is
    // beaten where it knows).
    triggers.push_back({gates.Ring(home, kHouseRing), "GoalHouse", "[House]$GOAL_HOUSE_NEEDS", "", false});
    const bool toTheExit = house->GetGoalTarget().empty();
    if (toTheExit)
        house->SetGoalTarget(exitName);
    if (house->GetGoal().empty())
        house->SetGoal(toTheExit ? "[Exit]$GOAL_HOUSE_FULL" : "[Boss]$GOAL_HOUSE_FULL_BOSS");
    // Past the bubble wall, across the way on to the exit: find the exit.
    if (wall && exit) {
        // The wall stands in a doorway cut into the rock: the way's corner nearest to it.
        int past = 0;
        for (int i = 0; i < length; ++i)
            if ((WorldOf(plan.path[size_t(i)]) - wall->GetPosition()).GetLength() <
                (WorldOf(plan.path[size_t(past)]) - wall->GetPosition()).GetLength())
                past = i;
        // Where the exit lies just behind the wall, the full house's goal has shown it. The goal
        // tells of the way out, which the wall shuts until the house is full: it stands where no
        // swim from the start reaches it while the wall is shut, else it waits disabled for the
        // full house to enable it, as a fight past the house does.
        const std::vector<int> whileShut = ReachWhileShut(plan, Qel::DynamicCast<BubbleWall>(wall));
        const auto behindTheWall = [&](const std::vector<Box>& boxes) {
            for (int y = 0; y < plan.cave.Height(); ++y)
                for (int x = 0; x < plan.cave.Width(); ++x)
                    if (whileShut[plan.cave.Index(x, y)] >= 0 &&
                        std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) { return box.Contains(WorldOf({x, y})); }))
                        return false;
            return true;
        };
        std::vector<Box> boxes = gates.Gate(plan.path, past + kPastTheWall, past + 2, length - 2, home,
                                            {CornerOf(*exit)}, 0, {}, behindTheWall);
        bool waits = false;
        if (boxes.empty()) {
            boxes = gates.Gate(plan.path, past + kPastTheWall, past + 2, length - 2, home, {CornerOf(*exit)}, 0);
            waits = true;
        }
        if (!boxes.empty()) {
            triggers.push_back({std::move(boxes), "GoalExit", "[Exit]$GOAL_FIND_EXIT", exitName, false, waits});
            if (waits)
                house->SetTarget(house->GetTarget() + (house->GetTarget().empty() ? "" : ",") + "GoalExit");
        }
    }
    if (lightSwitch) {
        lightSwitch->SetGoal("[Info]$GOAL_FOLLOW_LIGHTS");
        if (exit)
            lightSwitch->SetGoalTarget(exitName);
    }
    return triggers;
}

} // namespace LevelMaker
