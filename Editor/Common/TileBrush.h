#pragma once
// The tile brush's dab, without a window: the square of corner entries round a vertex gets a
// tileset (0 erases), the grid growing first in blocks of 16 cells when the vertex lies outside.
// Vertices are counted in the layer's cells, like its tile rectangle.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <optional>
#include <string>

class ActionListener;
class Layer;
class LevelDocument;
class UndoStack;

class TileBrush {
public:
    // Growth rounds to blocks of this many cells.
    static constexpr int GrowthBlock = 16;

    // The vertex whose square of points holds the layer point; none when the tile size is not a
    // positive number.
    static std::optional<Qel::IntVector2> VertexAt(const Qel::Vector2& layerPoint, float tileSize);
    // Whether a brush of that size (0, 1 or 2) round the vertex lies wholly inside the rectangle,
    // with room for the cells its paint recomputes.
    static bool IsVertexInside(const Qel::IntAabb2& rect, const Qel::IntVector2& vertex, int brushSize);
    // The rectangle a dab outside the grid grows it to: the current one (when there is a grid)
    // united with the blocks of 16 cells round the vertex and two cells beyond it.
    static Qel::IntAabb2 GrownRect(const Layer& layer, const Qel::IntVector2& vertex, int brushSize);

    // One dab at the vertex, pushed onto the stack. A dab that grows the grid paints the vertex
    // alone, and tells the listener that the layer's values changed. Nothing happens (false) when
    // erasing outside the grid, or when the grid would grow past what a level may hold; refusal
    // then tells why.
    static bool Dab(LevelDocument& document, ActionListener& listener, UndoStack& stack, Layer& layer,
                    const Qel::IntVector2& vertex, int brushSize, uint8_t tileset, std::string* refusal = nullptr);
};
