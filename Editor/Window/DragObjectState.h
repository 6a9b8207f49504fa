#pragma once
// The level window's tool while the left button drags the selection; on the release the drag is a
// step of the history (when anything moved) and the plain tool takes over again.

#include "Editor/Common/SelectionDrag.h"
#include "Editor/Window/EditorState.h"

class DragObjectState : public EditorState {
public:
    // The press, in pixels of the window, where the drag began.
    DragObjectState(EditorWindow& window, const Qel::Vector2& pressPixel);
    // A drag cut short (the window closing, another tool) is a step of the history all the same,
    // and lets the mouse go.
    ~DragObjectState() override;

    void OnMotion(wxMouseEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;

private:
    SelectionDrag drag;
    bool finished = false;
};
