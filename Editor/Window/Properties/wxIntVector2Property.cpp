#include "Editor/Window/Properties/wxIntVector2Property.h"

namespace {

using Component = wxQelComponent<Qel::IntVector2>;
constexpr Component components[] = {
    {"X", Component::Integer, [](const Qel::IntVector2& v) { return double(v.x); }, [](Qel::IntVector2& v, double c) { v.x = int32_t(c); }},
    {"Y", Component::Integer, [](const Qel::IntVector2& v) { return double(v.y); }, [](Qel::IntVector2& v, double c) { v.y = int32_t(c); }},
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxIntVector2Property, wxPGProperty, TextCtrl)

wxIntVector2Property::wxIntVector2Property(const wxString& label, const wxString& name, const Qel::IntVector2& value)
    : wxQelValueProperty(label, name, value, components)
{
    AddComponentRows(value);
}

void wxIntVector2Property::SetStep(int32_t x, int32_t y)
{
    SetChildStep(0, wxVariant(long(x)));
    SetChildStep(1, wxVariant(long(y)));
}
