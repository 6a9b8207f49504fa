/*
 * Builds a linked list of batches, each a linked list of items, out of scrap memory. Add takes the
 * quick path at the cursor and otherwise calls AddSearching, which looks only from the cursor
 * onwards and so never puts an item behind one submitted earlier in the same pass. Restart begins
 * another pass over the kept batches, while Clear also gives the memory back.
 */
#include "QelEngine/PyraSources/Common/RenderList.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/ScrapMemory.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <new>
#include <utility>

namespace Qel {

RenderList::RenderList() : RenderList(ScrapMemory::Global())
{
}

RenderList::RenderList(ScrapMemory& scrap) : m_scrap(scrap)
{
}

RenderList::~RenderList()
{
    Clear();
}

RenderList::Item* RenderList::NewItem(Actor* actor, const RenderState& state)
{
    // Items come from runs of 64, and each run counts as one use however many are filled.
    if (m_spareItems == m_spareEnd) {
        m_spareItems = static_cast<Item*>(m_scrap.Allocate(sizeof(Item) * ItemsPerRun));
        m_spareEnd = m_spareItems + ItemsPerRun;
        ++m_scrapUses;
    }
    auto* item = new (m_spareItems++) Item;
    item->state = state;
    item->actor = actor;
    item->depth = m_depth;
    return item;
}

RenderList::Batch* RenderList::NewBatch(Texture* texture, int drawMode, int blendMode, Item* item)
{
    auto* batch = new (m_scrap.Allocate(sizeof(Batch))) Batch;
    ++m_scrapUses;
    batch->texture = texture;
    batch->drawMode = drawMode;
    batch->blendMode = blendMode;
    batch->first = item;
    batch->last = item;
    return batch;
}

void RenderList::AddSearching(Actor* actor, const RenderState& state, Texture* texture, int drawMode, int blendMode)
{
    for (Batch* batch = m_cursor; batch; batch = batch->next) {
        if (batch->texture != texture)
            continue;
        // Untextured items join whatever their modes; the batch keeps those of its first item.
        if (texture && (batch->drawMode != drawMode || batch->blendMode != blendMode))
            continue;
        Item* item = NewItem(actor, state);
        batch->last->next = item;
        batch->last = item;
        m_cursor = batch;
        m_restart = false;
        return;
    }
    // Nothing has been placed since the restart, so the new batch goes in front of the kept ones.
    if (m_restart) {
        Batch* batch = NewBatch(texture, drawMode, blendMode, NewItem(actor, state));
        batch->next = m_first;
        m_first = batch;
        m_cursor = batch;
        m_restart = false;
        return;
    }
    // An empty list always has the restart flag set, so a cursor exists by now.
    if (!m_cursor)
        AssertionFailed("Common\\RenderList", 54);
    Batch* batch = NewBatch(texture, drawMode, blendMode, NewItem(actor, state));
    batch->next = m_cursor->next;
    m_cursor->next = batch;
    m_cursor = batch;
}

void RenderList::Restart()
{
    m_cursor = m_first;
    m_restart = true;
    m_depth = 0.0f;
}

void RenderList::Clear()
{
    // The exchange zeroes the count, so clearing twice releases nothing twice.
    m_scrap.Release(std::exchange(m_scrapUses, 0));
    // The spare items lay in the released memory and must not be handed out again.
    m_spareItems = m_spareEnd = nullptr;
    m_first = nullptr;
    Restart();
}

void RenderList::BindBatch(PlatformRenderer& renderer, const Batch& batch) const
{
    renderer.SetCurrentTexture(batch.texture, 0);
    const BlendFactors factors = GetBlendFactors(static_cast<BlendMode>(batch.blendMode));
    renderer.SetBlendFactors(factors.source, factors.destination);
}

} // namespace Qel
