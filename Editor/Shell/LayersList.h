#pragma once
// The Layers pane's list: a row per layer of the active level with a check box ticked while the
// layer is shown, its name, and a padlock at the right end while the layer is locked. Drawn by
// itself, as the toolkit's check list draws no pictures in its rows on every platform; it sends the
// check list's events: ticking (wxEVT_CHECKLISTBOX), selecting (wxEVT_LISTBOX) and double-clicking
// (wxEVT_LISTBOX_DCLICK), which go to the level window it is attached to.

#include "Editor/Window/LayerListView.h"

#include <wx/vlbox.h>

#include <vector>

class EditorWindow;

class LayersList : public wxVListBox, public LayerListView {
public:
    static constexpr int RowHeight = 20;
    // The check box's part of a row, from its left end.
    static constexpr int CheckWidth = 20;
    static constexpr int LockSide = 16;

    LayersList(wxWindow* parent, wxWindowID id);

    // The level window whose layers are shown; null empties the list.
    void Attach(EditorWindow* window);
    EditorWindow* GetAttached() const { return attached; }

    void SetRows(const std::vector<Row>& rows) override;
    void SelectRow(int row) override;
    int GetSelectedRow() const override;
    bool IsRowChecked(int row) const override;
    void RedrawRows() override;
    void OnViewDestroyed() override;

    const std::vector<Row>& GetRows() const { return rows; }
    // As a click on the row's check box does.
    void ToggleRow(int row);

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnSelected(wxCommandEvent& event);
    void OnDoubleClicked(wxCommandEvent& event);
    void OnToggled(wxCommandEvent& event);
    bool IsRowLocked(size_t row) const;

    std::vector<Row> rows;
    EditorWindow* attached = nullptr;
};
