#pragma once
// The level's owning list of game objects. With an owner level, an object that enters it is told
// AddedToLevel and one that leaves it RemovedFromLevel; the list deletes what it still holds when
// it goes.

#include "src/Game/GameObject.h"

#include "QelEngine/Common/Collection.h"

#include <string>

class GameObjectCollection : public Qel::Collection<GameObjectCollection, GameObject> {
public:
    explicit GameObjectCollection(Level* owner = nullptr) : m_owner(owner) {}
    // Every object leaves through the remove hook, then is deleted.
    ~GameObjectCollection() override { Clear(); }

    Level* GetOwner() const { return m_owner; }

    // The first object whose Name is exactly the name, or null.
    GameObject* FindByName(const std::string& name) const;
    // The same; a missing name is fatal ("Object not found: ").
    GameObject* GetByName(const std::string& name) const;

    void OnInsert(uint32_t index);
    void OnRemove(uint32_t index);

private:
    Level* m_owner;
};
