#pragma once
// A drag of the selection with the mouse, without a window: the selected graphics (when there
// are) follow the mouse in their layer, else the selected objects follow it in the world, the mouse
// point held inside the scene bounds. Each item keeps its offset from the press. The drag becomes
// one step of the history when it ends, unless nothing moved.

#include "Editor/Common/DragAction.h"

#include <memory>
#include <vector>

class LevelDocument;
class LevelSelection;
class LevelView;
class UndoStack;

class SelectionDrag {
public:
    SelectionDrag(LevelDocument& document, LevelSelection& selection, LevelView& view, ActionListener& listener,
                  const Qel::Vector2& pressPixel);
    void Motion(const Qel::Vector2& pixel);
    // Pushes the drag onto the history when anything moved; true then.
    bool Finish(UndoStack& history);

private:
    LevelDocument& m_document;
    LevelSelection& m_selection;
    LevelView& m_view;
    ActionListener& m_listener;
    std::vector<std::pair<GameObject*, Qel::Vector2>> m_objects;
    std::vector<std::pair<Qel::Graphic*, Qel::Vector2>> m_graphics;
    std::unique_ptr<DragAction> m_action;
};
