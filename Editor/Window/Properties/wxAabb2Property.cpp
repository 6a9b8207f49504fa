#include "Editor/Window/Properties/wxAabb2Property.h"

namespace {

using Component = wxQelComponent<Qel::Aabb2>;
constexpr Component components[] = {
    FloatComponent<Qel::Aabb2, &Qel::Aabb2::min, &Qel::Vector2::x>("Left"),
    FloatComponent<Qel::Aabb2, &Qel::Aabb2::min, &Qel::Vector2::y>("Top"),
    FloatComponent<Qel::Aabb2, &Qel::Aabb2::max, &Qel::Vector2::x>("Right"),
    FloatComponent<Qel::Aabb2, &Qel::Aabb2::max, &Qel::Vector2::y>("Bottom"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxAabb2Property, wxPGProperty, TextCtrl)

wxAabb2Property::wxAabb2Property(const wxString& label, const wxString& name, const Qel::Aabb2& value)
    : wxQelValueProperty(label, name, value, components)
{
    AddComponentRows(value);
    SetStep(step);
}

void wxAabb2Property::SetStep(float newStep)
{
    step = newStep;
    for (unsigned i = 0; i < 4; ++i)
        SetChildStep(i, wxVariant(double(step)));
}
