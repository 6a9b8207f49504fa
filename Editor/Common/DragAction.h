#pragma once
// A drag of the selected game objects or level graphics: each item's position before and after.

#include "Editor/Common/Action.h"

#include "QelEngine/Common/Vector2.h"

#include <vector>

namespace Qel {
class Graphic;
} // namespace Qel

class GameObject;

class DragAction : public Action {
public:
    // Records the items' current positions as where they were (game units for objects, layer
    // units for graphics).
    DragAction(ActionListener& listener, const std::vector<GameObject*>& objects,
               const std::vector<Qel::Graphic*>& graphics);
    // At the end of the drag: the items' current positions are where they went.
    void RecordNewPositions();
    // Whether any item's new position differs from its old one.
    bool HasMoved() const;
    void Undo() override;
    void Redo() override;

private:
    template <class T> struct Entry {
        T* item;
        Qel::Vector2 from;
        Qel::Vector2 to;
    };
    void MoveTo(bool back);

    ActionListener& m_listener;
    std::vector<Entry<GameObject>> m_objects;
    std::vector<Entry<Qel::Graphic>> m_graphics;
};
