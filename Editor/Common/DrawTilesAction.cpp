#include "Editor/Common/DrawTilesAction.h"

#include "Editor/Common/LevelDocument.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Log.h"

#include <algorithm>

DrawTilesAction::DrawTilesAction(LevelDocument& document, ActionListener& listener, Layer& layer,
                                 const Qel::IntAabb2& rectBefore, const Qel::IntVector2& blockMin,
                                 const Qel::IntVector2& blockMax)
    : m_document(document), m_listener(listener), m_layer(layer), m_rectBefore(rectBefore),
      m_rectAfter(layer.GetGridExtent()), m_origin(blockMin),
      // Never narrower than 2 x 2, the smallest grid there is.
      m_before(std::max(blockMax.x - blockMin.x + 2, 2), std::max(blockMax.y - blockMin.y + 2, 2), 0),
      m_after(m_before.GetWidth(), m_before.GetHeight(), 0)
{
    const TileGrid* grid = layer.GetGrid();
    QEL_ASSERT(grid && blockMin.x >= 0 && blockMin.y >= 0 && blockMin.x + m_before.GetWidth() <= grid->GetWidth() &&
               blockMin.y + m_before.GetHeight() <= grid->GetHeight());
    m_before.CopyRect(*grid, m_origin.x, m_origin.y, m_before.GetWidth(), m_before.GetHeight(), 0, 0);
}

void DrawTilesAction::RecordAfter()
{
    m_rectAfter = m_layer.GetGridExtent();
    m_after.CopyRect(*m_layer.GetGrid(), m_origin.x, m_origin.y, m_after.GetWidth(), m_after.GetHeight(), 0, 0);
}

void DrawTilesAction::Apply(const Qel::IntAabb2& rect, const TileGrid& block)
{
    // The block's indexes are those of the rectangle after the dab, the larger one. An unchanged
    // rectangle changes nothing: the scene bounds stay, and a pane showing the layer shows the
    // same values.
    const bool grow = m_layer.GetGridExtent() != m_rectAfter;
    if (grow)
        (void)m_layer.SetTileLayerRect(m_rectAfter);
    m_layer.GetGrid()->CopyRect(block, 0, 0, block.GetWidth(), block.GetHeight(), m_origin.x, m_origin.y);
    const bool cut = rect != m_rectAfter;
    if (cut)
        (void)m_layer.SetTileLayerRect(rect);
    if (grow || cut) {
        m_document.UpdateSceneBounds();
        m_listener.OnValuesChanged();
    } else {
        m_listener.OnTilesChanged();
    }
}

void DrawTilesAction::Undo() { Apply(m_rectBefore, m_before); }
void DrawTilesAction::Redo() { Apply(m_rectAfter, m_after); }
