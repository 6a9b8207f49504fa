#include "Editor/Window/Properties/wxAabb2Property.h"

namespace {

using Component = wxQelComponent<Qel::Aabb2>;
constexpr Component components[] = {
    {"Left", Component::Float, [](const Qel::Aabb2& b) { return double(b.min.x); }, [](Qel::Aabb2& b, double c) { b.min.x = float(c); }},
    {"Top", Component::Float, [](const Qel::Aabb2& b) { return double(b.min.y); }, [](Qel::Aabb2& b, double c) { b.min.y = float(c); }},
    {"Right", Component::Float, [](const Qel::Aabb2& b) { return double(b.max.x); }, [](Qel::Aabb2& b, double c) { b.max.x = float(c); }},
    {"Bottom", Component::Float, [](const Qel::Aabb2& b) { return double(b.max.y); }, [](Qel::Aabb2& b, double c) { b.max.y = float(c); }},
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
