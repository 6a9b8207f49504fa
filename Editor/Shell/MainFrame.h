#pragma once
// The editor's only top-level window: the open levels as tabs in its centre, the Tools, Layers and
// Properties panes on its left, the menus, toolbar and status line, and every command on the
// active level. It starts the game program of the project on the open level, or for the coin
// statistics.

#include "Editor/Shell/RecoveryFiles.h"

#include <wx/aui/framemanager.h>
#include <wx/aui/aui.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qel {
class MemoryStream;
}

class ChildFrame;
class EditObjectState;
class EditorWindow;
class LayersList;
class PropertyEditor;
class ToolsPane;
class wxButton;
class wxPanel;
class wxToolBar;

class MainFrame : public wxAuiMDIParentFrame {
public:
    // The game program of the project, beside the editor.
    static constexpr const char* GameProgram = "Pelamira";
    // The brush tools of the toolbar.
    enum { IdBrushSmall = 3500, IdBrushMedium = 3501, IdBrushLarge = 3502 };

    // The project folder holds the levels, the data and the game program.
    MainFrame(const wxString& title, const std::string& projectFolder);
    ~MainFrame() override;

    const std::string& GetProjectFolder() const { return projectFolder; }
    // The level window of the active document, or null.
    EditorWindow* GetActiveEditorWindow() const;
    ChildFrame* GetActiveDocument() const;
    // The open documents, in the order of their tabs.
    std::vector<ChildFrame*> GetDocuments() const;
    // The open document of the level file (a path relative to the project folder), or null.
    ChildFrame* FindDocument(const std::string& levelPath) const;
    // 0, 1 or 2 for the small, medium and large brush.
    int GetBrushSize() const;
    // With reset, a new empty clipboard; without, the clipboard at its start or null when nothing
    // was copied yet.
    Qel::MemoryStream* GetClipboardStream(bool reset);
    // The plain tool of the active level window when it is the active tool; null otherwise.
    EditObjectState* GetEditObjectState() const;
    LayersList& GetLayersList() const { return *layersList; }
    ToolsPane& GetToolsPane() const { return *toolsPane; }
    // New, delete, duplicate, up and down, in that order.
    const std::vector<wxButton*>& GetLayerCommandButtons() const { return layerCommandButtons; }

    // The program came to the front or went to the back: only the active level runs its timer,
    // and only while the program is in front.
    void OnApplicationActivated(bool active);
    // The Layers pane shows this level window's layers (null: none).
    void ShowLayersOf(EditorWindow* window);
    // Writes every level changed since it was opened or saved to a new recovery file beside its
    // own ("NAME.recovered.vql"; a level without a file goes into the project folder as
    // "Untitled-N.recovered.vql"), else into the user's folder (RecoveryFiles). What became of
    // each, in the order of the tabs.
    std::vector<RecoveryFiles::Written> WriteRecoveryFiles() const;
    // The editor ends before its levels are saved (FatalError.h): the first end of the run writes
    // them (WriteRecoveryFiles); another that comes while the first is still telling of it (a
    // signal while its box is open) writes nothing again and is told what the first wrote.
    const std::vector<RecoveryFiles::Written>& KeepLevelsAtEnd();
    // The recovery files of earlier ends, when there are any, offered at the start, newest first:
    // opened, each as the level it stands for (a Save writes that level's file; one of a level
    // open already opens as a new level), or all left for the next start. A file opened is
    // deleted once its level is safe again: saved, or kept in a newer recovery file.
    void OfferRecoveredLevels();
    // Shows the text in the status line's first field; an empty text shows "Ready." again.
    void ShowStatus(const std::string& text);
    // A text left in a row of the Properties pane is taken and recorded on its level's history, or
    // refused with its reason in the status line, before a command acts on the levels or shows
    // another one: every menu command and toolbar button, a level's tab chosen or closed. The
    // command then acts either way.
    void EndPaneEdit();

    // The menu ids the toolkit made for these commands.
    int GetPlayId() const { return playId; }
    int GetStatisticsId() const { return statisticsId; }
    int GetShrinkId() const { return shrinkId; }

    // The Properties pane's grid, for the whole run.
    PropertyEditor& GetPropertyEditor() const { return *propertyEditor; }

protected:
    // Menu commands and toolbar buttons end the Properties pane's edit before they are handled.
    bool TryBefore(wxEvent& event) override;

private:
    void CreateMenus();
    void BuildToolBar();
    void CreatePanes();
    std::string GamePath() const;
    void Retitle(ChildFrame& document);
    // A new document with the level file (relative to the project folder, or to the folder given)
    // read into it, made the active one; null, with the document gone and the one before active
    // again, when the file does not load (message then tells why; else what the user should hear
    // of the load).
    ChildFrame* OpenDocument(const std::string& relative, const wxString& title, std::string& message,
                             const std::string& folder = std::string());
    // The statistics command's end: where the report is, or why there is none.
    void OnStatisticsEnded(const std::string& report, int exitCode);

    void OnNewLevel(wxCommandEvent& event);
    void OnOpenLevel(wxCommandEvent& event);
    void OnSaveLevel(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnGenerateStatistics(wxCommandEvent& event);
    void OnShrinkUnusedSpace(wxCommandEvent& event);
    // A tile button pressed: the active level window gets the tile brush with its tileset.
    void OnTileChosen(wxCommandEvent& event);
    // A class chosen in the Objects list: the active level window gets the tool placing it.
    void OnObjectSelected();
    // A preview clicked: the active level window gets the tool placing that graphic.
    void OnLevelGraphicChosen(const std::string& name);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnShowPane(const wxString& name);
    // Another level's tab is about to be chosen.
    void OnLevelTabChanging(wxAuiNotebookEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // A key of the menus typed in the Properties pane.
    void OnCharHook(wxKeyEvent& event);
    void OnIdle(wxIdleEvent& event);
    // Undo, Redo, Cut, Copy and Paste enabled when they have something to act on.
    void UpdateCommandStates();

    std::string projectFolder;
    wxAuiManager panes;
    wxPanel* toolsPanel = nullptr;
    wxPanel* layersPanel = nullptr;
    wxPanel* propertiesPanel = nullptr;
    LayersList* layersList = nullptr;
    ToolsPane* toolsPane = nullptr;
    std::vector<wxButton*> layerCommandButtons;
    wxToolBar* toolBar = nullptr;
    std::unique_ptr<Qel::MemoryStream> clipboard;
    int playId = wxID_ANY;
    int statisticsId = wxID_ANY;
    int shrinkId = wxID_ANY;
    PropertyEditor* propertyEditor = nullptr;
    // The level window whose items the Properties pane may show; another one clears the pane.
    EditorWindow* propertiesLevel = nullptr;
    // What became of the levels at the editor's end, once they were written.
    std::optional<std::vector<RecoveryFiles::Written>> keptAtEnd;

    wxDECLARE_EVENT_TABLE();
};
