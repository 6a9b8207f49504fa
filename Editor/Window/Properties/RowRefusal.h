#pragma once
// A text typed into a row that the row cannot take is refused with the reason, never dropped: the
// row's text conversion gives the refusal as the row's new value, and the row's validation turns it
// into the grid's message, which the Properties pane shows in the status line. Nothing changes and
// nothing is recorded.

#include <wx/propgrid/property.h>

#include <string>

// The refusal of the text by the row: "Can't set "LABEL" to TEXT: WHY", where a part of a composed
// row is named with its row ("Position X").
wxVariant RefuseText(const wxPGProperty& row, const wxString& text, const std::string& why);
// True, with the grid's message set, when the value is a refusal.
bool ReportRefusal(const wxVariant& value, wxPGValidationInfo& validationInfo);
