// The Layers and Properties panes of the main frame as a designer uses them: the layer picked in
// the Layers list, made by New or Open or moved by the layer buttons is what the Properties pane
// shows, and every row of it is edited and undone there; shortcuts typed with the focus in the
// pane; the panes after a level failed to open; the layer buttons' pictures and the tile brush's
// field of the status line.

#include "Editor/Common/PlainCreatures.h"
#include "Editor/Shell/BitmapToggle.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Shell/ToolsPane.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"

#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"
#include "tests/Support/ToolkitPump.h"

#include "src/Common/Debris.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/StringUtils.h"

#include <wx/button.h>
#include <wx/bmpbuttn.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <map>

namespace {

using EditorShellTest::ExpectFile;
using EditorShellTest::ExpectMessage;
using EditorShellTest::ExpectText;
using EditorShellTest::TypeIntoPane;

// Every value the Properties pane shows of a layer, by the row's label, as text.
std::map<std::string, std::string> LayerValues(const Layer& layer)
{
    const auto range = [](const Range& r) { return Qel::Sprintf("%g; %g", r.min, r.max); };
    const auto colour = [](Qel::Color c) { return Qel::Sprintf("%08X", c.value); };
    const Qel::IntAabb2& cells = layer.GetGridExtent();
    const Debris& debris = *layer.GetDebris();
    return {
        {"Name", layer.GetName()},
        {"Speed factor", Qel::Sprintf("%g", layer.GetSpeedFactor())},
        {"Global scale", Qel::Sprintf("%g", layer.GetGlobalScale())},
        {"Tile size", Qel::Sprintf("%g", Pixels::FromGameUnits(layer.GetTileSize()))},
        {"Tile layer size", Qel::Sprintf("%d; %d; %d; %d", cells.min.x, cells.min.y, cells.max.x, cells.max.y)},
        {"Color", colour(layer.GetColor())},
        {"Objects color", colour(layer.GetObjectsColor())},
        {"Count", std::to_string(debris.GetCount())},
        {"Image", debris.GetTexturePath()},
        {"Speed", range(debris.GetSpeed())},
        {"Scale", range(debris.GetScale())},
        {"Spin", range(debris.GetSpin())},
        {"Alpha", range(debris.GetAlpha())},
    };
}

class LevelPanesGlTest : public EditorShellTest::MainFrameFixture {
protected:
    PropertyEditor& Pane() const { return main->GetPropertyEditor(); }

    void ClickRow(int row) { EditorShellTest::ClickLayerRow(main->GetLayersList(), row); }
    void PressLayerButton(size_t which)
    {
        wxButton* button = main->GetLayerCommandButtons().at(which);
        wxCommandEvent clicked(wxEVT_BUTTON, button->GetId());
        clicked.SetEventObject(button);
        button->ProcessWindowEvent(clicked);
    }
    enum { NewButton, DeleteButton, CopyButton, UpButton, DownButton };
};

// The pane shows the layer the designer picked: in the list (its row clicked, also the row of the
// layer already active), made by New or Open, and added, copied, moved, deleted or put back by the
// layer buttons and Undo.
TEST_F(LevelPanesGlTest, ThePaneShowsTheLayerTheDesignerPicks)
{
    Stem* stem = nullptr;
    // A tool shows an object of the level, as a click on it does.
    const auto showObject = [&] {
        EditorWindow* window = main->GetActiveEditorWindow();
        stem = new Stem;
        window->AddObject(stem);
        window->ShowProperties(stem);
        ASSERT_EQ(Pane().GetShownObject(), stem);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shownLayer; // the name of the layer the pane shows, of the active level
        int activeRow;
    };
    const std::string saved = project / "Levels/Layers.vql";
    const Step steps[] = {
        {"File > New", [&] { Command(wxID_NEW); }, "Main layer", 0},
        {"the active layer's row clicked while an object is shown", [&] { showObject(); ClickRow(0); },
         "Main layer", 0},
        {"a new layer", [&] { wxTEST_DIALOG(PressLayerButton(NewButton), ExpectText("Front")); }, "Front", 1},
        {"another row clicked", [&] { ClickRow(0); }, "Main layer", 0},
        {"a copy", [&] { PressLayerButton(CopyButton); }, "Main layer copy", 2},
        {"moved up while an object is shown", [&] { showObject(); PressLayerButton(UpButton); }, "Main layer copy", 1},
        {"moved down", [&] { PressLayerButton(DownButton); }, "Main layer copy", 2},
        {"deleted: the layer now active", [&] { PressLayerButton(DeleteButton); }, "Front", 1},
        {"the deletion undone", [&] { Command(wxID_UNDO); }, "Main layer copy", 2},
        {"the moves undone", [&] { Command(wxID_UNDO); Command(wxID_UNDO); }, "Main layer copy", 2},
        {"File > Open", [&] {
             wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile(saved));
             // A copy of the file: the level saved is this document's, which Open would show.
             std::filesystem::copy_file(saved, project / "Levels/Copy.vql");
             wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(project / "Levels/Copy.vql"));
         }, "Main layer", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EditorWindow* window = main->GetActiveEditorWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetActiveLayerIndex(), step.activeRow);
        EXPECT_EQ(main->GetLayersList().GetSelectedRow(), step.activeRow);
        const auto* layer = Qel::DynamicCast<Layer>(Pane().GetShownObject());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer, window->GetActiveLayer()) << "a layer of the active level";
        EXPECT_EQ(layer->GetName(), step.shownLayer);
        wxPGProperty* name = Pane().GetPropertyByLabel("Name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetValueAsString().utf8_string(), step.shownLayer);
    }
    EXPECT_EQ(Documents().size(), 2u);
}

// Every row of a layer takes an edit typed into the pane; each is a step of the level's history
// that Edit > Undo takes back and Edit > Redo makes again.
TEST_F(LevelPanesGlTest, EveryRowOfALayerIsEditedAndUndoneThroughThePane)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    wxTEST_DIALOG(PressLayerButton(NewButton), ExpectText("Front"));
    struct Edit {
        const char* label;
        const char* typed;
        const char* stored; // as LayerValues gives it
    };
    const std::string image = project / "Data/Particles/Speck.png";
    const Edit edits[] = {
        {"Name", "Far reef", "Far reef"},
        {"Speed factor", "0.5", "0.5"},
        {"Global scale", "2", "2"},
        {"Tile size", "256", "256"},
        {"Tile layer size", "-2; 0; 5; 3", "-2; 0; 5; 3"},
        {"Color", "16; 32; 48; 128", "80102030"},
        {"Objects color", "1; 2; 3; 4", "04010203"},
        {"Count", "12", "12"},
        {"Image", image.c_str(), "Data\\Particles\\Speck.png"},
        {"Speed", "0.5; 2", "0.5; 2"},
        {"Scale", "0.25; 0.75", "0.25; 0.75"},
        {"Spin", "-10; 10", "-10; 10"},
        {"Alpha", "0.2; 0.9", "0.2; 0.9"},
    };
    for (const int row : {1, 0}) {
        SCOPED_TRACE(row == 0 ? "the main layer" : "another layer");
        ClickRow(row);
        Layer* layer = window->GetLayer(row);
        ASSERT_EQ(Pane().GetShownObject(), layer);
        const std::map<std::string, std::string> before = LayerValues(*layer);
        std::map<std::string, std::string> after = before;
        const size_t steps = window->GetUndoStack().GetPosition();
        for (const Edit& edit : edits) {
            // The main layer's own rows and the others'.
            if (!Pane().GetPropertyByLabel(edit.label)) {
                EXPECT_EQ(std::string(edit.label) == "Objects color", layer->IsMain() == false) << edit.label;
                continue;
            }
            TypeIntoPane(Pane(), edit.label, wxString::FromUTF8(edit.typed), true);
            after[edit.label] = edit.stored;
            EXPECT_EQ(LayerValues(*layer), after) << edit.label;
        }
        EXPECT_EQ(main->GetLayersList().GetRows().at(size_t(row)).name, "Far reef");
        const size_t made = window->GetUndoStack().GetPosition() - steps;
        EXPECT_EQ(made, layer->IsMain() ? 11u : 12u);
        for (size_t i = 0; i < made; ++i)
            Command(wxID_UNDO);
        EXPECT_EQ(LayerValues(*layer), before);
        EXPECT_EQ(Pane().GetPropertyByLabel("Name")->GetValueAsString().utf8_string(), before.at("Name"));
        for (size_t i = 0; i < made; ++i)
            Command(wxID_REDO);
        EXPECT_EQ(LayerValues(*layer), after);
    }
}

// Ctrl-Z and Ctrl-Y typed on the keyboard with the focus where an edit in the pane leaves it: every
// one reaches Edit > Undo or Redo, also the first after the pane was built anew.
TEST_F(LevelPanesGlTest, ShortcutsTypedWithTheFocusInThePaneEachReachTheMenu)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    auto* stem = new Stem;
    window->AddObject(stem);
    window->ShowProperties(stem);
    main->Raise();
    for (const char* name : {"one", "two", "three"})
        TypeIntoPane(Pane(), "Name", name, true);
    ASSERT_EQ(window->GetUndoStack().GetPosition(), 3u);
    QelTest::PumpToolkitUntil([&] { return Pane().IsDescendant(wxWindow::FindFocus()); });
    ASSERT_TRUE(Pane().IsDescendant(wxWindow::FindFocus()));
    wxUIActionSimulator input;
    struct Key {
        char key;
        size_t position;
        const char* name;
    };
    const Key keys[] = {{'z', 2, "two"}, {'z', 1, "one"}, {'y', 2, "two"}, {'y', 3, "three"}, {'z', 2, "two"}};
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string("Ctrl-") + key.key + " to " + key.name);
        // The menu items are enabled by the idle handler, as they are before the user types.
        Idle();
        input.Char(key.key, wxMOD_CONTROL);
        QelTest::PumpToolkitUntil([&] { return window->GetUndoStack().GetPosition() == key.position; });
        EXPECT_EQ(window->GetUndoStack().GetPosition(), key.position);
        EXPECT_EQ(stem->GetName(), key.name);
        EXPECT_TRUE(Pane().IsDescendant(wxWindow::FindFocus())) << "the focus stays in the pane";
    }
}

// A level that does not open leaves the level that was in front with its layers and its properties,
// as does a level closed beside it.
TEST_F(LevelPanesGlTest, TheLevelInFrontKeepsItsPanesWhenAnotherFailsToOpenOrCloses)
{
    Command(wxID_NEW);
    ChildFrame* first = main->GetActiveDocument();
    wxTEST_DIALOG(PressLayerButton(NewButton), ExpectText("Front"));
    Command(wxID_NEW);
    ChildFrame* second = main->GetActiveDocument();
    ASSERT_NE(first, second);
    first->Activate();
    wxYield();
    ASSERT_EQ(main->GetActiveDocument(), first);
    project.Write("Levels/Broken.vql", "not a level\n");

    const auto expectFirstInFront = [&] {
        EditorWindow& window = first->GetEditorWindow();
        EXPECT_EQ(main->GetActiveDocument(), first);
        const std::vector<LayerListView::Row> rows = {{"Main layer", true}, {"Front", true}};
        EXPECT_EQ(main->GetLayersList().GetRows(), rows);
        EXPECT_EQ(main->GetLayersList().GetSelectedRow(), 1);
        EXPECT_EQ(main->GetLayersList().GetAttached(), &window);
        EXPECT_EQ(Pane().GetShownObject(), window.GetLayer(1));
        // And they go on working.
        ClickRow(0);
        EXPECT_EQ(Pane().GetShownObject(), window.GetLayer(0));
        ClickRow(1);
    };
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(project / "Levels/Broken.vql"),
                  ExpectMessage("Syntax error on line 1.\n Error: Illegal symbol found near quoted string\n "
                                "Line was: not a level\n File: Levels/Broken.vql",
                                wxID_OK));
    wxTheApp->ProcessIdle();
    EXPECT_EQ(Documents().size(), 2u);
    {
        SCOPED_TRACE("after the failed open");
        expectFirstInFront();
    }
    second->GetEditorWindow().GetUndoStack().Clear();
    wxTEST_DIALOG(second->Close(false), ExpectMessage("Do you want to save file before exit?", wxID_NO));
    wxTheApp->ProcessIdle();
    EXPECT_EQ(Documents().size(), 1u);
    {
        SCOPED_TRACE("after the other level closed");
        expectFirstInFront();
    }
}

// The layer buttons are as large as their pictures and frames need: nothing of them is cut off.
TEST_F(LevelPanesGlTest, TheLayerButtonsShowTheirWholePictures)
{
    main->SendSizeEvent();
    wxYield();
    for (wxButton* button : main->GetLayerCommandButtons()) {
        auto* pictured = dynamic_cast<wxBitmapButton*>(button);
        ASSERT_NE(pictured, nullptr);
        EXPECT_EQ(pictured->GetBitmap().GetSize(), wxSize(16, 16));
        const wxSize size = button->GetSize();
        const wxSize best = button->GetBestSize();
        EXPECT_GE(size.x, best.x);
        EXPECT_GE(size.y, best.y);
    }
}

// The status line's second field shows the tile brush's vertex while the brush is the tool, and
// goes blank when another tool takes over.
TEST_F(LevelPanesGlTest, TheBrushsVertexLeavesTheStatusLineWithTheBrush)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    const auto chooseEraser = [&] {
        BitmapToggle* eraser = main->GetToolsPane().GetTileButtons().at(0);
        wxCommandEvent toggled(EVT_BITMAP_TOGGLE, eraser->GetId());
        toggled.SetEventObject(eraser);
        eraser->ProcessWindowEvent(toggled);
        ASSERT_NE(dynamic_cast<EditTilesetState*>(&window->GetState()), nullptr);
    };
    const auto moveOverTheLevel = [&] {
        const wxSize size = window->GetClientSize();
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(wxPoint(size.x / 2, size.y / 2));
        motion.SetEventObject(window);
        window->ProcessWindowEvent(motion);
    };
    const auto press = [&](wxEventType type) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(5, 5));
        event.SetRightDown(type == wxEVT_RIGHT_DOWN);
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
    };
    wxStatusBar& status = *main->GetStatusBar();
    struct Leave {
        const char* what;
        std::function<void()> leave;
    };
    const Leave ways[] = {
        {"a right press", [&] { press(wxEVT_RIGHT_DOWN); }},
        {"another tool chosen", [&] { window->SetState(nullptr); }},
    };
    for (const Leave& way : ways) {
        SCOPED_TRACE(way.what);
        chooseEraser();
        moveOverTheLevel();
        Idle();
        EXPECT_EQ(status.GetStatusText(1).utf8_string().rfind("vertex: ", 0), 0u) << status.GetStatusText(1);
        way.leave();
        ASSERT_NE(window->GetEditObjectState(), nullptr);
        Idle();
        EXPECT_EQ(status.GetStatusText(1).utf8_string(), "");
    }
}

} // namespace
