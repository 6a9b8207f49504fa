/*
 * Edits an integer vector through two child rows, each with a spin step of its own.
 */
#include "Editor/Window/Properties/wxIntVector2Property.h"

namespace {

using IntVector2Component = wxQelComponent<Qel::IntVector2>;
constexpr IntVector2Component intVector2Components[] = {
    IntegerComponent<Qel::IntVector2, &Qel::IntVector2::x>("X"),
    IntegerComponent<Qel::IntVector2, &Qel::IntVector2::y>("Y"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxIntVector2Property, wxPGProperty, TextCtrl)

wxIntVector2Property::wxIntVector2Property(const wxString& label, const wxString& name, const Qel::IntVector2& value)
    : wxQelValueProperty(label, name, value, intVector2Components)
{
    AddComponentRows(value);
}

void wxIntVector2Property::SetStep(int32_t x, int32_t y)
{
    // Child indices follow the order of intVector2Components, so reordering that table would swap
    // the steps.
    SetChildStep(0, wxVariant(long(x)));
    SetChildStep(1, wxVariant(long(y)));
}
