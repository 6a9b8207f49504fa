#include "SwarmPlacer.h"

#include "ChainPlacer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace LevelMaker {

namespace {

// Mergers come from this story position on, beholders and eels from the third stage's first level.
constexpr int kFirstMergers = 12;
constexpr int kFirstBeholders = 20;
// How far round a cell the water is counted to tell a corridor from a chamber.
constexpr int kOpenReach = 3;
// An eel's trigger waits this many steps before it on the way.
constexpr size_t kTriggerLead = 14;

// Open corners in the square round the cell: few in a corridor.
int Openness(const Cave& cave, const Point& cell)
{
    int open = 0;
    for (int y = cell.y - kOpenReach; y <= cell.y + kOpenReach; ++y)
        for (int x = cell.x - kOpenReach; x <= cell.x + kOpenReach; ++x)
            if (!cave.Solid(x, y))
                ++open;
    return open;
}

// The heading of the way at a step, degrees.
float Heading(const std::vector<Point>& path, size_t step)
{
    const Point& a = path[step >= 2 ? step - 2 : 0];
    const Point& b = path[std::min(step + 2, path.size() - 1)];
    if (a.x == b.x && a.y == b.y)
        return 0.0f;
    return std::atan2(float(b.y - a.y), float(b.x - a.x)) * 180.0f / std::numbers::pi_v<float>;
}

} // namespace

std::vector<SwarmSpot> PlaceSwarms(const Plan& plan, int story, const Point& house)
{
    std::vector<SwarmSpot> spots;
    const std::vector<Point>& path = plan.path;
    const size_t length = path.size();
    if (length < 20 || story < kFirstMergers)
        return spots;

    // Mergers in threes, a group more each stage, past the first third of the way.
    const int mergerGroups = 1 + (story - kFirstMergers) / 10;
    for (int group = 0; group < mergerGroups; ++group)
        for (size_t k = 0; k < 3; ++k) {
            const size_t step = length * 2 / 5 + (length / 2) * size_t(group) / size_t(mergerGroups) + k;
            spots.push_back({"Merger", path[std::min(step, length - 1)], 0.0f, {}, {}});
        }
    if (story < kFirstBeholders)
        return spots;

    // Beholders past the middle of the way, one more each stage.
    const int beholders = 1 + (story - kFirstBeholders) / 10;
    for (int k = 0; k < beholders; ++k) {
        const size_t step = length * size_t(11 + 2 * k) / 20;
        spots.push_back({"Beholder", path[std::min(step, length - 1)], 0.0f, {}, {}});
    }

    // Eels in the narrowest stretches of the last part of the way, apart from each other; every
    // other one waits for a trigger on the way before it.
    const int eels = 1 + (story - kFirstBeholders) / 10;
    std::vector<size_t> steps;
    for (size_t step = length / 2; step + 6 < length; ++step)
        steps.push_back(step);
    std::stable_sort(steps.begin(), steps.end(), [&](size_t a, size_t b) {
        return Openness(plan.cave, path[a]) < Openness(plan.cave, path[b]);
    });
    std::vector<size_t> chosen;
    for (size_t step : steps) {
        if (int(chosen.size()) == eels)
            break;
        const bool apart = std::all_of(chosen.begin(), chosen.end(), [step](size_t other) {
            return (step > other ? step - other : other - step) > 12;
        });
        if (apart)
            chosen.push_back(step);
    }
    std::sort(chosen.begin(), chosen.end());
    for (size_t k = 0; k < chosen.size(); ++k) {
        const size_t step = chosen[k];
        const std::string name = "Eel" + std::to_string(k + 1);
        spots.push_back({"ElectricEel", path[step], Heading(path, step) + 180.0f, name, {}});
        if (k % 2 == 0 && step > kTriggerLead) {
            // Farther back while the house's centre would lie in its area.
            size_t at = step - kTriggerLead;
            while (at > 0 && std::max(std::abs(path[at].x - house.x), std::abs(path[at].y - house.y)) <
                                 ChainPlacer::kHouseCentreClearance)
                --at;
            spots.push_back({"AreaTrigger", path[at], 0.0f, {}, name});
        }
    }
    return spots;
}

} // namespace LevelMaker
