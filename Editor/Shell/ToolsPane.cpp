#include "Editor/Shell/ToolsPane.h"

#include "Editor/Shell/LevelGraphicsList.h"
#include "Editor/Shell/wxTileSizer.h"
#include "Editor/Window/PreviewWindow.h"

#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

const std::vector<std::string>& ToolsPane::PlaceableClasses()
{
    static const std::vector<std::string> classes{
        "Avatar",          "Stem",           "Puffer",         "Chaser",         "Chomper",       "AnglerFish",
        "DragonFish",      "Shell",          "FishSchool",     "Catcher",        "Thief",         "Merger",
        "MrGeneric",       "CrystalShark",   "CrystalShark2",  "CrystalShark3",  "Bubble",        "BubbleMaker",
        "Crab",            "TankFish",       "BossFighter",    "BossSwimmer",    "BossSeahorse",  "BossScout",
        "BossStealth",     "BossFreezer",    "BossDefenders",  "BossSonar",      "BossDrUrchin",  "ElectricEel",
        "SeaSerpent",      "Jellyfish",      "SeaHog",         "Squid",          "Beholder",      "Coin",
        "FriendsHouse",    "BubbleWall",     "Crusher",        "Geyser",         "Tentacle",      "LostLure",
        "ToxicJunk",       "Hive",           "Light",          "Exit",           "AreaTrigger",   "Landmark",
        "PathVertex",      "PlantSpeedBurst", "PlantSuperGlow", "PlantPyraBlast", "PlantFortune",  "PlantSticky",
        "FruitSpeedBurst", "FruitSuperGlow", "FruitPyraBlast", "FruitFortune",   "FruitSticky"};
    return classes;
}

ToolsPane::ToolsPane(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(264, 400), wxTAB_TRAVERSAL, "panel"),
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
}

void ToolsPane::CreateObjectsPage()
{
    auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    notebook->AddPage(page, "Objects", false);
    wxArrayString rows;
    for (const std::string& name : PlaceableClasses())
        rows.Add(name);
    objectsList = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, rows, 0, wxDefaultValidator,
                                "listBox");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(objectsList, 1, wxEXPAND | wxALL, 5);
    page->SetSizer(sizer);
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
    ChooseGraphic(event.GetId() - FirstPreviewId);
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
    if (objectsList->GetSelection() != wxNOT_FOUND)
        objectsList->Deselect(objectsList->GetSelection());
    for (PreviewWindow* preview : previews)
        preview->SetSelected(false);
    chosenGraphic = -1;
}
