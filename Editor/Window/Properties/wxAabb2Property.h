#pragma once
// A row for a float box, with the children "Left", "Top", "Right" and "Bottom".

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxAabb2Property : public wxQelValueProperty<Qel::Aabb2> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxAabb2Property)
public:
    wxAabb2Property(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                    const Qel::Aabb2& value = Qel::Aabb2());

    // The spin step of all four children.
    void SetStep(float step);
    float GetStep() const { return step; }

private:
    float step = 1.0f;
};
