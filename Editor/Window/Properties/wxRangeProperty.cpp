/*
 * Edits an interval as one row, through a table of two float components that feeds the child rows.
 * SetStep counts on the table's order: child 0 is the minimum, child 1 the maximum.
 */
#include "Editor/Window/Properties/wxRangeProperty.h"

#include "Editor/Window/Properties/wxAdvSpinCtrlEditor.h"

namespace {

using RangeComponent = wxQelComponent<Range>;
constexpr RangeComponent rangeComponents[] = {
    FloatComponent<Range, &Range::min>("min"),
    FloatComponent<Range, &Range::max>("max"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxRangeProperty, wxPGProperty, TextCtrl)

wxRangeProperty::wxRangeProperty(const wxString& label, const wxString& name, const Range& value)
    : wxQelValueProperty(label, name, value, rangeComponents)
{
    AddComponentRows(value);
    // Needs the children, so it follows AddComponentRows.
    SetStep({1.0f, 1.0f});
    // Its buttons step each component.
    SetEditor(RegisterAdvSpinCtrlEditor());
}

void wxRangeProperty::SetStep(const Range& step)
{
    SetAttribute(wxPG_ATTR_SPINCTRL_STEP, RangeToVariant(step));
    SetChildStep(0, wxVariant(double(step.min)));
    SetChildStep(1, wxVariant(double(step.max)));
}
