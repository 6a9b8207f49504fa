#pragma once
// One edit of a property row: the object, the row's label and the value before and after. Undo
// and redo put back all the edit changed, then tell the level window (a layer edit as a change of
// the layers) and the property pane, which shows its object anew. A game object's keys are put
// back whole, as they were before and after the edit, since a key's setter may move others; the
// tiles a smaller tile rectangle cut off a layer come back with the rectangle. Anything else is
// written back through the row's label.

#include "Editor/Common/Action.h"
#include "Editor/Common/KeySnapshot.h"
#include "Editor/Common/PropertyValue.h"

#include "QelEngine/Common/Aabb2.h"

#include <memory>
#include <optional>
#include <string>

namespace Qel {
class Object;
}

class TileGrid;

class ModifyAction : public Action {
public:
    // What an edit of the row may change beyond its value, taken right before the edit.
    class Before {
    public:
        Before(const Qel::Object& object, const std::string& label);
        Before(Before&&) noexcept;
        Before& operator=(Before&&) noexcept;
        ~Before();

    private:
        friend class ModifyAction;
        // A game object's keys.
        std::optional<KeySnapshot> keys;
        // A layer's tile rectangle and grid (null without one), for an edit of its rectangle.
        std::optional<Qel::IntAabb2> cells;
        std::unique_ptr<TileGrid> grid;
    };

    // The edit has been applied. The target belongs to the level whose stack gets the action.
    ModifyAction(ActionListener& window, ActionListener& pane, Qel::Object* target, std::string label,
                 PropertyValue oldValue, PropertyValue newValue);
    // The same, with what was taken before the edit.
    ModifyAction(ActionListener& window, ActionListener& pane, Qel::Object* target, std::string label,
                 PropertyValue oldValue, PropertyValue newValue, Before before);
    ~ModifyAction() override;
    void Undo() override;
    void Redo() override;

    // Tells the window what an edit of the object changed: the layers for a layer, else values.
    static void NotifyEdited(ActionListener& window, const Qel::Object& target);

private:
    void ApplyValue(const PropertyValue& value);
    void Notify();

    ActionListener& m_window;
    ActionListener& m_pane;
    Qel::Object* m_target;
    std::string m_label;
    PropertyValue m_oldValue;
    PropertyValue m_newValue;
    std::optional<KeySnapshot> m_keysBefore;
    std::optional<KeySnapshot> m_keysAfter;
    // The tiles before an edit that cut some off.
    std::optional<Qel::IntAabb2> m_cellsBefore;
    std::unique_ptr<TileGrid> m_gridBefore;
};
