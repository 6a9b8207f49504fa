#pragma once
// A file row that holds a path relative to the project folder, the row's base folder (the grid's
// "ShowRelativePath" attribute). A path typed or picked in the file dialog is converted with
// MakeDataRelativePath; one outside the project folder is refused with a message and the row
// keeps its value. The row shows the stored path as it is.

#include <wx/propgrid/props.h>

class wxQelFileProperty : public wxFileProperty {
    WX_PG_DECLARE_PROPERTY_CLASS(wxQelFileProperty)
public:
    wxQelFileProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                      const wxString& value = wxString());

    void OnSetValue() override;
    bool ValidateValue(wxVariant& value, wxPGValidationInfo& validationInfo) const override;
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
};
