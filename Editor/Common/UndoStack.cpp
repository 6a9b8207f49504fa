/*
 * Keeps applied actions below a position and undone ones from it upwards; Undo and Redo move that
 * position, and Record cuts off what lies above it. Pushes made during a run wait in a second list
 * until it ends.
 */
#include "Editor/Common/UndoStack.h"

#include "QelEngine/Common/Log.h"

#include <utility>

void UndoStack::Push(std::unique_ptr<Action> action)
{
    QEL_ASSERT(action);
    if (m_running)
        m_pushedWhileRunning.push_back(std::move(action));
    else
        Record(std::move(action));
}

void UndoStack::Record(std::unique_ptr<Action> action)
{
    // The saved level lay among the undone actions this push discards: no position reaches it now.
    if (m_saved && *m_saved > m_position)
        m_saved.reset();
    // With five actions and position 3, the last two are destroyed here.
    m_actions.resize(m_position);
    m_actions.push_back(std::move(action));
    m_position = m_actions.size();
}

void UndoStack::Undo()
{
    if (m_running || m_position == 0)
        return;
    // Lowered before the run, while Redo raises it afterwards, so during either the position is
    // the running action's index.
    --m_position;
    Run(m_position, &Action::Undo);
    RecordPushedWhileRunning();
}

void UndoStack::Redo()
{
    if (m_running || m_position >= m_actions.size())
        return;
    Run(m_position, &Action::Redo);
    ++m_position;
    RecordPushedWhileRunning();
}

void UndoStack::Run(size_t index, void (Action::*step)())
{
    m_running = true;
    // Clears the flag on leaving the scope, even if the step throws.
    struct Over {
        bool& running;
        ~Over() { running = false; }
    } over{m_running};
    (m_actions[index].get()->*step)();
}

void UndoStack::RecordPushedWhileRunning()
{
    std::vector<std::unique_ptr<Action>> pushed = std::exchange(m_pushedWhileRunning, {});
    for (std::unique_ptr<Action>& action : pushed)
        Record(std::move(action));
}

void UndoStack::Clear()
{
    // Newest first, so an action never outlives one made after it.
    while (!m_actions.empty())
        m_actions.pop_back();
    m_position = 0;
    m_saved = 0;
}
