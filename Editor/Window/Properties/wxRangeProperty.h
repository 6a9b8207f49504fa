#pragma once
// A row for a float interval, with the children "min" and "max".

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxRangeProperty : public wxQelValueProperty<Range> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxRangeProperty)
public:
    wxRangeProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                    const Range& value = Range());

    // The spin steps of the two children, also given to the row as its own "Step".
    void SetStep(const Range& step);
};
