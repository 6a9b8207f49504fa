/*
 * Gives a wxDynamicEditEnumProperty row fresh choices whenever its combo box is created, then
 * leaves the control itself to the grid's own combo box editor. One editor instance, found by its
 * name, serves the rows.
 */
#include "Editor/Window/Properties/wxDynamicComboBoxEditor.h"

#include "Editor/Window/Properties/wxDynamicEditEnumProperty.h"

#include <wx/propgrid/propgrid.h>

namespace {

const char* const editorName = "DynamicComboBox";

} // namespace

wxString wxDynamicComboBoxEditor::GetName() const
{
    return editorName;
}

wxPGWindowList wxDynamicComboBoxEditor::CreateControls(wxPropertyGrid* propgrid, wxPGProperty* property,
                                                       const wxPoint& pos, const wxSize& size) const
{
    // The refill must come before the base call, which builds the list from the row's choices.
    if (auto* row = dynamic_cast<wxDynamicEditEnumProperty*>(property))
        row->RefillChoices();
    return wxPGComboBoxEditor::CreateControls(propgrid, property, pos, size);
}

wxPGEditor* RegisterDynamicComboBoxEditor()
{
    // The grid keeps its editors by name for the run; the first call adds this one.
    auto& editors = wxPGGlobalVars->m_mapEditorClasses;
    const auto found = editors.find(editorName);
    if (found != editors.end())
        return static_cast<wxPGEditor*>(found->second);
    return wxPropertyGrid::RegisterEditorClass(new wxDynamicComboBoxEditor);
}
