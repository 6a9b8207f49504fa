#pragma once
// A row for a 2x3 matrix, with one child per element: the two basis vectors, then the translation.

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxMatrix32Property : public wxQelValueProperty<Qel::Matrix32> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxMatrix32Property)
public:
    wxMatrix32Property(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                       const Qel::Matrix32& value = Qel::Matrix32());
};
