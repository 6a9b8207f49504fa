#pragma once
// A level window's owning list of objects. Its hooks keep every member's owner equal to the
// collection's: an object has an owner exactly while it is a member.

#include "Editor/Common/GameObject.h"

#include "QelEngine/Common/Collection.h"

class GameObjectCollection : public Qel::Collection<GameObjectCollection, GameObject> {
public:
    explicit GameObjectCollection(EditorWindow* owner) : m_owner(owner) {}
    // The members leave through the remove hook, then are deleted.
    ~GameObjectCollection() override { Clear(); }

    EditorWindow* GetOwner() const { return m_owner; }

    // After an object entered: it takes the collection's owner ("GameObject already has an owner"
    // when it has one) and hears OnMoved.
    void OnInsert(uint32_t index);
    // Before an object leaves: its owner is cleared and it hears OnMoved.
    void OnRemove(uint32_t index);

private:
    EditorWindow* m_owner;
};
