#include "AmbushPlacer.h"

#include "SavingPlaces.h"

#include "src/Game/CheckpointMoment.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace LevelMaker {

namespace {

// A puffer keeps this many corners (across and down) from the stems and the house, which the
// avatar swims right up to.
constexpr int kClearOfGoals = 5;
// Only a stem this many corners off the main way, in side water of its own, gets a chaser, at most
// this many corners (and a little) from it: within the chaser's reach (ChaserAttackRadius).
constexpr int kPostOffTheWay = 3;
constexpr int kPostFarthest = 5;
// Where the side water ends sooner: this near to the stem.
constexpr float kPostNearest = 3.0f;
constexpr float kPostNearestFarthest = 3.65f;

} // namespace

AmbushPlacer::AmbushPlacer(const Plan& plan, const ChainPlacer& chain) : m_plan(plan), m_chain(chain) {}

bool AmbushPlacer::OpenAround(const Point& p) const
{
    for (int y = p.y - 1; y <= p.y + 1; ++y)
        for (int x = p.x - 1; x <= p.x + 1; ++x)
            if (m_plan.cave.Solid(x, y))
                return false;
    return true;
}

int AmbushPlacer::StretchBegin() const
{
    // The stems wait off the first half of the way, their house between 55 % and 80 % of it.
    return int(m_plan.path.size()) * 2 / 5;
}

int AmbushPlacer::StretchEnd() const
{
    return int(m_plan.path.size()) * 3 / 4;
}

std::vector<Point> AmbushPlacer::OnTheWay(int count) const
{
    std::vector<Point> found;
    const int begin = StretchBegin(), end = StretchEnd();
    for (int n = 0; n < count; ++n) {
        // The open corner of the way nearest the middle of the n-th part of the stretch; in a
        // narrow part, its middle.
        const int aim = begin + (end - begin) * (2 * n + 1) / (2 * count);
        const int reach = (end - begin) / (2 * count);
        const auto open = [&](int i) {
            return i >= 0 && i < int(m_plan.path.size()) && OpenAround(m_plan.path[size_t(i)]);
        };
        int chosen = aim;
        for (int step = 0; step <= reach; ++step) {
            if (open(aim + step) || open(aim - step)) {
                chosen = open(aim + step) ? aim + step : aim - step;
                break;
            }
        }
        if (chosen >= 0 && chosen < int(m_plan.path.size()))
            found.push_back(m_plan.path[size_t(chosen)]);
    }
    return found;
}

std::vector<Point> AmbushPlacer::BesideTheWay(int count, const std::vector<Point>& clear) const
{
    std::vector<Point> found;
    const Cave& cave = m_plan.cave;
    const int begin = StretchBegin(), end = StretchEnd();
    for (int n = 0; n < count; ++n) {
        // Between the chompers: the open corner off the way whose own corner of the way lies
        // nearest the n-th part's start.
        const int aim = begin + (end - begin) * n / count;
        const int reach = (end - begin) / count;
        Point best{0, 0};
        int bestScore = INT_MAX;
        for (int y = 0; y < cave.Height(); ++y)
            for (int x = 0; x < cave.Width(); ++x) {
                const Point p{x, y};
                const int off = m_chain.OffPath(p);
                if (off < 2 || off > 3 || !OpenAround(p))
                    continue;
                if (std::any_of(clear.begin(), clear.end(), [&](const Point& c) {
                        return std::abs(c.x - x) + std::abs(c.y - y) < kClearOfGoals;
                    }))
                    continue;
                const int score = std::abs(m_chain.PathIndex(p) - aim);
                if (score <= reach && score < bestScore) {
                    bestScore = score;
                    best = p;
                }
            }
        if (bestScore != INT_MAX)
            found.push_back(best);
    }
    return found;
}

std::optional<Point> AmbushPlacer::Beside(const Point& stem, const std::vector<Point>& others) const
{
    // Swims from the other stems: the post lies behind the stem from each of them.
    std::vector<std::vector<int>> fromOthers;
    for (const Point& other : others)
        if (other.x != stem.x || other.y != stem.y)
            fromOthers.push_back(m_plan.cave.Distances(other));
    const auto behind = [&](const Point& p) {
        for (const std::vector<int>& distance : fromOthers)
            if (distance[m_plan.cave.Index(p.x, p.y)] <= distance[m_plan.cave.Index(stem.x, stem.y)])
                return false;
        return true;
    };
    // Deeper in the side water than the stem, so that the avatar does not pass the post to reach
    // it, nor on its way elsewhere; just out of the avatar's reach of the stem, where the friend
    // found saves a checkpoint (SavingPlaces.h), and within the chaser's reach of it; where the
    // side water ends sooner, nearer, but not next to the stem (the friend's checkpoint then waits
    // for the avatar to swim off, CheckpointMoment.h).
    if (m_chain.OffPath(stem) < kPostOffTheWay)
        return std::nullopt;
    for (const auto& [nearest, farthest] : {std::pair(SavingPlaces::EnemyKeepOut(), float(kPostFarthest) + 0.15f),
                                            std::pair(kPostNearest, kPostNearestFarthest)}) {
        std::optional<Point> best;
        int bestOff = m_chain.OffPath(stem);
        for (int y = stem.y - kPostFarthest; y <= stem.y + kPostFarthest; ++y)
            for (int x = stem.x - kPostFarthest; x <= stem.x + kPostFarthest; ++x) {
                const Point p{x, y};
                const float apart = std::hypot(float(x - stem.x), float(y - stem.y));
                // In water, however narrow.
                if (apart < nearest || apart > farthest || m_plan.cave.Solid(x, y) || !behind(p))
                    continue;
                const int off = m_chain.OffPath(p);
                if (off > bestOff) {
                    bestOff = off;
                    best = p;
                }
            }
        if (best)
            return best;
    }
    return std::nullopt;
}

} // namespace LevelMaker
