#include "PropPlacer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace LevelMaker {

namespace {

// The open corners on either side of the point along the axis, the point included: where the
// run starts and ends.
void OpenRun(const Cave& cave, const Point& p, int dx, int dy, int& first, int& last)
{
    int a = 0, b = 0;
    while (!cave.Solid(p.x - (a + 1) * dx, p.y - (a + 1) * dy))
        ++a;
    while (!cave.Solid(p.x + (b + 1) * dx, p.y + (b + 1) * dy))
        ++b;
    first = -a;
    last = b;
}

int Manhattan(const Point& a, const Point& b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

} // namespace

PropPlacer::PropPlacer(const Plan& plan, const ChainPlacer& chain, const Point& house, const std::vector<Point>& stems)
    : m_plan(plan), m_chain(chain), m_house(house), m_stems(stems)
{
}

namespace {

// Whether the reef, open and shut, keeps the level whole: open, every water reached before stays
// within reach and the exit stays the water farthest from the start; shut, the exit is cut off
// from the start while the house and the stems are not; and the chain placed on the reefed cave
// stays where it was.
bool ReefKeepsTheLevel(const Plan& plan, const Cave& reef, const Cave& shut, const Point& house,
                       const std::vector<Point>& stems)
{
    const Cave& cave = plan.cave;
    const std::vector<int> before = cave.Distances(plan.start);
    const std::vector<int> open = reef.Distances(plan.start), closed = shut.Distances(plan.start);
    for (int y = 0; y < cave.Height(); ++y)
        for (int x = 0; x < cave.Width(); ++x)
            if (!reef.Solid(x, y) && before[cave.Index(x, y)] >= 0 && open[cave.Index(x, y)] < 0)
                return false;
    // The exit stays the water farthest from the start: whatever lies farther is beside it.
    const int exitDistance = open[cave.Index(plan.exit.x, plan.exit.y)];
    for (int y = 0; y < cave.Height(); ++y)
        for (int x = 0; x < cave.Width(); ++x)
            if (open[cave.Index(x, y)] > exitDistance &&
                std::max(std::abs(x - plan.exit.x), std::abs(y - plan.exit.y)) > 1)
                return false;
    auto reached = [&](const Point& q) { return closed[cave.Index(q.x, q.y)] >= 0; };
    if (reached(plan.exit) || !reached(house) || !std::all_of(stems.begin(), stems.end(), reached))
        return false;
    const Plan reefed{reef, plan.start, plan.exit, plan.path};
    const ChainPlacer moved(reefed);
    const std::vector<Point> movedStems = moved.Stems(int(stems.size()));
    auto same = [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; };
    return same(moved.House(), house) &&
           std::equal(stems.begin(), stems.end(), movedStems.begin(), movedStems.end(), same);
}

// Where no stretch of the way can be closed from rock to rock (the water round the exit has more
// than one way in), a ring of rock round the exit, at a swim of radius corners from it, closes every
// way in but a doorway where the main way crosses the ring. The shortest ring that keeps the level
// whole; none where no ring does.
std::optional<Spot> RingRoundTheExit(Plan& plan, const Point& house, const std::vector<Point>& stems, int side)
{
    const Cave& cave = plan.cave;
    const int half = side / 2;
    const std::vector<int> fromExit = cave.Distances(plan.exit);
    std::optional<Spot> best;
    size_t bestRing = 0;
    Cave bestReef = cave;
    for (int radius = 3; radius <= 14; ++radius) {
        // The doorway: the last corner of the main way at that swim from the exit.
        std::optional<Point> door;
        for (size_t i = plan.path.size(); i-- > 0;)
            if (fromExit[cave.Index(plan.path[i].x, plan.path[i].y)] == radius) {
                door = plan.path[i];
                break;
            }
        if (!door)
            continue;
        Cave reef = cave;
        Cave shut = cave;
        size_t ring = 0;
        for (int y = 0; y < cave.Height(); ++y)
            for (int x = 0; x < cave.Width(); ++x) {
                if (fromExit[cave.Index(x, y)] != radius)
                    continue;
                shut.Set(x, y, true);
                if (std::max(std::abs(x - door->x), std::abs(y - door->y)) > half) {
                    reef.Set(x, y, true);
                    ++ring;
                }
            }
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx)
                shut.Set(door->x + dx, door->y + dy, true);
        if ((best && ring >= bestRing) || !ReefKeepsTheLevel(plan, reef, shut, house, stems))
            continue;
        best = Spot{float(door->x), float(door->y)};
        bestRing = ring;
        bestReef = reef;
    }
    if (best)
        plan.cave = bestReef;
    return best;
}

} // namespace

std::optional<Spot> CarveDoorway(Plan& plan, const ChainPlacer& chain, const Point& house,
                                 const std::vector<Point>& stems, int side)
{
    const Cave& cave = plan.cave;
    const int length = int(plan.path.size());
    const int half = side / 2;
    // From the exit back towards the house: the exit's own stretch is the likeliest to close.
    const int from = std::max(chain.PathIndex(house) + 4, 1);
    for (int i = length - 4; i >= from; --i) {
        const Point& p = plan.path[size_t(i)];
        const Point& next = plan.path[size_t(i + 1)];
        // Across the way: a reef from rock to rock with the doorway in its middle.
        const int dx = next.y != p.y ? 1 : 0, dy = 1 - dx;
        int first, last;
        OpenRun(cave, p, dx, dy, first, last);
        if (first > -half || last < half)
            continue;
        Cave reef = cave;
        for (int k = first; k <= last; ++k)
            if (std::abs(k) > half)
                reef.Set(p.x + k * dx, p.y + k * dy, true);
        Cave shut = reef;
        for (int k = -half; k <= half; ++k)
            shut.Set(p.x + k * dx, p.y + k * dy, true);
        if (!ReefKeepsTheLevel(plan, reef, shut, house, stems))
            continue;
        plan.cave = reef;
        return Spot{float(p.x), float(p.y)};
    }
    return RingRoundTheExit(plan, house, stems, side);
}

std::optional<Point> PropPlacer::Pocket(const std::vector<Point>& away) const
{
    const Cave& cave = m_plan.cave;
    std::optional<Point> best;
    int bestOff = 4;
    for (int y = 0; y < cave.Height(); ++y)
        for (int x = 0; x < cave.Width(); ++x) {
            const Point p{x, y};
            const int off = m_chain.OffPath(p);
            if (off <= bestOff || cave.Solid(x, y))
                continue;
            if (cave.Solid(x + 1, y) || cave.Solid(x - 1, y) || cave.Solid(x, y + 1) || cave.Solid(x, y - 1))
                continue;
            auto near = [&](const Point& q) { return Manhattan(p, q) < 8; };
            if (near(m_house) || near(m_plan.start) || near(m_plan.exit) ||
                std::any_of(m_stems.begin(), m_stems.end(), near) || std::any_of(away.begin(), away.end(), near))
                continue;
            bestOff = off;
            best = p;
        }
    return best;
}

Point PropPlacer::Ledge(float fraction) const
{
    const Cave& cave = m_plan.cave;
    const int length = int(m_plan.path.size());
    const int at = std::clamp(int(float(length) * fraction), 0, length - 1);
    Point best = m_plan.path[size_t(at)];
    int bestScore = 1 << 30;
    for (int y = 0; y < cave.Height(); ++y)
        for (int x = 0; x < cave.Width(); ++x) {
            const Point p{x, y};
            const int off = m_chain.OffPath(p);
            if (off < 0 || off > 3 || cave.Solid(x, y) || !cave.Solid(x, y + 1) || cave.Solid(x, y - 1) ||
                cave.Solid(x, y - 2))
                continue;
            const int score = std::abs(m_chain.PathIndex(p) - at) * 4 + off;
            if (score < bestScore && Manhattan(p, m_house) >= 4) {
                bestScore = score;
                best = p;
            }
        }
    return best;
}

} // namespace LevelMaker
