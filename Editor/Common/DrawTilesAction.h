#pragma once
// One dab of the tile brush: the painted block of the layer's grid before and after the paint,
// and the layer's tile rectangle before and after any growth the dab needed. Redo copies the
// block back rather than painting again, so the pieces' random variants come back as they were.

#include "Editor/Common/Action.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/Aabb2.h"

class LevelDocument;

class DrawTilesAction : public Action {
public:
    // The block of corner entries min..max (grid indexes, inside the corner range) and the cells
    // their paint recomputes, one column and row more, is copied as it is now.
    DrawTilesAction(LevelDocument& document, ActionListener& listener, Layer& layer, const Qel::IntAabb2& rectBefore,
                    const Qel::IntVector2& blockMin, const Qel::IntVector2& blockMax);
    // After the paint: the block and the rectangle as they are now.
    void RecordAfter();
    void Undo() override;
    void Redo() override;

    const Qel::IntVector2& GetBlockOrigin() const { return m_origin; }

private:
    void Apply(const Qel::IntAabb2& rect, const TileGrid& block);

    LevelDocument& m_document;
    ActionListener& m_listener;
    Layer& m_layer;
    Qel::IntAabb2 m_rectBefore;
    Qel::IntAabb2 m_rectAfter;
    Qel::IntVector2 m_origin;
    TileGrid m_before;
    TileGrid m_after;
};
