/*
 * Looks objects up by name with a linear scan, and turns the list's insert and remove events into
 * calls that set and clear an object's level.
 */
#include "src/Game/GameObjectCollection.h"

#include "QelEngine/Common/Log.h"

GameObject* GameObjectCollection::FindByName(const std::string& name) const
{
    // Null entries are skipped; an empty name finds the first unnamed object.
    for (const Entry& entry : *this)
        if (entry.item && entry.item->GetName() == name)
            return entry.item;
    return nullptr;
}

GameObject* GameObjectCollection::GetByName(const std::string& name) const
{
    GameObject* object = FindByName(name);
    if (!object)
        QEL_PANIC("Object not found: " + name);
    return object;
}

void GameObjectCollection::OnInsert(uint32_t index)
{
    if (m_owner)
        if (GameObject* object = Get(index))
            object->AddedToLevel(m_owner);
}

void GameObjectCollection::OnRemove(uint32_t index)
{
    if (m_owner)
        if (GameObject* object = Get(index))
            object->RemovedFromLevel(m_owner);
}
