#pragma once
// The combo box editor of wxDynamicEditEnumProperty, "DynamicComboBox": the row's choices are
// filled anew each time the editor opens.

#include <wx/propgrid/editors.h>

class wxDynamicComboBoxEditor : public wxPGComboBoxEditor {
public:
    wxString GetName() const override;
    wxPGWindowList CreateControls(wxPropertyGrid* propgrid, wxPGProperty* property, const wxPoint& pos,
                                  const wxSize& size) const override;
};

// The grid's "DynamicComboBox" editor, registered with the grid on the first call of the run.
wxPGEditor* RegisterDynamicComboBoxEditor();
