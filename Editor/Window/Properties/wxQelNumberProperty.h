#pragma once
// The number rows of the Properties pane and the parts of its composed rows. A float row shows its
// value as the level file writes it, so that text left as it is reads back as the very value; a
// whole-number row shows it in decimal and reads it in decimal too, or as the C scanning pattern
// "%i" does when its notation says so (a colour's part). Text typed into either is read whole
// (RowNumberText.h):
// a text that is no number of the row's kind, or that no value of the row can hold (a whole number
// outside the row's "Min" and "Max", when it has them), is refused with the reason (RowRefusal.h),
// never dropped. Every character may be typed: the reasons come
// from the row, not from a filter of the keys.

#include "Editor/Window/Properties/RowNumberText.h"

#include <wx/propgrid/props.h>

class wxQelIntProperty : public wxIntProperty {
    WX_PG_DECLARE_PROPERTY_CLASS(wxQelIntProperty)
public:
    wxQelIntProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL, long value = 0);

    // How the row reads a number typed into it; decimal unless set.
    void SetNotation(WholeNotation notation_) { notation = notation_; }
    WholeNotation GetNotation() const { return notation; }

    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    bool ValidateValue(wxVariant& value, wxPGValidationInfo& validationInfo) const override;
    wxValidator* DoGetValidator() const override { return nullptr; }

private:
    WholeNotation notation = WholeNotation::Decimal;
};

class wxQelFloatProperty : public wxFloatProperty {
    WX_PG_DECLARE_PROPERTY_CLASS(wxQelFloatProperty)
public:
    wxQelFloatProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL, double value = 0.0);

    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    bool ValidateValue(wxVariant& value, wxPGValidationInfo& validationInfo) const override;
    wxValidator* DoGetValidator() const override { return nullptr; }
};
