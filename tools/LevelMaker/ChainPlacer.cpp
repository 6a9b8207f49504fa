#include "ChainPlacer.h"

#include <algorithm>
#include <cstdlib>

namespace LevelMaker {

namespace {

// The house stands at least this many corners of the way before the exit.
constexpr int kHouseToExit = 12;

} // namespace

ChainPlacer::ChainPlacer(const Plan& plan) : m_plan(plan)
{
    const Cave& cave = plan.cave;
    const size_t size = size_t(cave.Width()) * size_t(cave.Height());
    m_offPath.assign(size, -1);
    m_pathIndex.assign(size, -1);
    std::deque<Point> queue;
    for (size_t i = 0; i < plan.path.size(); ++i) {
        const Point& p = plan.path[i];
        m_offPath[cave.Index(p.x, p.y)] = 0;
        m_pathIndex[cave.Index(p.x, p.y)] = int(i);
        queue.push_back(p);
    }
    while (!queue.empty()) {
        const Point p = queue.front();
        queue.pop_front();
        const Point next[] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (const Point& n : next) {
            if (cave.Solid(n.x, n.y) || m_offPath[cave.Index(n.x, n.y)] >= 0)
                continue;
            m_offPath[cave.Index(n.x, n.y)] = m_offPath[cave.Index(p.x, p.y)] + 1;
            m_pathIndex[cave.Index(n.x, n.y)] = m_pathIndex[cave.Index(p.x, p.y)];
            queue.push_back(n);
        }
    }
}

std::vector<Point> ChainPlacer::Stems(int count) const
{
    // Stem n leaves the main way in the n-th of count equal stretches of its first half, at the
    // corner farthest off the way (no more than 18 corners off, so it stays near enough to find);
    // where a stretch has no side water, on the way itself.
    const Cave& cave = m_plan.cave;
    const int length = int(m_plan.path.size());
    std::vector<Point> stems;
    for (int n = 0; n < count; ++n) {
        const int from = length * (1 + 5 * n) / (10 * count + 5), to = length * (6 + 5 * n) / (10 * count + 5);
        Point best = m_plan.path[size_t(std::clamp((from + to) / 2, 0, length - 1))];
        int bestScore = 0;
        for (int y = 0; y < cave.Height(); ++y)
            for (int x = 0; x < cave.Width(); ++x) {
                const int off = m_offPath[cave.Index(x, y)], at = m_pathIndex[cave.Index(x, y)];
                if (off <= bestScore || off > 18 || at < from || at >= to)
                    continue;
                // Not against the wall: a stem sits in open water.
                if (cave.Solid(x + 1, y) || cave.Solid(x - 1, y) || cave.Solid(x, y + 1) || cave.Solid(x, y - 1))
                    continue;
                // Each stem in water of its own.
                if (std::any_of(stems.begin(), stems.end(),
                                [&](const Point& s) { return std::abs(s.x - x) + std::abs(s.y - y) < 8; }))
                    continue;
                bestScore = off;
                best = {x, y};
            }
        stems.push_back(best);
    }
    return stems;
}

Point ChainPlacer::House() const
{
    // On the main way between 55 % and 80 % of it, where the water is most open, and a dozen
    // corners at least before the exit, so that a bubble wall has room between them.
    const int length = int(m_plan.path.size());
    const int last = std::max(length * 11 / 20 + 1, std::min(length * 4 / 5, length - kHouseToExit));
    Point best = m_plan.path[size_t(length * 11 / 20)];
    int bestOpen = -1;
    for (int i = length * 11 / 20; i < last; ++i) {
        const int open = Openness(m_plan.path[size_t(i)]);
        if (open > bestOpen) {
            bestOpen = open;
            best = m_plan.path[size_t(i)];
        }
    }
    return best;
}

Point ChainPlacer::BeforeTheHouse(int distance) const
{
    const Point house = House();
    int i = std::max(PathIndex(house), 0);
    while (i > 0 && std::max(std::abs(m_plan.path[size_t(i)].x - house.x), std::abs(m_plan.path[size_t(i)].y - house.y)) <
                        distance)
        --i;
    return m_plan.path[size_t(i)];
}

int ChainPlacer::Openness(const Point& p) const
{
    int open = 0;
    for (int y = p.y - 3; y <= p.y + 3; ++y)
        for (int x = p.x - 3; x <= p.x + 3; ++x)
            open += !m_plan.cave.Solid(x, y);
    return open;
}

} // namespace LevelMaker
