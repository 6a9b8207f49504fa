/*
 * Carries out layer edits on the document so that they can be undone, and tells the listener
 * afterwards. Swapping, creating and deleting happen in the constructors, while the shrink action
 * only records rectangles around a change made elsewhere. Undo and redo work by list index, so
 * they expect the layer list to be as the action left it.
 */
#include "Editor/Common/LayerActions.h"

#include "Editor/Common/LevelDocument.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"

#include <algorithm>

SwapLayersAction::SwapLayersAction(LevelDocument& document, ActionListener& listener, size_t a, size_t b)
    : m_document(document), m_listener(listener), m_a(a), m_b(b)
{
    Redo();
}

void SwapLayersAction::Swap(size_t from, size_t to)
{
    m_document.SwapLayers(from, to);
    // The layer that was at from now sits at to, so the active index follows it.
    m_document.SetActiveLayerIndex(int(to));
    m_listener.OnLayersChanged();
    m_listener.OnLayerActivated();
}

void SwapLayersAction::Undo() { Swap(m_b, m_a); }
void SwapLayersAction::Redo() { Swap(m_a, m_b); }

// m_layer is declared before m_owned and so reads the pointer before the move empties layer.
CreateDeleteLayerAction::CreateDeleteLayerAction(LevelDocument& document, ActionListener& listener,
                                                 std::unique_ptr<Layer> layer)
    : m_document(document), m_listener(listener), m_layer(layer.get()), m_owned(std::move(layer)),
      m_index(document.GetLayerCount()), m_create(true)
{
    QEL_ASSERT(m_layer);
    Insert();
}

// The index set here is a placeholder; Remove replaces it with the layer's real position.
CreateDeleteLayerAction::CreateDeleteLayerAction(LevelDocument& document, ActionListener& listener, Layer* layer)
    : m_document(document), m_listener(listener), m_layer(layer), m_index(document.GetLayerCount()), m_create(false)
{
    QEL_ASSERT(m_layer);
    Remove();
}

void CreateDeleteLayerAction::Insert()
{
    // Ownership passes to the document here, but m_layer keeps the address by which Remove finds
    // the layer again.
    QEL_ASSERT(m_owned);
    m_document.InsertLayer(std::move(m_owned), m_index, m_tag);
    m_document.UpdateSceneBounds();
    m_document.SetActiveLayerIndex(int(m_index));
    m_listener.OnLayersChanged();
    m_listener.OnLayerActivated();
}

void CreateDeleteLayerAction::Remove()
{
    const int index = m_document.GetLayerScene().GetChildren().IndexOf(m_layer);
    QEL_ASSERT_MSG(index >= 0, "Layer is not in the level");
    m_index = size_t(index);
    const int active = m_document.GetActiveLayerIndex();
    // A layer the window hid comes back hidden.
    m_tag = m_document.GetLayerScene().GetChildren().GetTag(uint32_t(m_index));
    m_owned = m_document.TakeLayer(m_index);
    m_document.UpdateSceneBounds();
    const int count = int(m_document.GetLayerCount());
    // Deleting the last of three layers while index 2 is active clamps it to 1; an empty list
    // gives -1.
    m_document.SetActiveLayerIndex(count == 0 ? -1 : std::clamp(active, 0, count - 1));
    m_listener.OnItemsRemoved();
    m_listener.OnLayersChanged();
}

void CreateDeleteLayerAction::Undo()
{
    if (m_create)
        Remove();
    else
        Insert();
}

void CreateDeleteLayerAction::Redo()
{
    if (m_create)
        Insert();
    else
        Remove();
}

ShrinkUnusedSpaceAction::ShrinkUnusedSpaceAction(LevelDocument& document, ActionListener& listener)
    : m_document(document), m_listener(listener), m_before(document.GetTileRects())
{
}

// Must run before the first Redo, which otherwise applies an empty list.
void ShrinkUnusedSpaceAction::RecordAfter() { m_after = m_document.GetTileRects(); }

void ShrinkUnusedSpaceAction::Apply(const std::vector<Qel::IntAabb2>& rects)
{
    // Rectangles are matched to layers by index alone.
    QEL_ASSERT(rects.size() == m_document.GetLayerCount());
    for (size_t i = 0; i < rects.size(); ++i) {
        Layer* layer = m_document.GetLayer(i);
        // An unchanged rectangle is left alone: setting it anew costs a copy of the grid.
        if (layer && layer->GetGridExtent() != rects[i])
            (void)layer->SetTileLayerRect(rects[i]);
    }
    m_document.UpdateSceneBounds();
    m_listener.OnValuesChanged();
}

void ShrinkUnusedSpaceAction::Undo() { Apply(m_before); }
void ShrinkUnusedSpaceAction::Redo() { Apply(m_after); }
