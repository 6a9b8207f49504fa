// LevelMaker: generates the story's levels (".vql") into the game's folder, through the game's own
// classes: the tile grid, the layer that holds it and the level writer, and the game objects made
// by their registered class names.
//
//   LevelMaker --data FOLDER --stage N --count K
//
// FOLDER is the game's folder with the data made so far (the tilesets and the scene libraries,
// which the objects' constructors read); the levels go to FOLDER/Data/Levels/LevelNN.vql, NN the
// story number (stage 1 holds levels 01 to 10).
//
// Each level is a cave carved in one of several styles (CaveCarver.h): a winding tunnel, chambers
// joined by narrows, vertical shafts or a branching maze, taking turns through the stage and
// growing with the level's number, inside a solid frame. The avatar starts at one end, the exit
// waits at the open corner farthest from it by swimming, and coins line the way between. The
// progress chain is placed to be found (ChainPlacer.h): stems off the main way, their friends'
// house where the water opens past them (chain order 1), then the exit (order 2). From the story's
// fourth level on, ambushers wait where the avatar leads its chain (AmbushPlacer.h). Round the main
// layer go the parallax layers of the stage's scenery (Scenery.h). Objects of classes the game does
// not have yet are left out. Same stage and level, same bytes.
//
// Last come the deep stages' long creatures (LongCreaturePlacer.h), from a random stream of their
// own so that they move nothing placed before them: dragon fish from the fourth stage, sea
// serpents from the fifth.

#include "AmbushPlacer.h"
#include "BodySpacer.h"
#include "BossPlacer.h"
#include "CaveCarver.h"
#include "ChomperGuards.h"
#include "ChainPlacer.h"
#include "GoalPlacer.h"
#include "Gates.h"
#include "PropPlacer.h"
#include "HazardPlacer.h"
#include "Random.h"
#include "Scenery.h"
#include "SwarmPlacer.h"
#include "WallPlacer.h"
#include "LongCreaturePlacer.h"
#include "NamedObject.h"
#include "SavingPlaces.h"

#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileWriter.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/CheckpointMoment.h"
#include "src/Game/Creature.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameObject.h"
#include "src/Game/Objects/Bosses/BossScout.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/BubbleWall.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/Objects/Props/Geyser.h"
#include "src/Game/Objects/Props/Jellyfish.h"
#include "src/Game/Objects/Props/Light.h"
#include "src/Game/Objects/Props/Tentacle.h"
#include "src/Game/Objects/Props/ToxicJunk.h"
#include "src/Game/Objects/Props/Crusher.h"
#include "src/Game/Objects/Props/FishSchool.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/ElectricEel.h"
#include "src/Game/Objects/Props/Landmark.h"
#include "src/Game/Objects/Props/PathVertex.h"
#include "src/Game/Objects/Creatures/Hive.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Creatures/SeaHog.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Creatures/DragonFish.h"
#include "src/Game/Objects/Creatures/SeaSerpent.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/TailAttackedObject.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32EntryPoint.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using LevelMaker::Cave;
using LevelMaker::CaveCarver;
using LevelMaker::CaveStyle;
using LevelMaker::Plan;
using LevelMaker::Point;
using LevelMaker::Random;

// The grid's corners and the codes of every cell, in the tileset's pieces (variants at random).
TileGrid MakeGrid(const Cave& cave, const Tileset& tileset, int tilesetIndex, Random& random)
{
    // The corner entries cover Width - 1 by Height - 1 of the cells.
    TileGrid grid(cave.Width() + 1, cave.Height() + 1, uint8_t(tilesetIndex));
    grid.SetCellSize(1.0f);
    for (int i = 0; i < grid.GetHeight() - 1; ++i) {
        uint8_t* corners = grid.GetCornerRow(i);
        for (int j = 0; j < grid.GetWidth() - 1; ++j)
            corners[j] = cave.Solid(j, i) ? uint8_t(tilesetIndex) : 0;
    }
    for (int y = 0; y < grid.GetHeight(); ++y) {
        uint16_t* codes = grid.GetCodeRow(y);
        for (int x = 0; x < grid.GetWidth(); ++x) {
            // Bit 0 the left-top corner (x - 1, y - 1), bit 1 right-top, bit 2 left-bottom, bit 3
            // right-bottom (x, y); corners beyond the painted range repeat the nearest one.
            const int left = std::max(x - 1, 0), right = std::min(x, grid.GetWidth() - 2);
            const int top = std::max(y - 1, 0), bottom = std::min(y, grid.GetHeight() - 2);
            int shape = 0;
            if (cave.Solid(left, top))
                shape |= 1;
            if (cave.Solid(right, top))
                shape |= 2;
            if (cave.Solid(left, bottom))
                shape |= 4;
            if (cave.Solid(right, bottom))
                shape |= 8;
            std::fill(codes + x * TileGrid::LayerCount, codes + (x + 1) * TileGrid::LayerCount, uint16_t(0));
            if (shape == 0)
                continue;
            const int variants = std::max(int(tileset.pieceCounts[size_t(shape)]), 1);
            codes[x * TileGrid::LayerCount] = uint16_t((tilesetIndex << 8) | (random.Below(variants) << 4) | shape);
        }
    }
    return grid;
}

// A new game object of the registered class at the corner; null, said once, while the game has no
// such class.
std::unique_ptr<GameObject> MakeObject(const std::string& className, const Point& cell)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(className);
    if (!info) {
        static std::set<std::string> said;
        if (said.insert(className).second)
            std::printf("LevelMaker: the game has no class %s yet; the levels go without it\n", className.c_str());
        return nullptr;
    }
    if (!info->IsKindOf(&GameObject::StaticClassInfo()) || info->IsAbstract())
        throw std::runtime_error(className + " is not a kind of game object that can be made");
    std::unique_ptr<GameObject> object(static_cast<GameObject*>(info->CreateInstance()));
    // Corner (j, i) is the point (j + 1, i + 1) in world units.
    object->SetPosition(Qel::Vector2(float(cell.x + 1), float(cell.y + 1)));
    return object;
}

// Adds an area trigger for each box, under one name: the boxes of a gate (Gates.h) name it as
// their target too, so that the first the avatar meets switches the others off. The first takes
// the place of `first` when given. Returns the name.
std::string AddGate(std::vector<std::unique_ptr<GameObject>>& objects, const std::vector<LevelMaker::Box>& boxes,
                    const GameObject& like, AreaTrigger* first = nullptr)
{
    std::string target = like.GetTarget();
    if (boxes.size() > 1)
        target += (target.empty() ? "" : ",") + like.GetName();
    const auto* model = Qel::DynamicCast<AreaTrigger>(&like);
    for (size_t k = 0; k < boxes.size(); ++k) {
        AreaTrigger* trigger = k == 0 ? first : nullptr;
        if (!trigger) {
            std::unique_ptr<GameObject> object = MakeObject("AreaTrigger", {0, 0});
            trigger = Qel::DynamicCast<AreaTrigger>(object.get());
            if (!trigger)
                return like.GetName();
            objects.push_back(std::move(object));
        }
        trigger->SetPosition(boxes[k].centre);
        trigger->SetSize(boxes[k].size);
        trigger->SetName(like.GetName());
        trigger->SetGoal(like.GetGoal());
        trigger->SetGoalTarget(like.GetGoalTarget());
        trigger->SetTarget(target);
        trigger->SetSaveOnTrigger(like.GetSaveOnTrigger());
        if (model)
            trigger->SetEnabled(model->GetEnabled());
    }
    return like.GetName();
}

// The orbit tutorial rings the house this many swim steps out, outside the house's own goal.
constexpr int kOrbitRing = 4;

// The stems of a level: more as the stage goes on.
int StemCount(int number)
{
    return 2 + (number - 1) / 3;
}

// The props that come with the power-ups, the coins, the bubble walls and the secret areas: the
// placed coins get mixed sizes and a few are left to the avatar alone; a bubble wall closes the
// way on past the house until the house is full; a secret pocket off the way holds a trigger
// with its bonus, coins and a hidden fruit that finding it brings out; a plant grows on a ledge
// near the first stretch, which the first fruit, eaten, tells of; the first level of the first
// stage with four stems teaches the orbit where its house stands.
void AddProps(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, const LevelMaker::ChainPlacer& chain,
              const std::vector<Point>& stems, const std::optional<LevelMaker::Spot>& doorway, int stage,
              int number)
{
    static const char* const kKinds[] = {"SpeedBurst", "SuperGlow", "PyraBlast", "Fortune", "Sticky"};
    auto world = [](float x, float y) { return Qel::Vector2(x + 1.0f, y + 1.0f); };
    auto add = [&](const char* className, const Qel::Vector2& at, const std::string& name) {
        return LevelMaker::AddNamedObject(objects, MakeObject, className, at, name);
    };
    int coinCount = 0;
    FriendsHouse* house = nullptr;
    for (const auto& object : objects) {
        if (auto* coin = Qel::DynamicCast<Coin>(object.get())) {
            const int k = coinCount++;
            coin->SetSize(CoinSize{k % 7 == 3 ? 2 : k % 3 == 1 ? 1 : 0});
            coin->SetIgnoredBySwimmer(k % 5 == 4);
        } else if (auto* found = Qel::DynamicCast<FriendsHouse>(object.get())) {
            house = found;
        }
    }
    const Point housePoint = chain.House();
    const LevelMaker::PropPlacer props(plan, chain, housePoint, stems);
    std::vector<Point> used;
    if (doorway) {
        if (add("BubbleWall", world(doorway->x, doorway->y), "BubbleWall1") && house)
            house->SetBubbleWallName("BubbleWall1");
        used.push_back({int(doorway->x), int(doorway->y)});
    }
    const char* fruitKind = kKinds[size_t(number) % 5];
    if (const std::optional<Point> pocket = props.Pocket(used)) {
        const Qel::Vector2 at = world(float(pocket->x), float(pocket->y));
        if (auto* trigger = Qel::DynamicCast<AreaTrigger>(add("AreaTrigger", at, "Secret1"))) {
            trigger->SetSize({4.0f, 4.0f});
            trigger->SetSecretAreaScore(250);
            trigger->SetTarget("SecretFruit");
        }
        add((std::string("Fruit") + kKinds[size_t(number + 2) % 5]).c_str(), at + Qel::Vector2(0.0f, -1.0f),
            "SecretFruit");
        if (auto* coin = Qel::DynamicCast<Coin>(add("Coin", at, "")))
            coin->SetSize(CoinSize{2});
        for (float dx : {-1.0f, 1.0f})
            if (auto* coin = Qel::DynamicCast<Coin>(add("Coin", at + Qel::Vector2(dx, 0.5f), "")))
                coin->SetSize(CoinSize{1});
        used.push_back(*pocket);
    }
    const Point ledge = props.Ledge(0.4f);
    add((std::string("Plant") + kKinds[size_t(number + 1) % 5]).c_str(), world(float(ledge.x), float(ledge.y)), "");
    // The fruit on the way tells of the plant as a hint: the goal arrow stays on what the player
    // is to do next.
    const Point fruitPoint = plan.path[plan.path.size() / 4];
    if (GameObject* fruit = add((std::string("Fruit") + fruitKind).c_str(),
                                world(float(fruitPoint.x), float(fruitPoint.y)), ""))
        fruit->SetGoal("$GOAL_PLANT");
    // The orbit tutorial rings the house, beyond the ring of the house's own goal, for a train of
    // four: it goes into the first level whose stems make one, since an enabled trigger that never
    // fires counts as a secret left.
    if (stage == 1 && StemCount(number) > 3 && (number == 1 || StemCount(number - 1) <= 3)) {
        GameObject like;
        like.SetName("Orbit_tutorial_special");
        like.SetGoal("$GOAL_ORBIT");
        AddGate(objects, LevelMaker::Gates(plan.cave).Ring(housePoint, kOrbitRing), like);
    }
}

// The first two stages, where the player meets the hazards one by one, keep them and the props
// wide apart from everything; from the third on they stand as close as their reach allows, so
// that the hazards grow in number with the stage.
LevelMaker::Clearance HazardClearance(int stage)
{
    return stage <= 2 ? LevelMaker::Clearance::Wide : LevelMaker::Clearance::Reach;
}

// The hazards, well off the main way: from the story's third level on, geysers on the rock's tops
// and toxic junk beside them; from the second stage on, jellyfish in columns of open water and
// tentacle plants on the rock. Each kind grows in number with the level and with the stage, the
// volcanic fourth stage venting most. In the third stage every third level is dark, lit by lights along
// the way, of which the second half is switched on by an area trigger half-way.
void AddHazards(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan,
                const LevelMaker::ChainPlacer& chain, Layer& main, int stage, int number)
{
    const int story = (stage - 1) * 10 + number - 1;
    const size_t length = plan.path.size();
    if (story < 2 || length == 0)
        return;
    const LevelMaker::HazardPlacer hazards(plan, chain, HazardClearance(stage));
    // Clear of everything placed so far and of the ways from the main way to it.
    std::vector<Point> clear;
    std::vector<Point> goals;
    for (const auto& object : objects) {
        const Point at{int(std::lround(object->GetPosition().x)) - 1, int(std::lround(object->GetPosition().y)) - 1};
        clear.push_back(at);
        for (const Point& step : hazards.RouteToWay(at))
            clear.push_back(step);
        // Creatures other than stems roam from where they start; while the hazards are kept wide
        // apart, the ways between their spots are kept clear too.
        const auto* creature = Qel::DynamicCast<Creature>(object.get());
        if (!plan.cave.Solid(at.x, at.y) &&
            (HazardClearance(stage) == LevelMaker::Clearance::Wide || !creature || Qel::DynamicCast<Stem>(creature)))
            goals.push_back(at);
    }
    // The avatar swims from anything placed to anything else it fetches or reaches.
    for (size_t a = 0; a < goals.size(); ++a)
        for (size_t b = a + 1; b < goals.size(); ++b)
            for (const Point& step : hazards.Route(goals[a], goals[b]))
                clear.push_back(step);
    auto place = [&](const char* className, const Point& cell, float lift) -> GameObject* {
        std::unique_ptr<GameObject> object = MakeObject(className, cell);
        if (!object)
            return nullptr;
        object->SetPosition(object->GetPosition() + Qel::Vector2(0.0f, lift));
        clear.push_back(cell);
        objects.push_back(std::move(object));
        return objects.back().get();
    };
    // Tentacle plants first from the second stage on: they need the most room.
    int k = 0;
    if (story >= 10) {
        for (const Point& at : hazards.Floors(1 + number / 5 + (stage - 1) / 2, 3, 5, clear)) {
            if (auto* plant = Qel::DynamicCast<Tentacle>(place("Tentacle", at, 0.5f)))
                plant->SetAmplitude(k % 2 ? -1.0f : 1.0f);
            ++k;
        }
    }
    // Geysers blow upwards (-y) from the rock, on cycles that differ from vent to vent.
    k = 0;
    // The volcanic stage vents more than the others.
    for (const Point& at : hazards.Floors(1 + number / 4 + (stage - 1) / 2 + (stage == 4 ? 2 : 0), 3, 5, clear)) {
        if (auto* geyser = Qel::DynamicCast<Geyser>(place("Geyser", at, 0.5f))) {
            geyser->SetDirection(270.0f);
            geyser->SetInitialDelay(0.5f * float(k % 3));
            geyser->SetIdleTime(1.5f + 0.5f * float(k % 2));
            geyser->SetEruptionTime(1.0f);
        }
        ++k;
    }
    k = 0;
    // Junk lies on a flat floor: a barrel on its side is wider than a corner.
    for (const Point& at : hazards.FlatFloors(1 + number / 3 + (stage - 1) / 2, 1, 5, clear)) {
        if (auto* junk = Qel::DynamicCast<ToxicJunk>(place("ToxicJunk", at, 0.3f))) {
            junk->SetVisualKind(ToxicJunkVisual{(number + k) % ToxicJunk::VisualCount});
            junk->SetRotation(float((number * 37 + k * 53) % 40) - 20.0f);
        }
        ++k;
    }
    if (story >= 10) {
        k = 0;
        for (const Point& at : hazards.Columns(1 + number / 4 + (stage - 1) / 2, 4, 6, clear)) {
            if (auto* jelly = Qel::DynamicCast<Jellyfish>(place("Jellyfish", at, 0.0f))) {
                jelly->SetDistance(3.0f);
                jelly->SetInitialDelay(0.7f * float(k));
            }
            ++k;
        }
    }
    if (stage == 3 && number % 3 == 0) {
        main.SetObjectsColor(Qel::Color(0xFF000000u));
        int index = 0;
        for (size_t step = 4; step < length; step += 10) {
            GameObject* light = place("Light", plan.path[step], 0.0f);
            if (!light)
                break;
            auto* lamp = Qel::DynamicCast<Light>(light);
            lamp->SetRadius(6.0f);
            lamp->SetEnableTime(1.5f);
            if (step > length / 2) {
                lamp->SetName(Qel::Sprintf("DarkLight%d", ++index));
                lamp->SetEnabled(false);
            }
        }
        std::string names;
        for (int i = 1; i <= index; ++i)
            names += (i > 1 ? "," : "") + Qel::Sprintf("DarkLight%d", i);
        if (!names.empty())
            if (auto* trigger = Qel::DynamicCast<AreaTrigger>(place("AreaTrigger", plan.path[length / 2], 0.0f))) {
                trigger->SetTarget(names);
                trigger->SetSize({3.0f, 3.0f});
                trigger->SetSecretAreaScore(0);
            }
    }
}

// The props of the reefs, after the hazards and clear of everything placed so far and of the ways
// to it: from the first level on, fish schools in open water and angler fish on the rock;
// from the second stage on, lost lures hanging in open water, shells on the rock and crushers of
// every look growing up from the rock off the way. From the second stage on, every fifth level from
// the third has a crusher corridor: two coral barbs that close a narrow stretch of the main way
// from its ceiling and its floor on a steady cycle, to be crossed between their strokes.
void AddReefProps(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan,
                  const LevelMaker::ChainPlacer& chain, int stage, int number)
{
    const int story = (stage - 1) * 10 + number - 1;
    const size_t length = plan.path.size();
    if (length < 10)
        return;
    const LevelMaker::HazardPlacer reef(plan, chain, HazardClearance(stage));
    std::vector<Point> clear;
    std::vector<Point> placed;
    for (const auto& object : objects) {
        const Point at{int(std::lround(object->GetPosition().x)) - 1, int(std::lround(object->GetPosition().y)) - 1};
        // The corridor keeps clear of the chain, the props and the hazards; coins and roaming
        // creatures may be near it.
        const auto* creature = Qel::DynamicCast<Creature>(object.get());
        if (!Qel::DynamicCast<Coin>(object.get()) && (!creature || Qel::DynamicCast<Stem>(object.get())))
            placed.push_back(at);
        clear.push_back(at);
        for (const Point& step : reef.RouteToWay(at))
            clear.push_back(step);
    }
    auto place = [&](const char* className, const Point& cell, float lift) -> GameObject* {
        std::unique_ptr<GameObject> object = MakeObject(className, cell);
        if (!object)
            return nullptr;
        object->SetPosition(object->GetPosition() + Qel::Vector2(0.0f, lift));
        clear.push_back(cell);
        objects.push_back(std::move(object));
        return objects.back().get();
    };
    if (stage >= 2 && number % 5 == 3) {
        // The corridor: a stretch of the main way running straight across for five corners, two or
        // three corners high, well inside the swim and away from what was placed.
        const Cave& cave = plan.cave;
        std::optional<Point> best;
        int top = 0;
        int bottom = 0;
        for (size_t i = length / 5; i + 2 < length * 4 / 5; ++i) {
            const Point p = plan.path[i];
            bool straight = i >= 2;
            for (size_t k = i - 2; straight && k <= i + 2; ++k)
                straight = plan.path[k].y == p.y;
            if (!straight)
                continue;
            int up = p.y;
            while (!cave.Solid(p.x, up - 1))
                --up;
            int down = p.y;
            while (!cave.Solid(p.x, down + 1))
                ++down;
            const int high = down - up + 1;
            const bool away = std::none_of(placed.begin(), placed.end(), [&p](const Point& q) {
                return std::abs(p.x - q.x) + std::abs(p.y - q.y) < 6;
            });
            const auto middle = [&](const Point& q) { return std::abs(chain.PathIndex(q) - int(length / 2)); };
            if (high >= 2 && high <= 3 && away && (!best || middle(p) < middle(*best))) {
                best = p;
                top = up - 1;
                bottom = down + 1;
            }
        }
        if (best) {
            // Two barbs, from a little inside the ceiling's rock and the floor's, whose heads meet
            // half-way across.
            constexpr float kInside = 0.5f;
            constexpr float kHead = 0.46875f + 0.4f; // the look's head offset and half its height
            const float reach = float(bottom - top) * 0.5f + kInside - kHead;
            const struct {
                int row;
                float lift;
                float distance;
                const char* name;
            } barbs[] = {{top, -kInside, reach, "CorridorCrusher1"}, {bottom, kInside, -reach, "CorridorCrusher2"}};
            for (const auto& b : barbs)
                if (auto* barb = Qel::DynamicCast<Crusher>(place("Crusher", {best->x, b.row}, b.lift))) {
                    barb->SetName(b.name);
                    barb->SetVisualKind(CrusherVisual{12});
                    barb->SetDistance(b.distance);
                    barb->SetInitialDelay(0.5f);
                    barb->SetForwardSpeed(3.0f);
                    barb->SetForwardDelay(0.8f);
                    barb->SetBackwardSpeed(1.5f);
                    barb->SetBackDelay(2.5f);
                }
        }
    }
    if (story >= 10) {
        // One look of each family in turn: the block, the hammer fish, the coral barb, a crystal and
        // the two reaching barbs; they grow upwards out of the rock.
        const int looks[] = {1, 2, 3, 4 + number % 8, 12, 13};
        int k = 0;
        for (const Point& at : reef.Floors(2 + number / 4 + (stage - 2), 3, 5, clear)) {
            if (auto* crusher = Qel::DynamicCast<Crusher>(place("Crusher", at, 0.5f))) {
                crusher->SetVisualKind(CrusherVisual{looks[(number + k) % 6]});
                crusher->SetDistance(-1.5f);
                crusher->SetInitialDelay(0.4f * float(k % 3));
                crusher->SetForwardSpeed(2.0f);
                crusher->SetBackDelay(1.5f);
            }
            ++k;
        }
        for (const Point& at : reef.Columns(1 + number / 4 + (stage - 2) / 2, 3, 5, clear))
            place("LostLure", at, 0.0f);
        for (const Point& at : reef.Floors(1 + number / 5, 2, 5, clear))
            place("Shell", at, 0.3f);
    }
    int k = 0;
    for (const Point& at : reef.Columns(1 + number / 4, 3, 5, clear)) {
        if (auto* school = Qel::DynamicCast<FishSchool>(place("FishSchool", at, 0.0f))) {
            school->SetVisualKind(FishSchoolVisual{k % 2});
            school->SetCount(8 + 4 * (k % 3));
        }
        ++k;
    }
    for (const Point& at : reef.Floors(1 + number / 5, 2, 5, clear))
        place("AnglerFish", at, 0.3f);
}

// A geyser field across the main way in the fourth and ninth levels of the second stage: three
// vents on the floor of a low, straight stretch, two corners apart, erupting together, so that
// the avatar crosses between their eruptions. Levels without such a stretch go without.
void AddGeyserField(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, int stage, int number)
{
    const size_t length = plan.path.size();
    if (stage != 2 || number % 5 != 4 || length < 20)
        return;
    std::vector<Point> placed;
    for (const auto& object : objects) {
        const auto* creature = Qel::DynamicCast<Creature>(object.get());
        if (!Qel::DynamicCast<Coin>(object.get()) && (!creature || Qel::DynamicCast<Stem>(object.get())))
            placed.push_back(
                {int(std::lround(object->GetPosition().x)) - 1, int(std::lround(object->GetPosition().y)) - 1});
    }
    const Cave& cave = plan.cave;
    // The floor's corner under an open corner of the way, and the water's height there.
    const auto floorOf = [&cave](const Point& p, int& height) {
        int up = p.y;
        while (!cave.Solid(p.x, up - 1))
            --up;
        int down = p.y;
        while (!cave.Solid(p.x, down + 1))
            ++down;
        height = down - up + 1;
        return Point{p.x, down};
    };
    std::optional<size_t> best;
    for (size_t i = length / 4; i + 3 < length * 3 / 4; ++i) {
        const Point p = plan.path[i];
        int height = 0;
        const int floor = floorOf(p, height).y;
        bool fits = i >= 3;
        // Every corner of the stretch low, over the same floor (its own height, each in turn).
        for (size_t k = i - 3; fits && k <= i + 3; ++k)
            fits = plan.path[k].y == p.y && floorOf(plan.path[k], height).y == floor && height <= 3;
        fits = fits && std::none_of(placed.begin(), placed.end(), [&p](const Point& q) {
                   return std::abs(p.x - q.x) + std::abs(p.y - q.y) < 7;
               });
        const auto middle = [&](size_t k) { return std::abs(int(k) - int(length / 2)); };
        if (fits && (!best || middle(i) < middle(*best)))
            best = i;
    }
    if (!best)
        return;
    int height = 0;
    for (const int dx : {-2, 0, 2}) {
        const Point vent = floorOf({plan.path[*best].x + dx, plan.path[*best].y}, height);
        std::unique_ptr<GameObject> object = MakeObject("Geyser", vent);
        auto* geyser = Qel::DynamicCast<Geyser>(object.get());
        if (!geyser)
            return;
        geyser->SetName(Qel::Sprintf("FieldGeyser%d", dx / 2 + 2));
        geyser->SetPosition(geyser->GetPosition() + Qel::Vector2(0.0f, 0.5f));
        geyser->SetDirection(270.0f);
        geyser->SetInitialDelay(1.0f);
        geyser->SetEruptionTime(1.5f);
        geyser->SetIdleTime(3.0f);
        objects.push_back(std::move(object));
    }
}

// A jellyfish column across the main way in the second and seventh levels of the second stage:
// where the way runs straight across a chamber seven to eleven corners high, nearest the middle
// of the swim (within its middle two thirds), a jellyfish rests on the chamber's floor and swims
// up to its roof, so that the avatar crosses over it while it lies low. Levels without such a
// place go without.
void AddJellyfishColumn(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, int stage, int number)
{
    const size_t length = plan.path.size();
    if (stage != 2 || number % 5 != 2 || length < 20)
        return;
    std::vector<Point> placed;
    for (const auto& object : objects) {
        const auto* creature = Qel::DynamicCast<Creature>(object.get());
        if (!Qel::DynamicCast<Coin>(object.get()) && (!creature || Qel::DynamicCast<Stem>(object.get())))
            placed.push_back(
                {int(std::lround(object->GetPosition().x)) - 1, int(std::lround(object->GetPosition().y)) - 1});
    }
    const Cave& cave = plan.cave;
    std::optional<size_t> best;
    int roof = 0;
    int floor = 0;
    for (size_t i = length / 6; i + 3 < length * 5 / 6; ++i) {
        const Point p = plan.path[i];
        bool fits = i >= 3;
        for (size_t k = i - 3; fits && k <= i + 3; ++k)
            fits = plan.path[k].y == p.y;
        if (!fits)
            continue;
        int up = p.y;
        while (!cave.Solid(p.x, up - 1))
            --up;
        int down = p.y;
        while (!cave.Solid(p.x, down + 1))
            ++down;
        const int high = down - up + 1;
        fits = high >= 7 && high <= 11 && std::none_of(placed.begin(), placed.end(), [&p](const Point& q) {
                   return std::abs(p.x - q.x) + std::abs(p.y - q.y) < 4;
               });
        const auto middle = [&](size_t k) { return std::abs(int(k) - int(length / 2)); };
        if (fits && (!best || middle(i) < middle(*best))) {
            best = i;
            roof = up;
            floor = down;
        }
    }
    if (!best)
        return;
    std::unique_ptr<GameObject> object = MakeObject("Jellyfish", {plan.path[*best].x, floor});
    auto* jelly = Qel::DynamicCast<Jellyfish>(object.get());
    if (!jelly)
        return;
    // From the lowest open corner up to just under the highest, where its bell meets the roof.
    jelly->SetName("ColumnJellyfish");
    jelly->SetDistance(float(floor - roof) - 0.6f);
    jelly->SetInitialDelay(1.0f);
    objects.push_back(std::move(object));
}

// The deep levels' long creatures, placed after everything else from a stream of their own: from
// the fourth stage on a dragon fish cruising a closed loop of path vertices where the avatar
// leads its friends, and from the fifth sea serpents along the way further on.
void AddLongCreatures(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, int stage, int number)
{
    const int story = (stage - 1) * 10 + number - 1;
    if (story < 30 || plan.path.empty())
        return;
    LevelMaker::LongCreaturePlacer placer(plan, uint64_t(stage) * 1000 + uint64_t(number));
    const std::vector<Point> loop = placer.DragonLoop();
    if (!loop.empty()) {
        std::vector<std::unique_ptr<GameObject>> added;
        for (size_t i = 0; i < loop.size(); ++i) {
            std::unique_ptr<GameObject> object = MakeObject("PathVertex", loop[i]);
            auto* vertex = Qel::DynamicCast<PathVertex>(object.get());
            if (!vertex)
                break;
            vertex->SetName(Qel::Sprintf("DragonPath%zu", i + 1));
            vertex->SetNextVertexName(Qel::Sprintf("DragonPath%zu", (i + 1) % loop.size() + 1));
            added.push_back(std::move(object));
        }
        std::unique_ptr<GameObject> fish = MakeObject("DragonFish", loop.front());
        if (auto* dragon = Qel::DynamicCast<DragonFish>(fish.get()); dragon && added.size() == loop.size()) {
            dragon->SetPathVertex("DragonPath1");
            for (auto& vertex : added)
                objects.push_back(std::move(vertex));
            objects.push_back(std::move(fish));
        }
    }
    if (story < 40)
        return;
    std::vector<Point> clear;
    for (const auto& object : objects)
        if (!Qel::DynamicCast<Coin>(object.get()) && !Qel::DynamicCast<Light>(object.get()))
            clear.push_back({int(std::lround(object->GetPosition().x)) - 1, int(std::lround(object->GetPosition().y)) - 1});
    const LevelMaker::SavingPlaces saves = LevelMaker::SavingPlaces::Of(objects);
    for (const LevelMaker::SerpentSpot& spot : placer.Serpents(1 + (number - 1) / 5, clear, saves)) {
        std::unique_ptr<GameObject> object = MakeObject("SeaSerpent", spot.cell);
        if (auto* serpent = Qel::DynamicCast<SeaSerpent>(object.get())) {
            serpent->SetRotation(spot.rotation);
            objects.push_back(std::move(object));
        }
    }
}

// Takes the objects marked out of the list, keeping the order of the others.
void RemoveMarked(std::vector<std::unique_ptr<GameObject>>& objects, const std::vector<bool>& marked)
{
    size_t kept = 0;
    for (size_t i = 0; i < objects.size(); ++i)
        if (!marked[i])
            objects[kept++] = std::move(objects[i]);
    objects.resize(kept);
}

// A friends' house counts as a body of this radius, where the avatar hands its friends in; a boss
// without a radius of its own as one of the other. In the first stage the house counts a little
// smaller, so that the chompers that flank it two corners off, which its runs are played past,
// keep their places.
constexpr float kHouseBodyRadius = 1.0f;
constexpr float kFirstStageHouseBodyRadius = 0.9f;
constexpr int kFirstStageStories = 10;
constexpr float kBossBodyRadius = 0.4f;

// The object's body at the start, as the spacer sees it (BodySpacer.h): houses, the bosses that
// fight, the stems and the creatures bound to a wall, a path, a post or a trigger stay (a tank fish
// to the wall it is baited into, a chaser to its post behind a stem). An eel's body is its head.
// None for an object with no body.
std::optional<LevelMaker::Body> StartBody(const GameObject& object, float houseRadius = kHouseBodyRadius)
{
    static const std::set<std::string> kBound = {"Stem",       "Crab",       "SeaHog",      "TankFish",
                                                 "DragonFish", "SeaSerpent", "ElectricEel", "Chaser"};
    const std::string name = object.GetClassInfo()->GetName();
    const Qel::Vector2 at = object.GetPosition();
    const auto* body = Qel::DynamicCast<TailAttackedObject>(&object);
    const bool boss = name.starts_with("Boss");
    if (Qel::DynamicCast<FriendsHouse>(&object))
        return LevelMaker::Body{at.x, at.y, houseRadius, true};
    if (const auto* eel = Qel::DynamicCast<ElectricEel>(&object))
        return LevelMaker::Body{at.x, at.y, eel->GetContactRadius(), kBound.count(name) > 0};
    if (body || boss)
        return LevelMaker::Body{at.x, at.y, body ? body->GetRadius() : kBossBodyRadius,
                                kBound.count(name) > 0 || (boss && name != "BossScout")};
    return std::nullopt;
}

// Starts each dragon fish at the first vertex of its loop that is clear of the bodies that stay
// where they are (a house, a boss, a stem): the fish starts on its path, so the spacer cannot move
// it, and a loop may pass through a boss's spot.
void StartDragonsClear(std::vector<std::unique_ptr<GameObject>>& objects)
{
    std::map<std::string, const PathVertex*> vertices;
    std::vector<LevelMaker::Body> fixed;
    for (const auto& object : objects) {
        if (const auto* vertex = Qel::DynamicCast<PathVertex>(object.get()))
            vertices[vertex->GetName()] = vertex;
        else if (Qel::DynamicCast<DragonFish>(object.get()))
            continue;
        else if (const std::optional<LevelMaker::Body> body = StartBody(*object); body && body->fixed)
            fixed.push_back(*body);
    }
    for (const auto& object : objects) {
        auto* dragon = Qel::DynamicCast<DragonFish>(object.get());
        if (!dragon || !vertices.count(dragon->GetPathVertex()))
            continue;
        const auto clear = [&](const PathVertex& vertex) {
            const LevelMaker::Body body{vertex.GetPosition().x, vertex.GetPosition().y, dragon->GetRadius(), true};
            return std::none_of(fixed.begin(), fixed.end(),
                                [&](const LevelMaker::Body& other) { return LevelMaker::TooClose(body, other); });
        };
        const PathVertex* vertex = vertices[dragon->GetPathVertex()];
        for (size_t step = 0; step < vertices.size() && !clear(*vertex); ++step) {
            const auto next = vertices.find(vertex->GetNextVertexName());
            if (next == vertices.end())
                break;
            vertex = next->second;
        }
        if (clear(*vertex)) {
            dragon->SetPathVertex(vertex->GetName());
            dragon->SetPosition(vertex->GetPosition());
        }
    }
}

// The corner of the level's end: its exit, else the boss whose fight ends it; none without either.
std::optional<Point> EndOf(const std::vector<std::unique_ptr<GameObject>>& objects)
{
    const auto cornerOf = [](const GameObject& object) {
        return Point{int(std::lround(object.GetPosition().x)) - 1, int(std::lround(object.GetPosition().y)) - 1};
    };
    std::optional<Point> end;
    for (const auto& object : objects)
        if (Qel::DynamicCast<Exit>(object.get()))
            end = cornerOf(*object);
    for (const auto& object : objects)
        if (!end && object->GetClassInfo()->GetName().starts_with("Boss"))
            end = cornerOf(*object);
    return end;
}

// Keeps the creatures apart at the start (BodySpacer.h): the bodies that stay (StartBody) stay;
// the others move clear of them and of the props, the later of two first, and the enemies out of
// the avatar's reach (CheckpointMoment.h) of the places that save a checkpoint: the stems of the
// chain and the house. One that finds no room is left out.
void SpaceCreatures(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, int story)
{
    static const std::set<std::string> kObstacles = {"Geyser",     "Crusher",   "Tentacle", "ToxicJunk", "Jellyfish",
                                                     "AnglerFish", "Shell",     "LostLure", "BubbleWall", "Exit"};
    StartDragonsClear(objects);
    LevelMaker::BodySpacer spacer(plan.cave);
    const LevelMaker::SavingPlaces saves = LevelMaker::SavingPlaces::Of(objects);
    for (const Qel::Vector2& place : saves.Points())
        spacer.AddKeepOut(place.x, place.y);
    std::vector<LevelMaker::Body> bodies;
    std::vector<size_t> owners;
    for (size_t i = 0; i < objects.size(); ++i) {
        const GameObject& object = *objects[i];
        if (kObstacles.count(object.GetClassInfo()->GetName())) {
            spacer.AddObstacle(object.GetPosition().x, object.GetPosition().y);
            continue;
        }
        std::optional<LevelMaker::Body> body =
            StartBody(object, story < kFirstStageStories ? kFirstStageHouseBodyRadius : kHouseBodyRadius);
        if (!body)
            continue;
        body->keepOut = LevelMaker::SavingPlaces::KeepOut(object);
        bodies.push_back(*body);
        owners.push_back(i);
    }
    // An eel stays on its narrow stretch of the way, but not on a body that stays as well: there it
    // moves off like the others (its trigger finds it by name).
    const auto isEel = [&](size_t n) { return Qel::DynamicCast<ElectricEel>(objects[owners[n]].get()) != nullptr; };
    for (size_t n = 0; n < bodies.size(); ++n)
        for (size_t other = 0; isEel(n) && other < bodies.size(); ++other)
            if (bodies[other].fixed && !isEel(other) && LevelMaker::TooClose(bodies[n], bodies[other]))
                bodies[n].fixed = false;
    for (size_t n = 0; n < bodies.size(); ++n)
        if (bodies[n].fixed && spacer.InKeepOut(bodies[n]))
            std::printf("LevelMaker: Level%02d: the %s at %.1f, %.1f waits within the avatar's reach of a place "
                        "that saves a checkpoint\n",
                        story + 1, objects[owners[n]]->GetClassInfo()->GetName().c_str(), bodies[n].x, bodies[n].y);
    // An enemy that moves out of the water round a place that saves goes where there is such
    // water: a chomper out of the reach of the red fish that would guard it, and a red fish out of
    // the chompers' (ChomperGuards.h) and no nearer to the level's end (where a fight past the
    // house is tuned to what waits there), nor in a straight line to a place where the stealth
    // hides, round which the train is led to fight it.
    const LevelMaker::ChomperGuards guards(g_vars.CreatureActivateDistance, g_vars.ChomperAttackRadius);
    const std::vector<int> fromTheEnd = plan.cave.Distances(EndOf(objects).value_or(plan.exit));
    const auto toTheEnd = [&](float x, float y) {
        const int steps = fromTheEnd[plan.cave.Index(int(std::lround(x)) - 1, int(std::lround(y)) - 1)];
        return steps < 0 ? INT_MAX : steps;
    };
    std::vector<Qel::Vector2> hidingPlaces;
    for (const auto& object : objects)
        if (Qel::DynamicCast<Landmark>(object.get()) && object->GetName().starts_with("StealthPosition"))
            hidingPlaces.push_back(object->GetPosition());
    const auto toTheHidingPlaces = [&](float x, float y) {
        float nearest = FLT_MAX;
        for (const Qel::Vector2& place : hidingPlaces)
            nearest = std::min(nearest, (Qel::Vector2(x, y) - place).GetLength());
        return nearest;
    };
    std::vector<int> startedAt;
    std::vector<float> startedFromTheHidingPlaces;
    for (const LevelMaker::Body& body : bodies) {
        startedAt.push_back(toTheEnd(body.x, body.y));
        startedFromTheHidingPlaces.push_back(toTheHidingPlaces(body.x, body.y));
    }
    // 1 for a chomper, 2 for a red fish, 0 for anything else.
    const auto kind = [&](size_t k) {
        const GameObject* object = objects[owners[k]].get();
        return Qel::DynamicCast<Chomper>(object) ? 1 : Qel::DynamicCast<MrGeneric>(object) ? 2 : 0;
    };
    const auto preferred = [&](size_t n, const LevelMaker::Body& moved) {
        const int own = kind(n);
        if (own != 1 && (toTheEnd(moved.x, moved.y) < startedAt[n] ||
                         toTheHidingPlaces(moved.x, moved.y) < startedFromTheHidingPlaces[n]))
            return false;
        const Qel::Vector2 at(moved.x, moved.y);
        for (size_t m = 0; own != 0 && m < bodies.size(); ++m) {
            const int other = kind(m);
            const Qel::Vector2 there(bodies[m].x, bodies[m].y);
            if (m != n && other != 0 && other != own && (own == 1 ? guards.Guards(there, at) : guards.Guards(at, there)))
                return false;
        }
        return true;
    };
    const std::vector<bool> keeps = spacer.Space(bodies, preferred);
    std::vector<bool> dropped(objects.size(), false);
    for (size_t n = 0; n < bodies.size(); ++n) {
        if (keeps[n])
            objects[owners[n]]->SetPosition(Qel::Vector2(bodies[n].x, bodies[n].y));
        else
            dropped[owners[n]] = true;
    }
    RemoveMarked(objects, dropped);
}

// The first stage ramps as its placers fill it. From the second on, the levels after a boss
// would open their stages with the densest swims and the larger caves of the stage's end would
// thin out, so the levels between the bosses are filled up or thinned to the ramp; the boss
// levels of the fourth and fifth stages are thinned, and keep what their fights are tuned to.
constexpr int kFirstRampedStory = 10;
constexpr int kFirstThinnedStory = 30;

// The enemies a level may hold for each ten corners of its swim: a ramp through the story that
// rises 1.1 from stage to stage. Between the bosses it rises 0.15 from level to level, steeper
// than the story's ramp, so a stage opens a little below where the one before ended and then
// rises; the boss levels keep the story's ramp, to which their fights are tuned.
float EnemiesPerTenCorners(int story, bool bossLevel)
{
    if (bossLevel)
        return 0.6f + 0.11f * float(story + 1);
    return 0.41f + 1.1f * float(story / 10) + 0.15f * float(story % 10);
}

size_t AllowedEnemies(const Plan& plan, int story, bool bossLevel)
{
    return size_t(EnemiesPerTenCorners(story, bossLevel) * float(plan.path.size()) / 10.0f);
}

// Fills the enemies up to the level's share of the ramp: MrGenerics one by one, spread evenly along
// the swim past its first third.
void FillEnemies(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, int story)
{
    const size_t length = plan.path.size();
    const size_t allowed = AllowedEnemies(plan, story, false);
    const size_t enemies = size_t(std::count_if(objects.begin(), objects.end(),
                                                [](const auto& object) { return LevelMaker::IsEnemy(*object); }));
    if (length == 0 || enemies >= allowed)
        return;
    const size_t missing = allowed - enemies;
    const size_t stretch = length - length / 3;
    for (size_t k = 0; k < missing; ++k) {
        const size_t step = length / 3 + stretch * (2 * k + 1) / (2 * missing);
        if (std::unique_ptr<GameObject> object = MakeObject("MrGeneric", plan.path[std::min(step, length - 1)]))
            objects.push_back(std::move(object));
    }
}

// Thins the enemies down to the level's share of the ramp: one of the most numerous class at a time,
// the last placed first, never the last of a class nor one that a trigger or a path names.
void ThinEnemies(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, int story, bool bossLevel)
{
    const size_t allowed = AllowedEnemies(plan, story, bossLevel);
    std::map<std::string, std::vector<size_t>> classes;
    size_t enemies = 0;
    for (size_t i = 0; i < objects.size(); ++i)
        if (LevelMaker::IsEnemy(*objects[i])) {
            ++enemies;
            if (objects[i]->GetName().empty() && !Qel::DynamicCast<DragonFish>(objects[i].get()))
                classes[objects[i]->GetClassInfo()->GetName()].push_back(i);
        }
    std::vector<bool> dropped(objects.size(), false);
    while (enemies > allowed) {
        std::vector<size_t>* most = nullptr;
        for (auto& [name, members] : classes)
            if (members.size() > 1 && (!most || members.size() > most->size()))
                most = &members;
        if (!most)
            break;
        dropped[most->back()] = true;
        most->pop_back();
        --enemies;
    }
    RemoveMarked(objects, dropped);
}

// Whether the trigger is one the player meets on the way: not a secret area's, nor one of the
// level's end or of a fight that the end waits for (the race's finish, the urchin's weak spots).
bool IsOnTheWay(const AreaTrigger& trigger)
{
    return trigger.GetSecretAreaScore() == 0 && trigger.GetName() != "Level_end_special" &&
           trigger.GetName() != "RaceFinish" && trigger.GetTarget().find("DrUrchin") == std::string::npos;
}

// Whether everything the trigger starts is an enemy (an eel among them) waiting for it.
bool WakesOnlyCreatures(const std::vector<std::unique_ptr<GameObject>>& objects, const AreaTrigger& trigger)
{
    const std::vector<std::string> names = GameObject::SplitNames(trigger.GetTarget());
    return !names.empty() && trigger.GetGoal().empty() &&
           std::all_of(names.begin(), names.end(), [&](const std::string& name) {
               return std::any_of(objects.begin(), objects.end(), [&](const std::unique_ptr<GameObject>& object) {
                   return object->GetName() == name && (LevelMaker::IsEnemy(*object) ||
                                                        Qel::DynamicCast<ElectricEel>(object.get()));
               });
           });
}

// Whether the trigger starts what ends the level: the final scout, whose joining ends it.
bool StartsTheEnd(const std::vector<std::unique_ptr<GameObject>>& objects, const AreaTrigger& trigger)
{
    const std::vector<std::string> names = GameObject::SplitNames(trigger.GetTarget());
    return std::any_of(objects.begin(), objects.end(), [&](const std::unique_ptr<GameObject>& object) {
        const auto* scout = Qel::DynamicCast<BossScout>(object.get());
        return scout && scout->GetFinal() && std::find(names.begin(), names.end(), scout->GetName()) != names.end();
    });
}

// Where a trigger that starts what ends the level stands past the house: behind the bubble wall
// (the wall's doorway shut, no swim from the start comes into it), across every swim on to the
// level's end, so that no swim meets it before the house is full. Its own box where that stands
// so, else a box across the way past the doorway, else a ring round the end as wide as fits; none
// where none does.
constexpr int kEndRingWidest = 4;
constexpr int kEndRingNarrowest = 1;
std::vector<LevelMaker::Box> BehindTheWall(const Plan& plan, const AreaTrigger& trigger, const BubbleWall& wall,
                                           const LevelMaker::Point& house, const LevelMaker::Point& end)
{
    using LevelMaker::Box;
    const LevelMaker::Gates gates(plan.cave);
    Qel::Aabb2 box;
    if (!wall.GetBox(box))
        return {};
    const std::vector<int> shutOut = LevelMaker::ReachWhileShut(plan, &wall);
    const auto fits = [&](const std::vector<Box>& boxes) {
        if (!gates.Cuts(boxes, plan.start, {end}) ||
            gates.Steps(plan.start, boxes)[plan.cave.Index(house.x, house.y)] < 0)
            return false;
        for (int y = 0; y < plan.cave.Height(); ++y)
            for (int x = 0; x < plan.cave.Width(); ++x) {
                const Qel::Vector2 at = LevelMaker::WorldOf({x, y});
                if (shutOut[plan.cave.Index(x, y)] >= 0 &&
                    std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) { return box.Contains(at); }))
                    return false;
            }
        return true;
    };
    if (const std::vector<Box> own{Box{trigger.GetPosition(), trigger.GetSize()}}; fits(own))
        return own;
    for (const LevelMaker::Point& p : plan.path)
        for (const bool rowWise : {false, true})
            if (std::vector<Box> box = gates.Across(p, rowWise); !box.empty() && fits(box))
                return box;
    for (int ring = kEndRingWidest; ring >= kEndRingNarrowest; --ring)
        if (std::vector<Box> boxes = gates.Ring(end, ring); !boxes.empty() && fits(boxes))
            return boxes;
    return {};
}

// Stands each trigger placed on the way where every swim meets it (Gates.h): one before the house
// across every swim from the start to the house, one past it across every swim on to the level's
// end that leaves the house behind, and each before the objects it starts. Where its own box
// does not, a gate across the way before it does, or past the house a ring round what it starts,
// or a ring round the start. A trigger that only wakes enemies and has no
// such place is left out (they wait awake); any other is said.
void GateTriggers(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan,
                  const LevelMaker::ChainPlacer& chain, const std::set<std::string>& gated, int stage, int number)
{
    using LevelMaker::Box;
    using LevelMaker::Point;
    const LevelMaker::Gates gates(plan.cave);
    const auto cornerOf = [](const GameObject& object) {
        return Point{int(std::lround(object.GetPosition().x)) - 1, int(std::lround(object.GetPosition().y)) - 1};
    };
    const Point start = plan.start;
    const Point house = chain.House();
    const int houseIndex = std::max(chain.PathIndex(house), 0);
    const std::optional<Point> end = EndOf(objects);
    const BubbleWall* wall = nullptr;
    for (const auto& object : objects)
        if (const auto* found = Qel::DynamicCast<BubbleWall>(object.get()))
            wall = found;
    const size_t placed = objects.size();
    std::vector<bool> dropped(placed, false);
    int unnamed = 0;
    for (size_t i = 0; i < placed; ++i) {
        auto* trigger = Qel::DynamicCast<AreaTrigger>(objects[i].get());
        if (!trigger || !IsOnTheWay(*trigger) || gated.count(trigger->GetName()))
            continue;
        const Point at = cornerOf(*trigger);
        const int index = plan.cave.Solid(at.x, at.y) ? houseIndex : std::max(chain.PathIndex(at), 0);
        const bool past = index > houseIndex;
        std::vector<Point> beyond{past && end ? *end : house};
        for (const std::string& name : GameObject::SplitNames(trigger->GetTarget()))
            for (const auto& object : objects)
                if (object->GetName() == name && !Qel::DynamicCast<AreaTrigger>(object.get()))
                    beyond.push_back(cornerOf(*object));
        if (past && wall && end && StartsTheEnd(objects, *trigger)) {
            const std::vector<Box> boxes = BehindTheWall(plan, *trigger, *wall, house, *end);
            if (boxes.empty()) {
                std::printf("LevelMaker: Level%02d: no place behind the bubble wall for the trigger %s\n",
                            (stage - 1) * 10 + number, trigger->GetName().c_str());
                continue;
            }
            if (trigger->GetName().empty())
                trigger->SetName(Qel::Sprintf("WayTrigger%d", ++unnamed));
            AddGate(objects, boxes, *trigger, trigger);
            continue;
        }
        const std::vector<Point> before = past ? std::vector<Point>{house} : std::vector<Point>{};
        const std::vector<Box> own{Box{trigger->GetPosition(), trigger->GetSize()}};
        const std::vector<int> from = gates.Steps(start, own);
        const bool keepsBefore = !past || (from[plan.cave.Index(house.x, house.y)] >= 0);
        if (gates.Cuts(own, start, beyond) && keepsBefore)
            continue;
        // Across the way; past the house, else round what it starts, as far out as it stood (so that
        // a fight starts on the way into its room, whichever way that is); else round the start.
        std::vector<Box> boxes = gates.Gate(plan.path, index, past ? houseIndex + 2 : 5, index, start, beyond, 0, before);
        for (size_t t = 1; boxes.empty() && past && t < beyond.size(); ++t) {
            const std::vector<int> fromTarget = gates.Steps(beyond[t]);
            // A boss's ring a little wider, so that its fight starts where its room opens.
            const int wider = std::any_of(objects.begin(), objects.end(), [&](const std::unique_ptr<GameObject>& o) {
                                  return o->GetClassInfo()->GetName().starts_with("Boss") && cornerOf(*o).x == beyond[t].x &&
                                         cornerOf(*o).y == beyond[t].y;
                              }) ? 2 : 0;
            for (int ring = std::max(fromTarget[plan.cave.Index(at.x, at.y)] + wider, 2); boxes.empty() && ring >= 2;
                 --ring) {
                std::vector<Box> round = gates.Ring(beyond[t], ring);
                const std::vector<int> steps = gates.Steps(start, round);
                if (gates.Cuts(round, start, beyond) && steps[plan.cave.Index(house.x, house.y)] >= 0)
                    boxes = std::move(round);
            }
        }
        if (boxes.empty())
            boxes = gates.Gate(plan.path, index, past ? houseIndex + 2 : 5, index, start, beyond, past ? 1 : 5, before);
        if (boxes.empty() && WakesOnlyCreatures(objects, *trigger)) {
            // Where no place stands across every swim, what it wakes waits awake.
            dropped[i] = true;
            continue;
        }
        if (boxes.empty()) {
            std::printf("LevelMaker: Level%02d: a swim can go round the trigger %s at %.1f, %.1f\n",
                        (stage - 1) * 10 + number, trigger->GetName().c_str(), trigger->GetPosition().x,
                        trigger->GetPosition().y);
            continue;
        }
        if (trigger->GetName().empty())
            trigger->SetName(Qel::Sprintf("WayTrigger%d", ++unnamed));
        AddGate(objects, boxes, *trigger, trigger);
    }
    dropped.resize(objects.size(), false);
    RemoveMarked(objects, dropped);
}

// A fight that follows the house starts for no swim before the house is full: a fight started on
// the way to the house would go on round the checkpoint the house saves, where the avatar comes
// back, and tell its text before the house is done. Each trigger that starts the boss, where a swim
// from the start reaches it while the bubble wall is shut, waits disabled (all of a ring, which
// share its name), and the full house enables it.
void WaitForTheHouse(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan,
                     const LevelMaker::BossPlacer& bosses)
{
    if (!bosses.FollowsTheHouse())
        return;
    FriendsHouse* house = nullptr;
    const BubbleWall* wall = nullptr;
    std::set<std::string> bossNames;
    for (const auto& object : objects) {
        if (auto* found = Qel::DynamicCast<FriendsHouse>(object.get()); found && !house)
            house = found;
        else if (const auto* found = Qel::DynamicCast<BubbleWall>(object.get()))
            wall = found;
        else if (object->GetClassInfo()->GetName().starts_with("Boss") && !object->GetName().empty())
            bossNames.insert(object->GetName());
    }
    if (!house)
        return;
    const std::vector<int> beforeTheHouse = LevelMaker::ReachWhileShut(plan, wall);
    const auto reached = [&](const AreaTrigger& trigger) {
        const Qel::Aabb2 box = trigger.GetBounds();
        for (int y = 0; y < plan.cave.Height(); ++y)
            for (int x = 0; x < plan.cave.Width(); ++x)
                if (beforeTheHouse[plan.cave.Index(x, y)] >= 0 && box.Contains(LevelMaker::WorldOf({x, y})))
                    return true;
        return false;
    };
    std::vector<std::string> enabled = GameObject::SplitNames(house->GetTarget());
    std::set<std::string> waiting;
    for (const auto& object : objects)
        if (const auto* trigger = Qel::DynamicCast<AreaTrigger>(object.get()); trigger && trigger->GetEnabled()) {
            const std::vector<std::string> names = GameObject::SplitNames(trigger->GetTarget());
            if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return bossNames.count(n) > 0; }) &&
                reached(*trigger))
                waiting.insert(trigger->GetName());
        }
    for (const auto& object : objects)
        if (auto* trigger = Qel::DynamicCast<AreaTrigger>(object.get()); trigger && waiting.count(trigger->GetName())) {
            trigger->SetEnabled(false);
            if (std::find(enabled.begin(), enabled.end(), trigger->GetName()) == enabled.end())
                enabled.push_back(trigger->GetName());
        }
    std::string target;
    for (const std::string& name : enabled)
        target += (target.empty() ? "" : ",") + name;
    house->SetTarget(target);
}

// The goals the level shows and the triggers that show them (GoalPlacer.h), with those that tell
// how the level's boss is beaten (BossPlacer.h); then every other trigger on the way stood where
// every swim meets it.
void AddGoals(std::vector<std::unique_ptr<GameObject>>& objects, const Plan& plan, const LevelMaker::ChainPlacer& chain,
              int stage, int number, const LevelMaker::BossPlacer& bosses)
{
    const int story = (stage - 1) * 10 + number - 1;
    std::vector<GameObject*> list;
    for (const auto& object : objects)
        list.push_back(object.get());
    std::vector<LevelMaker::GoalTrigger> goals = LevelMaker::PlaceGoals(list, plan, chain, story);
    for (LevelMaker::GoalTrigger& goal : bosses.FightGoals(chain))
        goals.push_back(std::move(goal));
    std::set<std::string> gated;
    for (const LevelMaker::GoalTrigger& goal : goals) {
        if (goal.boxes.empty()) {
            std::printf("LevelMaker: Level%02d: no place where every swim meets the trigger %s\n", story + 1,
                        goal.name.c_str());
            continue;
        }
        AreaTrigger like;
        like.SetName(goal.name);
        like.SetGoal(goal.goal);
        like.SetGoalTarget(goal.goalTarget);
        like.SetSaveOnTrigger(goal.save);
        like.SetEnabled(!goal.disabled);
        gated.insert(AddGate(objects, goal.boxes, like));
    }
    gated.insert("Orbit_tutorial_special");
    GateTriggers(objects, plan, chain, gated, stage, number);
}

// The size of a level's cave, in cells, before the shafts stand it upright. In the first stage it
// grows with the level's number; from the second on a level is larger than the level of its number
// in the stage before, 3 to 6 cells wider and 1 to 2 higher, so that the caves grow as the story
// goes on. The boss levels keep the first stage's measure, to which their fights are tuned. Draws
// the level's first two numbers.
Point CaveSize(int stage, int number, Random& random)
{
    const int wider = random.Below(8);
    const int higher = random.Below(8);
    const int story = (stage - 1) * 10 + number - 1;
    if (stage == 1 || LevelMaker::BossPlacer::IsBossLevel(story))
        return {40 + 4 * number + wider, 22 + number + higher};
    Random before(uint64_t(stage - 1) * 1000 + uint64_t(number));
    const Point smaller = CaveSize(stage - 1, number, before);
    return {smaller.x + 3 + wider / 2, smaller.y + 1 + higher / 4};
}

std::string LevelText(int stage, int number)
{
    Random random(uint64_t(stage) * 1000 + uint64_t(number));
    // The styles take turns through a stage (the boss levels' in the places their fights need);
    // the levels grow with their number and with their stage (CaveSize).
    static const CaveStyle styles[10] = {CaveStyle::Chambers, CaveStyle::Tunnel, CaveStyle::Maze, CaveStyle::Shafts,
                                         CaveStyle::Chambers, CaveStyle::Maze, CaveStyle::Tunnel, CaveStyle::Shafts,
                                         CaveStyle::Maze, CaveStyle::Chambers};
    const CaveStyle style = styles[(number - 1) % 10];
    auto [width, height] = CaveSize(stage, number, random);
    if (style == CaveStyle::Shafts)
        std::swap(width, height);
    CaveCarver carver(style, random);
    Plan plan = CaveCarver::Framed(carver.Carve(width, height), 9, 6);
    const int story = (stage - 1) * 10 + number - 1;
    // The house takes the stems of the level's number; a boss level holds more.
    const int houseStems = StemCount(number);
    const int stems = houseStems + LevelMaker::BossPlacer::ExtraStems(story, plan);
    // The doorway of the bubble wall past the house, cut into the rock before the grid is made,
    // and the room of the boss fight, cut before anything is placed. The stealth's places open the
    // water round the way so wide that no reef would close it: its doorway comes first.
    const auto carveDoorway = [&]() -> std::optional<LevelMaker::Spot> {
        const LevelMaker::ChainPlacer chain(plan);
        return LevelMaker::CarveDoorway(plan, chain, chain.House(), chain.Stems(stems), 3);
    };
    std::optional<LevelMaker::Spot> doorway;
    const bool doorwayFirst = LevelMaker::BossPlacer::OpensWaterRoundTheWay(story);
    if (doorwayFirst)
        doorway = carveDoorway();
    const LevelMaker::BossPlacer bosses(story, plan);
    if (!doorwayFirst && bosses.AllowsBubbleWall())
        doorway = carveDoorway();

    // Each stage's materials take turns from level to level.
    const std::string material = LevelMaker::Scenery::Material(stage, number);
    const Tileset* tileset = nullptr;
    int tilesetIndex = 0;
    for (int index = 1; index < 256 && !tileset; ++index)
        if (const Tileset* found = GetTilesetByIndex(index); found && found->name == material) {
            tileset = found;
            tilesetIndex = index;
        }
    if (!tileset)
        throw std::runtime_error("no tileset " + material + " in Data/Tilesets/Tilesets.txt");

    const TileGrid grid = MakeGrid(plan.cave, *tileset, tilesetIndex, random);
    Qel::MemoryStream gridBlock(0, Qel::MemoryStream::AutoResize);
    grid.Write(gridBlock);
    gridBlock.Seek(0, Qel::Stream::FromStart);

    Layer main;
    main.SetName("Main");
    main.SetMain(true);
    main.ReadTileGrid(gridBlock, "generated grid");

    // The layers in file order, the front ones first; one graphics scene for each.
    LevelMaker::Scenery scenery(stage, plan.cave.Width() + 1.0, plan.cave.Height() + 1.0, random);
    scenery.DressMain(main);
    std::vector<const Layer*> layers;
    Qel::Scene graphics;
    graphics.SetName("LayerGraphics");
    for (LevelMaker::SceneryLayer& front : scenery.Front()) {
        layers.push_back(front.layer.get());
        graphics.GetChildren().Add(front.graphics.release());
    }
    layers.push_back(&main);
    auto* mainGraphics = new Qel::Scene;
    mainGraphics->SetName("LevelGraphics");
    graphics.GetChildren().Add(mainGraphics);
    for (LevelMaker::SceneryLayer& behind : scenery.Behind()) {
        layers.push_back(behind.layer.get());
        graphics.GetChildren().Add(behind.graphics.release());
    }

    // The avatar at the start, the stems along the first stretch of the swim, their house
    // half-way, the exit at the end and coins along the way, each of a class the game has; the
    // others wait until the game has their classes.
    struct Placement {
        const char* className;
        Point cell;
    };
    const size_t length = plan.path.size();
    std::vector<Placement> placements = {{"Avatar", plan.start}};
    const LevelMaker::ChainPlacer chain(plan);
    for (const Point& stem : chain.Stems(stems))
        placements.push_back({"Stem", stem});
    placements.push_back({"FriendsHouse", chain.House()});
    // A level whose boss ends it has no exit; the urchin's ends where its death opens the way.
    if (bosses.HasExit())
        placements.push_back({"Exit", plan.exit});
    // Lights of their own over the house and the exit, once the game has the class.
    placements.push_back({"Light", chain.House()});
    if (bosses.EndsAtTheFarCorner())
        placements.push_back({"Light", plan.exit});
    for (size_t step = 8; step + 4 < length; step += 6) {
        const Point at = plan.path[step];
        if (std::max(std::abs(at.x - chain.House().x), std::abs(at.y - chain.House().y)) >=
            LevelMaker::ChainPlacer::kHouseCentreClearance)
            placements.push_back({"Coin", at});
    }
    // Chompers on the way from the story's fourth level on, where the avatar leads its chain to the
    // house (placed below, after the enemies before them).
    const LevelMaker::AmbushPlacer ambush(plan, chain);
    const std::vector<Point> chompers = story >= 3 ? ambush.OnTheWay(1 + (story + 1) / 6) : std::vector<Point>{};
    // Steering enemies from the story's second level on, more with each stage and within it, in
    // groups of up to three side by side along the swim past its first third, out of the chompers'
    // reach where the swim has room: a ring of friends can take a group in one sweep, and a
    // chomper's catch is no death.
    const LevelMaker::ChomperGuards guards(g_vars.CreatureActivateDistance, g_vars.ChomperAttackRadius);
    const int enemies = story >= 1 ? stage + (number - 1) / 3 : 0;
    const int groups = (enemies + 2) / 3;
    std::vector<std::pair<size_t, size_t>> taken;
    for (int group = 0; group < groups && length > 0; ++group) {
        const size_t size = size_t(std::min(3, enemies - 3 * group));
        const size_t first = guards.GroupStep(
            plan, length / 3 + (length - length / 3) * size_t(group + 1) / size_t(groups + 1), size, chompers, taken);
        for (size_t k = 0; k < size; ++k)
            placements.push_back({"MrGeneric", plan.path[std::min(first + k, length - 1)]});
    }
    // From the second stage on, a catcher and then a thief wait on the main way where the avatar
    // leads its chain of stems towards the house.
    if (story >= 10 && length > 0) {
        placements.push_back({"Catcher", plan.path[length * 3 / 10]});
        placements.push_back({"Thief", plan.path[length * 9 / 20]});
    }
    // The bosses, each where its fight or its meeting is meant to be (BossPlacer.h).
    const std::vector<LevelMaker::BossPiece> bossPieces = bosses.Pieces(chain);
    for (const LevelMaker::BossPiece& piece : bossPieces)
        placements.push_back({piece.className, piece.cell});
    // Ambushers where the avatar leads its chain to the house: chompers on the way and puffers
    // beside it from the story's fourth level on, and from the sixth a chaser behind a stem.
    if (story >= 3) {
        for (const Point& at : chompers)
            placements.push_back({"Chomper", at});
        std::vector<Point> goals = chain.Stems(stems);
        goals.push_back(chain.House());
        for (const Point& at : ambush.BesideTheWay(1 + (story + 1) / 8, goals))
            placements.push_back({"Puffer", at});
    }
    if (story >= 5)
        for (const Point& stem : chain.Stems(stems))
            if (const std::optional<Point> post = ambush.Beside(stem, chain.Stems(stems))) {
                placements.push_back({"Chaser", *post});
                break;
            }
    // From the story's twelfth level on, a squid swims half-way along and a bubble floats beside
    // the way where lost friends drift; from the third stage on, a hive waits beside the way to
    // feed on them and a bubble maker keeps watch, and crystal sharks wait in pairs on the last
    // quarter of the swim.
    if (story >= 11 && length > 0) {
        std::vector<Point> clear = chain.Stems(stems);
        clear.push_back(chain.House());
        for (const Placement& placed : placements)
            if (std::string(placed.className) != "Coin")
                clear.push_back(placed.cell);
        const bool thirdStage = story >= 20;
        // The squid half-way along, on past the house when that is where the house stands.
        size_t squid = length * 11 / 20;
        while (squid + 1 < length && std::abs(plan.path[squid].x - chain.House().x) +
                                             std::abs(plan.path[squid].y - chain.House().y) < 5)
            ++squid;
        placements.push_back({"Squid", plan.path[squid]});
        // The hive first, where there is room for fewer.
        const std::vector<const char*> besideTheWay =
            thirdStage ? std::vector<const char*>{"Hive", "Bubble", "BubbleMaker"} : std::vector<const char*>{"Bubble"};
        // Off the way where there is such water, else on it, apart from each other and from the
        // ambushers.
        std::vector<Point> spots;
        for (const int parts : {int(besideTheWay.size()) * 2, int(besideTheWay.size()), 1}) {
            const std::vector<Point> found = ambush.BesideTheWay(parts, clear);
            spots.insert(spots.end(), found.begin(), found.end());
        }
        std::vector<Point> onTheWay = ambush.OnTheWay(6);
        for (size_t k = 3; k <= 8; ++k)
            onTheWay.push_back(plan.path[length * k / 10]);
        for (const Point& spot : onTheWay)
            if (std::none_of(clear.begin(), clear.end(), [&](const Point& c) {
                    return std::abs(c.x - spot.x) + std::abs(c.y - spot.y) < 4;
                }))
                spots.push_back(spot);
        std::vector<Point> taken;
        for (const Point& spot : spots) {
            if (taken.size() == besideTheWay.size())
                break;
            if (std::none_of(taken.begin(), taken.end(), [&](const Point& t) {
                    return std::abs(t.x - spot.x) + std::abs(t.y - spot.y) < 4;
                })) {
                placements.push_back({besideTheWay[taken.size()], spot});
                taken.push_back(spot);
            }
        }
        if (thirdStage) {
            const char* const sharks[] = {"CrystalShark", "CrystalShark2", "CrystalShark3"};
            for (size_t k = 0; k < 2; ++k)
                placements.push_back(
                    {sharks[(size_t(number) + k) % 3], plan.path[std::min(length - 1, length * 3 / 4 + k)]});
        }
    }
    std::vector<std::unique_ptr<GameObject>> objects;
    for (const Placement& placement : placements) {
        std::unique_ptr<GameObject> object = MakeObject(placement.className, placement.cell);
        if (!object)
            continue;
        // The house opens for the stems of the level's number, then the exit; stems wait where
        // they are.
        if (auto* house = Qel::DynamicCast<FriendsHouse>(object.get()))
            house->SetCount(houseStems);
        if (auto* element = Qel::DynamicCast<ProgressChainElement>(object.get()))
            element->SetOrder(Qel::DynamicCast<FriendsHouse>(object.get()) ? 1 : 2);
        if (std::string(placement.className) == "Stem")
            if (auto* stem = Qel::DynamicCast<Creature>(object.get()))
                stem->SetSpeed(0.0f);
        // A hive spawns two or three of the stage's creatures in turn.
        if (auto* hive = Qel::DynamicCast<Hive>(object.get())) {
            const char* const spawns[] = {"MrGeneric(0.37;1)\nChomper(0.34; 1)",
                                          "Chomper(0.34; 1)\nMrGeneric(0.37;1)\nCrystalShark(0.5;1)",
                                          "MrGeneric(0.37;1)\nCrystalShark2(0.5;1)"};
            hive->SetSpawnDescription(spawns[size_t(number) % 3]);
        }
        objects.push_back(std::move(object));
    }
    bosses.Dress(objects, bossPieces);
    // Creatures of the walls and of open water, clear of everything placed so far: crabs on
    // straight walls beside the way from the third stage on, and from the fourth sea hogs in flat
    // walls whose line the way crosses, their barrels pointing out into the water, and tank fish
    // where the way runs through open water.
    if (story >= 20) {
        std::vector<Point> taken;
        for (const Placement& placement : placements)
            if (std::string(placement.className) != "Coin" && std::string(placement.className) != "Light")
                taken.push_back(placement.cell);
        const LevelMaker::SavingPlaces saves = LevelMaker::SavingPlaces::Of(objects);
        const LevelMaker::WallPlacer walls(plan, chain, saves);
        const auto wallObject = [&](const char* className, const LevelMaker::WallSpot& spot, float out) {
            std::unique_ptr<GameObject> object = MakeObject(className, {0, 0});
            if (!object)
                return;
            const Point n = LevelMaker::WallPlacer::Normal(spot.mask);
            object->SetPosition(Qel::Vector2(float(spot.cell.x) + 0.5f + float(n.x) * out,
                                             float(spot.cell.y) + 0.5f + float(n.y) * out));
            if (auto* hog = Qel::DynamicCast<SeaHog>(object.get()))
                hog->SetRotation(std::atan2(float(n.y), float(n.x)) * 180.0f / 3.14159265f);
            objects.push_back(std::move(object));
        };
        for (const LevelMaker::WallSpot& spot : walls.Crabs(1 + (number - 1) / 3, taken))
            wallObject("Crab", spot, 0.2f);
        if (story >= 30) {
            const std::vector<LevelMaker::WallSpot> hogs = walls.SeaHogs(1 + (number - 1) / 4, taken);
            for (const LevelMaker::WallSpot& spot : hogs)
                wallObject("SeaHog", spot, 0.0f);
            for (const Point& at : walls.TankFish(1 + (number - 1) / 5, taken, hogs))
                if (std::unique_ptr<GameObject> tank = MakeObject("TankFish", at))
                    objects.push_back(std::move(tank));
        }
    }
    AddProps(objects, plan, chain, chain.Stems(stems), doorway, stage, number);
    bosses.AddArena(objects, chain, [](const std::string& className, const Point& cell) {
        return MakeObject(className, cell);
    });
    AddHazards(objects, plan, chain, main, stage, number);
    // The swarming creatures of the later stages, after the hazards, so that nothing placed before
    // them moves for them; an eel waiting for a trigger is named by it.
    for (const LevelMaker::SwarmSpot& spot : LevelMaker::PlaceSwarms(plan, story, chain.House())) {
        std::unique_ptr<GameObject> object = MakeObject(spot.className, spot.cell);
        if (!object)
            continue;
        object->SetName(spot.name);
        object->SetTarget(spot.target);
        if (auto* eel = Qel::DynamicCast<ElectricEel>(object.get()))
            eel->SetRotation(spot.rotation);
        objects.push_back(std::move(object));
    }
    // The reef's props and the crossings of the later stages keep clear of all of these.
    AddReefProps(objects, plan, chain, stage, number);
    AddGeyserField(objects, plan, stage, number);
    AddLongCreatures(objects, plan, stage, number);
    AddJellyfishColumn(objects, plan, stage, number);
    bosses.Finish(objects, chain);
    if (story >= kFirstRampedStory && !bosses.IsBossLevel())
        FillEnemies(objects, plan, story);
    if (story >= kFirstThinnedStory || (story >= kFirstRampedStory && !bosses.IsBossLevel()))
        ThinEnemies(objects, plan, story, bosses.IsBossLevel());
    SpaceCreatures(objects, plan, story);
    guards.DropCoins(objects);
    AddGoals(objects, plan, chain, stage, number, bosses);
    WaitForTheHouse(objects, plan, bosses);

    std::vector<const Qel::Object*> list;
    for (const auto& object : objects)
        list.push_back(object.get());
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelFile(out, graphics, layers, list);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error(path.string() + ": cannot be written");
}

struct Options {
    std::string data;
    int stage = 0;
    int count = 0;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("option " + option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--data")
            options.data = value;
        else if (option == "--stage")
            options.stage = std::stoi(value);
        else if (option == "--count")
            options.count = std::stoi(value);
        else
            throw std::runtime_error("unknown option " + option);
    }
    if (options.data.empty() || options.stage < 1 || options.stage > 5 || options.count < 1 || options.count > 10)
        throw std::runtime_error("usage: LevelMaker --data FOLDER --stage 1..5 --count 1..10");
    return options;
}

int MakeLevels(int argc, char** argv)
{
    try {
        const Options options = ParseOptions(argc, argv);
        Qel::BundleSystem::Instance().MountPlainBundle(options.data);
        // The tuning the levels must agree with (the urchin's arena).
        if (!g_vars.Load("Config.cfg"))
            throw std::runtime_error("Config.cfg has bad lines");
        LoadTilesets(true);
        for (int number = 1; number <= options.count; ++number) {
            const int story = (options.stage - 1) * 10 + number;
            WriteFile(std::filesystem::path(options.data) / "Data" / "Levels" / Qel::Sprintf("Level%02d.vql", story),
                      LevelText(options.stage, number));
        }
        UnloadTilesets();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "LevelMaker: %s\n", error.what());
        return 1;
    }
}

} // namespace

// The game library brings the game's own entry point (GameMain), so the maker starts the engine
// itself with its own function.
int main(int argc, char** argv)
{
    return Qel::Win32::RunProgram(argc, argv, &MakeLevels);
}
