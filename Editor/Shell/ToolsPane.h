#pragma once
// The Tools pane's palettes, on the pages of a notebook: the Tilesets page, the Objects page (the
// placeable game-object classes, in the order of PlaceableClasses()) and the Additional graphic
// page (a preview of every level graphic, the chosen one highlighted).

#include "Editor/Common/SceneCache.h"

#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

class BitmapToggle;
class PreviewWindow;
class wxListBox;
class wxNotebook;

class ToolsPane : public wxPanel {
public:
    static constexpr int FirstTileButtonId = 1000;
    static constexpr int TileButtonSide = 58;
    static constexpr int FirstPreviewId = 3000;
    static constexpr int PreviewSide = 75;

    // A group of the Tilesets page: its caption (empty for none) and its buttons' numbers (0 the
    // empty tile, k the k-th tileset of the list).
    struct TileGroup {
        std::string title;
        std::vector<int> buttons;
        bool operator==(const TileGroup&) const = default;
    };
    // The loaded tilesets by their titles, in byte order of the titles (the empty tile in the
    // untitled group, first), each group in list order.
    static std::vector<TileGroup> GroupTilesets();

    // The tile pictures are "Editor/Tile_<name>.png" of the project folder.
    ToolsPane(wxWindow* parent, const std::string& projectFolder);

    const std::vector<BitmapToggle*>& GetTileButtons() const { return tileButtons; }
    // The tile value of the pressed tile button: 0 for the empty tile, else the tileset's index;
    // -1 when none is pressed.
    int GetChosenTile() const { return chosenTile; }

    const std::vector<std::string>& GetGraphicNames() const { return graphicNames; }
    const std::vector<PreviewWindow*>& GetPreviews() const { return previews; }
    wxListBox& GetObjectsList() const { return *objectsList; }
    // The class of the Objects list's chosen row; empty for none.
    std::string GetChosenClass() const;
    wxNotebook& GetNotebook() const { return *notebook; }
    // The graphic chosen on the Additional graphic page; -1 for none.
    int GetChosenGraphic() const { return chosenGraphic; }
    // Chooses the graphic: its preview alone is highlighted.
    void ChooseGraphic(int index);
    // No class, no graphic chosen.
    void ClearPaletteSelection();
    // Told the name of a graphic whose preview was clicked.
    void SetGraphicChosenHook(std::function<void(const std::string&)> hook) { graphicChosen = std::move(hook); }
    // Told whenever the designer chooses a row of the Objects list (GetChosenClass), the chosen
    // one included.
    void SetClassChosenHook(std::function<void()> hook) { classChosen = std::move(hook); }

private:
    void CreateTilesetsPage();
    void CreateObjectsPage();
    void CreateLevelGraphicsPage();
    void OnPreviewDown(wxMouseEvent& event);
    void OnObjectsListFocus(wxFocusEvent& event);
    void OnObjectsListButton(wxMouseEvent& event);
    void OnObjectsListSelected(wxCommandEvent& event);
    // Every choice of a row, told or not by the list, arms the placing of its class.
    void ChooseObjectsRow();
    void OnTileBrush(wxCommandEvent& event);

    std::string projectFolder;
    std::vector<BitmapToggle*> tileButtons;
    int chosenTile = -1;

    wxNotebook* notebook;
    wxListBox* objectsList = nullptr;
    // The list is taking the keyboard focus, in this turn of the toolkit's loop.
    bool objectsListFocusArriving = false;
    // The left button is held down on the list.
    bool objectsListPressed = false;
    // A row was chosen while the button is held.
    bool rowChosenInPress = false;
    std::function<void()> classChosen;
    SceneCache scenes;
    std::vector<std::string> graphicNames;
    std::vector<PreviewWindow*> previews;
    int chosenGraphic = -1;
    std::function<void(const std::string&)> graphicChosen;
};
