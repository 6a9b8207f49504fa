#include "CheckpointPlacer.h"

#include "SavingPlaces.h"

#include "src/Game/CheckpointMoment.h"

#include "src/Game/GameObject.h"

#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace LevelMaker {

namespace {

// Calm water between two packs is at least this many corners of the way long: a shorter gap
// between the waters where enemies wake leaves no room to stand a trigger in.
constexpr int kCalmGap = 4;
// A checkpoint stands no nearer the start than the start's own goal.
constexpr int kOutsideTheStart = 5;

} // namespace

bool CheckpointPlacer::ClearOf(const std::vector<Box>& boxes, const std::vector<const GameObject*>& dangers)
{
    return std::none_of(boxes.begin(), boxes.end(), [&](const Box& box) {
        return std::any_of(dangers.begin(), dangers.end(), [&](const GameObject* danger) {
            return box.DistanceTo(danger->GetPosition()) < SavingPlaces::KeepOut(*danger);
        });
    });
}

CheckpointPlacer::CheckpointPlacer(const Plan& plan, const GoalWay& way, float wakes)
    : m_plan(plan), m_way(way), m_gates(plan.cave), m_wakes(wakes)
{
}

int CheckpointPlacer::FirstOnTheWay(const std::vector<Box>& boxes) const
{
    for (size_t i = 0; i < m_way.corners.size(); ++i) {
        const Qel::Vector2 at = WorldOf(m_way.corners[i]);
        if (std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) { return box.Contains(at); }))
            return int(i);
    }
    return -1;
}

std::vector<int> CheckpointPlacer::Packs(const std::vector<const GameObject*>& enemies) const
{
    const std::vector<Point>& way = m_way.corners;
    const auto wakes = [&](const Point& p) {
        return std::any_of(enemies.begin(), enemies.end(), [&](const GameObject* enemy) {
            return (WorldOf(p) - enemy->GetPosition()).GetLength() < m_wakes;
        });
    };
    std::vector<int> packs;
    int calm = kCalmGap;
    for (int i = 0; i < int(way.size()); ++i) {
        if (!wakes(way[size_t(i)])) {
            ++calm;
            continue;
        }
        if (calm >= kCalmGap)
            packs.push_back(i);
        calm = 0;
    }
    return packs;
}

std::vector<GoalTrigger> CheckpointPlacer::Place(const std::vector<const GameObject*>& enemies,
                                                 const std::vector<const GameObject*>& dangers, const Point& start,
                                                 const Point& home, const std::optional<Point>& end,
                                                 const std::string& name, int first) const
{
    const Cave& cave = m_plan.cave;
    const std::vector<Point>& way = m_way.corners;
    // Swims from the start (Gates.h): a ring round the start at a corner's distance stands across
    // every swim from it to what lies farther.
    const std::vector<int> fromStart = m_gates.Steps(start);
    const auto steps = [&](const Point& p) { return fromStart[cave.Index(p.x, p.y)]; };
    std::map<int, std::vector<Box>> rings;

    // Whether the boxes keep clear of where the enemies wait: all of them clear of every danger
    // (ClearOf), else, where the pack leaves no such place, those the way crosses clear of the
    // enemies (the checkpoint then waits for its moment, CheckpointMoment.h).
    bool strict = true;
    const auto clear = [&](const std::vector<Box>& boxes) {
        if (strict)
            return ClearOf(boxes, dangers);
        return std::none_of(boxes.begin(), boxes.end(), [&](const Box& box) {
            const bool onTheWay =
                std::any_of(way.begin(), way.end(), [&](const Point& p) { return box.Contains(WorldOf(p)); });
            return onTheWay && std::any_of(enemies.begin(), enemies.end(), [&](const GameObject* enemy) {
                       return box.DistanceTo(enemy->GetPosition()) < CheckpointMoment::kReach;
                   });
        });
    };
    // Whether the boxes stand where a checkpoint may before the pack the way comes to at `pack`,
    // past where it came to the pack before, at `after`: the way meets them first between the two;
    // none covers the house's centre; they keep clear of where the enemies wait; and every swim
    // from the start on to the house (or, past it, on to the end) crosses them (`cuts` says
    // whether it does).
    const auto fits = [&](const std::vector<Box>& boxes, int after, int pack, const auto& cuts) {
        const int met = FirstOnTheWay(boxes);
        if (met <= after || met >= pack || (met > m_way.houseAt && !end))
            return false;
        if (std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) { return box.Contains(WorldOf(home)); }) ||
            !clear(boxes))
            return false;
        return cuts(met > m_way.houseAt);
    };
    // Across the way at its corner i, else a ring round the start as far out as that corner lies.
    const auto at = [&](int i, int after, int pack) -> std::vector<Box> {
        const Point& ahead = way[size_t(pack)];
        for (const bool rowWise : {false, true}) {
            std::vector<Box> box = m_gates.Across(way[size_t(i)], rowWise);
            if (!box.empty() && fits(box, after, pack, [&](bool past) {
                    return m_gates.Cuts(box, start, {past ? *end : home, ahead}) &&
                           (!past || m_gates.Steps(start, box)[cave.Index(home.x, home.y)] >= 0);
                }))
                return box;
        }
        const int ring = steps(way[size_t(i)]);
        const auto cuts = [&](bool past) {
            return steps(ahead) > ring && (past ? steps(*end) > ring && steps(home) < ring : steps(home) > ring);
        };
        if (ring < kOutsideTheStart || !cuts(i > m_way.houseAt))
            return {};
        std::vector<Box>& boxes = rings[ring];
        if (boxes.empty())
            boxes = m_gates.Ring(start, ring);
        return fits(boxes, after, pack, cuts) ? boxes : std::vector<Box>{};
    };

    std::vector<GoalTrigger> placed;
    const std::vector<int> packs = Packs(enemies);
    for (size_t k = 0; k < packs.size(); ++k) {
        const int pack = packs[k];
        const int after = k == 0 ? -1 : packs[k - 1];
        if (std::any_of(m_way.saves.begin(), m_way.saves.end(), [&](int s) { return s > after && s <= pack; }))
            continue;
        bool found = false;
        for (const bool clearOfAll : {true, false}) {
            strict = clearOfAll;
            for (int i = pack - 1; i > after && i >= kOutsideTheStart && !found; --i) {
                std::vector<Box> boxes = at(i, after, pack);
                if (boxes.empty())
                    continue;
                const std::string named = Qel::Sprintf("%s%d", name.c_str(), first + int(placed.size()));
                placed.push_back({std::move(boxes), named, "", "", true});
                found = true;
            }
            if (found)
                break;
        }
    }
    return placed;
}

} // namespace LevelMaker
