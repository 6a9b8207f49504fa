/*
 * Picks corners of a cave for hazards and traces swims through it, changing neither plan nor
 * chain. The placing calls differ in the flags they hand to Spread, which gathers the corners that
 * fit, then takes them greedily, one for each evenly spaced target along the way. Near rejects
 * those too close to the given points or to earlier picks. Routes can be fed back in as points to
 * keep clear, so they are traced before placing.
 */
#include "HazardPlacer.h"

#include <algorithm>
#include <cstdlib>

namespace LevelMaker {

namespace {

// What is placed keeps this many corners along the grid from what it keeps clear of (Wide), or
// farther than this many straight from the column over it (Reach).
constexpr int kWideApart = 7;
constexpr int kReachApart = 5;

} // namespace

// Plan and chain are held by reference, so both must outlive the placer.
HazardPlacer::HazardPlacer(const Plan& plan, const ChainPlacer& chain, Clearance clearance)
    : m_plan(plan), m_chain(chain), m_clearance(clearance)
{
}

bool HazardPlacer::Near(const Point& at, int room, const Point& q) const
{
    const int dx = q.x - at.x;
    if (m_clearance == Clearance::Wide)
        return std::abs(dx) + std::abs(q.y - at.y) < kWideApart;
    // The column counts the spot itself: room 3 at y 10 spans 8 to 10. A point at y 5 and 4 across
    // gives 3 * 3 + 4 * 4 = 25, which is not under 25, so it passes.
    const int top = at.y - (room - 1);
    const int dy = q.y < top ? top - q.y : q.y > at.y ? q.y - at.y : 0;
    return dx * dx + dy * dy < kReachApart * kReachApart;
}

std::vector<Point> HazardPlacer::Floors(int count, int room, int off, const std::vector<Point>& clear) const
{
    return Spread(count, off, clear, true, room);
}

std::vector<Point> HazardPlacer::FlatFloors(int count, int room, int off, const std::vector<Point>& clear) const
{
    return Spread(count, off, clear, true, room, true);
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
        // OffPath falls strictly with each step, so the walk cannot circle; among several lower
        // neighbours the last listed wins.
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
    // Walks back by falling distance, so the corners run from `to` to `from`, both included.
    Point at = to;
    route.push_back(at);
    while (distance[cave.Index(at.x, at.y)] > 0) {
        const Point next[] = {{at.x + 1, at.y}, {at.x - 1, at.y}, {at.x, at.y + 1}, {at.x, at.y - 1}};
        for (const Point& n : next)
            if (!cave.Solid(n.x, n.y) && distance[cave.Index(n.x, n.y)] == distance[cave.Index(at.x, at.y)] - 1) {
                // Leave the scan at once: its test reads `at`, which has just moved, while `next`
                // still holds the old corner's neighbours.
                at = n;
                break;
            }
        route.push_back(at);
    }
    return route;
}

std::vector<Point> HazardPlacer::Spread(int count, int off, const std::vector<Point>& clear, bool onRock,
                                        int room, bool flat) const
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
            if (flat && !(cave.Solid(x - 1, y + 1) && cave.Solid(x + 1, y + 1) && !cave.Solid(x - 1, y) &&
                          !cave.Solid(x + 1, y)))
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
        // Three spots on a way of 100 corners aim at 25, 50 and 75.
        const int target = length * (k + 1) / (count + 1);
        const Point* best = nullptr;
        int bestScore = 1 << 30;
        for (const Point& p : candidates) {
            auto near = [this, &p, room](const Point& q) { return Near(p, room, q); };
            if (std::any_of(clear.begin(), clear.end(), near) || std::any_of(taken.begin(), taken.end(), near))
                continue;
            // A step along the way weighs as four off it: 2 from the target and 5 off scores 13,
            // beating 14 off right at it. Ties keep the earlier candidate, from the upper row.
            const int score = std::abs(m_chain.PathIndex(p) - target) * 4 + m_chain.OffPath(p);
            if (score < bestScore) {
                bestScore = score;
                best = &p;
            }
        }
        // Nearness ignores the target and `taken` only grows, so no later target could succeed
        // either.
        if (!best)
            break;
        taken.push_back(*best);
    }
    return taken;
}

} // namespace LevelMaker
