#include "Editor/Window/Properties/wxIntAabb2Property.h"

namespace {

using Component = wxQelComponent<Qel::IntAabb2>;
constexpr Component components[] = {
    {"Left", Component::Integer, [](const Qel::IntAabb2& b) { return double(b.min.x); }, [](Qel::IntAabb2& b, double c) { b.min.x = int32_t(c); }},
    {"Top", Component::Integer, [](const Qel::IntAabb2& b) { return double(b.min.y); }, [](Qel::IntAabb2& b, double c) { b.min.y = int32_t(c); }},
    {"Right", Component::Integer, [](const Qel::IntAabb2& b) { return double(b.max.x); }, [](Qel::IntAabb2& b, double c) { b.max.x = int32_t(c); }},
    {"Bottom", Component::Integer, [](const Qel::IntAabb2& b) { return double(b.max.y); }, [](Qel::IntAabb2& b, double c) { b.max.y = int32_t(c); }},
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxIntAabb2Property, wxPGProperty, TextCtrl)

wxIntAabb2Property::wxIntAabb2Property(const wxString& label, const wxString& name, const Qel::IntAabb2& value)
    : wxQelValueProperty(label, name, value, components)
{
    AddComponentRows(value);
    SetStep(step);
}

void wxIntAabb2Property::SetStep(int32_t newStep)
{
    step = newStep;
    for (unsigned i = 0; i < 4; ++i)
        SetChildStep(i, wxVariant(long(step)));
}
