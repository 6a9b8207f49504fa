#pragma once
// One edit of a property row: the object, the row's label and the value before and after. Undo
// and redo write one of the two values back through the same labels as the edit, then tell the
// level window (a layer edit as a change of the layers) and the property pane, which shows its
// object anew.

#include "Editor/Common/Action.h"
#include "Editor/Common/PropertyValue.h"

#include <string>

namespace Qel {
class Object;
}

class ModifyAction : public Action {
public:
    // The edit has been applied. The target belongs to the level whose stack gets the action.
    ModifyAction(ActionListener& window, ActionListener& pane, Qel::Object* target, std::string label,
                 PropertyValue oldValue, PropertyValue newValue);
    void Undo() override;
    void Redo() override;

    // Tells the window what an edit of the object changed: the layers for a layer, else values.
    static void NotifyEdited(ActionListener& window, const Qel::Object& target);

private:
    void ApplyValue(const PropertyValue& value);

    ActionListener& m_window;
    ActionListener& m_pane;
    Qel::Object* m_target;
    std::string m_label;
    PropertyValue m_oldValue;
    PropertyValue m_newValue;
};
