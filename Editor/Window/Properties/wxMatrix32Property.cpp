#include "Editor/Window/Properties/wxMatrix32Property.h"

namespace {

using Component = wxQelComponent<Qel::Matrix32>;
constexpr Component components[] = {
    {"XBasis.X", Component::Float, [](const Qel::Matrix32& m) { return double(m.m00); }, [](Qel::Matrix32& m, double c) { m.m00 = float(c); }},
    {"XBasis.Y", Component::Float, [](const Qel::Matrix32& m) { return double(m.m01); }, [](Qel::Matrix32& m, double c) { m.m01 = float(c); }},
    {"YBasis.X", Component::Float, [](const Qel::Matrix32& m) { return double(m.m10); }, [](Qel::Matrix32& m, double c) { m.m10 = float(c); }},
    {"YBasis.Y", Component::Float, [](const Qel::Matrix32& m) { return double(m.m11); }, [](Qel::Matrix32& m, double c) { m.m11 = float(c); }},
    {"Translation.X", Component::Float, [](const Qel::Matrix32& m) { return double(m.tx); }, [](Qel::Matrix32& m, double c) { m.tx = float(c); }},
    {"Translation.Y", Component::Float, [](const Qel::Matrix32& m) { return double(m.ty); }, [](Qel::Matrix32& m, double c) { m.ty = float(c); }},
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxMatrix32Property, wxPGProperty, TextCtrl)

wxMatrix32Property::wxMatrix32Property(const wxString& label, const wxString& name, const Qel::Matrix32& value)
    : wxQelValueProperty(label, name, value, components)
{
    AddComponentRows(value);
}
