#pragma once
// A row for an integer box, with the children "Left", "Top", "Right" and "Bottom".

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxIntAabb2Property : public wxQelValueProperty<Qel::IntAabb2> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxIntAabb2Property)
public:
    wxIntAabb2Property(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                       const Qel::IntAabb2& value = Qel::IntAabb2());

    // The spin step of all four children.
    void SetStep(int32_t step);
    int32_t GetStep() const { return step; }

private:
    int32_t step = 1;
};
