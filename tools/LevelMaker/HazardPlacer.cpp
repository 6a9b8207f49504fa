#include "HazardPlacer.h"

#include <algorithm>
#include <cstdlib>

namespace LevelMaker {

namespace {

constexpr int kApart = 7;

int Manhattan(const Point& a, const Point& b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

} // namespace

HazardPlacer::HazardPlacer(const Plan& plan, const ChainPlacer& chain) : m_plan(plan), m_chain(chain) {}

std::vector<Point> HazardPlacer::Floors(int count, int room, int off, const std::vector<Point>& clear) const
{
    return Spread(count, off, clear, true, room);
}

std::vector<Point> HazardPlacer::Columns(int count, int room, int off, const std::vector<Point>& clear) const
{
    return Spread(count, off, clear, false, room);
}

std::vector<Point> HazardPlacer::RouteToWay(const Point& from) const
{
    const Cave& cave = m_plan.cave;
    std::vector<Point> route;
    if (cave.Solid(from.x, from.y) || m_chain.OffPath(from) < 0)
        return route;
    Point at = from;
    route.push_back(at);
    while (m_chain.OffPath(at) > 0) {
        const Point next[] = {{at.x + 1, at.y}, {at.x - 1, at.y}, {at.x, at.y + 1}, {at.x, at.y - 1}};
        const Point* step = nullptr;
        for (const Point& n : next)
            if (!cave.Solid(n.x, n.y) && m_chain.OffPath(n) >= 0 && m_chain.OffPath(n) < m_chain.OffPath(at))
                step = &n;
        if (!step)
            break;
        at = *step;
        route.push_back(at);
    }
    return route;
}

std::vector<Point> HazardPlacer::Route(const Point& from, const Point& to) const
{
    const Cave& cave = m_plan.cave;
    std::vector<Point> route;
    if (cave.Solid(from.x, from.y) || cave.Solid(to.x, to.y))
        return route;
    const std::vector<int> distance = cave.Distances(from);
    if (distance[cave.Index(to.x, to.y)] < 0)
        return route;
    Point at = to;
    route.push_back(at);
    while (distance[cave.Index(at.x, at.y)] > 0) {
        const Point next[] = {{at.x + 1, at.y}, {at.x - 1, at.y}, {at.x, at.y + 1}, {at.x, at.y - 1}};
        for (const Point& n : next)
            if (!cave.Solid(n.x, n.y) && distance[cave.Index(n.x, n.y)] == distance[cave.Index(at.x, at.y)] - 1) {
                at = n;
                break;
            }
        route.push_back(at);
    }
    return route;
}

std::vector<Point> HazardPlacer::Spread(int count, int off, const std::vector<Point>& clear, bool onRock,
                                        int room) const
{
    const Cave& cave = m_plan.cave;
    std::vector<Point> candidates;
    for (int y = 0; y < cave.Height(); ++y)
        for (int x = 0; x < cave.Width(); ++x) {
            const Point p{x, y};
            if (cave.Solid(x, y) || m_chain.OffPath(p) < off || m_chain.PathIndex(p) < 0)
                continue;
            if (onRock && !cave.Solid(x, y + 1))
                continue;
            bool open = true;
            for (int k = 1; k <= room && open; ++k)
                open = !cave.Solid(x, y - k) && (onRock || (!cave.Solid(x - 1, y - k) && !cave.Solid(x + 1, y - k)));
            if (open)
                candidates.push_back(p);
        }
    std::vector<Point> taken;
    const int length = int(m_plan.path.size());
    for (int k = 0; k < count && !candidates.empty(); ++k) {
        const int target = length * (k + 1) / (count + 1);
        const Point* best = nullptr;
        int bestScore = 1 << 30;
        for (const Point& p : candidates) {
            auto near = [&p](const Point& q) { return Manhattan(p, q) < kApart; };
            if (std::any_of(clear.begin(), clear.end(), near) || std::any_of(taken.begin(), taken.end(), near))
                continue;
            const int score = std::abs(m_chain.PathIndex(p) - target) * 4 + m_chain.OffPath(p);
            if (score < bestScore) {
                bestScore = score;
                best = &p;
            }
        }
        if (!best)
            break;
        taken.push_back(*best);
    }
    return taken;
}

} // namespace LevelMaker
