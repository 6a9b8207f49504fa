#pragma once
// The tile brush tool: a press paints a dab of the chosen tileset (0 erases) round the vertex
// under the mouse, and so does each new vertex the mouse enters while the left button is held;
// each dab is one step of the history. The status bar's first field shows the vertex under the
// mouse; a right press hands back to the plain tool.

#include "Editor/Window/EditorState.h"

#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class EditTilesetState : public EditorState {
public:
    struct Hooks {
        // The brush size: 0, 1 or 2.
        std::function<int()> brushSize;
        // Shows a text in the status bar's first field.
        std::function<void(const std::string&)> showStatus;
        // The palette lets go of its choice when the tool is dropped.
        std::function<void()> release;
    };

    EditTilesetState(EditorWindow& window, uint8_t tileset, Hooks hooks);
    void OnMouseDown(wxMouseEvent& event) override;
    void OnMotion(wxMouseEvent& event) override;
    // The brush's outline round the vertex under the mouse, in green.
    void Draw() override;

    const std::optional<Qel::IntVector2>& GetVertex() const { return vertex; }

private:
    // The vertex under the pixel in the active layer; none without one or with a tile size the
    // brush cannot use.
    std::optional<Qel::IntVector2> VertexAt(const Qel::Vector2& pixel) const;
    void ApplyBrush();
    int BrushSize() const;

    uint8_t tileset;
    Hooks hooks;
    std::optional<Qel::IntVector2> vertex;
    std::optional<Qel::IntVector2> paintedLast;
};
