#include "Editor/Common/UndoStack.h"

#include "QelEngine/Common/Log.h"

void UndoStack::Push(std::unique_ptr<Action> action)
{
    QEL_ASSERT(action);
    // The saved level lay among the undone actions this push discards: no position reaches it now.
    if (m_saved && *m_saved > m_position)
        m_saved.reset();
    m_actions.resize(m_position);
    m_actions.push_back(std::move(action));
    m_position = m_actions.size();
}

void UndoStack::Undo()
{
    if (m_position == 0)
        return;
    --m_position;
    m_actions[m_position]->Undo();
}

void UndoStack::Redo()
{
    if (m_position >= m_actions.size())
        return;
    m_actions[m_position]->Redo();
    ++m_position;
}

void UndoStack::Clear()
{
    // Newest first, so an action never outlives one made after it.
    while (!m_actions.empty())
        m_actions.pop_back();
    m_position = 0;
    m_saved = 0;
}
