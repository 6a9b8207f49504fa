#include "Editor/Shell/LayersList.h"

#include "Editor/Window/EditorWindow.h"
#include "src/Common/Layer.h"

LayersList::LayersList(wxWindow* parent, wxWindowID id) : wxCheckListBox(parent, id)
{
    Bind(wxEVT_CHECKLISTBOX, &LayersList::OnToggled, this);
    Bind(wxEVT_LISTBOX, &LayersList::OnSelected, this);
    Bind(wxEVT_LISTBOX_DCLICK, &LayersList::OnDoubleClicked, this);
}

void LayersList::Attach(EditorWindow* window)
{
    if (attached && attached != window)
        attached->SetLayerList(nullptr);
    attached = window;
    if (!attached) {
        Clear();
        return;
    }
    attached->SetLayerList(this);
    attached->RefreshLayerList();
    SelectRow(attached->GetActiveLayerIndex());
}

void LayersList::SetRows(const std::vector<Row>& rows)
{
    Clear();
    for (const Row& row : rows) {
        // A locked layer's row says so.
        const unsigned index = Append(wxString::FromUTF8(row.name));
        Check(index, row.shown);
    }
    RedrawRows();
}

void LayersList::SelectRow(int row)
{
    if (row >= 0 && unsigned(row) < GetCount())
        SetSelection(row);
    else if (GetSelection() != wxNOT_FOUND)
        Deselect(GetSelection());
}

int LayersList::GetSelectedRow() const
{
    return GetSelection();
}

bool LayersList::IsRowChecked(int row) const
{
    return row >= 0 && unsigned(row) < GetCount() && IsChecked(unsigned(row));
}

void LayersList::RedrawRows()
{
    if (!attached)
        return;
    for (unsigned i = 0; i < GetCount() && i < attached->GetDocument().GetLayerCount(); ++i) {
        const Layer* layer = attached->GetLayer(int(i));
        const wxString name = wxString::FromUTF8(layer ? layer->GetName() : std::string());
        const wxString text = layer && layer->IsLocked() ? name + " (locked)" : name;
        if (GetString(i) != text)
            SetString(i, text);
    }
}

void LayersList::OnToggled(wxCommandEvent& /*event*/)
{
    if (attached)
        attached->OnLayerVisibilityToggled();
}

void LayersList::OnSelected(wxCommandEvent& /*event*/)
{
    if (attached)
        attached->OnLayerSelected();
}

void LayersList::OnDoubleClicked(wxCommandEvent& /*event*/)
{
    if (attached)
        attached->ToggleActiveLayerLocked();
}
