#include "WallPlacer.h"

#include "Gates.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace LevelMaker {

namespace {

// Placed creatures keep this many corners apart from each other and from the chain.
constexpr int kApart = 3;
// A sea hog's line runs this far into open water.
constexpr int kShotLength = 5;
// A tank fish waits at most this many corners off the way, facing a wall this many corners off
// (BaitWall): rock this many corners either side of the middle of its stretch, open water this
// deep in front of it, and the stretch's middle up to this many corners aside of the fish.
constexpr int kTankOffWay = 8;
constexpr int kBaitOutNearest = 4;
constexpr int kBaitOutFarthest = 5;
constexpr int kBaitHalfLength = 2;
constexpr int kBaitDepth = 6;
constexpr int kBaitShift = 2;
// A tank fish wakes when the avatar comes within 9 units, and then follows it; it waits farther
// than this from every sea hog, so that the avatar baits one of them at a time.
constexpr int kTankFromHog = 14;
// A creature of the walls stands at most this far out of its cell's middle.
constexpr float kOutOfTheWall = 0.25f;

} // namespace

WallPlacer::WallPlacer(const Plan& plan, const ChainPlacer& chain, const SavingPlaces& saves)
    : m_plan(plan), m_chain(chain), m_saves(saves)
{
}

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
                // The creature sits at the cell's middle, or a little out of it into the water.
                const Qel::Vector2 middle(float(x) + 0.5f, float(y) + 0.5f);
                if (off < 0 || off > 3 || !Clear(cell, taken) || m_saves.Reached(middle, kOutOfTheWall) ||
                    !accept(cell, mask))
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

bool WallPlacer::BaitWall(const Point& p) const
{
    const Cave& cave = m_plan.cave;
    const Point normals[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const Point& n : normals) {
        const Point along{-n.y, n.x};
        for (int out = kBaitOutNearest; out <= kBaitOutFarthest; ++out)
            for (int shift = -kBaitShift; shift <= kBaitShift; ++shift) {
                bool fits = true;
                for (int s = shift - kBaitHalfLength; s <= shift + kBaitHalfLength && fits; ++s) {
                    const Point rock{p.x + n.x * out + along.x * s, p.y + n.y * out + along.y * s};
                    fits = cave.Solid(rock.x, rock.y);
                    for (int k = 1; k <= kBaitDepth && fits; ++k)
                        fits = !cave.Solid(rock.x - n.x * k, rock.y - n.y * k);
                }
                if (fits)
                    return true;
            }
    }
    return false;
}

std::vector<Point> WallPlacer::TankFish(int count, std::vector<Point>& taken, const std::vector<WallSpot>& hogs) const
{
    std::vector<Point> found;
    const Cave& cave = m_plan.cave;
    const int length = int(m_plan.path.size());
    const int begin = length / 2, end = length * 9 / 10;
    for (int n = 0; n < count && end > begin; ++n) {
        // The spot nearest the middle of the n-th part of the stretch, the nearer the way the better.
        const int aim = begin + (end - begin) * (2 * n + 1) / (2 * count);
        Point best{0, 0};
        int bestScore = INT_MAX;
        for (int y = 0; y < cave.Height(); ++y)
            for (int x = 0; x < cave.Width(); ++x) {
                const Point p{x, y};
                if (cave.Solid(x, y))
                    continue;
                const int off = m_chain.OffPath(p);
                const int index = m_chain.PathIndex(p);
                if (off < 0 || off > kTankOffWay || index < begin || index >= end)
                    continue;
                const int score = std::abs(index - aim) + off;
                const auto nearHog = [&p](const WallSpot& hog) {
                    const int dx = hog.cell.x - p.x, dy = hog.cell.y - p.y;
                    return dx * dx + dy * dy < kTankFromHog * kTankFromHog;
                };
                if (score >= bestScore || std::any_of(hogs.begin(), hogs.end(), nearHog) || !OpenWithin(p, 2) ||
                    !Clear(p, taken) || m_saves.Reached(WorldOf(p)) || !BaitWall(p))
                    continue;
                bestScore = score;
                best = p;
            }
        if (bestScore == INT_MAX)
            continue;
        found.push_back(best);
        taken.push_back(best);
    }
    return found;
}

} // namespace LevelMaker
