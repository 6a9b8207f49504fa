/*
 * Moves a creature along a Catmull-Rom spline that is laid out one segment ahead of it. A start
 * method resets the points and the travelled distance and lays the first two segments; Advance
 * then uses segments up, shifts the points down by one and picks a new last point unless the path
 * has a goal. Random picks go through PickPoint, which tests them against the level. When a pick
 * fails, Advance widens it from a limited turn to any direction, and then falls back to the
 * nearest free grid vertex.
 */
#include "src/Game/WanderPath.h"

#include "src/Common/GameUtils.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Level.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// Spreads are full widths centred on a direction, so this one allows a turn of up to 120 degrees
// to either side.
constexpr float kOnwardSpread = Qel::TwoPi * 2.0f / 3.0f; // 240 degrees
constexpr float kHeadingSpread = 0.17453292f;          // 10 degrees
constexpr float kGoalSpread = 1.0471976f;              // 60 degrees
constexpr int kPickTries = 5;
constexpr int kBuildTries = 5;
// A path that cannot be built stays where it is with segments of this length.
constexpr float kStuckLength = 0.3f;
// Segments used up by one step at most; zero-length ones (a goal reached, a walled-in creature)
// would otherwise be skipped for ever.
constexpr int kMaxShiftsPerStep = 16;

// The bounds test comes first because the spiral search walks outside the grid. The last column
// and row are left out too.
bool IsFreeCell(const TileGrid& grid, int i, int j)
{
    return i >= 0 && j >= 0 && i < grid.GetWidth() - 1 && j < grid.GetHeight() - 1 && grid.GetCornerOrEmpty(i, j) == 0;
}

} // namespace

// The outputs hold the last candidate even when the result is false, and StartTowards relies on
// that. The direction is in radians.
bool WanderPath::PickPoint(const Vector2& from, float centre, float spread, Level& level, Vector2& point,
                           float& length, float& direction) const
{
    const RoamAttractor* nearAttractor = attractor ? FindRoamAttractorAround(level, from) : nullptr;
    bool free = false;
    for (int attempt = 0; attempt < kPickTries; ++attempt) {
        if (nearAttractor) {
            const Vector2 centrePoint = nearAttractor->GetPosition();
            const float radius = nearAttractor->GetAttractRadius();
            // Up to ten draws look for a point more than 0.4 from the start, so that the segment
            // is not tiny; if none is found, the tenth is used as it is. With a radius of 2 the
            // points lie 0.4 to 1.8 from the attractor's centre.
            for (int i = 0; i < 10; ++i) {
                const float r = RandomRange(0.2f, 0.9f) * radius;
                point = centrePoint + VectorFromAngle(RandomRange(0.0f, 360.0f)) * r;
                if ((point - from).GetSquaredLength() > 0.4f * 0.4f)
                    break;
            }
            const Vector2 d = point - from;
            direction = std::atan2(d.y, d.x);
            length = d.GetLength();
        } else {
            length = RandomRange(1.0f, 2.0f);
            direction = centre + (RandomRange(0.0f, 1.0f) - 0.5f) * spread;
            point = from + VectorFromAngleRadians(direction) * length;
        }
        // Both tests are needed: one covers the way to the point, the other the point itself.
        free = !MovementBlockedByGrid(from.x, from.y, point.x, point.y, level) && !IsPointBlocked(point.x, point.y, level);
        if (free)
            break;
    }
    return free;
}

void WanderPath::PickFirstSegments(float centre, float spread, Level& level)
{
    // The second segment turns from the direction the first one took. If it finds no free point,
    // the first is drawn again too, since its end may be a dead end.
    for (int attempt = 0; attempt < kBuildTries; ++attempt) {
        float direction = 0.0f;
        if (!PickPoint(p1, centre, spread, level, p2, currentLength, direction))
            continue;
        if (PickPoint(p2, direction, kOnwardSpread, level, p3, nextLength, lastDirection))
            return;
    }
    p2 = p3 = p1;
    currentLength = nextLength = kStuckLength;
}

void WanderPath::StartAnywhere(const Vector2& from, Level& level, bool useAttractor)
{
    // With P0 on P1 the curve has no incoming direction. The heading is left alone and keeps its
    // old value until the first step that moves.
    p0 = p1 = p2 = p3 = position = previousPosition = from;
    travelled = 0.0f;
    goal = false;
    attractor = useAttractor;
    PickFirstSegments(0.0f, Qel::TwoPi, level);
}

void WanderPath::Start(const Vector2& from, float headingRadians, Level& level, bool useAttractor)
{
    // P0 lies one unit behind the start, so the curve leaves P1 with a pull along the heading.
    p0 = from - VectorFromAngleRadians(headingRadians);
    p1 = p2 = p3 = position = from;
    previousPosition = p0;
    travelled = 0.0f;
    goal = false;
    attractor = useAttractor;
    PickFirstSegments(headingRadians, kHeadingSpread, level);
}

void WanderPath::StartTowards(const Vector2& from, const Vector2& goalPoint, Level& level)
{
    p0 = p1 = p2 = p3 = position = previousPosition = from;
    travelled = 0.0f;
    goal = true;
    attractor = false;
    const Vector2 d = goalPoint - from;
    // P2 is a detour point 1 to 2 units away, within 30 degrees of the goal's direction. It is
    // used even if no try was free, so the result is ignored. The attractor flag must already be
    // off, or the point would be drawn round an attractor instead.
    PickPoint(from, std::atan2(d.y, d.x), kGoalSpread, level, p2, currentLength, lastDirection);
    p3 = goalPoint;
    nextLength = (goalPoint - p2).GetLength();
}

void WanderPath::Advance(float distance, Level& level)
{
    // A step of no length (a frame of no time) changes nothing, not even the last step's start.
    if (distance == 0.0f)
        return;
    travelled += distance;
    int shifts = 0;
    // What is left over carries into the next segment: 1.7 travelled on a length of 1.5 becomes
    // 0.2 on the following one.
    while (travelled > currentLength) {
        if (++shifts > kMaxShiftsPerStep) {
            travelled = currentLength;
            break;
        }
        p0 = p1;
        p1 = p2;
        p2 = p3;
        travelled -= currentLength;
        currentLength = nextLength;
        // P3 and the next length stay as they are, so after three shifts all four points are the
        // goal and the creature rests there.
        if (goal)
            continue;
        float direction = 0.0f;
        // The new segment starts at P2, the end of the one now being travelled, because the spline
        // needs P3 before the creature reaches P2.
        if (!PickPoint(p2, lastDirection, kOnwardSpread, level, p3, nextLength, direction) &&
            !PickPoint(p2, lastDirection, Qel::TwoPi, level, p3, nextLength, direction)) {
            // If the grid has no free cell this returns P2 itself, and the next segment has no
            // length.
            p3 = NearestFreePosition(p2, level);
            const Vector2 d = p3 - p2;
            direction = std::atan2(d.y, d.x);
            nextLength = d.GetLength();
        }
        lastDirection = direction;
    }
    previousPosition = position;
    // A segment of no length leaves the creature at its start rather than dividing by zero.
    const float t = currentLength > 0.0f ? travelled / currentLength : 0.0f;
    // The curve passes through P1 at t = 0 and P2 at t = 1. The lengths are straight distances, so
    // the pace along a bend is only roughly the distance asked for.
    position = Qel::CatmullRomVector2(t, p0, p1, p2, p3);
    const Vector2 step = position - previousPosition;
    if (step.x != 0.0f || step.y != 0.0f)
        heading = AngleFromVector(step);
}

Vector2 WanderPath::NearestFreePosition(const Vector2& point, const Level& level)
{
    const TileGrid* grid = level.GetMainGrid();
    if (!grid)
        return point;
    const Qel::IntVector2 cell = grid->WorldToCell(point.x, point.y);
    int i = cell.x;
    int j = cell.y;
    bool found = IsFreeCell(*grid, i, j);
    // A square spiral round the cell, arms 1, 1, 2, 2, 3, 3, ...; it ends once it has gone round
    // the whole grid from wherever the point lies.
    const int64_t reach = 2 * int64_t(std::max(grid->GetWidth(), grid->GetHeight())) +
                          std::max<int64_t>(std::abs(int64_t(i)), std::abs(int64_t(j))) * 2 + 2;
    // From cell (5, 5) the walk goes (5, 4), (6, 4), (6, 5), (6, 6), (5, 6), (4, 6) and on
    // outwards. The first free cell in this order wins, so a diagonal neighbour can come before a
    // straight one.
    for (int64_t k = 1; !found && k <= reach; k += 2) {
        const struct {
            int di, dj;
            int64_t steps;
        } arms[] = {{0, -1, k}, {1, 0, k}, {0, 1, k + 1}, {-1, 0, k + 1}};
        for (const auto& arm : arms) {
            for (int64_t s = 0; s < arm.steps && !found; ++s) {
                i += arm.di;
                j += arm.dj;
                found = IsFreeCell(*grid, i, j);
            }
            if (found)
                break;
        }
    }
    if (!found)
        return point;
    const float size = grid->GetCellSize();
    const Vector2 jitter = RandomInSquare(0.3f);
    // The + 1 turns the cell into its right-bottom vertex. The jitter is added before scaling, so
    // it counts in cells: offset -10, i = 4 and size 0.5 give x = -2.5 before jitter.
    return Vector2((float(grid->GetOffsetX() + i + 1) + jitter.x) * size, (float(grid->GetOffsetY() + j + 1) + jitter.y) * size);
}

void WanderPath::DebugDraw() const
{
    // These are the straight links between the points; the creature's curve bends away from them.
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    const Qel::Color white(0xFFFFFFFFu);
    renderer.DrawVector2d(p0, p1, white, white, 0.02f);
    renderer.DrawVector2d(p1, p2, white, white, 0.02f);
    renderer.DrawVector2d(p2, p3, white, white, 0.02f);
}

void WanderPath::Fields(StateIo& io)
{
    // All the members go through here, so a loaded path carries on in mid-segment without a new
    // pick.
    for (Vector2* point : {&p0, &p1, &p2, &p3})
        io.Field(*point);
    io.Field(currentLength);
    io.Field(nextLength);
    io.Field(position);
    io.Field(previousPosition);
    io.Field(travelled);
    io.Field(lastDirection);
    io.Field(heading);
    io.Field(goal);
    io.Field(attractor);
}
