/*
 * Edits a base value and its spread as one row, through a table of two float components that feeds
 * the child rows. A component's place in the table is the child index that SetStep uses, so the
 * two must change together.
 */
#include "Editor/Window/Properties/wxRandomPairProperty.h"

#include "Editor/Window/Properties/wxAdvSpinCtrlEditor.h"

namespace {

using RandomPairComponent = wxQelComponent<Qel::RandomPair>;
constexpr RandomPairComponent randomPairComponents[] = {
    FloatComponent<Qel::RandomPair, &Qel::RandomPair::base>("median"),
    FloatComponent<Qel::RandomPair, &Qel::RandomPair::spread>("variation"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxRandomPairProperty, wxPGProperty, TextCtrl)

wxRandomPairProperty::wxRandomPairProperty(const wxString& label, const wxString& name, const Qel::RandomPair& value)
    : wxQelValueProperty(label, name, value, randomPairComponents)
{
    AddComponentRows(value);
    // Comes after AddComponentRows, because it addresses the children by index.
    SetStep({1.0f, 1.0f});
    // Its buttons step each component.
    SetEditor(RegisterAdvSpinCtrlEditor());
}

void wxRandomPairProperty::SetStep(const Qel::RandomPair& step)
{
    SetAttribute(wxPG_ATTR_SPINCTRL_STEP, RandomPairToVariant(step));
    SetChildStep(0, wxVariant(double(step.base)));
    SetChildStep(1, wxVariant(double(step.spread)));
}
