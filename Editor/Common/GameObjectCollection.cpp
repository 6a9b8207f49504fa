/*
 * Ties an object's owner and level to its membership, skipping null entries.
 */
#include "Editor/Common/GameObjectCollection.h"

#include "QelEngine/Common/Log.h"

void GameObjectCollection::OnInsert(uint32_t index)
{
    GameObject* object = Get(index);
    if (!object)
        return;
    QEL_ASSERT_MSG(!object->GetOwner(), "GameObject already has an owner");
    object->SetOwner(m_owner);
    object->SetLevel(m_level);
    // Comes last, so that an OnMoved override already sees the new owner and level.
    object->OnMoved();
}

void GameObjectCollection::OnRemove(uint32_t index)
{
    GameObject* object = Get(index);
    if (!object)
        return;
    object->SetOwner(nullptr);
    object->SetLevel(nullptr);
    object->OnMoved();
}
