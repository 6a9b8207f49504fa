#include "GoalPlacer.h"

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
// fourth on, and its fourth to sixth tell of the first a swim meets.
constexpr int kTeachingStory = 0;
constexpr int kFirstEnemyStory = 1;
constexpr int kFirstChomperStory = 3;
constexpr int kLastChomperTipStory = 5;
// The start's goal waits this many corners along the way, clear of the avatar's start.
constexpr int kStartLead = 3;
// The stories of the first stage, where each friend found saves a checkpoint.
constexpr int kGentleStories = 10;
// A warning of the enemies of a class (any enemy where none is named), given in the story's levels
// where the player first meets them, before the first the swim meets.
struct Warning {
    int firstStory;
    int lastStory;
    const char* enemy;
    const char* goal;
};
constexpr Warning kWarnings[] = {{kFirstEnemyStory, kFirstEnemyStory, nullptr, "[Warning]$GOAL_ENEMY"},
                                 {kFirstChomperStory, kLastChomperTipStory, "Chomper", "[Warning]$GOAL_CHOMPER"}};
// Triggers before the first enemy and past the bubble wall stand this many corners of the way off.
constexpr int kLead = 6;
constexpr int kPastTheWall = 3;
// The checkpoint's trigger keeps this far from the house's.
constexpr float kClearOfHouse = 5.0f;

// The corner an object stands on (world (j + 1, i + 1) is corner (j, i)).
Point CornerOf(const GameObject& object)
{
    return {int(std::lround(object.GetPosition().x)) - 1, int(std::lround(object.GetPosition().y)) - 1};
}

Qel::Vector2 World(const Point& corner)
{
    return Qel::Vector2(float(corner.x + 1), float(corner.y + 1));
}

// The name the object answers to, given one when it has none.
const std::string& NameOf(GameObject& object, const std::string& name)
{
    if (object.GetName().empty())
        object.SetName(name);
    return object.GetName();
}

} // namespace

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
    const auto point = [&](int index) { return World(plan.path[size_t(std::clamp(index, 0, length - 1))]); };

    GameObject* avatar = nullptr;
    GameObject* house = nullptr;
    GameObject* exit = nullptr;
    GameObject* wall = nullptr;
    GameObject* lightSwitch = nullptr;
    std::vector<GameObject*> stems;
    std::vector<const GameObject*> enemies;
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

    // Just off the start, where the first strokes take the avatar (a trigger round the start
    // itself would fire before the level is seen, and go): find the friends, the arrow on the
    // first.
    triggers.push_back({point(kStartLead), 3.0f, "GoalStart", "[Info]$GOAL_FIND_FRIENDS",
                        stemNames.empty() ? houseName : stemNames.front(), false});
    if (story == kTeachingStory)
        triggers.push_back({point(8), 3.0f, "GoalBoost", "[Info]$GOAL_BOOST", "", false});
    // Each friend found points on to the next, the last to the house; the teaching level's first
    // friend shows the ring it can make.
    for (size_t k = 0; k < stems.size(); ++k) {
        const bool last = k + 1 == stems.size();
        stems[k]->SetGoal(last ? "[House]$GOAL_BRING_HOME"
                               : story == kTeachingStory && k == 0 ? "[Info]$GOAL_RING" : "[Info]$GOAL_MORE_FRIENDS");
        stems[k]->SetGoalTarget(last ? houseName : stemNames[k + 1]);
        // The first stage is gentle: each friend found is kept by a checkpoint.
        stems[k]->SetSaveOnTrigger(story < kGentleStories);
    }
    // A checkpoint before the first enemy the player meets, a warning with it in the level that
    // first has enemies (of a class): where the swim the goals lead along (the start, each stem
    // in turn, the house and the exit) first comes within the distance that wakes an enemy, which
    // then swims at the avatar, a few corners back. Clear of the house's own trigger, so that
    // neither hides the other's goal.
    std::vector<Point> route{CornerOf(*avatar)};
    std::vector<GameObject*> goals = stems;
    goals.push_back(house);
    if (exit)
        goals.push_back(exit);
    for (const GameObject* goal : goals) {
        const std::vector<Point> way = plan.cave.Way(route.back(), CornerOf(*goal));
        route.insert(route.end(), way.begin() + std::min<ptrdiff_t>(1, ptrdiff_t(way.size())), way.end());
    }
    const float wakes = g_vars.CreatureActivateDistance;
    // An enemy met at the start, before anything could come before it, is passed over.
    const auto before = [&](const char* enemy) -> std::optional<int> {
        std::vector<bool> metAtStart(enemies.size(), false);
        for (size_t i = 0; i < route.size(); ++i)
            for (size_t k = 0; k < enemies.size(); ++k) {
                const GameObject& object = *enemies[k];
                if (metAtStart[k] || (enemy && object.GetClassInfo()->GetName() != enemy) ||
                    !((World(route[i]) - object.GetPosition()).GetLength() < wakes))
                    continue;
                int at = int(i) - kLead;
                while (at > kLead && (World(route[size_t(at)]) - house->GetPosition()).GetLength() < kClearOfHouse)
                    --at;
                if (at > kLead)
                    return at;
                metAtStart[k] = true;
            }
        return std::nullopt;
    };
    const std::optional<int> checkpoint = before(nullptr);
    const size_t checkpointTrigger = triggers.size();
    if (checkpoint)
        triggers.push_back({World(route[size_t(*checkpoint)]), 4.0f, "GoalCheckpoint", "", "", true});
    for (const Warning& warning : kWarnings)
        if (story >= warning.firstStory && story <= warning.lastStory)
            if (const std::optional<int> at = before(warning.enemy)) {
                if (at == checkpoint)
                    triggers[checkpointTrigger].goal = warning.goal;
                else
                    triggers.push_back({World(route[size_t(*at)]), 4.0f, "GoalWarning", warning.goal, "", false});
            }
    // At the house: what it needs. Full: on to the way out, or to the boss where the boss's fight
    // ends the level (the boss's placer has pointed the house at it, and told how the boss is
    // beaten where it knows).
    triggers.push_back({World(chain.BeforeTheHouse(ChainPlacer::kHouseCentreClearance)), 3.0f, "GoalHouse",
                        "[House]$GOAL_HOUSE_NEEDS", "", false});
    const bool toTheExit = house->GetGoalTarget().empty();
    if (toTheExit)
        house->SetGoalTarget(exitName);
    if (house->GetGoal().empty())
        house->SetGoal(toTheExit ? "[Exit]$GOAL_HOUSE_FULL" : "[Boss]$GOAL_HOUSE_FULL_BOSS");
    // Past the bubble wall: find the exit.
    if (wall && exit)
        triggers.push_back({point(pathIndex(*wall) + kPastTheWall), 3.0f, "GoalExit", "[Exit]$GOAL_FIND_EXIT", exitName,
                            false});
    if (lightSwitch) {
        lightSwitch->SetGoal("[Info]$GOAL_FOLLOW_LIGHTS");
        if (exit)
            lightSwitch->SetGoalTarget(exitName);
    }
    return triggers;
}

} // namespace LevelMaker
