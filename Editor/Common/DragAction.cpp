/*
 * Moves a dragged set of objects and graphics between two recorded sets of positions, so that a
 * finished drag can be undone and redone. The constructor must run before the items move and
 * RecordNewPositions after; Undo and Redo then share MoveTo.
 */
#include "Editor/Common/DragAction.h"

#include "Editor/Common/GameObject.h"

#include "QelEngine/Common/Graphic.h"

DragAction::DragAction(ActionListener& listener, const std::vector<GameObject*>& objects,
                       const std::vector<Qel::Graphic*>& graphics)
    : m_listener(listener)
{
    // Both ends start equal, so HasMoved is false and Redo moves nothing until RecordNewPositions
    // has run.
    for (GameObject* object : objects)
        m_objects.push_back({object, object->GetPosition(), object->GetPosition()});
    for (Qel::Graphic* graphic : graphics)
        m_graphics.push_back({graphic, graphic->GetPosition(), graphic->GetPosition()});
}

void DragAction::RecordNewPositions()
{
    for (auto& entry : m_objects)
        entry.to = entry.item->GetPosition();
    for (auto& entry : m_graphics)
        entry.to = entry.item->GetPosition();
}

bool DragAction::HasMoved() const
{
    for (const auto& entry : m_objects)
        if (entry.from != entry.to)
            return true;
    for (const auto& entry : m_graphics)
        if (entry.from != entry.to)
            return true;
    return false;
}

void DragAction::MoveTo(bool back)
{
    // The entries keep plain pointers, so the items must still exist whenever the action is undone
    // or redone.
    for (auto& entry : m_objects)
        entry.item->SetPosition(back ? entry.from : entry.to);
    for (auto& entry : m_graphics)
        entry.item->SetPosition(back ? entry.from : entry.to);
    m_listener.OnValuesChanged();
}

void DragAction::Undo() { MoveTo(true); }
void DragAction::Redo() { MoveTo(false); }
