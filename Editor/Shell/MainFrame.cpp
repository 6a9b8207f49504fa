/*
 * Builds the editor's main window with its menus, toolbar and three docked panes, and routes their
 * commands to the level in the active tab. Commands on a level look it up afresh and do nothing
 * when there is none. ShowLayersOf ties the layers list and the property editor to one level, and
 * runs here after a level is made, opened or brought back. Text still being typed into the
 * Properties pane is committed before a menu command runs or a tab changes. Idle time enables
 * panes and commands to suit the active level. Changed levels can be written to recovery files and
 * reopened from them.
 */
#include "Editor/Shell/MainFrame.h"

#include "Editor/Shell/BitmapToggle.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/EmbeddedResources.h"
#include "Editor/Shell/GameLauncher.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Shell/MenuAccelerators.h"
#include "Editor/Shell/MessageListDialog.h"
#include "Editor/Shell/RecoveryFiles.h"
#include "Editor/Shell/ShownText.h"
#include "Editor/Shell/ToolkitTables.h"
#include "Editor/Shell/ToolsPane.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/NewLevelItems.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/NewGraphicState.h"
#include "Editor/Window/NewObjectState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/ProjectPaths.h"
#include "Editor/Window/Properties/PropertyEditor.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/listbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The file name of a level path, without its folders.
wxString FileNameOf(const std::string& path)
{
    return wxFileName(ShownText(path)).GetFullName();
}

// A brush picture of the program's resources, by name; an empty picture of the tool size when the
// resources are missing.
wxBitmap BrushBitmap(const char* name)
{
    if (InitEmbeddedResources()) {
        const wxBitmap bitmap = wxXmlResource::Get()->LoadBitmap(name);
        if (bitmap.IsOk())
            return bitmap;
    }
    // The same size as the toolbar's bitmaps in BuildToolBar; the two have to change together.
    return wxBitmap(18, 18);
}

} // namespace

// Save and Save as share one handler, which tells them apart by the event's id. The toolbar's
// tools reuse these ids, so they need no entries of their own. Items whose ids the toolkit picks
// are bound in CreateMenus.
wxBEGIN_EVENT_TABLE(MainFrame, wxAuiMDIParentFrame)
    EVT_MENU(wxID_NEW, MainFrame::OnNewLevel)
    EVT_MENU(wxID_OPEN, MainFrame::OnOpenLevel)
    EVT_MENU(wxID_SAVE, MainFrame::OnSaveLevel)
    EVT_MENU(wxID_SAVEAS, MainFrame::OnSaveLevel)
    EVT_MENU(wxID_EXIT, MainFrame::OnExit)
    EVT_MENU(wxID_UNDO, MainFrame::OnUndo)
    EVT_MENU(wxID_REDO, MainFrame::OnRedo)
    EVT_MENU(wxID_ABOUT, MainFrame::OnAbout)
    EVT_MENU(wxID_CUT, MainFrame::OnCut)
    EVT_MENU(wxID_COPY, MainFrame::OnCopy)
    EVT_MENU(wxID_PASTE, MainFrame::OnPaste)
    EVT_CLOSE(MainFrame::OnClose)
    EVT_IDLE(MainFrame::OnIdle)
wxEND_EVENT_TABLE()

MainFrame::MainFrame(const wxString& title, const std::string& projectFolder)
    : wxAuiMDIParentFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1024, 768), wxDEFAULT_FRAME_STYLE,
                          "frame"),
      projectFolder(projectFolder)
{
    // The documents are tabs: no window menu.
    SetWindowMenu(nullptr);
    CreateMenus();
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE | wxFULL_REPAINT_ON_RESIZE, 0, "status_line");
    // Needs the status bar made just above, since it writes into its first field.
    ShowStatus(std::string());
    panes.SetManagedWindow(this);
    panes.AddPane(GetClientWindow(),
                  wxAuiPaneInfo().Name("CenterPane").CenterPane().PaneBorder(true).Resizable(true).CaptionVisible(false));
    BuildToolBar();
    CreatePanes();
    // Panes given to the manager are laid out only by Update, so one call follows after all of
    // them are added.
    panes.Update();
    GetNotebook()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING, &MainFrame::OnLevelTabChanging, this);
    // The key hook reaches the frame before the focused control handles the key, which lets
    // OnCharHook take menu keys away from a text box.
    Bind(wxEVT_CHAR_HOOK, &MainFrame::OnCharHook, this);
}

MainFrame::~MainFrame()
{
    // The tabs go after the frame's own parts, and their pages change as they go.
    GetNotebook()->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGING, &MainFrame::OnLevelTabChanging, this);
    // The child windows are destroyed only after this body, so here the level window and the list
    // both still exist and can let go of each other.
    if (layersList)
        layersList->Attach(nullptr);
    // The pane manager hooks itself into the frame's events and has to be taken off before the
    // frame is gone.
    panes.UnInit();
}

void MainFrame::CreateMenus()
{
    auto* file = new wxMenu;
    file->Append(wxID_NEW, "New...\tCtrl-N", "Create new");
    file->Append(wxID_OPEN, "&Open...\tCtrl-O", "Open existing level file");
    file->Append(wxID_SAVE, "&Save\tCtrl-S", "Save level to file");
    file->Append(wxID_SAVEAS, "Save as...", "Save level to file");
    file->AppendSeparator();
    // The toolkit picks a free id for wxID_ANY; it is kept because the handler can be bound only
    // once the id is known.
    playId = file->Append(wxID_ANY, "Play\tF9", "Play this level")->GetId();
    Bind(wxEVT_MENU, &MainFrame::OnPlay, this, playId);
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit\tAlt-X", "Quit this program");

    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, "Undo\tCtrl-Z", "");
    edit->Append(wxID_REDO, "Redo\tCtrl-Y", "");
    edit->AppendSeparator();
    edit->Append(wxID_CUT, "Cut\tCtrl-X", "");
    edit->Append(wxID_COPY, "Copy\tCtrl-C", "");
    edit->Append(wxID_PASTE, "Paste\tCtrl-V", "");

    auto* view = new wxMenu;
    const struct {
        const char* label;
        const char* help;
        const char* pane;
    } shown[] = {{"Tools", "Show tools pane", "Tools"},
                 {"Layers", "Show layers pane", "Layers"},
                 {"Properties", "Show properties pane", "Properties"}};
    for (const auto& item : shown) {
        const int id = view->Append(wxID_ANY, item.label, item.help)->GetId();
        // The handler outlives this function and its table, so it captures its own copy of the
        // name. The name has to match the one given to the pane in CreatePanes, or OnShowPane
        // finds nothing.
        const wxString pane = item.pane;
        Bind(wxEVT_MENU, [this, pane](wxCommandEvent&) { OnShowPane(pane); }, id);
    }

    auto* tools = new wxMenu;
    shrinkId = tools->Append(wxID_ANY, "Shrink unused space", "")->GetId();
    Bind(wxEVT_MENU, &MainFrame::OnShrinkUnusedSpace, this, shrinkId);
    tools->AppendSeparator();
    statisticsId = tools->Append(wxID_ANY, "Generate statistics...", "")->GetId();
    Bind(wxEVT_MENU, &MainFrame::OnGenerateStatistics, this, statisticsId);

    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About...\tF1", "Show about dialog");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(view, "&View");
    bar->Append(tools, "&Tools");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void MainFrame::BuildToolBar()
{
    toolBar = wxFrame::CreateToolBar(wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(18, 18));
    const auto stock = [](const wxArtID& id) { return wxArtProvider::GetBitmap(id, wxART_OTHER); };
    toolBar->AddTool(wxID_NEW, "New level", stock(wxART_NORMAL_FILE), "New level");
    toolBar->AddTool(wxID_OPEN, "Open level", stock(wxART_FILE_OPEN), "Open level");
    toolBar->AddTool(wxID_SAVE, "Save level", stock(wxART_FILE_SAVE), "Save level");
    toolBar->AddSeparator();
    toolBar->AddTool(wxID_CUT, "Cut", stock(wxART_CUT), "Cut");
    toolBar->AddTool(wxID_COPY, "Copy", stock(wxART_COPY), "Copy");
    toolBar->AddTool(wxID_PASTE, "Paste", stock(wxART_PASTE), "Paste");
    toolBar->AddSeparator();
    toolBar->AddTool(wxID_UNDO, "Undo", stock(wxART_UNDO), "Undo");
    toolBar->AddTool(wxID_REDO, "Redo", stock(wxART_REDO), "Redo");
    toolBar->AddSeparator();
    // Radio tools added one after another form a group in which pressing one releases the others.
    // A separator or another tool between them would split the group, and GetBrushSize could then
    // find two pressed.
    toolBar->AddRadioTool(IdBrushSmall, "Small brush", BrushBitmap("IconBrushSmall"), wxNullBitmap, "Small brush");
    toolBar->AddRadioTool(IdBrushMedium, "Medium brush", BrushBitmap("IconBrushMedium"), wxNullBitmap, "Medium brush");
    toolBar->AddRadioTool(IdBrushLarge, "Large brush", BrushBitmap("IconBrushLarge"), wxNullBitmap, "Large brush");
    toolBar->ToggleTool(IdBrushSmall, true);
    // The toolbar shows the added tools only after Realize, so it comes last.
    toolBar->Realize();
}

void MainFrame::CreatePanes()
{
    toolsPane = new ToolsPane(this, projectFolder);
    // The tile buttons have consecutive ids, so one binding over the range serves them: ten
    // buttons take the first id to the first id plus 9. With no buttons the range would end before
    // it starts, hence the test.
    if (!toolsPane->GetTileButtons().empty())
        toolsPane->Bind(EVT_BITMAP_TOGGLE, &MainFrame::OnTileChosen, this, ToolsPane::FirstTileButtonId,
                        ToolsPane::FirstTileButtonId + int(toolsPane->GetTileButtons().size()) - 1);
    toolsPane->SetClassChosenHook([this] { OnObjectSelected(); });
    toolsPane->SetGraphicChosenHook([this](const std::string& name) { OnLevelGraphicChosen(name); });
    toolsPanel = toolsPane;
    panes.AddPane(toolsPanel, wxAuiPaneInfo().Name("Tools").Caption("Tools").Left().Layer(1).Position(0)
                                  .BestSize(264, 400).CloseButton(true));

    layersPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(250, 300), wxTAB_TRAVERSAL, "panel");
    layersList = new LayersList(layersPanel, wxID_ANY);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        const char* art;
        void (EditorWindow::*command)();
    } layerButtons[] = {{wxART_NEW, &EditorWindow::NewLayer},
                        {wxART_DELETE, &EditorWindow::DeleteLayer},
                        {wxART_COPY, &EditorWindow::DuplicateLayer},
                        {wxART_GO_UP, &EditorWindow::MoveLayerUp},
                        {wxART_GO_DOWN, &EditorWindow::MoveLayerDown}};
    for (const auto& item : layerButtons) {
        // As large as the picture and the button's frame need.
        auto* button = new wxBitmapButton(layersPanel, wxID_ANY,
                                          wxArtProvider::GetBitmap(item.art, wxART_BUTTON, wxSize(16, 16)),
                                          wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator,
                                          "button");
        // The handler runs long after the loop, so it captures a copy of the member pointer and
        // not the table entry. The level is looked up at the click, so the same button serves
        // whichever tab is in front then.
        const auto command = item.command;
        button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) {
            if (EditorWindow* window = GetActiveEditorWindow())
                (window->*command)();
        });
        buttons->Add(button);
        layerCommandButtons.push_back(button);
    }
    auto* layersSizer = new wxBoxSizer(wxVERTICAL);
    layersSizer->Add(buttons, 0, wxALL, 2);
    layersSizer->Add(layersList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
    layersPanel->SetSizer(layersSizer);
    panes.AddPane(layersPanel, wxAuiPaneInfo().Name("Layers").Caption("Layers").Left().Layer(1).Position(1)
                                   .BestSize(250, 200).CloseButton(true));

    propertiesPanel = new wxPanel(this, wxID_ANY);
    panes.AddPane(propertiesPanel, wxAuiPaneInfo().Name("Properties").Caption("Properties").Left().Layer(1)
                                       .Position(2).BestSize(250, 300).CloseButton(true));
    propertyEditor = new PropertyEditor(propertiesPanel);
    // The property editor asks for the active level through a callback each time instead of
    // keeping a pointer, so a change of tab cannot leave it with an old level.
    propertyEditor->SetHooks(
        {[this] { return GetActiveEditorWindow(); }, [this](const std::string& text) { ShowStatus(text); }, {},
         projectFolder});
    auto* propertiesSizer = new wxBoxSizer(wxVERTICAL);
    propertiesSizer->Add(propertyEditor, 1, wxEXPAND);
    propertiesPanel->SetSizer(propertiesSizer);
}

std::string MainFrame::GamePath() const
{
    return projectFolder + "/" + GameProgram;
}

ChildFrame* MainFrame::GetActiveDocument() const
{
    // With no tab open the cast of a null child gives null as well, so callers have one value to
    // test.
    auto* document = dynamic_cast<ChildFrame*>(GetActiveChild());
    // A document being made is not open yet, though the toolkit makes it the active one.
    return document && document->HasEditorWindow() ? document : nullptr;
}

std::vector<ChildFrame*> MainFrame::GetDocuments() const
{
    // The tabs may hold their pages in a notebook of their own. A document being made is not open
    // yet.
    std::vector<ChildFrame*> documents;
    // Goes down the window tree depth first and stops at each document, so windows inside a
    // document are not searched. It is a std::function because the lambda has to call itself by
    // name.
    std::function<void(const wxWindow*)> walk = [&](const wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (auto* document = dynamic_cast<ChildFrame*>(child)) {
                if (document->HasEditorWindow())
                    documents.push_back(document);
            } else {
                walk(child);
            }
        }
    };
    walk(this);
    return documents;
}

ChildFrame* MainFrame::FindDocument(const std::string& levelPath) const
{
    // Paths are compared as text after tidying, without touching the disk: "levels/x/../a.vql"
    // equals "levels/a.vql". A level with no path yet is never a match, whatever is asked for.
    const std::filesystem::path wanted = std::filesystem::path(levelPath).lexically_normal();
    for (ChildFrame* document : GetDocuments()) {
        const std::string& path = document->GetEditorWindow().GetDocument().GetLevelPath();
        if (!path.empty() && std::filesystem::path(path).lexically_normal() == wanted)
            return document;
    }
    return nullptr;
}

EditorWindow* MainFrame::GetActiveEditorWindow() const
{
    ChildFrame* document = GetActiveDocument();
    return document ? &document->GetEditorWindow() : nullptr;
}

int MainFrame::GetBrushSize() const
{
    // The radio group is the only place where the brush size is kept; 0, 1 and 2 stand for small,
    // medium and large. If no tool is pressed the answer is small.
    if (toolBar->GetToolState(IdBrushSmall))
        return 0;
    if (toolBar->GetToolState(IdBrushMedium))
        return 1;
    if (toolBar->GetToolState(IdBrushLarge))
        return 2;
    return 0;
}

Qel::MemoryStream* MainFrame::GetClipboardStream(bool reset)
{
    // A reset drops the old content and hands out an empty stream that grows as it is written. The
    // frame keeps ownership, so the pointer is good only until the next reset, cut or copy that
    // replaces the stream.
    if (reset) {
        clipboard = std::make_unique<Qel::MemoryStream>(0, Qel::MemoryStream::AutoResize);
        return clipboard.get();
    }
    if (!clipboard)
        return nullptr;
    // Reading moves the position, so without the rewind a second paste would start where the first
    // one stopped.
    clipboard->Seek(0, Qel::Stream::FromStart);
    return clipboard.get();
}

EditObjectState* MainFrame::GetEditObjectState() const
{
    // Callers test a single pointer: null covers both no active level and a level that gives no
    // such state.
    EditorWindow* window = GetActiveEditorWindow();
    return window ? window->GetEditObjectState() : nullptr;
}

void MainFrame::OnApplicationActivated(bool active)
{
    // Only the level in front is told; those in other tabs keep their timers as they are.
    if (EditorWindow* window = GetActiveEditorWindow())
        window->SetTimerActive(active);
}

void MainFrame::ShowLayersOf(EditorWindow* window)
{
    layersList->Attach(window);
    // The Properties pane shows what the active level's tools show, and never an item of another
    // level.
    if (window)
        window->SetPropertyPane([this, window](Qel::Object* object, bool /*refresh*/) {
            if (window == propertiesLevel)
                propertyEditor->ShowProperties(object);
        });
    // For the level already shown, the pane is left alone and keeps its rows. A null window
    // empties the pane.
    if (window != propertiesLevel) {
        propertiesLevel = window;
        propertyEditor->ShowProperties(window ? window->GetShownObject() : nullptr);
    }
}

std::vector<RecoveryFiles::Written> MainFrame::WriteRecoveryFiles() const
{
    // Goes over the open levels, not just the active one, and returns an entry for each changed
    // level whether its file was written or not, so the caller can report both.
    const RecoveryFiles recovery(projectFolder);
    std::vector<RecoveryFiles::Written> levels;
    for (ChildFrame* document : GetDocuments()) {
        EditorWindow& window = document->GetEditorWindow();
        // A level as it was opened or saved is in its file already.
        if (!window.GetUndoStack().IsChanged())
            continue;
        const LevelDocument& level = window.GetDocument();
        Qel::MemoryStream text(0, Qel::MemoryStream::AutoResize);
        level.Write(text);
        // The level is written to memory first and handed over as one block. An empty path in the
        // result is taken as nothing written, and the document then keeps the recovery file it
        // had.
        RecoveryFiles::Written written = recovery.Write(level.GetLevelPath(), text.GetData(), size_t(text.GetSize()));
        // A level never saved has no path to be named by, so its tab title stands in.
        if (written.level.empty())
            written.name = document->GetTitle().utf8_string();
        // The level is safe in the new file: the file it was recovered from goes.
        if (!written.path.empty())
            document->SetRecoveryFile(written.path);
        levels.push_back(std::move(written));
    }
    return levels;
}

const std::vector<RecoveryFiles::Written>& MainFrame::KeepLevelsAtEnd()
{
    // The files are written once and later calls return the same list, so edits made after the
    // first call are not in it. An empty list counts as done too, because the optional is set
    // either way.
    if (!keptAtEnd)
        keptAtEnd = WriteRecoveryFiles();
    return *keptAtEnd;
}

void MainFrame::OfferRecoveredLevels()
{
    const RecoveryFiles recovery(projectFolder);
    const std::vector<RecoveryFiles::File> files = recovery.Find();
    if (files.empty())
        return;
    // Runs parallel to the files: entry i is the text for file i, and the loop below relies on
    // that.
    std::vector<std::string> shownFiles;
    for (const RecoveryFiles::File& file : files)
        shownFiles.push_back(recovery.Shown(file));
    MessageListDialog question(
        this, "Recovered levels",
        "The editor ended before these levels were saved. They were kept in recovery files, newest first:", shownFiles,
        "Open them now? Each opens as the level it stands for (an older one of a level already open, as a new level), "
        "and its recovery file is deleted once the level is saved or kept in a newer one; otherwise they are offered "
        "again at the next start.",
        {{wxID_YES, "&Open them"}, {wxID_NO, "&Not now"}}, wxART_QUESTION);
    // Any answer but yes, closing the dialog included, returns before a file is opened.
    if (question.ShowModal() != wxID_YES)
        return;
    // Messages are gathered and shown after the loop, so one file that fails does not keep the
    // rest from opening.
    std::vector<std::string> failures, notes;
    for (size_t i = 0; i < files.size(); ++i) {
        const RecoveryFiles::File& file = files[i];
        const std::string& shown = shownFiles[i];
        const std::string level = RecoveryFiles::LevelPathOf(file.path);
        // One document per level file: the newest recovery file of a level opens as the level, an
        // older one as a new level beside it.
        const bool asLevel = !level.empty() && !FindDocument(level);
        // Three cases: the level's own name when it opens as the level, "Untitled" when it never
        // had a file, and the recovery file's name when the level is open already.
        const wxString title = asLevel         ? FileNameOf(level)
                               : level.empty() ? wxString("Untitled")
                                               : FileNameOf(file.path);
        std::string message;
        ChildFrame* document = OpenDocument(file.path, title, message, file.folder);
        if (!document) {
            failures.push_back(shown + ": " + message);
            continue;
        }
        // A message after a successful load is a remark about the level, not a failure, so the
        // document stays open.
        if (!message.empty())
            notes.push_back(shown + ": " + message);
        if (!level.empty() && !asLevel)
            notes.push_back(shown + ": opened as a new level, " + level + " being open already");
        EditorWindow& window = document->GetEditorWindow();
        // A later save then goes to the level's own file and not to the recovery file. The path
        // also steers the next turns of the loop: of two recovery files for "a.vql", the first
        // takes that path, so FindDocument finds it for the second, which gets an empty path and
        // opens as a new level.
        window.GetDocument().SetLevelPath(asLevel ? level : std::string());
        // The level is not its file until it is saved, and the recovery file keeps it until then.
        window.GetUndoStack().MarkChanged();
        document->SetRecoveryFile(RecoveryFiles::PathOf(file));
    }
    if (!notes.empty())
        MessageListDialog(this, "Message", "Of the recovered levels:", notes, std::string(), {{wxID_OK, "OK"}})
            .ShowModal();
    if (!failures.empty())
        MessageListDialog(this, "Pelamira Editor", "These recovery files do not open and are kept:", failures,
                          std::string(), {{wxID_OK, "OK"}}, wxART_ERROR)
            .ShowModal();
}

void MainFrame::ShowStatus(const std::string& text)
{
    // Empty text means nothing to report, so callers can pass an error string straight on after a
    // success. Only the first field is written; the second belongs to the tile brush.
    SetStatusText(text.empty() ? wxString("Ready.") : wxString::FromUTF8(text), 0);
}

void MainFrame::EndPaneEdit()
{
    // The toolbar and the tabs leave the keys where they were: the pane's row would take or refuse
    // its text only after the command, if at all, for an object or a level gone by then.
    if (propertyEditor)
        propertyEditor->CommitChangesFromEditor();
}

void MainFrame::OnLevelTabChanging(wxAuiNotebookEvent& event)
{
    // A text left in the pane is for the level in front until another one is.
    EndPaneEdit();
    // Skipping hands the event on to the toolkit, so the change of tab goes ahead; this handler
    // never vetoes it.
    event.Skip();
}

void MainFrame::OnCharHook(wxKeyEvent& event)
{
    // Set first, so that each early return below lets the key go on to the focused control. Only a
    // key found to be a menu command is held back further down.
    event.Skip();
    // A row's text box keeps some keys of the menus for itself (Alt-X among them), and the menus
    // never hear of them: a key of the menus typed in the Properties pane is the menu's command
    // here, but the box's own Cut, Copy and Paste of its text.
    wxWindow* focus = FindFocus();
    if (!propertyEditor || !focus || !propertyEditor->IsDescendant(focus) || !GetMenuBar())
        return;
    const int id = MenuAccelerators::CommandOf(*GetMenuBar(), event);
    if (id == wxID_NONE)
        return;
    if ((id == wxID_CUT || id == wxID_COPY || id == wxID_PASTE) && dynamic_cast<wxTextEntry*>(focus))
        return;
    event.Skip(false);
    // The text is taken first: the command it makes possible (Undo of the text) is then enabled.
    EndPaneEdit();
    UpdateCommandStates();
    // The key is used up by now, so for a disabled command it does nothing: Ctrl-Z with nothing to
    // undo does not reach the text box either.
    if (!GetMenuBar()->IsEnabled(id))
        return;
    // Sent as an ordinary menu event, so it takes the same way through TryBefore and the event
    // table as a click in the menu.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

// Runs ahead of the handlers in the event table and those added with Bind, so no command has to
// commit the pane's text itself. Toolbar clicks are covered as well, since the toolkit gives them
// the same event type as menu items.
bool MainFrame::TryBefore(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU)
        EndPaneEdit();
    return wxAuiMDIParentFrame::TryBefore(event);
}

ChildFrame* MainFrame::OpenDocument(const std::string& relative, const wxString& title, std::string& message,
                                    const std::string& folder)
{
    // Has to be read before the new document is made, since that one becomes the active tab.
    ChildFrame* const before = GetActiveDocument();
    auto* document = new ChildFrame(*this, wxID_ANY, title);
    // The message can hold text after a success too, so callers go by the returned pointer and not
    // by the message.
    if (!document->GetEditorWindow().LoadLevel(relative, message, folder)) {
        // The level that was in front comes back, with its layers and properties.
        document->Destroy();
        if (before)
            before->Activate();
        // When no level was open before, null empties the layers list and the Properties pane.
        ShowLayersOf(before ? &before->GetEditorWindow() : nullptr);
        return nullptr;
    }
    ShowLayersOf(&document->GetEditorWindow());
    return document;
}

void MainFrame::Retitle(ChildFrame& document)
{
    // The title is taken from the path, so this belongs after a successful save, which may have
    // given the level a new one.
    document.SetTitle(FileNameOf(document.GetEditorWindow().GetDocument().GetLevelPath()));
}

// Commands --------------------------------------------------------------------------------------

void MainFrame::OnNewLevel(wxCommandEvent& /*event*/)
{
    auto* document = new ChildFrame(*this, wxID_ANY, "Untitled");
    // The returned text is empty on success; anything else is the reason for the refusal and is
    // shown as it is.
    const std::string refusal = document->GetEditorWindow().NewLevel(32, 32, LevelDocument::NewLayerTileSize);
    if (!refusal.empty())
        wxMessageBox(wxString::FromUTF8(refusal), "Pelamira Editor", wxOK | wxICON_ERROR, this);
    ShowLayersOf(&document->GetEditorWindow());
}

void MainFrame::OnOpenLevel(wxCommandEvent& /*event*/)
{
    wxFileDialog dialog(this, "Choose file to open", "", "", "Pelamira Level files (*.vql)|*.vql", wxFD_OPEN,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string chosen = dialog.GetPath().utf8_string();
    std::string relative;
    // Refused before a document is made, so that no empty level without layers stays open.
    if (!MakeProjectRelativePath(relative, chosen, projectFolder)) {
        wxMessageBox("Can't open level outside the project directory", "Pelamira Editor", wxOK | wxICON_ERROR);
        return;
    }
    // A level already open is shown, not read a second time: two documents of one file would each
    // save over the other's edits.
    if (ChildFrame* open = FindDocument(relative)) {
        open->Activate();
        ShowLayersOf(&open->GetEditorWindow());
        return;
    }
    std::string message;
    if (!OpenDocument(relative, FileNameOf(chosen), message)) {
        wxMessageBox(ShownText(message), "Pelamira Editor", wxOK | wxICON_ERROR);
        return;
    }
    // The level is open at this point, so the text is shown as a plain message without the error
    // icon.
    if (!message.empty())
        wxMessageBox(ShownText(message), "Message", wxOK);
}

void MainFrame::OnSaveLevel(wxCommandEvent& event)
{
    // A value still being typed into the Properties pane was taken before the command (TryBefore).
    ChildFrame* document = GetActiveDocument();
    if (!document)
        return;
    // The flag is true only for Save as. The tab keeps its old title unless the save succeeds.
    if (document->GetEditorWindow().SaveLevel(event.GetId() == wxID_SAVEAS))
        Retitle(*document);
}

void MainFrame::OnPlay(wxCommandEvent& /*event*/)
{
    ChildFrame* document = GetActiveDocument();
    if (!document)
        return;
    EditorWindow& window = document->GetEditorWindow();
    // The game is given the level's path and not its content, so the level has to be saved first.
    // A save that does not succeed starts nothing.
    if (!window.SaveLevel(false))
        return;
    // A level that had no file before has a path now, and its tab should show it.
    Retitle(*document);
    LaunchProcess(GamePath(), {"-level", window.GetDocument().GetLevelPath()}, projectFolder);
}

void MainFrame::OnGenerateStatistics(wxCommandEvent& /*event*/)
{
    wxFileDialog dialog(this, "Save as", "", "stats.txt", "Text file|*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Copied into the callback below, because this function and its dialog are long gone when the
    // game ends.
    const std::string report = dialog.GetPath().utf8_string();
    // The game writes the report and ends; the frame may be gone by then.
    const wxWeakRef<MainFrame> frame(this);
    if (LaunchProcess(GamePath(), {"-stats", report}, projectFolder, [frame, report](int exitCode) {
            if (frame)
                frame->OnStatisticsEnded(report, exitCode);
        }) > 0)
        ShowStatus("Generating coin statistics into " + report + "...");
}

void MainFrame::OnStatisticsEnded(const std::string& report, int exitCode)
{
    // Exit code 0 alone is not taken as success, the report has to exist as a file too. A negative
    // code means the game was stopped, and 3 gives "ended with exit code 3". With the error code
    // passed in, a failed file check counts as no file instead of throwing.
    std::error_code error;
    if (exitCode == 0 && std::filesystem::is_regular_file(report, error))
        ShowStatus("Coin statistics written to " + report);
    else if (exitCode < 0)
        ShowStatus("No coin statistics: the game was stopped");
    else if (exitCode != 0)
        ShowStatus("No coin statistics: the game ended with exit code " + std::to_string(exitCode));
    else
        ShowStatus("No coin statistics: the game did not write " + report);
}

void MainFrame::OnShrinkUnusedSpace(wxCommandEvent& /*event*/)
{
    if (EditorWindow* window = GetActiveEditorWindow()) {
        window->ShrinkUnusedSpace();
        // Scrolls to the origin the view already has, so that the window goes through its
        // scrolling again for a level whose size may have changed.
        window->ScrollTo(window->GetView().GetViewOrigin());
    }
}

void MainFrame::OnTileChosen(wxCommandEvent& event)
{
    event.Skip();
    EditorWindow* window = GetActiveEditorWindow();
    // A negative number means that no tile is chosen, and the level then keeps its current tool.
    const int tile = toolsPane->GetChosenTile();
    if (!window || tile < 0)
        return;
    // The brush size is asked for through a callback and not copied, so another brush picked on
    // the toolbar counts without choosing the tile again. The hooks go into the new tool, which
    // the level window owns and which can clear the palette's mark through them.
    EditTilesetState::Hooks hooks{[this] { return GetBrushSize(); },
                                  [this](const std::string& text) { SetStatusText(wxString::FromUTF8(text), 1); },
                                  [this] { toolsPane->ClearPaletteSelection(); }};
    window->SetState(std::make_unique<EditTilesetState>(*window, uint8_t(tile), std::move(hooks)));
}

void MainFrame::OnUndo(wxCommandEvent& /*event*/)
{
    if (EditorWindow* window = GetActiveEditorWindow())
        window->Undo();
}

void MainFrame::OnRedo(wxCommandEvent& /*event*/)
{
    if (EditorWindow* window = GetActiveEditorWindow())
        window->Redo();
}

void MainFrame::OnObjectSelected()
{
    EditorWindow* window = GetActiveEditorWindow();
    const std::string chosen = toolsPane->GetChosenClass();
    if (!window || chosen.empty())
        return;
    std::string error;
    // Null means that the object could not be made; the reason goes to the status bar and the
    // level keeps the tool it had.
    std::unique_ptr<GameObject> preview = CreateGameObject(chosen, error);
    if (!preview) {
        ShowStatus(error);
        return;
    }
    // The preview object moves into the new tool, so this function must not use it afterwards.
    window->SetState(std::make_unique<NewObjectState>(*window, std::move(preview),
                                                      [this] { toolsPane->ClearPaletteSelection(); }));
}

void MainFrame::OnLevelGraphicChosen(const std::string& name)
{
    EditorWindow* window = GetActiveEditorWindow();
    if (!window)
        return;
    // The window takes ownership of the tool, and the callback lets the tool clear the mark in the
    // palette.
    window->SetState(std::make_unique<NewGraphicState>(*window, CreateLevelGraphic(name),
                                                       [this] { toolsPane->ClearPaletteSelection(); }));
}

void MainFrame::OnCut(wxCommandEvent& /*event*/)
{
    // Null from the cut leaves the clipboard's earlier content in place. The clipboard is a stream
    // of the frame's own and not the system's, so what is cut in one level can be pasted into
    // another tab.
    if (EditObjectState* state = GetEditObjectState())
        if (std::unique_ptr<Qel::MemoryStream> words = state->CutSelection())
            clipboard = std::move(words);
}

void MainFrame::OnCopy(wxCommandEvent& /*event*/)
{
    // Copying nothing keeps what the clipboard held.
    if (EditObjectState* state = GetEditObjectState())
        if (std::unique_ptr<Qel::MemoryStream> words = state->CopySelection())
            clipboard = std::move(words);
}

void MainFrame::OnPaste(wxCommandEvent& /*event*/)
{
    EditObjectState* state = GetEditObjectState();
    // Comes back rewound, or null when nothing has been cut or copied yet.
    Qel::MemoryStream* words = GetClipboardStream(false);
    if (!state || !words)
        return;
    std::string error;
    state->Paste(*words, error);
    // Shown in either case: after a paste that leaves the error empty the status reads "Ready.".
    ShowStatus(error);
}

void MainFrame::OnShowPane(const wxString& name)
{
    // An unknown name gives back a pane that is not valid instead of failing, hence the IsOk test.
    wxAuiPaneInfo& pane = panes.GetPane(name);
    if (!pane.IsOk())
        return;
    pane.Show(true);
    // A pane's new state takes effect on screen only with Update.
    panes.Update();
}

void MainFrame::OnAbout(wxCommandEvent& /*event*/)
{
    wxMessageBox(wxString::Format("Pelamira Editor.\nUsing %s", ToolkitTables::LibraryVersion()), "About",
                 wxOK | wxICON_INFORMATION, this);
}

void MainFrame::OnExit(wxCommandEvent& /*event*/)
{
    // Does not force: it raises the close event, so OnClose can still keep the frame open.
    Close(false);
}

// GetDocuments returns a list of its own, so tabs that close do not disturb the loop. When the
// close cannot be vetoed, each document is closed by force and its answer is ignored. Otherwise
// the first refusal stops the loop, and the documents after it are not asked.
void MainFrame::OnClose(wxCloseEvent& event)
{
    // Every document is asked; one that stays open keeps the frame open.
    for (ChildFrame* document : GetDocuments())
        if (!document->Close(!event.CanVeto()) && event.CanVeto()) {
            event.Veto();
            return;
        }
    // Leaves the event to the toolkit's default handling, which destroys the frame.
    event.Skip();
}

void MainFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    EditorWindow* window = GetActiveEditorWindow();
    // A level without an active layer counts the same as no level: the three panes are disabled
    // and the window gets no idle call.
    const bool layer = window && window->GetActiveLayer();
    toolsPanel->Enable(layer);
    propertiesPanel->Enable(layer);
    layersPanel->Enable(layer);
    if (layer)
        window->NotifyIdle();
    // The second field belongs to the tile brush: it goes blank with the tool.
    if (!(window && dynamic_cast<const EditTilesetState*>(&window->GetState())) &&
        !GetStatusBar()->GetStatusText(1).empty())
        SetStatusText(wxString(), 1);
    // Done on each idle event, so commands need not refresh the menu and toolbar themselves after
    // changing something.
    UpdateCommandStates();
}

void MainFrame::UpdateCommandStates()
{
    EditorWindow* window = GetActiveEditorWindow();
    const bool canUndo = window && window->CanUndo();
    const bool canRedo = window && window->CanRedo();
    // Taken from the same active level as the window above, so a state that is not null implies a
    // window that is not null; the paste test below relies on this.
    const EditObjectState* state = GetEditObjectState();
    const bool selection = state && state->HasSelection();
    // Paste needs a layer to go into.
    const bool canPaste = state && clipboard && window->GetActiveLayer();
    // Menu items and tools share their ids, so one pair sets both and they cannot disagree.
    for (const auto& [id, enabled] : {std::pair{int(wxID_UNDO), canUndo}, std::pair{int(wxID_REDO), canRedo},
                                      std::pair{int(wxID_CUT), selection}, std::pair{int(wxID_COPY), selection},
                                      std::pair{int(wxID_PASTE), canPaste}}) {
        GetMenuBar()->Enable(id, enabled);
        toolBar->EnableTool(id, enabled);
    }
}
