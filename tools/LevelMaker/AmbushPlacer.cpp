#include "AmbushPlacer.h"

#include <climits>
#include <cstdlib>

namespace LevelMaker {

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
        const auto open = [&](int i) { return i >= 0 && i < int(m_plan.path.size()) && OpenAround(m_plan.path[size_t(i)]); };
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

std::vector<Point> AmbushPlacer::BesideTheWay(int count) const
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

std::optional<Point> AmbushPlacer::Beside(const Point& stem) const
{
    std::optional<Point> best;
    int bestOff = 0;
    for (int y = stem.y - 3; y <= stem.y + 3; ++y)
        for (int x = stem.x - 3; x <= stem.x + 3; ++x) {
            const Point p{x, y};
            const int apart = std::abs(x - stem.x) + std::abs(y - stem.y);
            if (apart < 2 || apart > 3 || !m_plan.cave.Inside(x, y) || !OpenAround(p))
                continue;
            // Farthest off the way, so that the avatar does not meet it first.
            const int off = m_chain.OffPath(p);
            if (off > bestOff) {
                bestOff = off;
                best = p;
            }
        }
    return best;
}

} // namespace LevelMaker
