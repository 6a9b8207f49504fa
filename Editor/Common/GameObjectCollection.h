#pragma once
// A level window's owning list of objects. Its hooks keep every member's owner equal to the
// collection's: an object has an owner exactly while it is a member.

#include "Editor/Common/GameObject.h"

#include "QelEngine/Common/Collection.h"

class GameObjectCollection : public Qel::Collection<GameObjectCollection, GameObject> {
public:
    // The members learn the level they are in, when it is given.
    explicit GameObjectCollection(EditorWindow* owner, const LevelDocument* level = nullptr)
        : m_owner(owner), m_level(level)
    {
    }
    // The members leave through the remove hook, then are deleted.
    ~GameObjectCollection() override { Clear(); }

    EditorWindow* GetOwner() const { return m_owner; }

    // After an object entered: it takes the collection's owner ("GameObject already has an owner"
    // when it has one) and level, and hears OnMoved.
    void OnInsert(uint32_t index);
    // Before an object leaves: its owner and level are cleared and it hears OnMoved.
    void OnRemove(uint32_t index);

private:
    EditorWindow* m_owner;
    const LevelDocument* m_level;
};
