#include "BossPlacer.h"

#include "NamedObject.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameObject.h"
#include "src/Game/Objects/Bosses/BossDrUrchin.h"
#include "src/Game/Objects/Bosses/BossScout.h"
#include "src/Game/Objects/Bosses/BossSwimmer.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Creatures/DragonFish.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/PathVertex.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace LevelMaker {

namespace {

// The story positions of the bosses' levels.
constexpr int kSeahorseStory = 9;
constexpr int kRaceStory = 13;
constexpr int kScoutTeaseStories[] = {16, 26, 36};
constexpr int kDefendersStory = 19;
constexpr int kFighterStory = 24;
constexpr int kFreezerStory = 29;
constexpr int kSonarStory = 34;
constexpr int kStealthStory = 39;
constexpr int kScoutFinalStory = 44;
constexpr int kUrchinStory = 49;
// A swim shorter than this has no room for a boss.
constexpr size_t kShortestBossPath = 20;
// The race's path takes a vertex every this many corners of its line.
constexpr size_t kRaceVertexStep = 6;
// Nothing that would end the race stands this close to its line, or this close to its start at
// the house, where the avatar waits without a friend when the race begins.
constexpr float kRacingLineClearance = 3.0f;
constexpr float kRaceStartClearance = 8.0f;
// The friend thief loops no nearer to a fight or to the house than this.
constexpr float kThiefDistance = 7.0f;
// No enemy waits this close to a boss level's house, where the checkpoint the fight goes on from
// is saved.
constexpr float kHouseClearance = 5.0f;
// Nor this far beyond the edge of a boss's room: the chasers of the deep stages come from farther
// than the room is wide, and a fight lost to them is no fight of the boss's.
constexpr float kRoomClearance = 8.0f;
constexpr float kBeholderClearance = 20.0f;
// The area trigger that starts the fighter.
constexpr const char* kFighterStart = "FighterStart";
// The seahorse waits this many corners of the way before its level's end.
constexpr int kSeahorseFromTheEnd = 6;

// How a boss is beaten, as its level tells it: the goal of the full house, which the checkpoint
// it saves shows again after a lost fight, and the goal where the fight starts.
struct BossWay {
    int story;
    const char* houseGoal;
    const char* fightGoal;
};
constexpr BossWay kBossWays[] = {
    {kSeahorseStory, "[Boss]$GOAL_HOUSE_FULL_SEAHORSE", "[Boss]$GOAL_BOSS_SEAHORSE"},
    {kDefendersStory, "[Boss]$GOAL_HOUSE_FULL_SQUAD", "[Boss]$GOAL_BOSS_SQUAD"},
    {kFighterStory, "[Boss]$GOAL_HOUSE_FULL_FIGHTER", "[Boss]$GOAL_BOSS_FIGHTER"},
    {kFreezerStory, "[Boss]$GOAL_HOUSE_FULL_FREEZER", "[Boss]$GOAL_BOSS_FREEZER"},
    {kSonarStory, "[Boss]$GOAL_HOUSE_FULL_SONAR", "[Boss]$GOAL_BOSS_SONAR"},
    {kStealthStory, "[Boss]$GOAL_HOUSE_FULL_STEALTH", "[Boss]$GOAL_BOSS_STEALTH"},
    {kUrchinStory, "[Boss]$GOAL_HOUSE_FULL_URCHIN", "[Boss]$GOAL_BOSS_URCHIN"},
};

// The way of the story's boss; null for a level without one that needs telling.
const BossWay* WayOf(int story)
{
    for (const BossWay& way : kBossWays)
        if (way.story == story)
            return &way;
    return nullptr;
}

Qel::Vector2 World(const Point& p)
{
    return Qel::Vector2(float(p.x + 1), float(p.y + 1));
}

// The urchin's arena, in world units: its active area of "Config.cfg", which the generator opens
// into the cave so that the fight and the tuning agree.
Qel::Aabb2 UrchinArena()
{
    return Qel::Aabb2(g_vars.BossUrchinActiveAreaMinX, g_vars.BossUrchinActiveAreaMinY,
                      g_vars.BossUrchinActiveAreaMaxX, g_vars.BossUrchinActiveAreaMaxY);
}

// Opens the corners of the box (world units), kept within the cave's own solid border inside
// the frame.
void OpenBox(Cave& cave, const Qel::Aabb2& box, int padX, int padY)
{
    // Corner (j, i) is the point (j + 1, i + 1).
    const int left = std::max(int(std::ceil(box.min.x)) - 1, padX + 1);
    const int right = std::min(int(std::floor(box.max.x)) - 1, cave.Width() - padX - 2);
    const int top = std::max(int(std::ceil(box.min.y)) - 1, padY + 1);
    const int bottom = std::min(int(std::floor(box.max.y)) - 1, cave.Height() - padY - 2);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            cave.Set(x, y, false);
}

// The stealth's n-th hiding place: its six spread over the middle of the swim.
Point StealthPlace(const Plan& plan, int n)
{
    const size_t length = plan.path.size();
    return plan.path[std::min(length / 3 + size_t(n - 1) * (length / 2) / 5, length - 1)];
}

// The index on the swim of the place a boss past the house waits: two thirds of the way on from
// the house to the end, or farther, where it lies at least the distance from the house (the swim
// may wind back near it); the farthest from the house where none does.
size_t PastTheHouse(const Plan& plan, const ChainPlacer& chain, float distance)
{
    const size_t length = plan.path.size();
    const Point house = chain.House();
    const size_t from = size_t(std::max(chain.PathIndex(house), 0));
    auto away = [&](size_t i) {
        return std::hypot(float(plan.path[i].x - house.x), float(plan.path[i].y - house.y));
    };
    size_t best = length - 1;
    for (size_t i = std::min(from + std::max<size_t>(8, (length - 1 - from) * 2 / 3), length - 1); i < length; ++i) {
        if (away(i) >= distance)
            return i;
        if (away(i) > away(best))
            best = i;
    }
    return best;
}

// Whether the object is of a class that hurts or gets in the way of a swimmer: an enemy creature,
// a swarm or a hazard (the bosses aside).
bool IsObstacle(const GameObject& object)
{
    const std::string_view name = object.GetClassInfo()->GetName();
    if (name.starts_with("Boss"))
        return false;
    if (Qel::DynamicCast<BasicSwarm>(&object))
        return true;
    if (const auto* creature = Qel::DynamicCast<Creature>(&object))
        return !creature->IsFriend();
    static constexpr std::string_view kHazards[] = {"Crusher", "Geyser",   "Jellyfish", "Tentacle",
                                                    "ToxicJunk", "AnglerFish", "LostLure", "Shell"};
    return std::find(std::begin(kHazards), std::end(kHazards), name) != std::end(kHazards);
}

// Removes the obstacles near, and the area triggers that would start one of them.
template <class Near>
void RemoveObstacles(std::vector<std::unique_ptr<GameObject>>& objects, const Near& near)
{
    std::vector<std::string> removed;
    for (const auto& object : objects)
        if (IsObstacle(*object) && near(object->GetPosition()) && !object->GetName().empty())
            removed.push_back(object->GetName());
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [&](const std::unique_ptr<GameObject>& object) {
                                     if (Qel::DynamicCast<AreaTrigger>(object.get()))
                                         return std::find(removed.begin(), removed.end(), object->GetTarget()) !=
                                                removed.end();
                                     return IsObstacle(*object) && near(object->GetPosition());
                                 }),
                  objects.end());
}

} // namespace

BossPlacer::BossPlacer(int story, Plan& plan) : m_story(story), m_plan(plan)
{
    const size_t length = plan.path.size();
    if (Is(kUrchinStory))
        OpenBox(plan.cave, UrchinArena(), 9, 6);
    if (length < kShortestBossPath)
        return;
    if (Is(kDefendersStory) || Is(kFighterStory) || Is(kFreezerStory) || Is(kSonarStory)) {
        // A round room past the house where a ring can form, a train can circle, the squad can
        // hunt and a missed charge ends in a wall close by. The room must not draw the house to
        // it: where it would, a smaller one, or one farther on.
        const ChainPlacer before(plan);
        const Point house = before.House();
        // The sonar's is wider still: the train circles it just beyond the reach of its pings,
        // and a ping pushes the avatar out almost to the room's wall.
        const int largest = Is(kDefendersStory) ? 5 : Is(kSonarStory) ? 6 : 4;
        const Cave uncut = plan.cave;
        auto keepsHouse = [&](size_t index, int radius) {
            plan.cave = uncut;
            plan.cave.Open(plan.path[index], radius);
            const Point moved = ChainPlacer(plan).House();
            return moved.x == house.x && moved.y == house.y;
        };
        // The sonar is worn down by the train circling it between its pings: its room lies well
        // away from the house, out of reach of the enemies that crowd the deep stages' houses.
        const float away = Is(kSonarStory) ? float(largest) + kRoomClearance + 2.0f : float(largest + 5);
        const size_t first = PastTheHouse(plan, before, away);
        m_index = first;
        m_room = 2;
        bool found = false;
        for (size_t index = first; index < length && !found; ++index)
            for (int radius = largest; radius >= 3 && !found; --radius)
                if (keepsHouse(index, radius)) {
                    m_index = index;
                    m_room = radius;
                    found = true;
                }
        if (!found)
            keepsHouse(m_index, m_room);
        m_cell = plan.path[m_index];
        m_placed = true;
    } else if (Is(kStealthStory)) {
        // One of two round each of the stealth's places, for the train to circle.
        for (int n = 1; n <= 6; ++n)
            plan.cave.Open(StealthPlace(plan, n), 2);
        m_cell = StealthPlace(plan, 1);
        m_placed = true;
    }
}

bool BossPlacer::OpensWaterRoundTheWay(int story)
{
    return story == kStealthStory;
}

int BossPlacer::ExtraStems(int story, const Plan& plan)
{
    // The squad's last ring is of ten; the urchin takes friends in its whirl and is rammed by a
    // ring of four; the freezer, the sonar and the stealth are worn down by the train's bullets;
    // the fighter is struck with a ring, and every charge it lands costs a friend. The seahorse
    // and the scout only wait past the house: a few friends see the avatar through to them.
    if (story == kSeahorseStory)
        return 3;
    if (plan.path.size() < kShortestBossPath)
        return 0;
    switch (story) {
    case kScoutFinalStory:
        return 4;
    case kDefendersStory:
        return 12;
    case kUrchinStory:
        return 8;
    case kFreezerStory:
    case kSonarStory:
        return 6;
    case kFighterStory:
    case kStealthStory:
        return 5;
    default:
        return 0;
    }
}

bool BossPlacer::IsBossLevel(int story)
{
    for (const int boss : {kSeahorseStory, kRaceStory, kDefendersStory, kFighterStory, kFreezerStory, kSonarStory,
                           kStealthStory, kScoutFinalStory, kUrchinStory})
        if (story == boss)
            return true;
    return false;
}

bool BossPlacer::HasExit() const
{
    if (Is(kUrchinStory))
        return false;
    if (m_plan.path.size() < kShortestBossPath)
        return true;
    return !(Is(kRaceStory) || Is(kDefendersStory) || Is(kFighterStory) || Is(kFreezerStory) || Is(kSonarStory));
}

bool BossPlacer::EndsAtTheFarCorner() const
{
    return HasExit() || Is(kUrchinStory);
}

bool BossPlacer::AllowsBubbleWall() const
{
    return HasExit();
}

bool BossPlacer::FollowsTheHouse() const
{
    return IsBossLevel() && (!HasExit() || Is(kSeahorseStory) || Is(kScoutFinalStory));
}

std::vector<Point> BossPlacer::RacingLine(const ChainPlacer& chain) const
{
    const Cave& cave = m_plan.cave;
    const Point house = chain.House();
    const std::vector<int> fromHouse = cave.Distances(house);
    Point far = house;
    for (int y = 0; y < cave.Height(); ++y)
        for (int x = 0; x < cave.Width(); ++x)
            if (fromHouse[cave.Index(x, y)] > fromHouse[cave.Index(far.x, far.y)])
                far = {x, y};
    return cave.Way(fromHouse, far);
}

size_t BossPlacer::Door(const ChainPlacer& chain) const
{
    const size_t house = size_t(std::max(chain.PathIndex(chain.House()), 0));
    return std::max(house + 2, m_index - std::min(m_index, size_t(m_room + 1)));
}

std::vector<BossPiece> BossPlacer::Pieces(const ChainPlacer& chain) const
{
    std::vector<BossPiece> pieces;
    const size_t length = m_plan.path.size();
    if (length == 0)
        return pieces;
    auto at = [&](size_t step) { return m_plan.path[std::min(step, length - 1)]; };
    // The seahorse waits near the end of its level; the bad scout is started by an area trigger on
    // the way to it.
    if (Is(kSeahorseStory))
        pieces.push_back(
            {"BossSeahorse", at(length - std::min(length, size_t(kSeahorseFromTheEnd))), "Seahorse", "", ""});
    if (std::find(std::begin(kScoutTeaseStories), std::end(kScoutTeaseStories), m_story) !=
        std::end(kScoutTeaseStories)) {
        pieces.push_back({"AreaTrigger", at(length / 2), "", "BadScout", ""});
        pieces.push_back({"BossScout", at(length / 2 + 4), "BadScout", "", ""});
    }
    if (length < kShortestBossPath)
        return pieces;
    const size_t door = Door(chain);
    const std::string fightGoal = WayOf(m_story) ? WayOf(m_story)->fightGoal : "";
    if (Is(kScoutFinalStory)) {
        const size_t past = PastTheHouse(m_plan, chain, 8.0f);
        pieces.push_back({"AreaTrigger", at(past), "", "BadScout", ""});
        pieces.push_back({"BossScout", at(past + 4), "BadScout", "", ""});
    } else if (Is(kDefendersStory)) {
        // Its trigger across the way into its room.
        pieces.push_back({"AreaTrigger", at(door), "", "BossDefenders", "", 4.0f, fightGoal});
        pieces.push_back({"BossDefenders", m_cell, "BossDefenders", "", ""});
    } else if (Is(kRaceStory)) {
        // The swimmer waits at the house, whose filling starts the race, and races back along the
        // way to the water farthest from it, where the finish trigger waits.
        const std::vector<Point> line = RacingLine(chain);
        pieces.push_back({"BossSwimmer", line.front(), "BadSwimmer", "", "Race1"});
        std::vector<size_t> steps;
        for (size_t step = 0; step + 2 < line.size(); step += kRaceVertexStep)
            steps.push_back(step);
        steps.push_back(line.size() - 1);
        for (size_t i = 0; i < steps.size(); ++i)
            pieces.push_back({"PathVertex", line[steps[i]], Qel::Sprintf("Race%zu", i + 1), "",
                              i + 1 < steps.size() ? Qel::Sprintf("Race%zu", i + 2) : std::string()});
        pieces.push_back({"AreaTrigger", line.back(), "RaceFinish", "BadSwimmer", ""});
    } else if (Is(kFighterStory)) {
        pieces.push_back({"AreaTrigger", at(door), kFighterStart, "BadFighter", "", 3.0f, fightGoal});
        pieces.push_back({"BossFighter", m_cell, "BadFighter", "", ""});
    } else if (Is(kFreezerStory)) {
        pieces.push_back({"BossFreezer", m_cell, "BadFreezer", "", ""});
    } else if (Is(kSonarStory)) {
        pieces.push_back({"BossSonar", m_cell, "BadSonar", "", ""});
    } else if (Is(kStealthStory)) {
        pieces.push_back({"BossStealth", StealthPlace(m_plan, 1), "BadStealth", "", ""});
        for (int n = 1; n <= 6; ++n)
            pieces.push_back({"Landmark", StealthPlace(m_plan, n), Qel::Sprintf("StealthPosition%d", n), "", ""});
    }
    return pieces;
}

void BossPlacer::Dress(std::vector<std::unique_ptr<GameObject>>& objects, const std::vector<BossPiece>& pieces) const
{
    size_t next = 0;
    std::string boss;
    for (const auto& object : objects) {
        if (next >= pieces.size())
            break;
        const BossPiece& piece = pieces[next];
        if (object->GetClassInfo()->GetName() != piece.className || object->GetPosition() != World(piece.cell))
            continue;
        ++next;
        if (!piece.name.empty())
            object->SetName(piece.name);
        if (!piece.target.empty())
            object->SetTarget(piece.target);
        if (auto* trigger = Qel::DynamicCast<AreaTrigger>(object.get())) {
            trigger->SetSize({piece.size, piece.size});
            trigger->SetGoal(piece.goal);
        }
        if (auto* swimmer = Qel::DynamicCast<BossSwimmer>(object.get()))
            swimmer->SetPathVertex(piece.next);
        if (auto* vertex = Qel::DynamicCast<PathVertex>(object.get()))
            vertex->SetNextVertexName(piece.next);
        if (auto* scout = Qel::DynamicCast<BossScout>(object.get()))
            scout->SetFinal(Is(kScoutFinalStory));
        if (std::string_view(piece.className).starts_with("Boss"))
            boss = piece.name;
    }
    // The full house tells how the boss is beaten. Where the boss's own end closes the level, or
    // the seahorse's joining ends it, the house points the way on to the boss; the race's house
    // starts the race.
    if (boss.empty())
        return;
    const BossWay* way = WayOf(m_story);
    for (const auto& object : objects)
        if (auto* house = Qel::DynamicCast<FriendsHouse>(object.get())) {
            if (way)
                house->SetGoal(way->houseGoal);
            if (HasExit() && !Is(kSeahorseStory))
                continue;
            house->SetGoalTarget(boss);
            if (Is(kRaceStory))
                house->SetTarget(boss);
        }
}

void BossPlacer::AddArena(std::vector<std::unique_ptr<GameObject>>& objects, const ChainPlacer& chain,
                          const Maker& make) const
{
    if (!Is(kUrchinStory))
        return;
    const Qel::Aabb2 arena = UrchinArena();
    const Qel::Vector2 centre = arena.GetCenter();
    auto add = [&](const char* className, const Qel::Vector2& at, const std::string& name) {
        return AddNamedObject(objects, make, className, at, name);
    };
    // The first trigger where the swim from the house enters the arena, the others in its far
    // corners.
    struct Spot {
        Qel::Vector2 at;
        const char* name;
        const char* next;
    };
    const Cave& cave = m_plan.cave;
    const Point house = chain.House();
    const std::vector<int> fromHouse = cave.Distances(house);
    Point entry = house;
    for (int y = 0; y < cave.Height(); ++y)
        for (int x = 0; x < cave.Width(); ++x) {
            const int d = fromHouse[cave.Index(x, y)];
            if (d >= 0 && arena.Contains(World({x, y})) &&
                (!arena.Contains(World(entry)) || d < fromHouse[cave.Index(entry.x, entry.y)]))
                entry = {x, y};
        }
    // A little way into the arena from where the swim enters it.
    const Qel::Vector2 in = World(entry) + (centre - World(entry)).GetNormalized() * 1.5f;
    const Spot spots[] = {{in, "UrchinArena", "UrchinWeaken"},
                          {arena.min + Qel::Vector2(3.0f, 3.0f), "UrchinWeaken", "UrchinVulnerable"},
                          {arena.max - Qel::Vector2(3.0f, 3.0f), "UrchinVulnerable", "DrUrchin"}};
    for (const Spot& spot : spots)
        if (auto* area = Qel::DynamicCast<AreaTrigger>(add("AreaTrigger", spot.at, spot.name))) {
            area->SetSize({3.0f, 3.0f});
            area->SetTarget("DrUrchin");
            area->SetGoalTarget(spot.next);
            // The first, which starts the fight, tells how it is won.
            if (&spot == &spots[0])
                area->SetGoal(WayOf(m_story)->fightGoal);
        }
    if (auto* urchin = Qel::DynamicCast<BossDrUrchin>(add("BossDrUrchin", centre, "DrUrchin"))) {
        urchin->SetWeakenMessage("$GOAL_URCHIN_WEAKER");
        urchin->SetVulnerableMessage("$GOAL_URCHIN_VULNERABLE");
        urchin->SetTarget("Level_end_special");
        urchin->SetGoal("$GOAL_URCHIN_BEATEN");
        urchin->SetGoalTarget("Level_end_special");
    }
    const Qel::Vector2 spawns[4] = {{arena.min.x + 2.0f, centre.y}, {arena.max.x - 2.0f, centre.y},
                                    {centre.x, arena.min.y + 2.0f}, {centre.x, arena.max.y - 2.0f}};
    for (int hit = 1; hit <= 4; ++hit)
        if (auto* stem = Qel::DynamicCast<Creature>(
                add("Stem", spawns[hit - 1], Qel::Sprintf(BossDrUrchin::HitSpawnFormat, hit))))
            stem->SetSpeed(0.0f);
    if (auto* end = Qel::DynamicCast<AreaTrigger>(add("AreaTrigger", World(m_plan.exit), "Level_end_special"))) {
        end->SetSize({4.0f, 4.0f});
        end->SetEnabled(false);
    }
    for (const auto& object : objects)
        if (auto* found = Qel::DynamicCast<FriendsHouse>(object.get())) {
            found->SetGoal(WayOf(m_story)->houseGoal);
            found->SetGoalTarget("UrchinArena");
        }
}

void BossPlacer::Finish(std::vector<std::unique_ptr<GameObject>>& objects, const ChainPlacer& chain) const
{
    if (!IsBossLevel())
        return;
    // The seahorse only waits near the level's end: its house keeps the enemies of its stage.
    if (!Is(kSeahorseStory))
        RemoveObstacles(objects, [&](const Qel::Vector2& p) {
            return (World(chain.House()) - p).GetLength() < kHouseClearance;
        });
    // Where the fight goes on, nothing else: the racing line, the boss's room, the urchin's arena.
    if (Is(kRaceStory) && m_plan.path.size() >= kShortestBossPath) {
        const std::vector<Point> line = RacingLine(chain);
        RemoveObstacles(objects, [&](const Qel::Vector2& p) {
            return (World(line.front()) - p).GetLength() < kRaceStartClearance ||
                   std::any_of(line.begin(), line.end(), [&](const Point& c) {
                       return (World(c) - p).GetLength() < kRacingLineClearance;
                   });
        });
    }
    // The room and the water round it: a fight pushes the avatar about, and a train circles wide.
    if (m_room > 0) {
        RemoveObstacles(objects, [&](const Qel::Vector2& p) {
            return (World(m_cell) - p).GetLength() < float(m_room) + kRoomClearance;
        });
        // A beholder's kids roam far from it and dash at an avatar without a ring, and a ring
        // is what a train going round a boss must not be.
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [&](const std::unique_ptr<GameObject>& object) {
                                         return object->GetClassInfo()->GetName() == "Beholder" &&
                                                (World(m_cell) - object->GetPosition()).GetLength() <
                                                    float(m_room) + kBeholderClearance;
                                     }),
                      objects.end());
    }
    if (Is(kStealthStory) && m_placed)
        RemoveObstacles(objects, [&](const Qel::Vector2& p) {
            for (int n = 1; n <= 6; ++n)
                if ((World(StealthPlace(m_plan, n)) - p).GetLength() < 3.0f)
                    return true;
            return false;
        });
    if (Is(kUrchinStory)) {
        const Qel::Aabb2 arena = UrchinArena();
        RemoveObstacles(objects, [&](const Qel::Vector2& p) { return arena.Contains(p); });
    }
    // A friend thief looping through the fight or the house takes the friends the fight needs.
    if (!m_placed && !Is(kUrchinStory))
        return;
    std::vector<Qel::Vector2> keepAway{World(chain.House())};
    if (Is(kUrchinStory))
        keepAway.push_back(UrchinArena().GetCenter());
    else if (Is(kStealthStory))
        for (int n = 1; n <= 6; ++n)
            keepAway.push_back(World(StealthPlace(m_plan, n)));
    else
        keepAway.push_back(World(m_cell));
    const bool loopNear = std::any_of(objects.begin(), objects.end(), [&](const std::unique_ptr<GameObject>& object) {
        return object->GetName().starts_with("DragonPath") &&
               std::any_of(keepAway.begin(), keepAway.end(), [&](const Qel::Vector2& p) {
                   return (object->GetPosition() - p).GetLength() < kThiefDistance;
               });
    });
    if (loopNear)
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [](const std::unique_ptr<GameObject>& object) {
                                         return object->GetName().starts_with("DragonPath") ||
                                                Qel::DynamicCast<DragonFish>(object.get());
                                     }),
                      objects.end());
}

std::vector<GoalTrigger> BossPlacer::FightGoals(const ChainPlacer& chain) const
{
    std::vector<GoalTrigger> goals;
    const BossWay* way = WayOf(m_story);
    const int length = int(m_plan.path.size());
    if (!way || length == 0)
        return goals;
    // Told across every swim before it comes within the distance at which the boss wakes, and
    // so acts: on past the house where its fight waits past the house.
    const Gates gates(m_plan.cave);
    const Point start = m_plan.path.front();
    const Point house = chain.House();
    const int houseIndex = std::max(chain.PathIndex(house), 0);
    const auto tell = [&](const Point& boss, int preferred, bool pastTheHouse) {
        std::vector<Point> beyond = gates.Within(World(boss), g_vars.CreatureActivateDistance);
        beyond.push_back(boss);
        const int first = pastTheHouse ? houseIndex + 2 : 1;
        const std::vector<Box> boxes =
            gates.Gate(m_plan.path, preferred, first, preferred, start, beyond, pastTheHouse ? 1 : 3,
                       pastTheHouse ? std::vector<Point>{house} : std::vector<Point>{});
        if (!boxes.empty())
            goals.push_back({boxes, "BossWay", way->fightGoal, "", false});
    };
    if (Is(kSeahorseStory)) {
        const int seahorse = length - std::min(length, kSeahorseFromTheEnd);
        tell(m_plan.path[size_t(seahorse)], seahorse, true);
    } else if (m_placed && (Is(kFreezerStory) || Is(kSonarStory))) {
        tell(m_cell, int(Door(chain)), true);
    } else if (m_placed && Is(kStealthStory)) {
        const Point first = StealthPlace(m_plan, 1);
        tell(first, std::max(chain.PathIndex(first), 0), false);
    }
    return goals;
}

} // namespace LevelMaker
