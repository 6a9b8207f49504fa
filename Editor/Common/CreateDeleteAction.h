#pragma once
// Paste (create) or delete of game objects and of level graphics of one layer. The caller has
// just pasted the items, or removes them right after recording them. Undo and redo move the very
// same items out of the level and back to the indexes they had; the action owns them while they
// are out and deletes them exactly once.

#include "Editor/Common/Action.h"

#include <cstdint>
#include <vector>

namespace Qel {
class Actor;
} // namespace Qel

class GameObject;
class LevelDocument;

class CreateDeleteAction : public Action {
public:
    // Records the objects with their collection indexes and the graphics (children of the
    // layer's "LevelGraphics" scene) with their child indexes; changes nothing.
    CreateDeleteAction(LevelDocument& document, ActionListener& listener, const std::vector<GameObject*>& objects,
                       Layer* layer, const std::vector<Qel::Actor*>& graphics, bool create);
    ~CreateDeleteAction() override;
    CreateDeleteAction(const CreateDeleteAction&) = delete;
    CreateDeleteAction& operator=(const CreateDeleteAction&) = delete;

    // Takes the recorded items out of the level; the action owns them.
    void Remove();
    // Puts them back at their indexes; the level owns them again.
    void Restore();
    void Undo() override;
    void Redo() override;
    bool IsEmpty() const { return m_objects.empty() && m_graphics.empty(); }

private:
    template <class T> struct Entry {
        T* item;
        uint32_t index;
    };

    LevelDocument& m_document;
    ActionListener& m_listener;
    std::vector<Entry<GameObject>> m_objects;
    Layer* m_layer;
    std::vector<Entry<Qel::Actor>> m_graphics;
    bool m_create;
    // True while the items are out of the level.
    bool m_ownsItems;
};
