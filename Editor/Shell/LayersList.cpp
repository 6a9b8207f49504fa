/*
 * Paints the rows of a layer list by hand and turns the user's clicks into calls on one attached
 * level window. The window pushes its rows in through SetRows and the list paints from that copy,
 * except for the padlock, which is asked of the live document at each draw. Clicks become list
 * events that the object handles itself before telling the window. The two point at each other, so
 * Attach and OnViewDestroyed must keep both ends in step.
 */
#include "Editor/Shell/LayersList.h"

#include "Editor/Window/EditorWindow.h"
#include "src/Common/Layer.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace {

// A grey padlock, 16 x 16, on a transparent background.
const char* const kLockXpm[] = {
    "16 16 4 1",
    "  c None",
    ". c #505050",
    "+ c #909090",
    "o c #C8C8C8",
    "                ",
    "     ......     ",
    "    ..    ..    ",
    "   ..      ..   ",
    "   .        .   ",
    "   .        .   ",
    "   .        .   ",
    "  ............  ",
    "  .oooooooooo.  ",
    "  .o++++++++o.  ",
    "  .o+++..+++o.  ",
    "  .o+++..+++o.  ",
    "  .o++++++++o.  ",
    "  .oooooooooo.  ",
    "  ............  ",
    "                ",
};

// Made on the first call, not at program start, because a wxBitmap can be built only once the
// toolkit is running.
const wxBitmap& LockBitmap()
{
    static const wxBitmap lock(kLockXpm);
    return lock;
}

} // namespace

LayersList::LayersList(wxWindow* parent, wxWindowID id)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, "listBox")
{
    Bind(wxEVT_LEFT_DOWN, &LayersList::OnLeftDown, this);
    Bind(wxEVT_LISTBOX, &LayersList::OnSelected, this);
    Bind(wxEVT_LISTBOX_DCLICK, &LayersList::OnDoubleClicked, this);
    Bind(wxEVT_CHECKLISTBOX, &LayersList::OnToggled, this);
}

void LayersList::Attach(EditorWindow* window)
{
    // The old window lets go first, or it would keep a pointer to a list that now shows another
    // level. Attaching the same window again only refreshes the rows.
    if (attached && attached != window)
        attached->SetLayerList(nullptr);
    attached = window;
    if (!attached) {
        SetRows({});
        return;
    }
    attached->SetLayerList(this);
    attached->RefreshLayerList();
    // Comes after the refresh, because SelectRow checks the index against the rows held by then.
    SelectRow(attached->GetActiveLayerIndex());
}

void LayersList::SetRows(const std::vector<Row>& newRows)
{
    rows = newRows;
    SetItemCount(rows.size());
    RefreshAll();
}

void LayersList::SelectRow(int row)
{
    // With three rows, 2 selects the last, while 3 or -1 clears the selection. The sign is tested
    // before the cast, which would turn -1 into a huge index.
    SetSelection(row >= 0 && size_t(row) < rows.size() ? row : wxNOT_FOUND);
}

int LayersList::GetSelectedRow() const
{
    return GetSelection();
}

bool LayersList::IsRowChecked(int row) const
{
    return row >= 0 && size_t(row) < rows.size() && rows[size_t(row)].shown;
}

void LayersList::RedrawRows()
{
    RefreshAll();
}

void LayersList::OnViewDestroyed()
{
    // The window is going away, so unlike Attach(nullptr) this calls nothing on it.
    attached = nullptr;
    SetRows({});
}

void LayersList::ToggleRow(int row)
{
    if (row < 0 || size_t(row) >= rows.size())
        return;
    // Flipped before the event goes out, so that a handler that asks IsRowChecked gets the new
    // state.
    rows[size_t(row)].shown = !rows[size_t(row)].shown;
    RefreshRow(size_t(row));
    wxCommandEvent event(wxEVT_CHECKLISTBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(row);
    ProcessWindowEvent(event);
}

bool LayersList::IsRowLocked(size_t row) const
{
    // The rows are a copy and can differ in number from the document's layers, so the index is
    // checked against the live count.
    if (!attached || row >= attached->GetDocument().GetLayerCount())
        return false;
    const Layer* layer = attached->GetLayer(int(row));
    return layer && layer->IsLocked();
}

wxCoord LayersList::OnMeasureItem(size_t /*n*/) const
{
    return RowHeight;
}

void LayersList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (n >= rows.size())
        return;
    const wxSize box = wxRendererNative::Get().GetCheckBoxSize(const_cast<LayersList*>(this));
    // Centres the box in its part of the row: a 14 x 14 box in a row 20 high gets 3 pixels on each
    // side.
    const wxRect check(rect.x + (CheckWidth - box.x) / 2, rect.y + (rect.height - box.y) / 2, box.x, box.y);
    wxRendererNative::Get().DrawCheckBox(const_cast<LayersList*>(this), dc, check,
                                         rows[n].shown ? int(wxCONTROL_CHECKED) : 0);
    dc.SetTextForeground(wxSystemSettings::GetColour(IsSelected(n) ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_LISTBOXTEXT));
    const wxString name = wxString::FromUTF8(rows[n].name);
    dc.DrawText(name, rect.x + CheckWidth + 2, rect.y + (rect.height - dc.GetCharHeight()) / 2);
    if (IsRowLocked(n)) {
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        // The padlock's picture is transparent around its strokes; without this white patch the
        // highlight of a selected row would show through.
        dc.DrawRectangle(rect.GetRight() - 14, rect.y + 2, 12, rect.height - 3);
        dc.DrawBitmap(LockBitmap(), rect.GetRight() - LockSide, rect.y + (rect.height - LockSide) / 2, true);
        dc.SetPen(wxNullPen);
        dc.SetBrush(wxNullBrush);
    }
}

void LayersList::OnLeftDown(wxMouseEvent& event)
{
    const int row = VirtualHitTest(event.GetY());
    // A click at x 0 to 19 only ticks. The event is not skipped, so the base list does not select
    // the row.
    if (row != wxNOT_FOUND && event.GetX() < CheckWidth) {
        ToggleRow(row);
        return;
    }
    // The base list changes its selection only after this handler returns, so GetSelection below
    // still gives the row selected before the click.
    event.Skip();
    // The list tells of a selection only when it changes: a click on the active layer's row shows
    // the layer all the same.
    if (row != wxNOT_FOUND && row == GetSelection() && attached)
        attached->OnLayerSelected();
}

void LayersList::OnSelected(wxCommandEvent& event)
{
    event.Skip();
    if (attached)
        attached->OnLayerSelected();
}

void LayersList::OnDoubleClicked(wxCommandEvent& event)
{
    event.Skip();
    if (attached)
        attached->ToggleActiveLayerLocked();
}

void LayersList::OnToggled(wxCommandEvent& event)
{
    event.Skip();
    if (attached)
        attached->OnLayerVisibilityToggled();
}
