#pragma once
// The history of a level window: the actions made, in order, and how many of them are applied.
// Pushing after undos discards the undone ones. It has no depth limit.

#include "Editor/Common/Action.h"

#include <memory>
#include <vector>

class UndoStack {
public:
    // The action must already have been applied.
    void Push(std::unique_ptr<Action> action);
    // Nothing at the start of the history.
    void Undo();
    // Nothing at its end.
    void Redo();
    bool CanUndo() const { return m_position != 0; }
    bool CanRedo() const { return m_position < m_actions.size(); }
    size_t GetSize() const { return m_actions.size(); }
    size_t GetPosition() const { return m_position; }
    void Clear();

private:
    std::vector<std::unique_ptr<Action>> m_actions;
    size_t m_position = 0;
};
