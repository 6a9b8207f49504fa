#include "WallPlacer.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace LevelMaker {

namespace {

// Placed creatures keep this many corners apart from each other and from the chain.
constexpr int kApart = 3;
// A sea hog's line runs this far into open water.
constexpr int kShotLength = 5;

} // namespace

WallPlacer::WallPlacer(const Plan& plan, const ChainPlacer& chain) : m_plan(plan), m_chain(chain) {}

int WallPlacer::Mask(const Point& cell) const
{
    const Cave& cave = m_plan.cave;
    return (cave.Solid(cell.x - 1, cell.y - 1) ? 1 : 0) | (cave.Solid(cell.x, cell.y - 1) ? 2 : 0) |
           (cave.Solid(cell.x - 1, cell.y) ? 4 : 0) | (cave.Solid(cell.x, cell.y) ? 8 : 0);
}

Point WallPlacer::Normal(int mask)
{
    switch (mask) {
    case 3:
        return {0, 1};
    case 5:
        return {1, 0};
    case 10:
        return {-1, 0};
    case 12:
        return {0, -1};
    default:
        return {0, 0};
    }
}

bool WallPlacer::StraightRun(const Point& cell, int mask, int cells) const
{
    const Point n = Normal(mask);
    const Point along{-n.y, n.x};
    for (int k = -cells / 2; k <= cells / 2; ++k)
        if (Mask({cell.x + along.x * k, cell.y + along.y * k}) != mask)
            return false;
    return true;
}

bool WallPlacer::Clear(const Point& p, const std::vector<Point>& taken) const
{
    for (const Point& t : taken)
        if (std::abs(t.x - p.x) < kApart && std::abs(t.y - p.y) < kApart)
            return false;
    return true;
}

bool WallPlacer::OpenWithin(const Point& p, int radius) const
{
    for (int y = p.y - radius; y <= p.y + radius; ++y)
        for (int x = p.x - radius; x <= p.x + radius; ++x)
            if ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) <= radius * radius && m_plan.cave.Solid(x, y))
                return false;
    return true;
}

bool WallPlacer::WaterAt(float x, float y) const
{
    // Corner (j, i) stands at the world point (j + 1, i + 1).
    const int j0 = int(std::floor(x)) - 1, i0 = int(std::floor(y)) - 1;
    for (int i = i0; i <= i0 + 1; ++i)
        for (int j = j0; j <= j0 + 1; ++j)
            if (m_plan.cave.Solid(j, i))
                return false;
    return true;
}

template <class Accept>
std::vector<WallSpot> WallPlacer::Walls(int count, std::vector<Point>& taken, int begin, int end, Accept accept) const
{
    std::vector<WallSpot> found;
    const Cave& cave = m_plan.cave;
    for (int n = 0; n < count && end > begin; ++n) {
        // The wall whose water is nearest the middle of the n-th part of the stretch.
        const int aim = begin + (end - begin) * (2 * n + 1) / (2 * count);
        const int reach = (end - begin) / count;
        WallSpot best{{0, 0}, 0};
        int bestScore = INT_MAX;
        for (int y = 1; y < cave.Height(); ++y)
            for (int x = 1; x < cave.Width(); ++x) {
                const Point cell{x, y};
                const int mask = Mask(cell);
                const Point normal = Normal(mask);
                if (normal.x == 0 && normal.y == 0)
                    continue;
                // The water corner in front of the cell's middle.
                const Point front{x - 1 + (normal.x > 0 ? 1 : 0), y - 1 + (normal.y > 0 ? 1 : 0)};
                if (cave.Solid(front.x, front.y))
                    continue;
                const int off = m_chain.OffPath(front);
                if (off < 0 || off > 3 || !Clear(cell, taken) || !accept(cell, mask))
                    continue;
                const int score = std::abs(m_chain.PathIndex(front) - aim);
                if (score <= reach && score < bestScore) {
                    bestScore = score;
                    best = {cell, mask};
                }
            }
        if (bestScore == INT_MAX)
            continue;
        found.push_back(best);
        taken.push_back(best.cell);
    }
    return found;
}

std::vector<WallSpot> WallPlacer::Crabs(int count, std::vector<Point>& taken) const
{
    const int length = int(m_plan.path.size());
    return Walls(count, taken, length / 4, length * 9 / 10,
                 [this](const Point& cell, int mask) { return StraightRun(cell, mask, 3); });
}

std::vector<WallSpot> WallPlacer::SeaHogs(int count, std::vector<Point>& taken) const
{
    const int length = int(m_plan.path.size());
    return Walls(count, taken, length / 3, length * 9 / 10, [this](const Point& cell, int mask) {
        if (!StraightRun(cell, mask, 3))
            return false;
        const Point n = Normal(mask);
        const float cx = float(cell.x) + 0.5f, cy = float(cell.y) + 0.5f;
        bool crossed = false;
        for (int s = 1; s <= kShotLength; ++s) {
            const float x = cx + float(n.x * s), y = cy + float(n.y * s);
            if (!WaterAt(x, y))
                return false;
            // The corner nearest the line's point lies on the way.
            const Point corner{int(std::lround(x)) - 1, int(std::lround(y)) - 1};
            if (s >= 2 && m_chain.OffPath(corner) >= 0 && m_chain.OffPath(corner) <= 1)
                crossed = true;
        }
        return crossed;
    });
}

std::vector<Point> WallPlacer::TankFish(int count, std::vector<Point>& taken) const
{
    std::vector<Point> found;
    const int length = int(m_plan.path.size());
    const int begin = length / 2, end = length * 9 / 10;
    for (int n = 0; n < count && end > begin; ++n) {
        const int aim = begin + (end - begin) * (2 * n + 1) / (2 * count);
        const int reach = (end - begin) / count;
        for (int step = 0; step <= reach; ++step) {
            bool placed = false;
            for (const int i : {aim + step, aim - step}) {
                if (i < 0 || i >= length)
                    continue;
                const Point p = m_plan.path[size_t(i)];
                if (OpenWithin(p, 2) && Clear(p, taken)) {
                    found.push_back(p);
                    taken.push_back(p);
                    placed = true;
                    break;
                }
            }
            if (placed)
                break;
        }
    }
    return found;
}

} // namespace LevelMaker
