/*
 * Maps the six elements of the matrix to float child rows, which the base class builds, reads and
 * writes through one table.
 */
#include "Editor/Window/Properties/wxMatrix32Property.h"

namespace {

using Matrix32Component = wxQelComponent<Qel::Matrix32>;
// The order also fixes the row's text: six parts, m00 first and ty last. The row keeps only a span
// of this table, so it must outlive the row.
constexpr Matrix32Component matrix32Components[] = {
    FloatComponent<Qel::Matrix32, &Qel::Matrix32::m00>("XBasis.X"),
    FloatComponent<Qel::Matrix32, &Qel::Matrix32::m01>("XBasis.Y"),
    FloatComponent<Qel::Matrix32, &Qel::Matrix32::m10>("YBasis.X"),
    FloatComponent<Qel::Matrix32, &Qel::Matrix32::m11>("YBasis.Y"),
    FloatComponent<Qel::Matrix32, &Qel::Matrix32::tx>("Translation.X"),
    FloatComponent<Qel::Matrix32, &Qel::Matrix32::ty>("Translation.Y"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxMatrix32Property, wxPGProperty, TextCtrl)

wxMatrix32Property::wxMatrix32Property(const wxString& label, const wxString& name, const Qel::Matrix32& value)
    : wxQelValueProperty(label, name, value, matrix32Components)
{
    AddComponentRows(value);
}
