#pragma once
// Where the level's blockers, roam attractors, enemies, friends, houses, tail-attack targets and
// generic creatures are: uniform grids of buckets over the main tile grid's cells (four by four
// cells a bucket for blockers and attractors, two by two for the layers of points), each bucket
// listing the items whose area reaches into it, so that a collision test or a neighbour lookup
// visits what lies near a point instead of every item of the level's lists. A blocker's area is its box or the box
// round its circle, an attractor's the box round its attract circle, a creature's, a house's and a
// tail-attack target's its position, a generic creature's its steering position.
// Without a main tile grid there is one bucket. Points and areas off the grid fall into the
// buckets on its rim.
//
// The index only narrows the search: every answer is decided on the items' live values, in the
// order of the level's lists, so it is the answer a walk over the whole list gives. For that the
// areas it keeps must be current:
// - a list that changed (its version moved on) is read anew at its next query;
// - an item it holds tells it of every SetPosition;
// - while the level updates its objects it is tracking: it reads everything at the start of the
//   update, and each item again after that item's own Update. An object that changes another
//   item's box, circle or attract radius (not its position) during the update calls Refresh with
//   that item (a creature's radius and a generic creature's steering position tell it
//   themselves);
// - outside the update every query first reads the items of its list again (anyone may have
//   changed them since), re-filing only those whose area changed.
// World units, y pointing down.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <unordered_map>
#include <vector>

class Blocker;
class Creature;
class FriendsHouse;
class GameObject;
class GenericCreature;
class Level;
class RoamAttractor;
class TailAttackedObject;
class TileGrid;

class LevelSpatialIndex {
public:
    explicit LevelSpatialIndex(const Level& level);
    LevelSpatialIndex(const LevelSpatialIndex&) = delete;
    LevelSpatialIndex& operator=(const LevelSpatialIndex&) = delete;

    // Tracking starts with everything read anew at the next query; see above.
    void SetTracking(bool tracking);
    bool IsTracking() const { return m_tracking; }
    // Reads the object's area again when the index holds it.
    void Refresh(const GameObject* object);

    // Visits, in the blocker list's order, the blockers whose area meets the box that area()
    // returns at the time: a visit that moves what the box is made from makes the rest be looked
    // for in the new box. visit(Blocker&) returns false to stop.
    template <class AreaFunction, class VisitFunction>
    void VisitBlockers(AreaFunction area, VisitFunction visit)
    {
        Prepare(BlockerKind);
        VisitItems(BlockerKind, area, [&](int32_t k) { return visit(*BlockerAt(k)); });
    }

    // Visits, in the list's order, the enemies (or friends) whose position lies within reach of
    // the point along both axes; the caller measures the distance. visit(Creature&) returns false
    // to stop.
    template <class VisitFunction>
    void VisitCreaturesNear(bool friends, const Qel::Vector2& point, float reach, VisitFunction visit)
    {
        const Kind kind = friends ? FriendKind : EnemyKind;
        Prepare(kind);
        const Qel::Aabb2 box = Around(point, reach);
        VisitItems(kind, [&] { return box; }, [&](int32_t k) { return visit(*CreatureAt(kind, k)); });
    }

    // Visits, in the house list's order, the houses whose position lies in the box that area()
    // returns at the time (as VisitBlockers). visit(FriendsHouse&) returns false to stop.
    template <class AreaFunction, class VisitFunction>
    void VisitHouses(AreaFunction area, VisitFunction visit)
    {
        Prepare(HouseKind);
        VisitItems(HouseKind, area, [&](int32_t k) { return visit(*HouseAt(k)); });
    }

    // Visits, in the list's order, the tail-attack targets whose position lies within reach of the
    // point along both axes. visit(TailAttackedObject&) returns false to stop.
    template <class VisitFunction>
    void VisitTailAttackTargetsNear(const Qel::Vector2& point, float reach, VisitFunction visit)
    {
        Prepare(TailTargetKind);
        const Qel::Aabb2 box = Around(point, reach);
        VisitItems(TailTargetKind, [&] { return box; }, [&](int32_t k) { return visit(*TailTargetAt(k)); });
    }

    // Visits, in the list's order, the generic creatures whose steering position lies within
    // reach + radiusFactor x their radius of the point along both axes (and maybe some further
    // off); the caller measures the distance. visit(GenericCreature&) returns false to stop.
    template <class VisitFunction>
    void VisitGenericCreaturesNear(const Qel::Vector2& point, float reach, float radiusFactor, VisitFunction visit)
    {
        Prepare(GenericKind);
        const Qel::Aabb2 box = Around(point, std::fabs(reach) + std::fabs(radiusFactor) * m_largestGenericRadius);
        VisitItems(GenericKind, [&] { return box; }, [&](int32_t k) { return visit(*GenericAt(k)); });
    }

    // The first roam attractor in list order whose attract radius holds the point (strictly
    // inside), or null.
    const RoamAttractor* FindAttractorAround(const Qel::Vector2& point);

    // The layout, for tests: the bucket count along each axis for the blockers and attractors
    // (the layers of points have smaller buckets on a grid of up to 512 cells a side).
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }

private:
    // The lists the index follows.
    enum Kind : uint32_t {
        BlockerKind,
        AttractorKind,
        EnemyKind,
        FriendKind,
        HouseKind,
        TailTargetKind,
        GenericKind,
        KindCount
    };
    // Where an object is held: its index in each layer, or NoSlot.
    static constexpr uint32_t NoSlot = ~0u;
    struct Slots {
        uint32_t index[KindCount];
        Slots() { std::fill(std::begin(index), std::end(index), NoSlot); }
    };

    // A rectangle of buckets, inclusive; empty when last < first.
    struct BucketRange {
        int firstX = 0, firstY = 0, lastX = -1, lastY = -1;
        bool operator==(const BucketRange&) const = default;
    };
    struct Filed {
        uint32_t index;
        Qel::Aabb2 area;
    };
    struct Item {
        GameObject* object = nullptr;
        BucketRange buckets;
        Qel::Aabb2 area;
    };
    struct Layer {
        std::vector<Item> items;
        // The buckets' layout: their count along each axis, and one over their side.
        int columns = 1, rows = 1;
        float inverseBucketSize = 0.0f;
        // Per bucket, the items filed there with their areas (copies, so that a search runs down
        // one array), in no particular order.
        std::vector<std::vector<Filed>> buckets;
        // The list's version the items were read from.
        uint64_t version = 0;
        // Counts the rereads and rebuilds, so that a visit knows when the filing may have changed.
        uint64_t changes = 0;
        bool stale = true;
    };

    // Reads the layer anew when its list changed, when stale or when not tracking.
    void Prepare(Kind kind);
    // Files the list's items anew.
    void Rebuild(Kind kind);
    // Whether the main grid is still the one the buckets were laid over.
    bool SameLayout() const;
    // Lays the buckets over the main grid; the layers are to be rebuilt.
    void ReadLayout();
    uint64_t ListVersion(Kind kind) const;
    // Reads the item's area and moves it between buckets when that changed.
    void Reread(Kind kind, uint32_t index);
    // False for an item that can meet nothing. A generic creature's radius counts towards the
    // largest.
    bool ReadArea(Kind kind, const GameObject& object, Qel::Aabb2& area);
    BucketRange RangeOf(const Layer& layer, const Qel::Aabb2& area) const;
    void File(Layer& layer, uint32_t index, const BucketRange& range, const Qel::Aabb2& area);
    // Writes the item's new area into the buckets it stays in.
    void Update(Layer& layer, uint32_t index, const BucketRange& range, const Qel::Aabb2& area);
    void Unfile(Layer& layer, uint32_t index, const BucketRange& range);

    // After Prepare: visits the layer's items whose area meets the box that area() returns at the
    // time, in list order. The items met are gathered once, and gathered again (after the last one
    // visited) when a visit changes the box or any item's filing.
    template <class AreaFunction, class VisitIndex>
    void VisitItems(Kind kind, AreaFunction area, VisitIndex visit)
    {
        const Layer& layer = m_layers[kind];
        // Most levels have no houses or tail-attack targets, and every mover asks.
        if (layer.items.empty())
            return;
        ScratchList scratch(*this);
        std::vector<uint32_t>& met = scratch.list;
        Qel::Aabb2 box = area();
        uint64_t changes = layer.changes;
        Gather(kind, box, -1, met);
        for (size_t i = 0; i < met.size(); ++i) {
            const uint32_t k = met[i];
            if (!visit(int32_t(k)))
                return;
            const Qel::Aabb2 now = area();
            if (!SameBox(now, box) || changes != layer.changes) {
                box = now;
                changes = layer.changes;
                Gather(kind, box, int32_t(k), met);
                i = size_t(-1);
            }
        }
    }
    // The indices after the one given of the items whose area meets the box, in order.
    void Gather(Kind kind, const Qel::Aabb2& box, int32_t after, std::vector<uint32_t>& met) const;
    static bool SameBox(const Qel::Aabb2& a, const Qel::Aabb2& b);
    // A list borrowed for one visit (visits may nest).
    struct ScratchList {
        explicit ScratchList(LevelSpatialIndex& index) : owner(index), list(index.BorrowList()) {}
        ~ScratchList() { --owner.m_scratchDepth; }
        ScratchList(const ScratchList&) = delete;
        ScratchList& operator=(const ScratchList&) = delete;
        LevelSpatialIndex& owner;
        std::vector<uint32_t>& list;
    };
    std::vector<uint32_t>& BorrowList();
    Blocker* BlockerAt(int32_t index) const;
    Creature* CreatureAt(Kind kind, int32_t index) const;
    FriendsHouse* HouseAt(int32_t index) const;
    TailAttackedObject* TailTargetAt(int32_t index) const;
    GenericCreature* GenericAt(int32_t index) const;
    static Qel::Aabb2 Around(const Qel::Vector2& point, float reach)
    {
        return Qel::Aabb2(point - Qel::Vector2(reach, reach), point + Qel::Vector2(reach, reach));
    }

    const Level& m_level;
    // The layout: the grid it was made for and its size.
    const TileGrid* m_grid = nullptr;
    int m_gridWidth = 0, m_gridHeight = 0, m_gridOffsetX = 0, m_gridOffsetY = 0;
    float m_gridCellSize = 0.0f;
    Qel::Vector2 m_origin{0.0f, 0.0f};
    // The blockers' bucket counts.
    int m_columns = 1, m_rows = 1;

    Layer m_layers[KindCount];
    // Where each object is held.
    std::unordered_map<const GameObject*, Slots> m_slots;
    // The largest radius (absolute) read from the generic creatures since their layer was read
    // whole; not a number never counts.
    float m_largestGenericRadius = 0.0f;
    bool m_tracking = false;
    // The lists visits borrow, by depth; a deque keeps them in place as it grows.
    std::deque<std::vector<uint32_t>> m_scratch;
    size_t m_scratchDepth = 0;
};
