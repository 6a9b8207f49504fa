#pragma once
// A row for a vector of two floats, with the children "X" and "Y".

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxVector2Property : public wxQelValueProperty<Qel::Vector2> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxVector2Property)
public:
    wxVector2Property(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                      const Qel::Vector2& value = Qel::Vector2());

    // The spin step of the two children, kept in the row and given to it as its own "Step".
    void SetStep(const Qel::Vector2& step);
    const Qel::Vector2& GetStep() const { return step; }

private:
    Qel::Vector2 step{1.0f, 1.0f};
};
