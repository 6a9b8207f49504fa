#include "Editor/Shell/ToolsPane.h"

#include "Editor/Shell/BitmapToggle.h"
#include "Editor/Shell/LevelGraphicsList.h"
#include "Editor/Shell/wxTileSizer.h"
#include "Editor/Window/PreviewWindow.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/Log.h"

#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <map>

namespace {

// The Objects list. The toolkit tells of a row chosen only when it differs from the last one it
// told of, whatever was selected from code since: a row chosen again after the palette was
// released would go untold. A selection made from code is what the list last told of.
class ObjectsListBox : public wxListBox {
public:
    ObjectsListBox(wxWindow* parent, const wxArrayString& rows)
        : wxListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, rows, 0, wxDefaultValidator, "listBox")
    {
    }

protected:
    void DoSetSelection(int n, bool select) override
    {
        wxListBox::DoSetSelection(n, select);
        m_oldSelections.clear();
        if (GetSelection() != wxNOT_FOUND)
            m_oldSelections.push_back(GetSelection());
    }
};

} // namespace

std::vector<ToolsPane::TileGroup> ToolsPane::GroupTilesets()
{
    // std::string orders by bytes.
    std::map<std::string, std::vector<int>> groups;
    groups[""].push_back(0);
    for (int k = 1; k <= GetTilesetCount(); ++k)
        groups[GetTileset(k - 1).title].push_back(k);
    std::vector<TileGroup> ordered;
    for (auto& [title, buttons] : groups)
        ordered.push_back({title, buttons});
    return ordered;
}

ToolsPane::ToolsPane(wxWindow* parent, const std::string& projectFolder)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(264, 400), wxTAB_TRAVERSAL, "panel"),
      projectFolder(projectFolder),
      notebook(new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Tools"))
{
    CreateTilesetsPage();
    CreateObjectsPage();
    CreateLevelGraphicsPage();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook, 1, wxEXPAND);
    SetSizer(sizer);
}

void ToolsPane::CreateTilesetsPage()
{
    auto* page = new wxScrolledWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    page->SetScrollRate(0, 5);
    notebook->AddPage(page, "Tilesets", true);

    const int count = GetTilesetCount();
    tileButtons.resize(size_t(count) + 1);
    for (int k = 0; k <= count; ++k) {
        const std::string name = k == 0 ? "Empty" : GetTileset(k - 1).name;
        const std::string picture = projectFolder + "/Editor/Tile_" + name + ".png";
        wxBitmap bitmap;
        if (wxFileExists(wxString::FromUTF8(picture))) {
            wxLogNull quiet;
            bitmap.LoadFile(wxString::FromUTF8(picture), wxBITMAP_TYPE_PNG);
        }
        if (!bitmap.IsOk())
            Qel::Trace("The tile palette has no picture " + picture + "\n");
        auto* button = new BitmapToggle(page, FirstTileButtonId + k, bitmap, wxDefaultPosition,
                                        wxSize(TileButtonSide, TileButtonSide), 0, "check");
        if (k >= 1)
            button->SetToolTip(wxString::FromUTF8(name));
        button->Bind(EVT_BITMAP_TOGGLE, &ToolsPane::OnTileBrush, this);
        tileButtons[size_t(k)] = button;
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const std::vector<TileGroup> groups = GroupTilesets();
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            sizer->Add(3, 3);
            sizer->Add(new wxStaticLine(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"),
                       0, wxEXPAND | wxALL, 5);
        }
        if (!groups[g].title.empty())
            sizer->Add(new wxStaticText(page, wxID_ANY, wxString::FromUTF8(groups[g].title), wxDefaultPosition,
                                        wxDefaultSize, 0, "staticText"),
                       0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        auto* tiles = new wxTileSizer(TileButtonSide, 0);
        for (const int k : groups[g].buttons)
            tiles->Add(tileButtons[size_t(k)]);
        sizer->Add(tiles, 0, wxEXPAND);
    }
    page->SetSizer(sizer);
    page->Layout();
}

void ToolsPane::OnTileBrush(wxCommandEvent& event)
{
    const int pressed = event.GetId() - FirstTileButtonId;
    if (pressed < 0 || size_t(pressed) >= tileButtons.size())
        return;
    chosenTile = pressed == 0 ? 0 : GetTileset(pressed - 1).index;
    // The clicked button ends pressed even when the click released it.
    for (size_t i = 0; i < tileButtons.size(); ++i)
        tileButtons[i]->SetValue(int(i) == pressed);
    // On to the main frame, which hands the level window the brush.
    event.Skip();
}

void ToolsPane::CreateObjectsPage()
{
    auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    notebook->AddPage(page, "Objects", false);
    wxArrayString rows;
    for (const std::string& name : PlaceableClasses())
        rows.Add(name);
    objectsList = new ObjectsListBox(page, rows);
    objectsList->Bind(wxEVT_SET_FOCUS, &ToolsPane::OnObjectsListFocus, this);
    objectsList->Bind(wxEVT_LISTBOX, &ToolsPane::OnObjectsListSelected, this);
    objectsList->Bind(wxEVT_LEFT_DOWN, &ToolsPane::OnObjectsListButton, this);
    objectsList->Bind(wxEVT_LEFT_UP, &ToolsPane::OnObjectsListButton, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(objectsList, 1, wxEXPAND | wxALL, 5);
    page->SetSizer(sizer);
}

void ToolsPane::OnObjectsListFocus(wxFocusEvent& event)
{
    objectsListFocusArriving = true;
    CallAfter([this] { objectsListFocusArriving = false; });
    event.Skip();
}

void ToolsPane::OnObjectsListButton(wxMouseEvent& event)
{
    event.Skip();
    if (event.LeftDown()) {
        objectsListPressed = true;
        rowChosenInPress = false;
        return;
    }
    // A click on the selected row changes no selection, and the list tells of none: it is a
    // choice all the same, made again.
    const bool clicked = objectsListPressed && !rowChosenInPress;
    objectsListPressed = false;
    const int row = objectsList->HitTest(event.GetPosition());
    if (clicked && row != wxNOT_FOUND && row == objectsList->GetSelection())
        ChooseObjectsRow();
}

void ToolsPane::OnObjectsListSelected(wxCommandEvent& /*event*/)
{
    // The list takes the keyboard focus when its page is shown or the Tab key reaches it, and the
    // toolkit then selects a row by itself, the first one while none was chosen yet. That is no
    // choice of the designer's: it is taken back and arms no placing tool. A row clicked or reached
    // with the keys while the list has the focus is the designer's choice.
    if (objectsListFocusArriving && !objectsListPressed) {
        objectsListFocusArriving = false;
        objectsList->SetSelection(wxNOT_FOUND);
        return;
    }
    ChooseObjectsRow();
}

void ToolsPane::ChooseObjectsRow()
{
    rowChosenInPress = objectsListPressed;
    if (classChosen)
        classChosen();
}

std::string ToolsPane::GetChosenClass() const
{
    const int row = objectsList->GetSelection();
    return row == wxNOT_FOUND || size_t(row) >= PlaceableClasses().size() ? std::string()
                                                                          : PlaceableClasses()[size_t(row)];
}

void ToolsPane::CreateLevelGraphicsPage()
{
    auto* page = new wxScrolledWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    page->SetScrollRate(0, 5);
    notebook->AddPage(page, "Additional graphic", false);
    auto* tiles = new wxTileSizer(PreviewSide, 2);
    graphicNames = ListLevelGraphics();
    for (size_t i = 0; i < graphicNames.size(); ++i) {
        auto* preview = new PreviewWindow(page, FirstPreviewId + int(i), wxDefaultPosition,
                                          wxSize(PreviewSide, PreviewSide), wxTAB_TRAVERSAL, scenes);
        preview->SetGraphic(graphicNames[i]);
        preview->Bind(wxEVT_LEFT_DOWN, &ToolsPane::OnPreviewDown, this);
        preview->SetToolTip(wxString::FromUTF8(graphicNames[i]));
        tiles->Add(preview);
        previews.push_back(preview);
    }
    page->SetSizer(tiles);
}

void ToolsPane::OnPreviewDown(wxMouseEvent& event)
{
    const int index = event.GetId() - FirstPreviewId;
    if (index < 0 || size_t(index) >= previews.size())
        return;
    // The tool comes first: it may release the palette's choice of another tool as it goes.
    if (graphicChosen)
        graphicChosen(graphicNames[size_t(index)]);
    ChooseGraphic(index);
}

void ToolsPane::ChooseGraphic(int index)
{
    if (index < 0 || size_t(index) >= previews.size())
        return;
    for (PreviewWindow* preview : previews)
        preview->SetSelected(false);
    previews[size_t(index)]->SetSelected(true);
    chosenGraphic = index;
}

void ToolsPane::ClearPaletteSelection()
{
    for (BitmapToggle* button : tileButtons)
        button->SetValue(false);
    chosenTile = -1;
    if (objectsList->GetSelection() != wxNOT_FOUND)
        objectsList->Deselect(objectsList->GetSelection());
    for (PreviewWindow* preview : previews)
        preview->SetSelected(false);
    chosenGraphic = -1;
}
