#pragma once
// A row for a value and its random spread, with the children "median" and "variation".

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxRandomPairProperty : public wxQelValueProperty<Qel::RandomPair> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxRandomPairProperty)
public:
    wxRandomPairProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                         const Qel::RandomPair& value = Qel::RandomPair());

    // The spin steps of the two children, also given to the row as its own "Step".
    void SetStep(const Qel::RandomPair& step);
};
