#include "Editor/Common/ModifyAction.h"

#include "Editor/Common/PropertyApplier.h"

#include "src/Common/Layer.h"

#include <utility>

ModifyAction::ModifyAction(ActionListener& window, ActionListener& pane, Qel::Object* target, std::string label,
                           PropertyValue oldValue, PropertyValue newValue)
    : m_window(window), m_pane(pane), m_target(target), m_label(std::move(label)), m_oldValue(std::move(oldValue)),
      m_newValue(std::move(newValue))
{
}

void ModifyAction::Undo()
{
    ApplyValue(m_oldValue);
}

void ModifyAction::Redo()
{
    ApplyValue(m_newValue);
}

void ModifyAction::NotifyEdited(ActionListener& window, const Qel::Object& target)
{
    if (Qel::DynamicCast<const Layer>(&target))
        window.OnLayersChanged();
    else
        window.OnValuesChanged();
}

void ModifyAction::ApplyValue(const PropertyValue& value)
{
    // Both values were taken by the object once, so neither is refused now.
    PropertyApplier::Apply(m_target, m_label, value);
    NotifyEdited(m_window, *m_target);
    m_pane.OnValuesChanged();
}
