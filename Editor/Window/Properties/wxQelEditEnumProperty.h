#pragma once
// An editable choice row that keeps a typed text exactly as typed. The grid's own row takes a text
// that matches an entry but for the case of its letters as that entry, and drops it without a word
// when that entry is the one shown; names are told apart by their case here, so the text is the
// value, whatever it matches. A picked entry is stored as its text.

#include <wx/propgrid/props.h>

class wxQelEditEnumProperty : public wxEditEnumProperty {
    WX_PG_DECLARE_PROPERTY_CLASS(wxQelEditEnumProperty)
public:
    wxQelEditEnumProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                          const wxArrayString& labels = wxArrayString(), const wxString& value = wxString());

    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    void OnSetValue() override;
};
