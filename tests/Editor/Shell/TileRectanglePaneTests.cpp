// The tile rectangle of a layer in the Properties pane of the editor's main frame, on the demo
// project (whose tilesets the brush paints), while the brush, Shrink unused space and their undo
// change it.

#include "Editor/Shell/BitmapToggle.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/ToolsPane.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/Properties/PropertyEditor.h"

#include "tests/Editor/Shell/DemoProjectFrame.h"
#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Shell/MainFrameFixture.h"

#include "src/Common/Layer.h"

#include "QelEngine/Common/StringUtils.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using EditorShellTest::ExpectFile;
using EditorShellTest::TypeIntoPane;

class TileRectanglePaneGlTest : public EditorShellTest::DemoProjectFrame {
protected:
    PropertyEditor& Pane() const { return main->GetPropertyEditor(); }
    void ClickRow(int row) { EditorShellTest::ClickLayerRow(main->GetLayersList(), row); }
    void Idle()
    {
        wxIdleEvent event;
        event.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(event);
    }
    // A file of the project, whole.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(project / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A shrink and a dab that grows the grid change the layer's tile rectangle: the pane shows the new
// one, also after their undo and redo, and an edit of the rectangle after them is undone to it.
TEST_F(TileRectanglePaneGlTest, ThePaneShowsTheTileRectangleAShrinkOrAGrowingDabLeaves)
{
    Command(wxID_NEW);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    Layer& layer = *window->GetDocument().GetMainLayer();
    const wxSize size = window->GetClientSize();
    window->GetView().SetZoom(0, {float(size.x) * 0.5f, float(size.y) * 0.5f});
    window->CenterOnScene();
    window->ScrollTo(window->GetView().GetViewOrigin());
    ClickRow(0);
    ASSERT_EQ(Pane().GetShownObject(), &layer);
    BitmapToggle* tile = main->GetToolsPane().GetTileButtons().at(1);
    wxCommandEvent toggled(EVT_BITMAP_TOGGLE, tile->GetId());
    toggled.SetEventObject(tile);
    toggled.SetInt(1);
    tile->ProcessWindowEvent(toggled);
    ASSERT_NE(dynamic_cast<EditTilesetState*>(&window->GetState()), nullptr);

    // A left press and release in the middle of the points that pick the vertex.
    const auto dab = [&](int x, int y) {
        const float cell = layer.GetTileSize();
        const Qel::Vector2 world = window->LayerToWorld({(float(x) + 1.0f) * cell, (float(y) + 1.0f) * cell}, layer);
        ASSERT_TRUE(window->GetView().GetVisibleRect().Contains(world)) << x << ", " << y;
        const Qel::Vector2 pixel = window->GetView().WorldToScreen(world);
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(wxPoint(int(std::lround(pixel.x)), int(std::lround(pixel.y))));
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            event.SetEventObject(window);
            window->ProcessWindowEvent(event);
        }
        Idle();
    };
    const auto rect = [](const Qel::IntAabb2& cells) {
        return Qel::Sprintf("%d; %d; %d; %d", cells.min.x, cells.min.y, cells.max.x, cells.max.y);
    };
    const auto shown = [&] {
        EXPECT_EQ(Pane().GetShownObject(), &layer);
        wxPGProperty* row = Pane().GetPropertyByLabel("Tile layer size");
        return row ? row->GetValueAsString().utf8_string() : std::string("(no row)");
    };
    // An edit of the rectangle that holds the one the pane shows, undone: the level as it was.
    const auto editAndUndo = [&](const std::string& file) {
        const std::string before = rect(layer.GetGridExtent());
        const std::string saved = Read(file);
        Qel::IntAabb2 wider = layer.GetGridExtent();
        wider.min.x -= 1;
        wider.min.y -= 1;
        wider.max.x += 1;
        wider.max.y += 1;
        TypeIntoPane(Pane(), "Tile layer size", rect(wider), true);
        EXPECT_EQ(rect(layer.GetGridExtent()), rect(wider));
        Command(wxID_UNDO);
        Idle();
        EXPECT_EQ(rect(layer.GetGridExtent()), before);
        EXPECT_EQ(shown(), before);
        Command(wxID_SAVE);
        EXPECT_TRUE(Read(file) == saved) << "the file is the one saved before the edit";
    };

    // The level saved as file, an edit of it undone, then the step that made the rectangle undone
    // and redone: the pane shows the rectangle before it, then after it again.
    const auto saveEditAndUndo = [&](const std::string& file, const std::string& before, const std::string& after) {
        wxTEST_DIALOG(Command(wxID_SAVEAS), ExpectFile((project / file).string()));
        editAndUndo(file);
        Command(wxID_UNDO);
        Idle();
        EXPECT_EQ(shown(), before) << "the step undone";
        Command(wxID_REDO);
        Idle();
        EXPECT_EQ(shown(), after) << "the step redone";
    };

    const std::string whole = rect(layer.GetGridExtent());
    for (const int x : {5, 9})
        for (const int y : {6, 9})
            dab(x, y);
    EXPECT_EQ(shown(), whole);
    Command(main->GetShrinkId());
    Idle();
    const std::string shrunk = rect(layer.GetGridExtent());
    ASSERT_NE(shrunk, whole);
    EXPECT_EQ(shown(), shrunk);
    saveEditAndUndo("Data/Levels/Shrunk.vql", whole, shrunk);

    // A dab past the shrunk rectangle grows it again.
    dab(layer.GetGridExtent().max.x + 4, layer.GetGridExtent().max.y + 4);
    const std::string grown = rect(layer.GetGridExtent());
    ASSERT_NE(grown, shrunk);
    EXPECT_EQ(shown(), grown);
    saveEditAndUndo("Data/Levels/Grown.vql", shrunk, grown);
}

} // namespace
