#pragma once
// A row for a vector of two integers, with the children "X" and "Y".

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxIntVector2Property : public wxQelValueProperty<Qel::IntVector2> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxIntVector2Property)
public:
    wxIntVector2Property(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                         const Qel::IntVector2& value = Qel::IntVector2());

    // The spin steps of the two children.
    void SetStep(int32_t x, int32_t y);
};
