#pragma once
// The Layers pane's list: a row per layer of the active level with its name and a check box ticked
// while the layer is shown. Ticking, selecting and double-clicking (which locks and unlocks the
// layer) go to the level window it is attached to.

#include "Editor/Window/LayerListView.h"

#include <wx/checklst.h>

class EditorWindow;

class LayersList : public wxCheckListBox, public LayerListView {
public:
    LayersList(wxWindow* parent, wxWindowID id);

    // The level window whose layers are shown; null empties the list.
    void Attach(EditorWindow* window);
    EditorWindow* GetAttached() const { return attached; }

    void SetRows(const std::vector<Row>& rows) override;
    void SelectRow(int row) override;
    int GetSelectedRow() const override;
    bool IsRowChecked(int row) const override;
    void RedrawRows() override;

private:
    void OnToggled(wxCommandEvent& event);
    void OnSelected(wxCommandEvent& event);
    void OnDoubleClicked(wxCommandEvent& event);

    EditorWindow* attached = nullptr;
};
