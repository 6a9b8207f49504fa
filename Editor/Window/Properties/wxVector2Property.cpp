/*
 * Edits a two-float vector as one row, with a component table that feeds the child rows. The row
 * keeps its own copy of the step, which SetStep passes to the row and to the children by their
 * table index.
 */
#include "Editor/Window/Properties/wxVector2Property.h"

#include "Editor/Window/Properties/wxAdvSpinCtrlEditor.h"

namespace {

using Vector2Component = wxQelComponent<Qel::Vector2>;
constexpr Vector2Component vector2Components[] = {
    FloatComponent<Qel::Vector2, &Qel::Vector2::x>("X"),
    FloatComponent<Qel::Vector2, &Qel::Vector2::y>("Y"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxVector2Property, wxPGProperty, TextCtrl)

wxVector2Property::wxVector2Property(const wxString& label, const wxString& name, const Qel::Vector2& value)
    : wxQelValueProperty(label, name, value, vector2Components)
{
    AddComponentRows(value);
    // Passes on the member's initial value, 1 for each child, once the children exist.
    SetStep(step);
    // Its buttons step each component.
    SetEditor(RegisterAdvSpinCtrlEditor());
}

void wxVector2Property::SetStep(const Qel::Vector2& newStep)
{
    step = newStep;
    SetAttribute(wxPG_ATTR_SPINCTRL_STEP, Vector2ToVariant(step));
    SetChildStep(0, wxVariant(double(step.x)));
    SetChildStep(1, wxVariant(double(step.y)));
}
