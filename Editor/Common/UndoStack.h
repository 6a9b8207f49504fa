#pragma once
// The history of a level window: the actions made, in order, and how many of them are applied.
// Pushing after undos discards the undone ones. It has no depth limit. It knows where in it the
// level was last opened or saved, and so whether the level has changed since.
//
// An action taken back or made again tells what shows the level, which may record an edit as it
// does (a text left in a property row is taken as the rows are shown anew). Such an edit comes
// after the undo or redo in the history and is recorded once that is over: the running action is
// never deleted under it.

#include "Editor/Common/Action.h"

#include <memory>
#include <optional>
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
    // Empties the history; the level as it is now counts as unchanged (just opened or made).
    void Clear();

    // The level as it is now is the one in its file.
    void MarkSaved() { m_saved = m_position; }
    // The level differs from its file in a way the history does not hold (a change made beside
    // it, a level read from elsewhere); only MarkSaved makes it unchanged again.
    void MarkChanged() { m_saved.reset(); }
    // Actions were done or undone since the level was opened or saved, or it was marked changed.
    bool IsChanged() const { return m_saved != m_position; }

private:
    // Records an action made after those applied, discarding the undone ones.
    void Record(std::unique_ptr<Action> action);
    // Takes back or makes again the action at the index; what is pushed meanwhile waits.
    void Run(size_t index, void (Action::*step)());
    // The actions pushed while the last undo or redo ran, recorded after it.
    void RecordPushedWhileRunning();

    std::vector<std::unique_ptr<Action>> m_actions;
    size_t m_position = 0;
    // The position at which the level was opened or saved; none when no position of the history
    // is the level of its file.
    std::optional<size_t> m_saved = 0;
    // Whether an undo or redo runs, and the actions pushed meanwhile, in order.
    bool m_running = false;
    std::vector<std::unique_ptr<Action>> m_pushedWhileRunning;
};
