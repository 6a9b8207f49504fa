#pragma once
// Draw items gathered from the actor tree and grouped into batches by texture, draw mode and blend
// mode, so that each batch binds its state once. Batches before the cursor are never joined, so
// items keep their submission order between batches drawn in different states. Nodes live in
// the scrap memory.

#include "QelEngine/Common/RenderState.h"

#include <functional>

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
    void Add(Actor* actor, const RenderState& state, Texture* texture, int drawMode, int blendMode);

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
    // each of its items.
    using ItemRenderer = std::function<void(Actor* actor, const RenderState& state, float depth)>;
    void Draw(PlatformRenderer& renderer, const ItemRenderer& render) const;

private:
    Item* NewItem(Actor* actor, const RenderState& state);
    Batch* NewBatch(Texture* texture, int drawMode, int blendMode, Item* item);

    ScrapMemory& m_scrap;
    Batch* m_first = nullptr;
    Batch* m_cursor = nullptr;
    float m_depth = 0.0f;
    bool m_restart = true;
};

} // namespace Qel
