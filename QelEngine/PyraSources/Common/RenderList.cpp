#include "QelEngine/PyraSources/Common/RenderList.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/ScrapMemory.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <new>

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
    auto* item = new (m_scrap.Allocate(sizeof(Item))) Item;
    item->state = state;
    item->actor = actor;
    item->depth = m_depth;
    return item;
}

RenderList::Batch* RenderList::NewBatch(Texture* texture, int drawMode, int blendMode, Item* item)
{
    auto* batch = new (m_scrap.Allocate(sizeof(Batch))) Batch;
    batch->texture = texture;
    batch->drawMode = drawMode;
    batch->blendMode = blendMode;
    batch->first = item;
    batch->last = item;
    return batch;
}

void RenderList::Add(Actor* actor, const RenderState& state, Texture* texture, int drawMode, int blendMode)
{
    for (Batch* batch = m_cursor; batch; batch = batch->next) {
        if (batch->texture != texture)
            continue;
        if (texture && (batch->drawMode != drawMode || batch->blendMode != blendMode))
            continue;
        Item* item = NewItem(actor, state);
        batch->last->next = item;
        batch->last = item;
        m_cursor = batch;
        m_restart = false;
        return;
    }
    if (m_restart) {
        Batch* batch = NewBatch(texture, drawMode, blendMode, NewItem(actor, state));
        batch->next = m_first;
        m_first = batch;
        m_cursor = batch;
        m_restart = false;
        return;
    }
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
    Batch* batch = m_first;
    while (batch) {
        Item* item = batch->first;
        while (item) {
            Item* next = item->next;
            item->~Item();
            m_scrap.Release();
            item = next;
        }
        Batch* next = batch->next;
        batch->~Batch();
        m_scrap.Release();
        batch = next;
    }
    m_first = nullptr;
    Restart();
}

void RenderList::Draw(PlatformRenderer& renderer, const ItemRenderer& render) const
{
    for (const Batch* batch = m_first; batch; batch = batch->next) {
        renderer.SetCurrentTexture(batch->texture, 0);
        const BlendFactors factors = GetBlendFactors(static_cast<BlendMode>(batch->blendMode));
        renderer.SetBlendFactors(factors.source, factors.destination);
        for (const Item* item = batch->first; item; item = item->next)
            render(item->actor, item->state, item->depth);
    }
}

} // namespace Qel
