/*
 * Sorts the level's objects into a grid of buckets, one layer per kind, so that a search reads the
 * buckets near a place and not a whole list. Prepare brings a layer up to date before a search: it
 * rebuilds it when the list or the grid has changed, and otherwise rereads its items unless
 * tracking vouches for them. While tracking is on, Refresh reports single objects that have
 * changed. Items keep the order of the level's list, so a lower index means earlier in that list.
 * Buckets only narrow the candidates down, and the exact test on live values comes afterwards.
 */
#include "src/Game/LevelSpatialIndex.h"

#include "src/Common/TileGrid.h"
#include "src/Game/Blocker.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/GenericCreature.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/TailAttackedObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Qel::Aabb2;
using Qel::Vector2;

// A bucket spans four by four cells, two by two for the layers of points (creatures, houses),
// which crowd more; a grid wider or taller than 256 buckets gets larger ones.
constexpr int kBucketCells = 4;
constexpr int kPointBucketCells = 2;
constexpr int kMostBucketsPerAxis = 256;

// Areas are widened by this much (plus a little for large coordinates) so that the rounding of
// the exact tests never finds a contact just outside them.
float Slack(const Aabb2& box)
{
    // At a largest coordinate of 1000 the slack is 0.01 + 0.01 = 0.02. An infinite coordinate gets
    // the fixed part only, since subtracting an infinite slack from it would give not-a-number.
    const float largest = std::max(std::max(std::fabs(box.min.x), std::fabs(box.max.x)),
                                   std::max(std::fabs(box.min.y), std::fabs(box.max.y)));
    return 0.01f + (std::isfinite(largest) ? largest * 1e-5f : 0.0f);
}

// The box with its corners in order, widened by its slack.
Aabb2 Widened(const Aabb2& box)
{
    // A box handed over with its corners swapped would otherwise seem to overlap nothing.
    Aabb2 sorted(std::min(box.min.x, box.max.x), std::min(box.min.y, box.max.y), std::max(box.min.x, box.max.x),
                 std::max(box.min.y, box.max.y));
    const float slack = Slack(sorted);
    sorted.min -= Vector2(slack, slack);
    sorted.max += Vector2(slack, slack);
    return sorted;
}

// Written so that a value that is not a number overlaps everything.
bool Overlaps(const Aabb2& a, const Aabb2& b)
{
    return !(a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y);
}

// Bucket coordinates of a position measured in buckets, clamped to 0..count-1; not a number
// gives the first bucket for a lower bound and the last for an upper one.
int LowerBucket(float v, int count)
{
    if (!(v > 0.0f))
        return 0;
    if (!(v < float(count)))
        return count - 1;
    // Only values between 0 and count get here, so the cast cannot overflow and cutting off the
    // fraction rounds down: 3.7 gives bucket 3.
    return int(v);
}

int UpperBucket(float v, int count)
{
    // The two tests stand in the opposite order to LowerBucket. Not-a-number fails both
    // comparisons, so whichever comes first decides, and together the two functions then span the
    // whole axis.
    if (!(v < float(count)))
        return count - 1;
    if (!(v > 0.0f))
        return 0;
    return int(v);
}

} // namespace

// Gives each layer its one bucket, so that bucket 0 exists before any grid has been read.
LevelSpatialIndex::LevelSpatialIndex(const Level& level) : m_level(level)
{
    for (Layer& layer : m_layers)
        layer.buckets.resize(1);
}

// Objects may have moved unreported while tracking was off, so any switch makes each layer reread
// its items once at its next Prepare.
void LevelSpatialIndex::SetTracking(bool tracking)
{
    m_tracking = tracking;
    for (Layer& layer : m_layers)
        layer.stale = true;
}

// Rereads one object in each layer that holds it. Without tracking there is nothing to do, because
// Prepare then rereads the items anyway; an object that was never filed is ignored.
void LevelSpatialIndex::Refresh(const GameObject* object)
{
    if (!m_tracking || m_slots.empty())
        return;
    const auto found = m_slots.find(object);
    if (found == m_slots.end())
        return;
    // Copied: a reread files, it does not change the slots.
    const Slots slots = found->second;
    for (uint32_t k = 0; k < KindCount; ++k) {
        const auto kind = Kind(k);
        const Layer& layer = m_layers[kind];
        // A layer that is stale or whose list has changed is left out: its next Prepare goes over
        // it as a whole, and its indices may no longer match the list.
        if (slots.index[k] != NoSlot && !layer.stale && layer.version == ListVersion(kind))
            Reread(kind, slots.index[k]);
    }
}

// Returns the first attractor in list order whose circle holds the point, not the nearest one.
// Buckets are not kept in list order, so the lowest matching index is tracked across them.
const RoamAttractor* LevelSpatialIndex::FindAttractorAround(const Vector2& point)
{
    Prepare(AttractorKind);
    const Layer& layer = m_layers[AttractorKind];
    // An ordinary point falls into a single bucket. That is enough, because each attractor is
    // filed in all the buckets its circle reaches.
    const BucketRange range = RangeOf(layer, Aabb2(point, point));
    uint32_t best = std::numeric_limits<uint32_t>::max();
    for (int y = range.firstY; y <= range.lastY; ++y) {
        for (int x = range.firstX; x <= range.lastX; ++x) {
            for (const Filed& filed : layer.buckets[size_t(y * layer.columns + x)]) {
                const uint32_t index = filed.index;
                // Cannot improve on the match already found, so the distance test is spared.
                if (index >= best)
                    continue;
                // The lookup's own test on the live values.
                const auto* attractor = static_cast<const RoamAttractor*>(layer.items[index].object);
                const float radius = attractor->GetAttractRadius();
                // Compares squares to avoid a root. A point exactly on the edge is outside, and so
                // a radius of zero attracts nothing.
                if ((attractor->GetPosition() - point).GetSquaredLength() < radius * radius)
                    best = index;
            }
        }
    }
    // With no match best is still the largest uint32_t, which lies past the end of the items and
    // gives null.
    return best < layer.items.size() ? static_cast<const RoamAttractor*>(layer.items[best].object) : nullptr;
}

// Must run before the layer is searched. It does the least that is needed: nothing for a tracked
// layer that is current, a reread of the items when only their positions may have changed, a
// rebuild when the list differs, and a rebuild of all layers when the grid differs.
void LevelSpatialIndex::Prepare(Kind kind)
{
    Layer& layer = m_layers[kind];
    const bool sameList = layer.version == ListVersion(kind);
    if (m_tracking && !layer.stale && sameList)
        return;
    // Bucket numbers follow from the grid's size and origin, so a new layout makes the filing of
    // all layers wrong, not just that of the one asked for.
    if (!SameLayout()) {
        ReadLayout();
        for (uint32_t k = 0; k < KindCount; ++k)
            Rebuild(Kind(k));
    } else if (!sameList) {
        Rebuild(kind);
    } else {
        // ReadArea only ever raises this value. Resetting it before a full reread is what lets it
        // shrink again after a large creature has become smaller.
        if (kind == GenericKind)
            m_largestGenericRadius = 0.0f;
        for (uint32_t i = 0; i < layer.items.size(); ++i)
            Reread(kind, i);
    }
    layer.stale = false;
}

// The pointer alone is not enough: the same grid may have been resized, or a new one may sit at
// the old address, so the copied measures are compared too. No grid before and none now is the
// same layout.
bool LevelSpatialIndex::SameLayout() const
{
    const TileGrid* grid = m_level.GetMainGrid();
    if (grid != m_grid)
        return false;
    return !grid || (grid->GetWidth() == m_gridWidth && grid->GetHeight() == m_gridHeight &&
                     grid->GetOffsetX() == m_gridOffsetX && grid->GetOffsetY() == m_gridOffsetY &&
                     grid->GetCellSize() == m_gridCellSize);
}

// A version that differs from the one stored in the layer shows that the list has changed, without
// comparing its items. The default case is GenericKind.
uint64_t LevelSpatialIndex::ListVersion(Kind kind) const
{
    const Level& level = m_level;
    switch (kind) {
    case BlockerKind: return level.GetBlockers().GetVersion();
    case AttractorKind: return level.GetRoamAttractors().GetVersion();
    case EnemyKind: return level.GetEnemies().GetVersion();
    case FriendKind: return level.GetFriends().GetVersion();
    case HouseKind: return level.GetHouses().GetVersion();
    case TailTargetKind: return level.GetTailAttackTargets().GetVersion();
    default: return level.GetGenericCreatures().GetVersion();
    }
}

// Starts from one bucket per layer, so that the early returns for a missing or unusable grid still
// leave a valid layout; searches then simply go through all items. The buckets themselves are not
// resized here, so a Rebuild of each layer has to follow.
void LevelSpatialIndex::ReadLayout()
{
    const TileGrid* grid = m_level.GetMainGrid();
    m_grid = grid;
    m_columns = 1;
    m_rows = 1;
    m_origin = Vector2(0.0f, 0.0f);
    for (Layer& layer : m_layers) {
        layer.columns = 1;
        layer.rows = 1;
        layer.inverseBucketSize = 0.0f;
    }
    if (!grid)
        return;
    m_gridWidth = grid->GetWidth();
    m_gridHeight = grid->GetHeight();
    m_gridOffsetX = grid->GetOffsetX();
    m_gridOffsetY = grid->GetOffsetY();
    m_gridCellSize = grid->GetCellSize();
    const float cell = m_gridCellSize;
    // Written as a negation so that a cell size of not-a-number is refused as well.
    if (!(cell > 0.0f) || !std::isfinite(cell) || m_gridWidth <= 0 || m_gridHeight <= 0)
        return;
    const int largest = std::max(m_gridWidth, m_gridHeight);
    m_origin = Vector2(float(m_gridOffsetX) * cell, float(m_gridOffsetY) * cell);
    for (uint32_t k = 0; k < KindCount; ++k) {
        Layer& layer = m_layers[k];
        const bool points = k != BlockerKind && k != AttractorKind;
        // The division rounds up. A grid 600 cells wide needs at least 3 cells per bucket to stay
        // within 256: point layers go from 2 to 3 and get 200 columns, the others keep 4 and get
        // 150. At 2000 cells all layers use 8, which gives 250 columns.
        const int bucketCells = std::max(points ? kPointBucketCells : kBucketCells,
                                         (largest + kMostBucketsPerAxis - 1) / kMostBucketsPerAxis);
        // Rounds up so that a partly filled bucket at the edge is kept: 10 cells in buckets of 4
        // give 3 columns.
        layer.columns = (m_gridWidth + bucketCells - 1) / bucketCells;
        layer.rows = (m_gridHeight + bucketCells - 1) / bucketCells;
        layer.inverseBucketSize = 1.0f / (float(bucketCells) * cell);
    }
    m_columns = m_layers[BlockerKind].columns;
    m_rows = m_layers[BlockerKind].rows;
}

// Drops the layer's old slots, then reads the level's list again in order. The buckets are emptied
// and sized to the current layout before the first item is added, because add files it at once.
void LevelSpatialIndex::Rebuild(Kind kind)
{
    Layer& layer = m_layers[kind];
    // The items of the old list may be gone: their pointers are only keys here.
    for (const Item& item : layer.items) {
        const auto found = m_slots.find(item.object);
        if (found == m_slots.end())
            continue;
        // The same object may be in other layers too, so its entry goes only when no kind refers
        // to it any more.
        found->second.index[kind] = NoSlot;
        const uint32_t* index = found->second.index;
        if (std::all_of(index, index + KindCount, [](uint32_t slot) { return slot == NoSlot; }))
            m_slots.erase(found);
    }
    layer.items.clear();
    ++layer.changes;
    if (kind == GenericKind)
        m_largestGenericRadius = 0.0f;
    layer.buckets.assign(size_t(layer.columns) * size_t(layer.rows), {});
    layer.version = ListVersion(kind);
    auto add = [&](GameObject* object) {
        const auto index = uint32_t(layer.items.size());
        // A null object still takes a place, which keeps the item indices equal to the positions
        // in the level's list.
        layer.items.push_back(Item{object, {}, {}});
        if (object) {
            m_slots[object].index[kind] = index;
            object->m_inSpatialIndex = true;
        }
        // A new item is not in any bucket yet, so Reread sees its range change and files it.
        Reread(kind, index);
    };
    const Level& level = m_level;
    switch (kind) {
    case BlockerKind:
        for (const auto& entry : level.GetBlockers())
            add(entry.item);
        break;
    case AttractorKind:
        for (const auto& entry : level.GetRoamAttractors())
            add(entry.item);
        break;
    case EnemyKind:
        for (const auto& entry : level.GetEnemies())
            add(entry.item);
        break;
    case FriendKind:
        for (const auto& entry : level.GetFriends())
            add(entry.item);
        break;
    case HouseKind:
        for (const auto& entry : level.GetHouses())
            add(entry.item);
        break;
    case TailTargetKind:
        for (const auto& entry : level.GetTailAttackTargets())
            add(entry.item);
        break;
    default:
        for (const auto& entry : level.GetGenericCreatures())
            add(entry.item);
        break;
    }
}

// Gives the widened area under which an object is filed, or false when it has none and searches
// should not meet it. The casts are unchecked: the object must come from the list of the given
// kind.
bool LevelSpatialIndex::ReadArea(Kind kind, const GameObject& object, Aabb2& area)
{
    if (kind == EnemyKind || kind == FriendKind || kind == HouseKind || kind == TailTargetKind) {
        area = Widened(Aabb2(object.GetPosition(), object.GetPosition()));
        return true;
    }
    if (kind == GenericKind) {
        // Filed as a point at its steering position. The radius is not part of the area; only the
        // largest one seen is kept, beside the layer.
        const auto& creature = static_cast<const GenericCreature&>(object);
        const Vector2& position = creature.GetSteeringPosition();
        const float radius = std::fabs(creature.GetRadius());
        if (radius > m_largestGenericRadius)
            m_largestGenericRadius = radius;
        area = Widened(Aabb2(position, position));
        return true;
    }
    if (kind == AttractorKind) {
        const float radius = std::fabs(static_cast<const RoamAttractor&>(object).GetAttractRadius());
        const Vector2 reach(radius, radius);
        area = Widened(Aabb2(object.GetPosition() - reach, object.GetPosition() + reach));
        return true;
    }
    // A box is preferred, then the square around a circle. A blocker that offers neither is not
    // filed.
    const auto& blocker = static_cast<const Blocker&>(object);
    Aabb2 box;
    if (blocker.GetBox(box)) {
        area = Widened(box);
        return true;
    }
    Vector2 center;
    float radius = 0.0f;
    if (blocker.GetCircle(center, radius)) {
        const Vector2 reach(std::fabs(radius), std::fabs(radius));
        area = Widened(Aabb2(center - reach, center + reach));
        return true;
    }
    return false;
}

// Turns an area into the first and last bucket on each axis. With the origin at 0, cells of size 1
// and four cells per bucket, x from 3.9 to 8.2 becomes 0.975 to 2.05, which is columns 0 to 2.
// Positions off the grid are clamped to the edge buckets, so objects out there are still filed and
// found.
LevelSpatialIndex::BucketRange LevelSpatialIndex::RangeOf(const Layer& layer, const Aabb2& area) const
{
    const int columns = layer.columns, rows = layer.rows;
    if (columns == 1 && rows == 1)
        return {0, 0, 0, 0};
    const float s = layer.inverseBucketSize;
    return {LowerBucket((area.min.x - m_origin.x) * s, columns), LowerBucket((area.min.y - m_origin.y) * s, rows),
            UpperBucket((area.max.x - m_origin.x) * s, columns), UpperBucket((area.max.y - m_origin.y) * s, rows)};
}

// Brings one item up to date at the least cost. If its buckets change it is moved, if only its
// area changes the copies in its buckets are overwritten, and if nothing changes the buckets are
// left alone. An item without an object or an area gets the empty range and is in no bucket.
void LevelSpatialIndex::Reread(Kind kind, uint32_t index)
{
    Layer& layer = m_layers[kind];
    ++layer.changes;
    Item& item = layer.items[index];
    Aabb2 area;
    const bool hasArea = item.object && ReadArea(kind, *item.object, area);
    const BucketRange range = hasArea ? RangeOf(layer, area) : BucketRange();
    if (range != item.buckets) {
        // The old range is needed to find the old entries, so item.buckets is overwritten only
        // after they are gone.
        Unfile(layer, index, item.buckets);
        File(layer, index, range, area);
        item.buckets = range;
    } else if (std::memcmp(&area, &item.area, sizeof area) != 0) {
        Update(layer, index, range, area);
    }
    item.area = area;
}

// Each entry carries a copy of the area, so that Gather can test it without going to the item. The
// copies have to be kept in step, which is the work of Update.
void LevelSpatialIndex::File(Layer& layer, uint32_t index, const BucketRange& range, const Aabb2& area)
{
    for (int y = range.firstY; y <= range.lastY; ++y)
        for (int x = range.firstX; x <= range.lastX; ++x)
            layer.buckets[size_t(y * layer.columns + x)].push_back({index, area});
}

// The range must be the one the item is filed under. An item has one entry per bucket, so the
// search of a bucket ends at the first hit.
void LevelSpatialIndex::Update(Layer& layer, uint32_t index, const BucketRange& range, const Aabb2& area)
{
    for (int y = range.firstY; y <= range.lastY; ++y) {
        for (int x = range.firstX; x <= range.lastX; ++x) {
            for (Filed& filed : layer.buckets[size_t(y * layer.columns + x)]) {
                if (filed.index == index) {
                    filed.area = area;
                    break;
                }
            }
        }
    }
}

// Fills the gap with the bucket's last entry rather than shifting the rest. This gives up the
// order within the bucket, so readers must not rely on it.
void LevelSpatialIndex::Unfile(Layer& layer, uint32_t index, const BucketRange& range)
{
    for (int y = range.firstY; y <= range.lastY; ++y) {
        for (int x = range.firstX; x <= range.lastX; ++x) {
            std::vector<Filed>& bucket = layer.buckets[size_t(y * layer.columns + x)];
            const auto found =
                std::find_if(bucket.begin(), bucket.end(), [index](const Filed& filed) { return filed.index == index; });
            if (found != bucket.end()) {
                *found = bucket.back();
                bucket.pop_back();
            }
        }
    }
}

// Collects the items whose filed areas overlap the box, in list order and without repeats. Only
// indices above after are taken, so a caller can carry on behind an item it has dealt with, and -1
// takes all. It does not bring the layer up to date itself; Prepare has to come first.
void LevelSpatialIndex::Gather(Kind kind, const Aabb2& box, int32_t after, std::vector<uint32_t>& met) const
{
    met.clear();
    const Layer& layer = m_layers[kind];
    const Aabb2 area = Widened(box);
    const BucketRange range = RangeOf(layer, area);
    for (int y = range.firstY; y <= range.lastY; ++y) {
        for (int x = range.firstX; x <= range.lastX; ++x) {
            for (const Filed& filed : layer.buckets[size_t(y * layer.columns + x)]) {
                // Both sides are widened to 64 bits: compared as unsigned 32-bit values, an after
                // of -1 would become the largest number and shut out each item.
                if (int64_t(filed.index) > int64_t(after) && Overlaps(filed.area, area))
                    met.push_back(filed.index);
            }
        }
    }
    // Restores the list order that the buckets do not keep, and brings repeats side by side, as
    // std::unique needs.
    std::sort(met.begin(), met.end());
    // An item that spans several buckets is met in each.
    if (range.firstX != range.lastX || range.firstY != range.lastY)
        met.erase(std::unique(met.begin(), met.end()), met.end());
}

bool LevelSpatialIndex::SameBox(const Aabb2& a, const Aabb2& b)
{
    // Bit for bit, so that a box of not-a-number is the same box again.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Hands out scratch lists like a stack, so that a search started inside another gets a list of its
// own and the memory is used again. The depth has to be lowered again after use. A list may still
// hold old entries; Gather clears the one it is given.
std::vector<uint32_t>& LevelSpatialIndex::BorrowList()
{
    if (m_scratchDepth == m_scratch.size())
        m_scratch.emplace_back();
    return m_scratch[m_scratchDepth++];
}

// The index must come from the layer as it stands now, since a rebuild may put another object in
// its place. Neither the range nor the type is checked, here or in the accessors below.
Blocker* LevelSpatialIndex::BlockerAt(int32_t index) const
{
    return static_cast<Blocker*>(m_layers[BlockerKind].items[size_t(index)].object);
}

// The kind must be one whose list holds creatures, because the cast relies on it.
Creature* LevelSpatialIndex::CreatureAt(Kind kind, int32_t index) const
{
    return static_cast<Creature*>(m_layers[kind].items[size_t(index)].object);
}

FriendsHouse* LevelSpatialIndex::HouseAt(int32_t index) const
{
    return static_cast<FriendsHouse*>(m_layers[HouseKind].items[size_t(index)].object);
}

TailAttackedObject* LevelSpatialIndex::TailTargetAt(int32_t index) const
{
    return static_cast<TailAttackedObject*>(m_layers[TailTargetKind].items[size_t(index)].object);
}

// Gives the object as its own class, the same cast that ReadArea relies on for this layer.
GenericCreature* LevelSpatialIndex::GenericAt(int32_t index) const
{
    return static_cast<GenericCreature*>(m_layers[GenericKind].items[size_t(index)].object);
}
