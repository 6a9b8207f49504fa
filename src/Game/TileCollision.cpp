/*
 * Keeps circles out of a level's walls, blockers and friends' houses, and answers point, line and
 * steering questions about the same shapes. Walls are seen in two ways: as tile pieces hit by a
 * point, and as a lattice of solid corners that become boxes, edges and diagonals. The circle
 * functions take the position by reference and push it on from one obstacle to the next, so the
 * order of the passes decides the result and the normal that is reported. No state is kept between
 * calls but a table of probe directions; the level's grid, renderer and spatial index supply the
 * rest.
 */
#include "src/Game/TileCollision.h"

#include "src/Common/Pixels.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"
#include "src/Common/Tileset.h"
#include "src/Common/GameUtils.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using Qel::Vector2;

// A corner's box reaches 0.51 cells each way, so neighbouring boxes overlap a little and leave
// no seam between solid corners.
constexpr float kCornerBoxHalf = 0.51f;
// The sixteen samples of ProbeCircleAgainstTiles, 22.5 degrees apart.
constexpr int kProbeSamples = 16;
// ResolveCircleCollision steps out of a wall 0.005 units a try, twenty tries at most.
constexpr int kWallEscapeTries = 20;
// The first try adds nothing, so the farthest step out is 19 * 0.005 = 0.095 units.
constexpr float kWallEscapeStep = 0.005f;
// Contacts past this number are dropped by ContactList::Add.
constexpr int kMaxContacts = 8;
// Contacts whose normals meet more head-on than this squeeze what lies between them.
constexpr float kOpposedNormals = -0.2f;
// A moving blocker pushes when it moves into the contact faster than this.
constexpr float kPushingMotion = 0.2f;
// A friends' house collides as a circle 1.27 units round a point just left of and above its
// position, and keeps its door shut 0.3 s after a touch; a closed door shoves the avatar off.
constexpr Vector2 kHouseCenterOffset{0.1f, 0.03f};
// Added to the moving circle's radius: a circle of radius 0.2 is held 1.47 units from the house's
// centre.
constexpr float kHouseRadius = 1.27f;
constexpr float kHouseClosedTime = 0.3f;
constexpr float kHousePush = 8.0f;
// Line-of-sight tests treat blockers' boxes as this much larger.
constexpr Vector2 kBlockerSightMargin{0.15f, 1.5f};
// The smooth wall normal sums the open corners of a 5 x 5 window round each corner of the cell.
constexpr int kNormalWindow = 2;
// Two corners each way from the nearest one, so GetWallRepulsion looks at 5 x 5 = 25 corners.
constexpr int kRepulsionReach = 2;
constexpr float kRepulsionStrength = 8.0f;

Vector2 Normalized(Vector2 v)
{
    v.Normalize();
    return v;
}

// Null when the level has no main grid; the callers here check for it and then treat the level as
// having no walls.
const TileGrid* MainGrid(const Level& level)
{
    return level.GetMainGrid();
}

// Corner (j, i), column first, is the right-bottom corner of cell (j, i), hence the + 1: with cell
// size 1 and no offset, corner (0, 0) lies at (1, 1).
Vector2 CornerPoint(const TileGrid& grid, int j, int i)
{
    const float size = grid.GetCellSize();
    return {float(grid.GetOffsetX() + j + 1) * size, float(grid.GetOffsetY() + i + 1) * size};
}

bool IsSolidCorner(const TileGrid& grid, int j, int i)
{
    return grid.GetCornerOrEmpty(j, i) != 0;
}

// A side is open when the neighbour on that side is an empty corner of the corner range.
bool IsOpenSide(const TileGrid& grid, int j, int i)
{
    // A neighbour beyond the corner range counts as closed, not open, so PushCircleOutOfCornerBox
    // never pushes a circle out through a face on that side.
    return grid.IsInCornerRange(j, i) && grid.GetCornerOrEmpty(j, i) == 0;
}

// One obstacle met during ResolveCircleCollision. The normal points from the obstacle towards the
// circle; the blocker is set just for a pass-through blocker that is pushing, and stays null for
// walls, solid blockers and houses.
struct Contact {
    Vector2 normal;
    Blocker* blocker = nullptr;
};

// The contacts of one ResolveCircleCollision call, in the order they were met, in a fixed array so
// that nothing is allocated.
class ContactList {
public:
    void Add(const Vector2& normal, Blocker* blocker)
    {
        if (m_count < kMaxContacts)
            m_contacts[size_t(m_count++)] = {normal, blocker};
    }
    bool IsEmpty() const { return m_count == 0; }
    // Must not be called on an empty list: the index would be -1. Once the list is full this stays
    // the eighth normal, whatever was met after it.
    const Vector2& LastNormal() const { return m_contacts[size_t(m_count - 1)].normal; }

    // The first pair in recording order that squeezes, when one of the two is a pushing blocker.
    Blocker* FindCrusher() const
    {
        for (int i = 0; i < m_count; ++i) {
            for (int j = i + 1; j < m_count; ++j) {
                const Contact& a = m_contacts[size_t(i)];
                const Contact& b = m_contacts[size_t(j)];
                // Normals (0, 1) and (0, -1) have the dot product -1 and squeeze; (1, 0) and (0,
                // 1) give 0 and do not. When both contacts carry a blocker, the one met earlier is
                // named.
                if ((a.blocker || b.blocker) && a.normal.Dot(b.normal) < kOpposedNormals)
                    return a.blocker ? a.blocker : b.blocker;
            }
        }
        return nullptr;
    }

private:
    std::array<Contact, kMaxContacts> m_contacts;
    int m_count = 0;
};

// The corner-box shape of one cell: which of its corners are solid.
struct CellCorners {
    bool leftTop, rightTop, leftBottom, rightBottom;
};

CellCorners CornersOfCell(const TileGrid& grid, int x, int y)
{
    // A corner carries the index of the cell it is the right-bottom of, so cell (3, 4) has the
    // corners (2, 3), (3, 3), (2, 4) and (3, 4).
    return {IsSolidCorner(grid, x - 1, y - 1), IsSolidCorner(grid, x, y - 1), IsSolidCorner(grid, x - 1, y),
            IsSolidCorner(grid, x, y)};
}

Vector2 CellMin(const TileGrid& grid, int x, int y)
{
    const float size = grid.GetCellSize();
    return {float(grid.GetOffsetX() + x) * size, float(grid.GetOffsetY() + y) * size};
}

// Only a diagonal wall blocks inside a cell: "\" (left-top and right-bottom solid, the others
// empty) or "/" (right-top and left-bottom). Cells on the grid's rim never block.
bool IsSegmentBlockedInCell(const TileGrid& grid, int x, int y, const Vector2& p, const Vector2& q)
{
    // On a grid 10 cells wide this leaves the columns 1 to 8, whose four corners have indices from
    // 0 to 8.
    if (x < 1 || x > grid.GetWidth() - 2 || y < 1 || y > grid.GetHeight() - 2)
        return false;
    const CellCorners c = CornersOfCell(grid, x, y);
    const Vector2 origin = CellMin(grid, x, y);
    const Vector2 a = p - origin;
    const Vector2 b = q - origin;
    // The "\" diagonal is the line x = y in the cell's own coordinates, and it blocks when the two
    // points lie on different sides. From (0.2, 0.6) to (0.7, 0.3) the tests give true and false,
    // so the way is blocked. A point on the line counts with the left-bottom side.
    if (c.leftTop && c.rightBottom && !c.rightTop && !c.leftBottom)
        return (a.x <= a.y) != (b.x <= b.y);
    if (c.rightTop && c.leftBottom && !c.leftTop && !c.rightBottom) {
        const float size = grid.GetCellSize();
        // The "/" diagonal is the line x + y = size. With size 1, (0.2, 0.3) lies before it (0.3 <
        // 0.8) and (0.7, 0.6) past it (0.6 >= 0.3), so that move is blocked.
        return (a.y >= size - a.x) != (b.y >= size - b.x);
    }
    return false;
}

// Cuts the segment to the box (both ends kept when inside); false when it misses the box.
bool ClipSegment(const Qel::Aabb2& box, Vector2& a, Vector2& b)
{
    // The part of the segment inside the box runs from t0 to t1, as fractions of the way from a to
    // b. Each of the four edges narrows it: with a box from 0 to 10 on both axes, a move from (-5,
    // 5) to (5, 5) gives t0 = 0.5 at the left edge and keeps t1 = 1, so it starts at (0, 5).
    float t0 = 0.0f;
    float t1 = 1.0f;
    const Vector2 d = b - a;
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {a.x - box.min.x, box.max.x - a.x, a.y - box.min.y, box.max.y - a.y};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this edge: it sets no limit when it is on the inner side
        // and misses the box otherwise. This also keeps the division below from dividing by zero.
        if (p[k] == 0.0f) {
            if (!(q[k] >= 0.0f))
                return false;
            continue;
        }
        const float t = q[k] / p[k];
        // A negative p means the segment enters across this edge, which can just raise t0; a
        // positive one means it leaves, which can just lower t1.
        if (p[k] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (!(t0 <= t1))
        return false;
    // Both new ends are measured from the old a, so it is copied before a is overwritten. An end
    // already inside is left untouched and picks up no rounding.
    const Vector2 start = a;
    if (t0 > 0.0f)
        a = start + d * t0;
    if (t1 < 1.0f)
        b = start + d * t1;
    return true;
}

// Follows the segment from cell to cell and returns true at the first obstacle. Within a cell a
// diagonal wall can block, tested on the stretch from entry to exit; between cells the shared edge
// blocks when both of its corners are solid.
bool IsCellBlockedWalk(const TileGrid& grid, Vector2 a, Vector2 b)
{
    // A position that is not a number has no way to walk.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return false;
    // Outside the grid nothing blocks, so the walk only needs the part of the move over it; that
    // also bounds the walk by the grid's size for moves from far away.
    const float size = grid.GetCellSize();
    const Qel::Aabb2 gridBox(float(grid.GetOffsetX()) * size, float(grid.GetOffsetY()) * size,
                             float(grid.GetOffsetX() + grid.GetWidth()) * size,
                             float(grid.GetOffsetY() + grid.GetHeight()) * size);
    if (!ClipSegment(gridBox, a, b))
        return false;
    Qel::IntVector2 cell = grid.WorldToCell(a.x, a.y);
    const Qel::IntVector2 target = grid.WorldToCell(b.x, b.y);
    // A move within one cell crosses no edge, so the diagonal test is enough. Past this check a
    // and b differ, and the direction below has a length to normalize.
    if (cell == target)
        return IsSegmentBlockedInCell(grid, cell.x, cell.y, a, b);

    const Vector2 direction = Normalized(b - a);
    // A straight walk crosses exactly as many cell sides as the cells lie apart; rounding at a
    // corner may cost a step more. A walk that goes on past that has lost its way.
    const int64_t steps = int64_t(std::llabs(int64_t(target.x) - cell.x)) + std::llabs(int64_t(target.y) - cell.y) + 2;
    Vector2 point = a;
    for (int64_t step = 0; cell != target; ++step) {
        // A walk from cell (2, 3) to (5, 1) has 3 + 2 + 2 = 7 steps. Running out of them counts as
        // blocked, which also ends a walk that has stepped past its target.
        if (step >= steps)
            return true;
        const Vector2 min = CellMin(grid, cell.x, cell.y);
        const Qel::Aabb2 square(min, min + Vector2(size, size));
        // Stays RectNoSide until a side is found; a walk without an exit side ends in the default
        // case and counts as blocked.
        int side = RectNoSide;
        const Vector2 exit = IntersectRayWithRect(point, direction, square, &side);
        // The diagonal is tested before the edge, since the move meets the inside of the cell
        // first.
        if (IsSegmentBlockedInCell(grid, cell.x, cell.y, point, exit))
            return true;
        Qel::IntVector2 first;
        Qel::IntVector2 second;
        // Here i is the column and j the row, the other way round from CornerPoint and the loops
        // over corners.
        const int i = cell.x;
        const int j = cell.y;
        switch (side) {
        // Each case names the two corners that end the crossed edge, then moves on to the next
        // cell. For cell (3, 4) the left edge lies between the corners (2, 3) and (2, 4). The
        // corners are taken from i and j, so changing cell does not disturb them.
        case RectLeft:
            first = {i - 1, j - 1};
            second = {i - 1, j};
            --cell.x;
            break;
        case RectTop:
            first = {i - 1, j - 1};
            second = {i, j - 1};
            --cell.y;
            break;
        case RectRight:
            first = {i, j - 1};
            second = {i, j};
            ++cell.x;
            break;
        case RectBottom:
            first = {i - 1, j};
            second = {i, j};
            ++cell.y;
            break;
        default:
            Qel::Trace("SIDE_UNDEFINED in MovementBlockedByGrid!\n");
            return true;
        }
        // A fully solid edge cannot be crossed.
        if (IsSolidCorner(grid, first.x, first.y) && IsSolidCorner(grid, second.x, second.y))
            return true;
        // The next cell is entered where this one was left, so its diagonal test gets just the
        // stretch inside it.
        point = exit;
    }
    // The loop ends on entering the target cell, whose stretch up to b has not been tested yet.
    return IsSegmentBlockedInCell(grid, target.x, target.y, point, b);
}

Qel::PlatformRenderer& Renderer()
{
    return Qel::RendererSubsystem::Get();
}

// The box a circle at the position covers.
Qel::Aabb2 CircleBox(const Vector2& position, float radius)
{
    return {position - Vector2(radius, radius), position + Vector2(radius, radius)};
}

// Visits, in the blocker list's order, the blockers that may touch the circle as it is pushed
// about; visit(Blocker&) runs for each.
template <class Visit>
void VisitBlockersNear(const Level& level, const Vector2& position, float radius, Visit visit)
{
    // The box comes from a function over a reference to the position, so each call gives it at the
    // circle's present place, after the pushes made so far. The visitor returns true because no
    // blocker ends this visit early.
    level.GetSpatialIndex().VisitBlockers([&] { return CircleBox(position, radius); },
                                          [&](Blocker& blocker) {
                                              visit(blocker);
                                              return true;
                                          });
}

} // namespace

// Point tests --------------------------------------------------------------------------------------

bool IsPointBlockedInGrid(float x, float y, const TileGrid& grid, TileRenderer& renderer, Vector2* normal)
{
    const Qel::IntVector2 cell = grid.WorldToCell(x, y);
    // Outside the grid nothing blocks, and the check must come before the row of codes is
    // addressed.
    if (cell.x < 0 || cell.x >= grid.GetWidth() || cell.y < 0 || cell.y >= grid.GetHeight())
        return false;
    const Vector2 local = Vector2(x, y) - CellMin(grid, cell.x, cell.y);
    // A row holds LayerCount codes for each cell, one cell after another, so cell x begins at x *
    // LayerCount.
    const uint16_t* codes = grid.GetCodeRow(cell.y) + size_t(cell.x) * TileGrid::LayerCount;
    for (int layer = 0; layer < TileGrid::LayerCount; ++layer) {
        const Qel::Graphic* piece = renderer.GetTileGraphic(codes[layer]);
        // HitTest gets the point in world units from the cell's corner, while the shape normal
        // wants it as a fraction of the cell, hence the scaling below. The normal is written just
        // on a hit and comes from all layers together, not from the piece that was hit.
        if (piece && piece->HitTest(local)) {
            if (normal)
                *normal = GetTileShapeNormal(codes, local.x * grid.GetInvCellSize(), local.y * grid.GetInvCellSize());
            return true;
        }
    }
    return false;
}

// Without a main grid or its tile renderer no point is blocked, and the normal keeps the caller's
// value.
bool IsPointBlocked(float x, float y, const Level& level, Vector2* normal)
{
    const TileGrid* grid = MainGrid(level);
    TileRenderer* renderer = level.GetMainTileRenderer();
    if (!grid || !renderer)
        return false;
    return IsPointBlockedInGrid(x, y, *grid, *renderer, normal);
}

Vector2 GetTileShapeNormal(const uint16_t* cellCodes, float a, float b)
{
    // The layers' shapes are joined into one mask of solid corners: 1 is left-top, 2 right-top, 4
    // left-bottom, 8 right-bottom. A layer without a tileset adds nothing. Shapes 1 and 2 on two
    // layers make 3, a solid upper side, whose normal (0, 1) points down.
    int mask = 0;
    for (int layer = 0; layer < TileGrid::LayerCount; ++layer)
        if (TileGrid::GetTilesetIndex(cellCodes[layer]) != 0)
            mask |= TileGrid::GetShape(cellCodes[layer]);
    // With one solid corner the normal points away from it; with two on one side, straight off
    // that side; with three, towards the open corner.
    switch (mask) {
    case 1: return Normalized({a, b});
    case 2: return Normalized({a - 1.0f, b});
    case 3: return {0.0f, 1.0f};
    case 4: return Normalized({a, b - 1.0f});
    case 5: return {1.0f, 0.0f};
    // The two diagonal shapes, 6 and 9, have an open corner on each side of the wall, so the
    // point's side decides. For 6 at (0.8, 0.6) the sum 1.4 is past the diagonal and the normal
    // points to the right-bottom corner, along (0.2, 0.4).
    case 6: return a + b > 1.0f ? Normalized({1.0f - a, 1.0f - b}) : Normalized({-a, -b});
    case 7: return Normalized({1.0f - a, 1.0f - b});
    case 8: return Normalized({a - 1.0f, b - 1.0f});
    case 9: return a > b ? Normalized({1.0f - a, -b}) : Normalized({-a, 1.0f - b});
    case 10: return {-1.0f, 0.0f};
    case 11: return Normalized({-a, 1.0f - b});
    case 12: return {0.0f, -1.0f};
    case 13: return Normalized({1.0f - a, -b});
    case 14: return Normalized({-a, -b});
    // With no corner solid, or all four, there is no direction to prefer.
    default: return {0.0f, 0.0f};
    }
}

// The shape normal of the cell under the point, whether or not a tile piece is hit there, unlike
// IsPointBlocked. Zero without a grid and outside it.
Vector2 GetGridNormal(float x, float y, const Level& level)
{
    const TileGrid* grid = MainGrid(level);
    if (!grid)
        return {};
    const Qel::IntVector2 cell = grid->WorldToCell(x, y);
    if (cell.x < 0 || cell.x >= grid->GetWidth() || cell.y < 0 || cell.y >= grid->GetHeight())
        return {};
    const Vector2 local = (Vector2(x, y) - CellMin(*grid, cell.x, cell.y)) * grid->GetInvCellSize();
    return GetTileShapeNormal(grid->GetCodeRow(cell.y) + size_t(cell.x) * TileGrid::LayerCount, local.x, local.y);
}

// Circle pushing -----------------------------------------------------------------------------------

bool PushCircleOutOfCornerBox(const Qel::Aabb2& box, Vector2& position, float radius, Vector2& normal, bool topOpen,
                              bool bottomOpen, bool leftOpen, bool rightOpen)
{
    const float x = position.x;
    const float y = position.y;
    // Off a corner whose two sides are open the box is round.
    const Vector2* corner = nullptr;
    // Left-top, right-top, left-bottom, right-bottom, the order in which the tests below pick
    // them.
    const Vector2 corners[4] = {box.min, {box.max.x, box.min.y}, {box.min.x, box.max.y}, box.max};
    // A corner is round just when both sides meeting there are open. Beside a solid neighbour the
    // circle is left to the face test, so it does not catch on the joint between two boxes of a
    // straight wall.
    if (topOpen && leftOpen && x < box.min.x && y < box.min.y)
        corner = &corners[0];
    else if (topOpen && rightOpen && x > box.max.x && y < box.min.y)
        corner = &corners[1];
    else if (bottomOpen && leftOpen && x < box.min.x && y > box.max.y)
        corner = &corners[2];
    else if (bottomOpen && rightOpen && x > box.max.x && y > box.max.y)
        corner = &corners[3];
    if (corner) {
        // The centre lies strictly beyond the corner on both axes, so d is not zero and has a
        // direction. With the corner at (0, 0), radius 1 and the centre at (-0.3, -0.4), the
        // normal is (-0.6, -0.8) and the centre moves out to that point.
        const Vector2 d = position - *corner;
        if (d.GetSquaredLength() > radius * radius)
            return false;
        normal = Normalized(d);
        position = *corner + normal * radius;
        return true;
    }

    // Otherwise out through the open face it is least deep behind.
    const Vector2 center = box.GetCenter();
    // Growing the box by the radius lets the circle be treated as a point from here on.
    const Vector2 half = box.GetSize() * 0.5f + Vector2(radius, radius);
    const Vector2 candidates[4] = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
    // A face can be used when it is open and the circle is on its side of the centre. A circle
    // exactly at the centre has no such face and is not moved.
    const bool usable[4] = {topOpen && y < center.y, bottomOpen && y > center.y, leftOpen && x < center.x,
                            rightOpen && x > center.x};
    const Vector2* best = nullptr;
    float bestDepth = -9999.0f;
    for (int k = 0; k < 4; ++k) {
        if (!usable[k])
            continue;
        const Vector2& n = candidates[k];
        const Vector2 face = center + Vector2(n.x * half.x, n.y * half.y);
        // Negative behind the face, so the greatest value is the shallowest. With a half size of
        // 0.51, radius 0.2 and the circle at (0.1, -0.6) from the centre, the top face gives -0.11
        // and the right one -0.61; the circle goes up by 0.11 to -0.71.
        const float depth = n.Dot(position - face);
        if (depth > bestDepth) {
            bestDepth = depth;
            best = &candidates[k];
        }
    }
    // A depth of zero or more means the circle is already clear of that face. Position and normal
    // are then left alone.
    if (!best || !(bestDepth < 0.0f))
        return false;
    position -= *best * bestDepth;
    normal = *best;
    return true;
}

// Moves the position straight away from the centre until it is combinedRadius off: with radius 2
// around (0, 0), a position of (0, 1) becomes (0, 2) with normal (0, 1). Circles that just touch
// do not count, and then nothing is written.
bool PushCircleOutOfCircle(float centerX, float centerY, Vector2& position, float combinedRadius, Vector2& normal)
{
    const Vector2 center(centerX, centerY);
    const Vector2 d = position - center;
    if (!(combinedRadius * combinedRadius > d.GetSquaredLength()))
        return false;
    normal = Normalized(d);
    position = center + normal * combinedRadius;
    return true;
}

// The blocker's box is asked for before its circle, and one that gives neither shape collides with
// nothing. A blocker's box has no solid neighbours as a corner box has, so its four sides are
// open.
bool CollideCircleWithBlocker(const Blocker& blocker, Vector2& position, float radius, Vector2& normal)
{
    Qel::Aabb2 box;
    if (blocker.GetBox(box))
        return PushCircleOutOfCornerBox(box, position, radius, normal, true, true, true, true);
    Vector2 center;
    float circleRadius = 0.0f;
    if (blocker.GetCircle(center, circleRadius))
        return PushCircleOutOfCircle(center.x, center.y, position, circleRadius + radius, normal);
    return false;
}

// Pushes the circle out of the corner boxes, then the solid blockers, then, just when a crusher is
// asked for, the pass-through blockers. Each push starts from where the last one left the circle.
// The normal is that of the last contact and is left alone when there was none.
bool CollideCircleWithTiles(Vector2& position, float radius, Vector2& normal, const Level& level, Blocker** crusher)
{
    bool touched = false;
    if (crusher)
        *crusher = nullptr;
    if (const TileGrid* grid = MainGrid(level)) {
        const float reach = grid->GetCellSize() + radius;
        const Qel::IntVector2 from = grid->WorldToCell(position.x - reach, position.y - reach);
        const Qel::IntVector2 to = grid->WorldToCorner(position.x + reach, position.y + reach);
        const int firstJ = std::max(from.x, 0);
        const int firstI = std::max(from.y, 0);
        // Corner j lies on the right side of cell j, so a grid 10 cells wide has its last inner
        // corner at 8.
        const int lastJ = std::min(to.x, grid->GetWidth() - 2);
        const int lastI = std::min(to.y, grid->GetHeight() - 2);
        const float half = kCornerBoxHalf * grid->GetCellSize();
        for (int i = firstI; i <= lastI; ++i) {
            for (int j = firstJ; j <= lastJ; ++j) {
                const uint8_t index = grid->GetCornerOrEmpty(j, i);
                if (index == 0)
                    continue;
                const Tileset* tileset = GetTilesetByIndex(index);
                // The tileset's margin is added to the circle instead of the box, which keeps the
                // walls that much farther away and rounds their open corners wider. A corner
                // without a tileset gets no margin.
                const float rounding = tileset ? tileset->GetCollisionMarginInCells() * grid->GetCellSize() : 0.0f;
                const Vector2 point = CornerPoint(*grid, j, i);
                const Qel::Aabb2 box(point - Vector2(half, half), point + Vector2(half, half));
                // The sides go in the order top, bottom, left, right. A face shared with a solid
                // neighbour is closed, so the circle is never pushed from one solid box into the
                // next.
                if (PushCircleOutOfCornerBox(box, position, radius + rounding, normal, IsOpenSide(*grid, j, i - 1),
                                             IsOpenSide(*grid, j, i + 1), IsOpenSide(*grid, j - 1, i),
                                             IsOpenSide(*grid, j + 1, i)))
                    touched = true;
            }
        }
    }

    VisitBlockersNear(level, position, radius, [&](Blocker& blocker) {
        if (!blocker.IsPassThrough() && CollideCircleWithBlocker(blocker, position, radius, normal))
            touched = true;
    });

    // A caller that passes no crusher lets the circle move freely through pass-through blockers.
    if (crusher) {
        bool previousPushed = false;
        VisitBlockersNear(level, position, radius, [&](Blocker& blocker) {
            Vector2 n;
            if (!blocker.IsPassThrough() || !CollideCircleWithBlocker(blocker, position, radius, n))
                return;
            Vector2 motion;
            blocker.GetMotion(motion);
            // The normal points from the blocker to the circle, so a positive product means the
            // blocker is closing in on it.
            const bool pushes = motion.Dot(n) > kPushingMotion;
            // A contact is compared with the one just before it, not with each earlier one as
            // FindCrusher does. Under a ceiling with normal (0, 1), a blocker rising with normal
            // (0, -1) gives -1 and is the crusher. Testing touched first matters: before any
            // contact the normal is still the caller's.
            if (touched && (pushes || previousPushed) && normal.Dot(n) < kOpposedNormals)
                *crusher = &blocker;
            normal = n;
            touched = true;
            previousPushed = pushes;
        });
    }
    return touched;
}

namespace {

// The directions of ProbeCircleAgainstTiles' samples, the same for every probe: worked out once
// rather than sixteen sines and cosines a probe, and probes run several times a frame for every
// swimmer.
const std::array<Vector2, kProbeSamples>& ProbeDirections()
{
    static const std::array<Vector2, kProbeSamples> directions = [] {
        std::array<Vector2, kProbeSamples> out;
        for (int k = 0; k < kProbeSamples; ++k) {
            const double angle = double(k) * 2.0 * M_PI / kProbeSamples;
            out[size_t(k)] = Vector2(float(std::cos(angle)), float(std::sin(angle)));
        }
        return out;
    }();
    return directions;
}

// Whether any of ProbeCircleAgainstTiles' samples is blocked: the same answer, found at the first
// blocked sample.
bool AnyProbeBlocked(float x, float y, float radius, const Level& level)
{
    const TileGrid* grid = MainGrid(level);
    TileRenderer* renderer = level.GetMainTileRenderer();
    if (!grid || !renderer)
        return false;
    for (const Vector2& direction : ProbeDirections()) {
        const Vector2 offset(radius * direction.x, radius * direction.y);
        if (IsPointBlockedInGrid(x + offset.x, y + offset.y, *grid, *renderer))
            return true;
    }
    return false;
}

} // namespace

// Adds up the directions away from the blocked samples on the circle's rim: with the samples at 0
// and 90 degrees blocked the normal is about (-0.71, -0.71). When they are blocked all round, the
// offsets cancel out and the normal tells little. The normal is zero when nothing is blocked.
bool ProbeCircleAgainstTiles(float x, float y, float radius, Vector2& normal, const Level& level)
{
    normal = Vector2();
    const TileGrid* grid = MainGrid(level);
    TileRenderer* renderer = level.GetMainTileRenderer();
    if (!grid || !renderer)
        return false;
    Vector2 away;
    bool blocked = false;
    for (const Vector2& direction : ProbeDirections()) {
        const Vector2 offset(radius * direction.x, radius * direction.y);
        if (IsPointBlockedInGrid(x + offset.x, y + offset.y, *grid, *renderer)) {
            away -= offset;
            blocked = true;
        }
    }
    if (blocked)
        normal = Normalized(away);
    return blocked;
}

// Moves the circle from its old place to a free one near the wanted position. The passes run in a
// fixed order: walls, solid blockers, houses, then pass-through blockers when a crusher is asked
// for. Their contacts are gathered in one list, which gives the returned normal and the crusher.
bool ResolveCircleCollision(GameObject* mover, float oldX, float oldY, Vector2& position, float radius,
                            Vector2& normal, const Level& level, Blocker** crusher, bool* touchedWall)
{
    if (crusher)
        *crusher = nullptr;
    if (touchedWall)
        *touchedWall = false;
    ContactList contacts;
    const Vector2 old(oldX, oldY);

    Vector2 n;
    if (ProbeCircleAgainstTiles(position.x, position.y, radius, n, level)) {
        // Slide along the wall, then step out along its normal until the circle is free.
        Vector2 d = position - old;
        // Negative when the move goes into the wall; just that part is taken out. A move of (1, 1)
        // against the normal (0, -1) gives -1 and becomes (1, 0), while a move away from the wall
        // stays whole.
        const float into = d.Dot(n);
        if (into < 0.0f)
            d -= n * into;
        bool free = false;
        for (int i = 0; i < kWallEscapeTries && !free; ++i) {
            // Each try is worked out afresh from the old place, so the steps do not add up.
            position = old + d + n * (float(i) * kWallEscapeStep);
            free = !AnyProbeBlocked(position.x, position.y, radius, level);
        }
        // No free place within reach: the move is given up, yet it still counts as a wall contact.
        if (!free)
            position = old;
        contacts.Add(n, nullptr);
        if (touchedWall)
            *touchedWall = true;
    }

    VisitBlockersNear(level, position, radius, [&](Blocker& blocker) {
        // Recorded without a blocker: a solid blocker is never named as the crusher, but its
        // normal can be the other side of a squeeze.
        if (!blocker.IsPassThrough() && CollideCircleWithBlocker(blocker, position, radius, n))
            contacts.Add(n, nullptr);
    });

    // A house's circle lies off its position: the houses near the circle's centre moved by that.
    const Vector2 houseReach(std::fabs(radius + kHouseRadius), std::fabs(radius + kHouseRadius));
    // A circle centre is the house's position minus the offset, so the offset is added to search
    // by the houses' positions. The position is read at each call, after the pushes made so far.
    const auto houseArea = [&] {
        return Qel::Aabb2(position + kHouseCenterOffset - houseReach, position + kHouseCenterOffset + houseReach);
    };
    level.GetSpatialIndex().VisitHouses(houseArea, [&](FriendsHouse& near) {
        FriendsHouse* house = &near;
        if (house->IsFilled())
            return true;
        const Vector2 center = house->GetPosition() - kHouseCenterOffset;
        const float reach = radius + kHouseRadius;
        if (!((position - center).GetSquaredLength() < reach * reach))
            return true;
        // The timer is restarted by whatever mover comes within reach, before the house is asked
        // whether it is solid or its door closed.
        house->SetClosedTimer(kHouseClosedTime);
        const Vector2 away = Normalized(position - center);
        // A solid house moves the circle out and counts as a contact. One with just its door
        // closed leaves the position alone and adds no contact; it pushes the avatar, and other
        // movers pass.
        if (house->IsSolid()) {
            position = center + away * reach;
            contacts.Add(away, nullptr);
        } else if (house->IsDoorClosed()) {
            if (auto* avatar = Qel::DynamicCast<Avatar>(mover))
                avatar->AddExternalPush(away * kHousePush);
        }
        return true;
    });

    if (crusher) {
        VisitBlockersNear(level, position, radius, [&](Blocker& blocker) {
            if (!blocker.IsPassThrough() || !CollideCircleWithBlocker(blocker, position, radius, n))
                return;
            Vector2 motion;
            blocker.GetMotion(motion);
            // The normal is recorded either way, so a blocker that is not pushing can still be the
            // far side of a squeeze by another one.
            contacts.Add(n, motion.Dot(n) > kPushingMotion ? &blocker : nullptr);
            // Pass-through blockers set this flag as tiles do; solid blockers and houses do not.
            if (touchedWall)
                *touchedWall = true;
        });
        *crusher = contacts.FindCrusher();
    }

    if (contacts.IsEmpty())
        return false;
    // The latest pass wins: a pass-through blocker's normal replaces a house's, which replaces a
    // solid blocker's, which replaces the wall's. Without a contact the caller's normal is left as
    // it was.
    normal = contacts.LastNormal();
    return true;
}

// Steering fields ----------------------------------------------------------------------------------

Vector2 GetSmoothWallNormal(float x, float y, const Level& level)
{
    const TileGrid* grid = MainGrid(level);
    if (!grid)
        return {};
    const Qel::IntVector2 v = grid->WorldToCorner(x, y);
    // Corners v - 2 .. v + 3 on both axes: the windows of the cell's four corners.
    constexpr int kSpan = 2 * kNormalWindow + 2;
    // The four 5 x 5 windows overlap within 6 x 6 corners, so reading these once takes 36 lookups
    // instead of 100.
    bool empty[kSpan][kSpan];
    for (int row = 0; row < kSpan; ++row)
        for (int column = 0; column < kSpan; ++column)
            empty[row][column] = !IsSolidCorner(*grid, v.x - kNormalWindow + column, v.y - kNormalWindow + row);
    // Sums the offsets from one corner to the open corners around it, which points towards open
    // space. If just the two columns to its right are open, the sum is 5 * (1 + 2) = 15 to the
    // right and 0 down. A window wholly open or wholly solid sums to zero.
    auto openSum = [&](int cornerX, int cornerY) {
        Vector2 sum;
        for (int dy = -kNormalWindow; dy <= kNormalWindow; ++dy)
            for (int dx = -kNormalWindow; dx <= kNormalWindow; ++dx)
                if (empty[kNormalWindow + cornerY + dy][kNormalWindow + cornerX + dx])
                    sum += Vector2(float(dx), float(dy));
        return sum;
    };
    const Vector2 leftTop = openSum(0, 0);
    const Vector2 rightTop = openSum(1, 0);
    const Vector2 leftBottom = openSum(0, 1);
    const Vector2 rightBottom = openSum(1, 1);
    // How far the point lies into its cell, from 0 to 1. The floor keeps this right for negative
    // coordinates: -0.25 cells gives 0.75.
    const float fx = x * grid->GetInvCellSize() - std::floor(x * grid->GetInvCellSize());
    const float fy = y * grid->GetInvCellSize() - std::floor(y * grid->GetInvCellSize());
    // Blending the four sums by the place in the cell lets the field change without jumps as the
    // point moves. The result is not normalized, so its length varies with how open the
    // surroundings are.
    const Vector2 top = leftTop.Lerp(rightTop, fx);
    const Vector2 bottom = leftBottom.Lerp(rightBottom, fx);
    return top.Lerp(bottom, fy);
}

// Adds a push away from each solid corner near the point. A corner pushes with 8 / (distance cubed
// + 1): 4 at one unit, about 0.89 at two. The + 1 bounds it at 8 and avoids a division by zero
// close to the corner.
Vector2 GetWallRepulsion(float x, float y, const Level& level)
{
    const TileGrid* grid = MainGrid(level);
    if (!grid)
        return {};
    const Vector2 point(x, y);
    const Qel::IntVector2 nearest = grid->NearestCorner(x, y);
    Vector2 push;
    for (int i = nearest.y - kRepulsionReach; i <= nearest.y + kRepulsionReach; ++i) {
        for (int j = nearest.x - kRepulsionReach; j <= nearest.x + kRepulsionReach; ++j) {
            if (!IsSolidCorner(*grid, j, i))
                continue;
            const Vector2 toCorner = CornerPoint(*grid, j, i) - point;
            const float distance = toCorner.GetLength();
            // A point on the corner itself has no direction away from it.
            push -= Normalized(toCorner) * (kRepulsionStrength / (distance * distance * distance + 1.0f));
        }
    }
    return push;
}

// Velocity helpers ---------------------------------------------------------------------------------

float RemoveNormalComponent(Vector2& velocity, const Vector2& normal, float factor)
{
    // Velocity (3, 4) against the normal (0, -1) gives s = -4 with factor 1 and becomes (3, 0),
    // sliding along the surface; with factor 2 it becomes (3, -4) and bounces. A velocity away
    // from the surface is unchanged, and its positive s is still returned.
    const float s = velocity.Dot(normal) * factor;
    if (s < 0.0f)
        velocity -= normal * s;
    return s;
}

// Treats the offset from the plane as RemoveNormalComponent treats a velocity. With normal (0, -1)
// and a plane through (0, 5), the point (2, 6) has s = -1 and moves to (2, 5) with factor 1. A
// negative result means the point was behind the plane.
float PushOutOfPlane(Vector2& point, const Vector2& normal, const Vector2& planePoint, float factor)
{
    Vector2 v = point - planePoint;
    const float s = RemoveNormalComponent(v, normal, factor);
    point = planePoint + v;
    return s;
}

// Line test ----------------------------------------------------------------------------------------

bool SegmentIntersectsBox(const Qel::Aabb2& box, const Vector2& a, const Vector2& b)
{
    // Both ends beyond the same side of the box: no contact, whatever the slope.
    if ((a.x < box.min.x && b.x < box.min.x) || (a.x > box.max.x && b.x > box.max.x) ||
        (a.y < box.min.y && b.y < box.min.y) || (a.y > box.max.y && b.y > box.max.y))
        return false;
    const Vector2 d = b - a;
    const Vector2 corners[4] = {box.min, {box.max.x, box.min.y}, {box.min.x, box.max.y}, box.max};
    int positive = 0;
    for (const Vector2& corner : corners) {
        const Vector2 e = corner - a;
        // The sign of the cross product tells on which side of the segment's line the corner lies.
        if (d.x * e.y - d.y * e.x > 0.0f)
            ++positive;
    }
    // The line meets the box when corners lie on both sides of it. For a box from (0, 0) to (1, 1)
    // and a level line at 0.5, two corners are positive. A segment of no length gives 0 and so
    // never intersects.
    return positive != 0 && positive != 4;
}

// Tests the blockers near the segment first and walks the grid just when none of them is in the
// way. Without a main grid the blockers alone decide.
bool MovementBlockedByGrid(float fromX, float fromY, float toX, float toY, const Level& level)
{
    const Vector2 a(fromX, fromY);
    const Vector2 b(toX, toY);
    // A blocker's box grown by the sight margin: the search box is the segment's grown as much.
    const Qel::Aabb2 reach(std::min(a.x, b.x) - kBlockerSightMargin.x, std::min(a.y, b.y) - kBlockerSightMargin.y,
                           std::max(a.x, b.x) + kBlockerSightMargin.x, std::max(a.y, b.y) + kBlockerSightMargin.y);
    bool blocked = false;
    level.GetSpatialIndex().VisitBlockers([&] { return reach; }, [&](Blocker& blocker) {
        Qel::Aabb2 box;
        // Pass-through blockers, and those without a box, do not stand in the way here.
        if (blocker.IsPassThrough() || !blocker.GetBox(box))
            return true;
        box.Inflate(kBlockerSightMargin);
        blocked = SegmentIntersectsBox(box, a, b);
        // Returning false ends the visit at the first hit, so a later blocker cannot set the flag
        // back to false.
        return !blocked;
    });
    if (blocked)
        return true;
    const TileGrid* grid = MainGrid(level);
    return grid && IsCellBlockedWalk(*grid, a, b);
}

// Debug drawing --------------------------------------------------------------------------------------

namespace {

constexpr float kThinLine = Pixels::ToGameUnits(2.0f);
constexpr float kThickLine = Pixels::ToGameUnits(5.0f);
constexpr int kCircleSegments = 20;
constexpr uint32_t kWallColour = 0xFFFFFFFFu;
constexpr uint32_t kBlockerColour = 0xFFFF8000u;
constexpr uint32_t kSightColour = 0x80FF8000u;
constexpr uint32_t kHouseColour = 0xFF00FFFFu;

void DrawLine(const Vector2& a, const Vector2& b, uint32_t colour, float width)
{
    Renderer().DrawVector2d(a, b, Qel::Color(colour), Qel::Color(colour), width);
}

void DrawBox(const Qel::Aabb2& box, uint32_t colour)
{
    const Vector2 rt(box.max.x, box.min.y);
    const Vector2 lb(box.min.x, box.max.y);
    DrawLine(box.min, rt, colour, kThinLine);
    DrawLine(rt, box.max, colour, kThinLine);
    DrawLine(box.max, lb, colour, kThinLine);
    DrawLine(lb, box.min, colour, kThinLine);
}

} // namespace

// Draws each open face where PushCircleOutOfCornerBox holds the centre of a circle of that radius,
// so closed faces show as gaps. The lines are as long as the box's sides; the round corners are
// left out.
void DrawDebugCornerBox(const Qel::Aabb2& box, float radius, bool topOpen, bool bottomOpen, bool leftOpen,
                        bool rightOpen)
{
    const Qel::Aabb2 outer(box.min - Vector2(radius, radius), box.max + Vector2(radius, radius));
    if (topOpen)
        DrawLine({box.min.x, outer.min.y}, {box.max.x, outer.min.y}, kWallColour, kThinLine);
    if (bottomOpen)
        DrawLine({box.min.x, outer.max.y}, {box.max.x, outer.max.y}, kWallColour, kThinLine);
    if (leftOpen)
        DrawLine({outer.min.x, box.min.y}, {outer.min.x, box.max.y}, kWallColour, kThinLine);
    if (rightOpen)
        DrawLine({outer.max.x, box.min.y}, {outer.max.x, box.max.y}, kWallColour, kThinLine);
}

void DrawDebugCircle(const Vector2& center, float radius, uint32_t colour)
{
    Renderer().DrawCircle2d(center, radius, Qel::Color(colour), kCircleSegments);
}

void DrawDebugLine(const Vector2& a, const Vector2& b, uint32_t colour)
{
    DrawLine(a, b, colour, kThinLine);
}

void DrawDebugText(const Qel::Aabb2& box, const std::string& text, float size)
{
    // Without the font system (a tool, a test) there is no text to draw.
    if (!Qel::FontSubsystem::GetIfExists())
        return;
    Renderer().DrawTextDefaultFont(box, Qel::Utf8ToUtf16(text), Qel::Color(0xFFFFFFFFu), size, 1, 1, 0.0f);
}

void DrawCollisionDebug(const Qel::IntAabb2& cells, const Level& level)
{
    if (const TileGrid* grid = MainGrid(level)) {
        // Clipped to the grid with both ends included: on a grid 10 cells wide the columns run
        // from 0 to 9.
        const Qel::IntAabb2 range =
            cells.Intersection(Qel::IntAabb2(0, 0, grid->GetWidth() - 1, grid->GetHeight() - 1));
        for (int y = range.min.y; y <= range.max.y; ++y) {
            for (int x = range.min.x; x <= range.max.x; ++x) {
                // The edges from this corner to its right and lower neighbours.
                if (IsSolidCorner(*grid, x, y)) {
                    const Vector2 point = CornerPoint(*grid, x, y);
                    // Each corner draws just towards its right and lower neighbours, so no edge is
                    // drawn twice. These are the edges that IsCellBlockedWalk refuses to cross.
                    if (IsSolidCorner(*grid, x + 1, y))
                        DrawLine(point, CornerPoint(*grid, x + 1, y), kWallColour, kThickLine);
                    if (IsSolidCorner(*grid, x, y + 1))
                        DrawLine(point, CornerPoint(*grid, x, y + 1), kWallColour, kThickLine);
                }
                const CellCorners c = CornersOfCell(*grid, x, y);
                const Vector2 min = CellMin(*grid, x, y);
                const Vector2 max = min + Vector2(grid->GetCellSize(), grid->GetCellSize());
                // The same two corner patterns that IsSegmentBlockedInCell treats as diagonal
                // walls.
                if (c.leftTop && c.rightBottom && !c.rightTop && !c.leftBottom)
                    DrawLine(min, max, kWallColour, kThickLine);
                else if (c.rightTop && c.leftBottom && !c.leftTop && !c.rightBottom)
                    DrawLine({max.x, min.y}, {min.x, max.y}, kWallColour, kThickLine);
            }
        }
    }
    for (const auto& entry : level.GetBlockers()) {
        const Blocker* blocker = entry.item;
        if (!blocker)
            continue;
        Qel::Aabb2 box;
        Vector2 center;
        float radius = 0.0f;
        if (blocker->GetBox(box)) {
            DrawBox(box, kBlockerColour);
            if (!blocker->IsPassThrough()) {
                // The box is grown in place after its true outline is drawn. The second outline is
                // the one MovementBlockedByGrid tests, so pass-through blockers have none.
                box.Inflate(kBlockerSightMargin);
                DrawBox(box, kSightColour);
            }
        } else if (blocker->GetCircle(center, radius)) {
            DrawDebugCircle(center, radius, kBlockerColour);
        }
    }
    for (const auto& entry : level.GetHouses()) {
        // Drawn with the centre and radius that ResolveCircleCollision uses, and just while the
        // door is closed.
        if (entry.item->IsDoorClosed())
            DrawDebugCircle(entry.item->GetPosition() - kHouseCenterOffset, kHouseRadius, kHouseColour);
    }
}
