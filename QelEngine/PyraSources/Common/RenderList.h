#pragma once
// Draw items gathered from the actor tree and grouped into batches by texture, draw mode and blend
// mode, so that each batch binds its state once. Batches before the cursor are never joined, so
// items keep their submission order between batches drawn in different states. Nodes live in
// the scrap memory, items a run of them at a time.

#include "QelEngine/Common/RenderState.h"

#include <new>
#include <type_traits>

namespace Qel {

class Actor;
class PlatformRenderer;
class ScrapMemory;
class Texture;

class RenderList {
public:
    struct Item {
        RenderState state;
        Actor* actor = nullptr;
        float depth = 0.0f;
        Item* next = nullptr;
    };

    struct Batch {
        Item* first = nullptr;
        Item* last = nullptr;
        Texture* texture = nullptr;
        int drawMode = 0;
        int blendMode = 0;
        Batch* next = nullptr;
    };

    RenderList();
    explicit RenderList(ScrapMemory& scrap);
    ~RenderList();
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // Adds an item for the actor with the list's current depth (see the class comment).
    void Add(Actor* actor, const RenderState& state, Texture* texture, int drawMode, int blendMode)
    {
        // Most items join the batch at the cursor: the one the item before them joined.
        Batch* batch = m_cursor;
        if (batch && m_spareItems != m_spareEnd && batch->texture == texture &&
            (!texture || (batch->drawMode == drawMode && batch->blendMode == blendMode))) {
            Item* item = new (m_spareItems++) Item{state, actor, m_depth, nullptr};
            batch->last->next = item;
            batch->last = item;
            m_restart = false;
            return;
        }
        AddSearching(actor, state, texture, drawMode, blendMode);
    }

    // Starts a new submission over the batches kept: restart flag set, cursor at the first batch,
    // depth 0.
    void Restart();
    // Empties the list (giving its nodes back) and restarts it.
    void Clear();

    float GetDepth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    const Batch* GetFirstBatch() const { return m_first; }
    bool IsRestarting() const { return m_restart; }

    // Draws the batches in order: binds each batch's texture and blend factors once, then renders
    // each of its items with render(Actor* actor, const RenderState& state, float depth).
    template <class Render>
    void Draw(PlatformRenderer& renderer, const Render& render) const
    {
        for (const Batch* batch = m_first; batch; batch = batch->next) {
            BindBatch(renderer, *batch);
            for (const Item* item = batch->first; item; item = item->next)
                render(item->actor, item->state, item->depth);
        }
    }

private:
    // Items are taken from the scrap memory this many at a time.
    static constexpr int ItemsPerRun = 64;
    // Nodes are given back by giving back the scrap memory they lie in, not one by one.
    static_assert(std::is_trivially_destructible_v<Item> && std::is_trivially_destructible_v<Batch>);

    // Add past the batch at the cursor, or when a new run of items is to be taken.
    void AddSearching(Actor* actor, const RenderState& state, Texture* texture, int drawMode, int blendMode);
    Item* NewItem(Actor* actor, const RenderState& state);
    Batch* NewBatch(Texture* texture, int drawMode, int blendMode, Item* item);
    void BindBatch(PlatformRenderer& renderer, const Batch& batch) const;

    ScrapMemory& m_scrap;
    Batch* m_first = nullptr;
    Batch* m_cursor = nullptr;
    float m_depth = 0.0f;
    bool m_restart = true;
    Item* m_spareItems = nullptr; // of the last run taken, not yet used, up to m_spareEnd
    Item* m_spareEnd = nullptr;
    int m_scrapUses = 0; // the runs and batches taken from the scrap memory
};

} // namespace Qel
