#pragma once
// The Tools pane's palettes, on the pages of a notebook: the Tilesets page, the Objects page (the
// placeable game-object classes) and the Additional graphic page (a preview of every level
// graphic, the chosen one highlighted).

#include "Editor/Common/SceneCache.h"

#include <wx/panel.h>

#include <string>
#include <vector>

class PreviewWindow;
class wxListBox;
class wxNotebook;

class ToolsPane : public wxPanel {
public:
    static constexpr int FirstPreviewId = 3000;
    static constexpr int PreviewSide = 75;

    // The Objects list's classes, in row order.
    static const std::vector<std::string>& PlaceableClasses();

    explicit ToolsPane(wxWindow* parent);

    const std::vector<std::string>& GetGraphicNames() const { return graphicNames; }
    const std::vector<PreviewWindow*>& GetPreviews() const { return previews; }
    wxListBox& GetObjectsList() const { return *objectsList; }
    wxNotebook& GetNotebook() const { return *notebook; }
    // The graphic chosen on the Additional graphic page; -1 for none.
    int GetChosenGraphic() const { return chosenGraphic; }
    // Chooses the graphic: its preview alone is highlighted.
    void ChooseGraphic(int index);
    // No class, no graphic chosen.
    void ClearPaletteSelection();

private:
    void CreateTilesetsPage();
    void CreateObjectsPage();
    void CreateLevelGraphicsPage();
    void OnPreviewDown(wxMouseEvent& event);

    wxNotebook* notebook;
    wxListBox* objectsList = nullptr;
    SceneCache scenes;
    std::vector<std::string> graphicNames;
    std::vector<PreviewWindow*> previews;
    int chosenGraphic = -1;
};
