/*
 * Binds the four child rows of an integer box to its corners, Left and Top to min, Right and
 * Bottom to max, and gives them one common spin step.
 */
#include "Editor/Window/Properties/wxIntAabb2Property.h"

namespace {

using Component = wxQelComponent<Qel::IntAabb2>;
constexpr Component components[] = {
    IntegerComponent<Qel::IntAabb2, &Qel::IntAabb2::min, &Qel::IntVector2::x>("Left"),
    IntegerComponent<Qel::IntAabb2, &Qel::IntAabb2::min, &Qel::IntVector2::y>("Top"),
    IntegerComponent<Qel::IntAabb2, &Qel::IntAabb2::max, &Qel::IntVector2::x>("Right"),
    IntegerComponent<Qel::IntAabb2, &Qel::IntAabb2::max, &Qel::IntVector2::y>("Bottom"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxIntAabb2Property, wxPGProperty, TextCtrl)

wxIntAabb2Property::wxIntAabb2Property(const wxString& label, const wxString& name, const Qel::IntAabb2& value)
    : wxQelValueProperty(label, name, value, components)
{
    AddComponentRows(value);
    // Must follow AddComponentRows: SetChildStep ignores an index that has no child yet.
    SetStep(step);
}

void wxIntAabb2Property::SetStep(int32_t newStep)
{
    step = newStep;
    for (unsigned i = 0; i < 4; ++i)
        SetChildStep(i, wxVariant(long(step)));
}
