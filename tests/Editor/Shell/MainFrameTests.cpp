// The editor's main frame with its documents: what it shows, which commands it enables, New,
// Open, Save and Save as with the file dialogs answered through the toolkit's dialog hook, the
// questions on closing, and Play and the statistics against a stub game that writes down how it
// was started.

#include "Editor/Common/Coin.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/EmbeddedResources.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/ToolsPane.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/NewGraphicState.h"
#include "Editor/Window/NewObjectState.h"
#include "Editor/Window/PreviewWindow.h"
#include "Editor/Window/Properties/PropertyEditor.h"
#include "Editor/Common/PlainCreatures.h"

#include "tests/Editor/Window/WindowTestSupport.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/TempFolder.h"

#include "src/Common/Layer.h"
#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"
#include "tests/Support/ToolkitPump.h"

#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/button.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using EditorShellTest::ExpectFile;
using EditorShellTest::ExpectMessage;
using EditorShellTest::ExpectText;
using EditorShellTest::TypeIntoPane;

// Play and the statistics start a separate process, so these tests put a shell script where the
// game would be and learn from the files it writes how it was started. StubGame has to run before
// the command that starts the game, and WaitFor after it. The other tests use just the frame from
// the fixture.
class MainFrameGlTest : public EditorShellTest::MainFrameFixture {
protected:
    // The stub game: it writes its arguments, one a line, and its working folder, each file whole
    // under its name at once (written aside, then renamed), so a reader never sees it half written.
    std::string StubGame()
    {
        // The script takes the place of the game's program in the project folder. One test removes
        // the file at this path and then expects the frame to report that the process could not be
        // created.
        const std::string path = project / MainFrame::GameProgram;
        const std::string args = project / "args.txt", cwd = project / "cwd.txt";
        // The unnamed stream closes the file at the end of this statement, before the script is
        // made executable and run. In the script, "$@" in quotes keeps an argument with spaces on
        // one line, so -level and a path come out as exactly two lines.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << args << ".part\" && mv \"" << args
                            << ".part\" \"" << args << "\"\npwd > \"" << cwd << ".part\" && mv \"" << cwd << ".part\" \""
                            << cwd << "\"\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // What the stub wrote, once it has.
    std::string WaitFor(const std::string& name)
    {
        // A file left by an earlier start would be returned at once, so a test waits for a given
        // name after one start only, or has to remove the file first.
        const std::string path = project / name;
        // The game is another process: a loaded machine may take many seconds to start it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The file's existence is enough to wait for, because the script renames it into place
        // when it is complete. The steady clock keeps the limit right even if the system time is
        // changed meanwhile.
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // After the time limit the caller gets a text that matches no expected content, so its
        // comparison fails and shows that the game wrote nothing.
        return std::filesystem::exists(path) ? project.Read(name) : std::string("(not written)");
    }
};

TEST_F(MainFrameGlTest, FrameShowsItsMenusToolbarPanesAndStatus)
{
    EXPECT_EQ(main->GetTitle(), "Pelamira Editor");
    wxMenuBar* bar = main->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // This count has to hold before the loop below asks for the labels at 0 to 4.
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    const char* menus[] = {"&File", "&Edit", "&View", "&Tools", "&Help"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), menus[i]);
    // An item's label holds its shortcut after a tab, so these two checks cover the wording and
    // the key together.
    EXPECT_EQ(bar->FindItem(wxID_NEW)->GetItemLabel(), "New...\tCtrl-N");
    EXPECT_EQ(bar->FindItem(main->GetPlayId())->GetItemLabel(), "Play\tF9");
    wxToolBar* tools = main->GetToolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetToolsCount(), 14u); // eleven tools and three separators
    EXPECT_EQ(main->GetBrushSize(), 0);
    // ToggleTool changes the button without sending a command event, so the brush size has to
    // follow from the state of the toolbar itself: 0 at the start, 2 with the large brush down.
    tools->ToggleTool(MainFrame::IdBrushLarge, true);
    EXPECT_EQ(main->GetBrushSize(), 2);
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Ready.");
    wxAuiManager* panes = wxAuiManager::GetManager(main);
    ASSERT_NE(panes, nullptr);
    // Asked for a name it does not know, the manager returns pane information that is not Ok
    // rather than a null, so IsOk is what tells whether the pane exists.
    for (const char* name : {"CenterPane", "Tools", "Layers", "Properties"})
        EXPECT_TRUE(panes->GetPane(name).IsOk()) << name;
}

TEST_F(MainFrameGlTest, CommandsAndPanesAreEnabledByWhatTheyCanActOn)
{
    // The frame brings its commands and panes up to date in its idle handler. The test sends that
    // event itself before it looks, here and after each change below, rather than wait for the
    // event loop.
    Idle();
    struct Row {
        const char* state;
        bool panels;
    };
    // The list's parent is checked because the frame enables and disables that window as a whole,
    // not the list alone.
    EXPECT_FALSE(main->GetLayersList().GetParent()->IsEnabled()) << "no document";
    for (const int id : {int(wxID_UNDO), int(wxID_REDO), int(wxID_CUT), int(wxID_COPY), int(wxID_PASTE)})
        EXPECT_FALSE(Enabled(id)) << id;
    // Without a document these do nothing.
    Command(wxID_SAVE);
    // No stub game is written in this test and no dialog is answered, so these commands have to
    // return without starting a process or asking for a file.
    Command(main->GetPlayId());
    Command(main->GetShrinkId());

    Command(wxID_NEW);
    ASSERT_NE(main->GetActiveEditorWindow(), nullptr);
    Idle();
    EXPECT_TRUE(main->GetLayersList().GetParent()->IsEnabled()) << "a document with an active layer";
    ASSERT_EQ(main->GetLayersList().GetRows().size(), 1u);
    EXPECT_EQ(main->GetLayersList().GetRows()[0].name, "Main layer");

    // The index is set on the document itself, past the window, and -1 stands for no active layer.
    // The next idle event has to notice it without being told of a change.
    main->GetActiveEditorWindow()->GetDocument().SetActiveLayerIndex(-1);
    Idle();
    EXPECT_FALSE(main->GetLayersList().GetParent()->IsEnabled()) << "a document without an active layer";
    // A clipboard alone enables nothing while there is no layer to paste into.
    main->GetClipboardStream(true);
    // Paste needs both a clipboard and an active layer; the layer is still missing here, since the
    // index was left at -1.
    Idle();
    EXPECT_FALSE(Enabled(wxID_PASTE));
}

// Cut and Copy follow the plain tool's selection, Paste the clipboard; neither while another tool
// is active. Copying nothing keeps the clipboard, and what was copied pastes again and again.
TEST_F(MainFrameGlTest, CutCopyAndPasteFollowTheSelectionTheClipboardAndTheTool)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    // The window keeps this very object, not a copy, as the check of objects.Get(0) at the end
    // shows. The test therefore goes on using the pointer and does not delete it.
    auto* coin = new Coin;
    coin->SetName("first");
    window->AddObject(coin);
    // This is a reference to the live collection, so its count is read afresh after each step.
    const GameObjectCollection& objects = window->GetDocument().GetObjects();
    struct Row {
        const char* what;
        std::function<void()> step;
        bool cutCopy, paste;
        uint32_t objects;
    };
    // The rows are one sequence and not separate cases: each starts from what the one before left.
    // The count goes 1, then 2 and 3 with the two pastes, back to 2 when Cut takes the newest
    // copy, and stays there. Moving or removing a row changes what the later ones should expect.
    const Row rows[] = {
        {"nothing selected, nothing copied", [] {}, false, false, 1},
        {"an object selected", [&] { coin->SetSelected(true); }, true, false, 1},
        {"copied", [&] { Command(wxID_COPY); }, true, true, 1},
        {"pasted: the copy is the selection", [&] { Command(wxID_PASTE); }, true, true, 2},
        {"nothing selected: the clipboard stays", [&] {
             // Copy is sent here with nothing selected. That it left the clipboard alone shows in
             // the next row, where Paste still makes a third object.
             window->GetEditObjectState()->GetTool().ClearSelection();
             Command(wxID_COPY);
         }, false, true, 2},
        {"pasted again", [&] { Command(wxID_PASTE); }, true, true, 3},
        {"cut", [&] { Command(wxID_CUT); }, false, true, 2},
        {"painting tiles", [&] {
             // The coin is selected first, so that Cut and Copy are off because of the tool and
             // not for want of a selection. The Paste below is sent although its menu item is off:
             // Command goes straight to the event handler, so the handler itself has to refuse,
             // and the count stays 2.
             coin->SetSelected(true);
             window->SetState(std::make_unique<EditTilesetState>(*window, uint8_t(0), EditTilesetState::Hooks{}));
             Command(wxID_PASTE);
         }, false, false, 2},
        {"the plain tool again", [&] { window->SetState(nullptr); }, true, true, 2},
    };
    for (const Row& row : rows) {
        // The step comes before the idle event, since the enabled states checked below are those
        // worked out from the state after the step.
        row.step();
        Idle();
        EXPECT_EQ(Enabled(wxID_CUT), row.cutCopy) << row.what;
        EXPECT_EQ(Enabled(wxID_COPY), row.cutCopy) << row.what;
        EXPECT_EQ(Enabled(wxID_PASTE), row.paste) << row.what;
        EXPECT_EQ(objects.GetCount(), row.objects) << row.what;
    }
    // Cut removed the pasted copy that was selected, so the original is still first, and the copy
    // that remains carries its name.
    EXPECT_EQ(objects.Get(0), coin);
    EXPECT_EQ(objects.Get(1)->GetName(), "first");

    // A clipboard that does not read pastes nothing and says why in the status line.
    main->GetClipboardStream(true)->Write("\x05\0\0", 3);
    Command(wxID_PASTE);
    EXPECT_EQ(objects.GetCount(), 2u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // status line begins with that text; the reason that follows is left open.
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0).utf8_string().rfind("The clipboard does not read: ", 0), 0u)
        << main->GetStatusBar()->GetStatusText(0);
}

TEST_F(MainFrameGlTest, SaveAsRetitlesAndOpenReadsTheLevelBack)
{
    Command(wxID_NEW);
    ChildFrame* document = main->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetTitle(), "Untitled");
    // The hook answers the dialogs in the order they are listed while the command runs, and an
    // expected dialog that never appears is a failure too.
    wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(project / "Levels/My level.vql"));
    EXPECT_EQ(document->GetTitle(), "My level.vql");
    // The title is the file's name alone, while the document keeps its path relative to the
    // project folder, with the Levels folder in it.
    EXPECT_EQ(document->GetEditorWindow().GetDocument().GetLevelPath(), "Levels/My level.vql");
    ASSERT_TRUE(std::filesystem::exists(project / "Levels/My level.vql"));

    // Open reads the level back once its document is closed.
    wxTEST_DIALOG(document->Close(false), ExpectMessage("Do you want to save file before exit?", wxID_NO));
    // A closed document is destroyed in idle time, not inside Close. Without this pass it could
    // still be among the documents and the level would count as open.
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(Documents().empty());
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(project / "Levels/My level.vql"));
    ASSERT_EQ(Documents().size(), 1u);
    ChildFrame* opened = main->GetActiveDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetTitle(), "My level.vql");
    EXPECT_EQ(opened->GetEditorWindow().GetDocument().GetLayerCount(), 1u);
}

// A level already open is not read again: Open shows its document, with its edits; a level saved
// under a file's name is that file's document.
TEST_F(MainFrameGlTest, OpeningALevelAlreadyOpenShowsItsDocument)
{
    // The documents are kept in the order they were made, because the whole vector is compared
    // with the frame's own list below: same pointers, same order, nothing added.
    std::vector<ChildFrame*> levels;
    for (const char* name : {"Levels/First.vql", "Levels/Second.vql"}) {
        Command(wxID_NEW);
        levels.push_back(main->GetActiveDocument());
        ASSERT_NE(levels.back(), nullptr);
        wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(project / name));
    }
    EditorWindow& first = levels[0]->GetEditorWindow();
    // This edit is never saved, so the file does not have it. Had Open read the file again, the
    // count of objects compared in the loop would be one lower.
    first.AddObject(new Stem);
    const uint32_t objects = first.GetDocument().GetObjects().GetCount();
    // Asked from the other level's document, then from its own.
    for (ChildFrame* active : {levels[1], levels[0]}) {
        // Activation is carried through by events, so they are let run before the active document
        // is checked and Open is sent.
        active->Activate();
        wxYield();
        ASSERT_EQ(main->GetActiveDocument(), active);
        wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(project / "Levels/First.vql"));
        EXPECT_EQ(Documents(), levels) << "no second document of the file";
        EXPECT_EQ(main->GetActiveDocument(), levels[0]);
        EXPECT_EQ(main->GetLayersList().GetAttached(), &first) << "the Layers pane shows its layers";
        EXPECT_EQ(first.GetDocument().GetObjects().GetCount(), objects) << "the edits stay";
    }
    // A third level opens beside them.
    std::filesystem::copy_file(project / "Levels/Second.vql", project / "Levels/Third.vql");
    // The third file has the same content as the second but another path, and it still gets a
    // document of its own: levels are told apart by where they are, not by what they hold.
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(project / "Levels/Third.vql"));
    EXPECT_EQ(Documents().size(), 3u);
    EXPECT_EQ(main->GetActiveDocument()->GetTitle(), "Third.vql");
}

TEST_F(MainFrameGlTest, OpenOutsideTheProjectIsRefusedAndLeavesNoDocument)
{
    QelTest::TempFolder elsewhere;
    // The content is no level at all. The message expected below speaks of the folder, so the path
    // is refused before the content could matter.
    elsewhere.Write("Outside.vql", "not read");
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(elsewhere / "Outside.vql"),
                  ExpectMessage("Can't open level outside the project directory", wxID_OK));
    EXPECT_TRUE(Documents().empty());
    // Nor is a level saved there.
    Command(wxID_NEW);
    ChildFrame* document = main->GetActiveDocument();
    // A level that was never saved has no path, so plain Save asks for a file as Save as does. The
    // refusal has to leave both the title and the chosen folder as they were.
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFile(elsewhere / "Saved.vql"),
                  ExpectMessage("Can't save level outside the project directory", wxID_OK));
    EXPECT_EQ(document->GetTitle(), "Untitled");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Saved.vql"));
}

TEST_F(MainFrameGlTest, ClosingADocumentAsksAndCancelOrAFailedSaveKeepsItOpen)
{
    const std::string question = "Do you want to save file before exit?";
    struct Case {
        const char* what;
        int answer;
        bool saveCancelled;
        bool staysOpen;
    };
    // Two of the four cases leave their document open, \"cancel\" and \"yes, save cancelled\", and
    // the frame's own closing at the end of the test relies on having these two.
    const Case cases[] = {
        {"cancel", wxID_CANCEL, false, true},
        {"no", wxID_NO, false, false},
        {"yes, saved", wxID_YES, false, false},
        {"yes, save cancelled", wxID_YES, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Command(wxID_NEW);
        ChildFrame* document = main->GetActiveDocument();
        ASSERT_NE(document, nullptr);
        // The count is taken after New, so it includes the document under test: a close that goes
        // through gives one less, a refused one the same number.
        const size_t before = Documents().size();
        if (c.answer != wxID_YES) {
            wxTEST_DIALOG(document->Close(false), ExpectMessage(question, c.answer));
        } else if (c.saveCancelled) {
            // Yes brings up the file dialog because the level has no name yet. Cancelling that
            // dialog has to cancel the closing as well, or the work would be lost after the user
            // asked to keep it.
            wxTEST_DIALOG(document->Close(false), ExpectMessage(question, c.answer),
                          ExpectFile("", wxID_CANCEL));
        } else {
            wxTEST_DIALOG(document->Close(false), ExpectMessage(question, c.answer),
                          ExpectFile(project / "Levels/Closed.vql"));
        }
        wxTheApp->ProcessIdle(); // closed documents go now
        EXPECT_EQ(Documents().size(), c.staysOpen ? before : before - 1);
        if (c.answer == wxID_YES && !c.saveCancelled) {
            EXPECT_TRUE(std::filesystem::exists(project / "Levels/Closed.vql"));
        }
    }
    // The frame asks every document; Cancel in one keeps the frame open.
    const size_t open = Documents().size();
    ASSERT_GE(open, 2u);
    // With two documents open, No closes the first and Cancel in the second stops the frame, so
    // one document is left. Passing false to Close is what lets it be refused, and its result says
    // that it was.
    wxTEST_DIALOG(EXPECT_FALSE(main->Close(false)), ExpectMessage(question, wxID_NO), ExpectMessage(question, wxID_CANCEL));
    wxTheApp->ProcessIdle();
    EXPECT_EQ(Documents().size(), open - 1);
}

TEST_F(MainFrameGlTest, PlayStartsTheGameOnTheSavedLevelWithItsPathAsItIs)
{
    StubGame();
    std::filesystem::create_directories(project / "Levels/Sub folder");
    Command(wxID_NEW);
    // A never-saved level asks for a name; cancelled, nothing starts.
    wxTEST_DIALOG(Command(main->GetPlayId()), ExpectFile("", wxID_CANCEL));
    // That nothing starts cannot be waited for, so a game started by mistake is given a tenth of a
    // second to write its file before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(project / "args.txt"));

    // The name holds spaces, an apostrophe, double quotes and a letter of two UTF-8 bytes. It
    // would be split or changed if it went through a shell command line unquoted; here it has to
    // arrive as one argument, byte for byte.
    const std::string name = "Levels/Sub folder/It's \"odd\" \xC3\xA9.vql";
    wxTEST_DIALOG(Command(main->GetPlayId()), ExpectFile(project / name));
    EXPECT_EQ(WaitFor("args.txt"), "-level\n" + name + "\n");
    // The shell may report its folder with symbolic links resolved, so the expected path is
    // resolved the same way. The level path above is relative to this folder, and the game could
    // not find the level from another one.
    EXPECT_EQ(WaitFor("cwd.txt"), std::filesystem::canonical(project.Path()).string() + "\n");
}

TEST_F(MainFrameGlTest, StatisticsGoToTheChosenFileAndAMissingGameIsReported)
{
    StubGame();
    const std::string report = project / "My stats \"1\".txt";
    wxTEST_DIALOG(Command(main->GetStatisticsId()), ExpectFile(report));
    // The report's path is passed whole, as it was chosen, unlike the level's path, which Play
    // gives relative to the project.
    EXPECT_EQ(WaitFor("args.txt"), "-stats\n" + report + "\n");

    std::filesystem::remove(project / MainFrame::GameProgram);
    // The file is still asked for first; the missing program shows only when the process is to be
    // created, so the two dialogs come in this order.
    wxTEST_DIALOG(Command(main->GetStatisticsId()), ExpectFile(report),
                  ExpectMessage("Failed to create process: No such file or directory", wxID_OK));
}

// The status line says where the report is when the game has written it, and why there is none
// when it has not; "Ready." comes back with the next thing done.
TEST_F(MainFrameGlTest, TheStatusLineTellsWhereTheStatisticsAreOrWhyThereAreNone)
{
    const std::string report = project / "stats.txt";
    struct Case {
        const char* game; // the stub game's script
        std::string told;
    };
    // The game is called with -stats and the report's path, so $2 in the first script is the file
    // to write. The second script ends well but writes nothing, and the third ends with a code
    // other than 0, which is told in place of the missing file.
    const Case cases[] = {
        {"printf 'Total coins: 3\\n' > \"$2\"", "Coin statistics written to " + report},
        {"exit 0", "No coin statistics: the game did not write " + report},
        {"exit 3", "No coin statistics: the game ended with exit code 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        // The first case leaves a report behind. If it stayed, the second case would find a file
        // that its game never wrote.
        std::filesystem::remove(report);
        const std::string game = project / MainFrame::GameProgram;
        std::ofstream(game) << "#!/bin/sh\n" << c.game << "\n";
        ::chmod(game.c_str(), 0755);
        wxTEST_DIALOG(Command(main->GetStatisticsId()), ExpectFile(report));
        // The command returns while the game may still be running. No events have been handled
        // since, so the status line has to show the first message here, however fast the script
        // is.
        EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Generating coin statistics into " + report + "...");
        // News of the game's end reaches the frame through the event loop, so the loop has to be
        // run while waiting; a plain sleep would leave the text as it is.
        QelTest::PumpToolkitWithin([&] { return !main->GetStatusBar()->GetStatusText(0).StartsWith("Generating"); },
                                   std::chrono::seconds(60));
        EXPECT_EQ(main->GetStatusBar()->GetStatusText(0).utf8_string(), c.told);
    }
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    window->ShowProperties(window->GetActiveLayer());
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(0), "Ready.");
}

TEST_F(MainFrameGlTest, LayerButtonsAddDeleteCopyAndMoveLayers)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    const auto& buttons = main->GetLayerCommandButtons();
    ASSERT_EQ(buttons.size(), 5u);
    // The click is handed straight to the button and handled before press returns, so the names
    // can be read on the next line without running the event loop.
    const auto press = [&](size_t which) {
        wxCommandEvent clicked(wxEVT_BUTTON, buttons[which]->GetId());
        clicked.SetEventObject(buttons[which]);
        buttons[which]->ProcessWindowEvent(clicked);
    };
    // The names come from the rows of the Layers list and not from the document, so each check
    // also shows that the pane was brought up to date.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const LayerListView::Row& row : main->GetLayersList().GetRows())
            found.push_back(row.name);
        return found;
    };
    // The order has to match that of the frame's buttons, as these values are used as indexes into
    // them: New is 0 and Down is 4.
    enum { New, Delete, Copy, Up, Down };

    wxTEST_DIALOG(press(New), ExpectText("Front"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Main layer", "Front"}));
    wxTEST_DIALOG(press(New), ExpectText("")); // an empty name makes nothing
    EXPECT_EQ(names().size(), 2u);
    // The new layer became the active one.
    EXPECT_EQ(window->GetActiveLayerIndex(), 1);
    // The main layer is made active first, since Delete acts on the active layer.
    window->SetActiveLayer(window->GetLayer(0));
    wxTEST_DIALOG(press(Delete), ExpectMessage("Can't delete main layer", wxID_OK));
    EXPECT_EQ(names().size(), 2u);

    window->SetActiveLayer(window->GetLayer(1));
    press(Up);
    EXPECT_EQ(names(), (std::vector<std::string>{"Front", "Main layer"}));
    // The active index follows the layer and not the place: Front moved from 1 to 0, so the index
    // and the selected row become 0 with it.
    EXPECT_EQ(window->GetActiveLayerIndex(), 0);
    EXPECT_EQ(main->GetLayersList().GetSelectedRow(), 0);
    press(Up); // the first stays first
    EXPECT_EQ(names(), (std::vector<std::string>{"Front", "Main layer"}));
    press(Down);
    press(Down); // the last stays last
    EXPECT_EQ(names(), (std::vector<std::string>{"Main layer", "Front"}));
    EXPECT_EQ(window->GetActiveLayerIndex(), 1);

    press(Copy);
    EXPECT_EQ(names(), (std::vector<std::string>{"Main layer", "Front", "Front copy"}));
    window->SetActiveLayer(window->GetLayer(2));
    press(Delete);
    EXPECT_EQ(names(), (std::vector<std::string>{"Main layer", "Front"}));
    // The deleted layer was the last, at index 2, so the active index has to step back to 1 to
    // stay within the two that remain.
    EXPECT_EQ(window->GetActiveLayerIndex(), 1);

    // Edit > Undo and Redo take the layer commands back and make them again.
    Idle();
    EXPECT_TRUE(Enabled(wxID_UNDO));
    EXPECT_FALSE(Enabled(wxID_REDO));
    // The newest command goes first: this Undo brings back the deleted copy, selected again in row
    // 2, and the next one takes back the copying. The two Redo commands then copy and delete
    // again, which ends with the same two names.
    Command(wxID_UNDO);
    EXPECT_EQ(names(), (std::vector<std::string>{"Main layer", "Front", "Front copy"}));
    EXPECT_EQ(main->GetLayersList().GetSelectedRow(), 2);
    Command(wxID_UNDO);
    EXPECT_EQ(names(), (std::vector<std::string>{"Main layer", "Front"}));
    Idle();
    EXPECT_TRUE(Enabled(wxID_REDO));
    Command(wxID_REDO);
    Command(wxID_REDO);
    EXPECT_EQ(names(), (std::vector<std::string>{"Main layer", "Front"}));
    Idle();
    EXPECT_FALSE(Enabled(wxID_REDO));
}

// A class chosen in the Objects list and a graphic's preview clicked give the active level the tool
// placing them; a right press in the level gives back the plain tool and releases the palettes.
TEST_F(MainFrameGlTest, PalettesGiveTheActiveLevelTheToolsPlacingWhatTheyOffer)
{
    ToolsPane& tools = main->GetToolsPane();
    wxListBox& classes = tools.GetObjectsList();
    // SetSelection sends no event by itself, so the choice a user would make is completed with a
    // list event carrying the same row.
    const auto chooseClass = [&](int row) {
        classes.SetSelection(row);
        wxCommandEvent chosen(wxEVT_LISTBOX, classes.GetId());
        chosen.SetEventObject(&classes);
        chosen.SetInt(row);
        classes.ProcessWindowEvent(chosen);
    };
    const auto clickPreview = [&](size_t index) {
        PreviewWindow* preview = tools.GetPreviews().at(index);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetId(preview->GetId());
        click.SetEventObject(preview);
        preview->GetEventHandler()->ProcessEvent(click);
    };
    // The same row is chosen again once a level exists, so the first choice must neither fail nor
    // keep the later one from taking effect.
    chooseClass(35); // no level: nothing to give the tool to
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);

    chooseClass(35);
    auto* objects = dynamic_cast<NewObjectState*>(&window->GetState());
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->GetPreview().GetClassInfo()->GetName(), "Coin");
    ASSERT_GE(tools.GetPreviews().size(), 2u);
    // The second preview from the end is the one whose tool places a GradientCircle. The index is
    // counted from the end, which is why at least two previews are required above.
    clickPreview(tools.GetPreviews().size() - 2);
    auto* graphics = dynamic_cast<NewGraphicState*>(&window->GetState());
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetPreview().GetClassInfo()->GetName(), "GradientCircle");
    EXPECT_EQ(tools.GetChosenGraphic(), int(tools.GetPreviews().size() - 2));
    EXPECT_EQ(classes.GetSelection(), 35) << "choosing a graphic leaves the class list alone";

    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetEventObject(window);
    right.SetRightDown(true);
    window->ProcessWindowEvent(right);
    EXPECT_NE(window->GetEditObjectState(), nullptr);
    // Giving back the plain tool has to clear both palettes, -1 for no graphic and wxNOT_FOUND for
    // no class; otherwise they would still show a choice that no longer has a tool.
    EXPECT_EQ(tools.GetChosenGraphic(), -1);
    EXPECT_EQ(classes.GetSelection(), wxNOT_FOUND);
}

// Ctrl-Z and Ctrl-Y typed on the keyboard, through the X server, reach Edit > Undo and Redo.
TEST_F(MainFrameGlTest, CtrlZAndCtrlYFromTheKeyboardUndoAndRedo)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    auto* coin = new Coin;
    window->AddObject(coin);
    coin->SetSelected(true);
    window->GetEditObjectState()->GetTool().DeleteSelection();
    // Adding the object is not recorded, just its deletion, so the position is 1 and a single
    // Ctrl-Z has to bring the coin back.
    ASSERT_EQ(window->GetUndoStack().GetPosition(), 1u);
    // The simulated keys go to whichever window has the keyboard focus, not to a window named by
    // the test. The focus arrives through events, so it is waited for before a key is sent.
    main->Raise();
    window->SetFocus();
    QelTest::PumpToolkitUntil([&] { return window->HasFocus(); });
    ASSERT_TRUE(window->HasFocus());
    // The menu items are enabled by the idle handler, as they are before the user types.
    Idle();
    wxUIActionSimulator input;
    input.Char('z', wxMOD_CONTROL);
    // The key travels to the X server and back, so its effect comes some time after Char returns,
    // and events have to be handled until the stack moves.
    QelTest::PumpToolkitUntil([&] { return window->GetUndoStack().GetPosition() == 0; });
    EXPECT_EQ(window->GetUndoStack().GetPosition(), 0u);
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 1u);
    // Redo became possible only with the Undo just made. Its menu item has to be enabled by
    // another idle event, or the shortcut would find it still off.
    Idle();
    input.Char('y', wxMOD_CONTROL);
    QelTest::PumpToolkitUntil([&] { return window->GetUndoStack().GetPosition() == 1; });
    EXPECT_EQ(window->GetUndoStack().GetPosition(), 1u);
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 0u);
}

TEST_F(MainFrameGlTest, TheActiveLevelRunsItsTimerOnlyWhileTheProgramIsInFront)
{
    main->OnApplicationActivated(false); // no level: nothing to do
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    // A new level starts with its timer running, so the two calls below show a real stop and a
    // real restart.
    EXPECT_TRUE(window->GetTimer().IsRunning());
    main->OnApplicationActivated(false);
    EXPECT_FALSE(window->GetTimer().IsRunning());
    main->OnApplicationActivated(true);
    EXPECT_TRUE(window->GetTimer().IsRunning());
}

TEST_F(MainFrameGlTest, BrushPicturesComeFromTheProgramsResources)
{
    // The pictures are looked up by name in the toolkit's resource store, so the program's
    // resources have to be loaded there first.
    ASSERT_TRUE(InitEmbeddedResources());
    struct Case {
        const char* name;
        int darkPixels;
        wxPoint dark;
        wxPoint clear;
    };
    // The dark pixels are the squares' areas added up: 8 x 8 is 64, 9 squares of 4 x 4 are 144,
    // and 25 squares of 2 x 2 are 100. The two points guard the layout, which a count alone would
    // not: the middle square of the small brush covers 4 to 11, so 8, 8 is dark and 2, 2 is clear.
    const Case cases[] = {
        {"IconBrushSmall", 64, {8, 8}, {2, 2}},   // one 8 x 8 square in the middle
        {"IconBrushMedium", 144, {0, 0}, {5, 5}}, // 3 x 3 squares of 4
        {"IconBrushLarge", 100, {0, 0}, {2, 2}},  // 5 x 5 squares of 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxBitmap bitmap = wxXmlResource::Get()->LoadBitmap(c.name);
        ASSERT_TRUE(bitmap.IsOk());
        const wxImage image = bitmap.ConvertToImage();
        ASSERT_EQ(image.GetSize(), wxSize(16, 16));
        ASSERT_TRUE(image.HasAlpha());
        // A pixel counts when it is fully opaque and has the dark colour's red value, so a half
        // transparent edge would lower the count and fail the check.
        int dark = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                dark += image.GetAlpha(x, y) == 255 && image.GetRed(x, y) == 0x30;
        EXPECT_EQ(dark, c.darkPixels);
        EXPECT_EQ(image.GetAlpha(c.dark.x, c.dark.y), 255);
        EXPECT_EQ(image.GetAlpha(c.clear.x, c.clear.y), 0);
    }
    EXPECT_EQ(main->GetToolBar()->FindById(MainFrame::IdBrushMedium)->GetNormalBitmap().GetSize(), wxSize(16, 16));
}

TEST_F(MainFrameGlTest, ViewBringsBackAClosedPaneAndAboutNamesTheToolkit)
{
    wxAuiManager* panes = wxAuiManager::GetManager(main);
    ASSERT_NE(panes, nullptr);
    // Hide changes just the pane's information; Update then applies it to the windows, as happens
    // when a user closes the pane.
    panes->GetPane("Layers").Hide();
    panes->Update();
    ASSERT_FALSE(panes->GetPane("Layers").IsShown());
    wxMenuBar* bar = main->GetMenuBar();
    // The item is found by its label, since its number is not among the frame's public names used
    // here. The number found is then sent as a menu command.
    const int layers = bar->FindMenuItem("&View", "Layers");
    ASSERT_NE(layers, wxNOT_FOUND);
    Command(layers);
    EXPECT_TRUE(panes->GetPane("Layers").IsShown());
    Command(layers); // shown stays shown
    EXPECT_TRUE(panes->GetPane("Layers").IsShown());

    // The version is asked of the toolkit itself, so the expected text stays right when the tests
    // are built with another release.
    const std::string about = "Pelamira Editor.\nUsing " + wxGetLibraryVersionInfo().GetVersionString().utf8_string();
    wxTEST_DIALOG(Command(wxID_ABOUT), ExpectMessage(about, wxID_OK));
}

TEST_F(MainFrameGlTest, ThePropertiesShowOnlyTheActiveLevelsItemAndEachLevelUndoesItsOwnEdits)
{
    PropertyEditor& pane = main->GetPropertyEditor();
    Command(wxID_NEW);
    ChildFrame* firstDocument = main->GetActiveDocument();
    EditorWindow* first = main->GetActiveEditorWindow();
    ASSERT_NE(first, nullptr);
    auto* a = new Stem;
    a->SetName("A");
    first->AddObject(a);
    Command(wxID_NEW);
    ChildFrame* secondDocument = main->GetActiveDocument();
    EditorWindow* second = main->GetActiveEditorWindow();
    ASSERT_NE(second, first);
    auto* b = new Stem;
    b->SetName("B");
    second->AddObject(b);

    // What a level's tools show reaches the pane while that level is active, and only then.
    second->ShowProperties(b);
    EXPECT_EQ(pane.GetShownObject(), b);
    // The first level is not the active one, so the pane keeps showing b. The request is not lost,
    // though: once the first level is activated below, the pane shows a.
    first->ShowProperties(a);
    EXPECT_EQ(pane.GetShownObject(), b);
    TypeIntoPane(pane, "Name", "B2", true);
    EXPECT_EQ(b->GetName(), "B2");

    firstDocument->Activate();
    wxYield();
    ASSERT_EQ(main->GetActiveEditorWindow(), first);
    EXPECT_EQ(pane.GetShownObject(), a) << "the pane shows the active level's item, never another level's";
    TypeIntoPane(pane, "Name", "A2", true);
    // Each rename went to the stack of the level that owns the item, so both hold one command, and
    // Undo in the first level gives back A while B2 stays.
    EXPECT_EQ(first->GetUndoStack().GetSize(), 1u);
    EXPECT_EQ(second->GetUndoStack().GetSize(), 1u);
    Command(wxID_UNDO);
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_EQ(b->GetName(), "B2");
    first->ShowProperties(nullptr);
    EXPECT_EQ(pane.GetShownObject(), nullptr);

    secondDocument->Activate();
    wxYield();
    ASSERT_EQ(main->GetActiveEditorWindow(), second);
    // Clearing the first level's item did not touch what the second remembers, so its item returns
    // to the pane and its own Undo and Redo act on b alone.
    EXPECT_EQ(pane.GetShownObject(), b);
    Command(wxID_UNDO);
    EXPECT_EQ(b->GetName(), "B");
    Command(wxID_REDO);
    EXPECT_EQ(b->GetName(), "B2");
    EXPECT_EQ(a->GetName(), "A");

    // Closing the level that the pane shows an item of clears the pane.
    second->GetUndoStack().Clear();
    wxTEST_DIALOG(secondDocument->Close(false), ExpectMessage("Do you want to save file before exit?", wxID_NO));
    EXPECT_NE(pane.GetShownObject(), static_cast<Qel::Object*>(b));
}

TEST_F(MainFrameGlTest, PlayFirstCommitsAValueStillBeingTyped)
{
    StubGame();
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    auto* stem = new Stem;
    window->AddObject(stem);
    window->ShowProperties(stem);
    // The text is typed but not committed, so the object still has its old speed on the next line.
    // It is Play that has to take the value over.
    TypeIntoPane(main->GetPropertyEditor(), "Speed", "2.5", false);
    EXPECT_NE(stem->GetSpeed(), 2.5f);
    const std::string name = "Levels/Played.vql";
    wxTEST_DIALOG(Command(main->GetPlayId()), ExpectFile(project / name));
    // By the time the game has started, the value must be in the object, in the undo stack as one
    // command, and in the saved file. Committing after the save would start the game on the old
    // speed.
    EXPECT_EQ(WaitFor("args.txt"), "-level\n" + name + "\n");
    EXPECT_EQ(stem->GetSpeed(), 2.5f);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    EXPECT_NE(project.Read(name).find("Speed 2.5"), std::string::npos) << "the saved level holds it";
}

TEST_F(MainFrameGlTest, EditsOfThePlacingToolsPreviewAreItsSettingsAndNotRecorded)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    wxListBox& classes = main->GetToolsPane().GetObjectsList();
    classes.SetSelection(35);
    wxCommandEvent chosen(wxEVT_LISTBOX, classes.GetId());
    chosen.SetEventObject(&classes);
    chosen.SetInt(35);
    classes.ProcessWindowEvent(chosen);
    auto* placing = dynamic_cast<NewObjectState*>(&window->GetState());
    ASSERT_NE(placing, nullptr);
    PropertyEditor& pane = main->GetPropertyEditor();
    // The pane shows the tool's own preview object, which is not one of the level's objects. That
    // is why the rename below changes the preview but leaves the level's undo stack empty.
    EXPECT_EQ(pane.GetShownObject(), &placing->GetPreview());
    TypeIntoPane(pane, "Name", "Preview coin", true);
    EXPECT_EQ(placing->GetPreview().GetName(), "Preview coin");
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);

    // The tool ends with its preview; the pane lets go first, and there is nothing to undo.
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetEventObject(window);
    right.SetRightDown(true);
    window->ProcessWindowEvent(right);
    // Deletions left for idle time are carried out here, so the check that follows sees the pane
    // after the tool is gone.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(pane.GetShownObject(), nullptr);
    // Undo and Redo are sent with an empty stack and after the preview's tool has ended, so they
    // must do nothing, and above all not reach for the object that was edited.
    Command(wxID_UNDO);
    Command(wxID_REDO);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 0u);
}

} // namespace
