// The Tools pane: the tile sizer's layout, the level graphics it offers, the Objects list, and the
// chosen graphic's highlight.

#include "Editor/Common/GameObject.h"
#include "Editor/Common/NewLevelItems.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/LevelGraphicsList.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/ToolsPane.h"
#include "Editor/Shell/wxTileSizer.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/PreviewWindow.h"

#include "Editor/Shell/BitmapToggle.h"
#include "Support/DemoData.h"
#include "Support/StageFolder.h"
#include "tests/Editor/Window/WindowTestSupport.h"
#include "QelEngine/Common/TempFolder.h"

#include "QelEngine/Common/BundleSystem.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/Tileset.h"

#include <wx/statusbr.h>
#include <wx/listbox.h>

#include <algorithm>

namespace {

// A cell is the tile plus the spacing on both sides, 75 + 2 * 2 = 79, and a row holds as many
// whole cells as fit, but at least one. A width of 300 gives 300 / 79 = 3 columns, so 10 items
// take 4 rows and 4 * 79 = 316 of height.
TEST(TileSizerTest, ItemsGoInRowsOfWhatTheWidthHolds)
{
    struct Case {
        int items;
        int width;
        int columns;
        wxSize min;
    };
    // Tile 75 with spacing 2: cells of 79.
    const Case cases[] = {
        {10, 300, 3, {79, 316}},
        {10, 79, 1, {79, 790}},
        {10, 40, 1, {79, 790}}, // narrower than a cell: still one column
        {3, 1000, 12, {79, 79}},
        {0, 300, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items in " << c.width);
        wxTileSizer sizer(75, 2);
        for (int i = 0; i < c.items; ++i)
            sizer.Add(75, 75);
        // The width has to be set before CalcMin is asked, because the minimal height follows from
        // it: 10 items need 316 at a width of 300 but 790 at 79. The origin is not zero, so a
        // layout that forgot to add it would fail below.
        sizer.SetDimension(10, 20, c.width, 100);
        EXPECT_EQ(sizer.CalcMin(), c.min);
        for (int n = 0; n < c.items; ++n) {
            const wxPoint at = sizer.GetItem(size_t(n))->GetPosition();
            // Column n % columns and row n / columns, each inset by the leading spacing of 2. Item
            // 4 in 3 columns is in column 1 of row 1, at 10 + 2 + 79 = 91 and 20 + 2 + 79 = 101.
            EXPECT_EQ(at, wxPoint(10 + 2 + 79 * (n % c.columns), 20 + 2 + 79 * (n / c.columns))) << n;
        }
    }
    wxTileSizer sizer(75, 2);
    for (int i = 0; i < 10; ++i)
        sizer.Add(75, 75);
    sizer.SetDimension(0, 0, 300, 400);
    // The same layout with its numbers written out instead of computed: 0 + 2 + 79 = 81 both ways.
    // The item keeps its own 75, without the spacing.
    EXPECT_EQ(sizer.GetItem(size_t(4))->GetPosition(), wxPoint(81, 81));
    EXPECT_EQ(sizer.GetItem(size_t(4))->GetSize(), wxSize(75, 75));
}

TEST(LevelGraphicsListTest, PicturesAndScenesOfTheFolderThenTheCircles)
{
    QelTest::TempFolder data;
    // Extensions count whatever their case; notes.txt and the file in the subfolder must be left
    // out. Capital R sorts before small a, and the two circles come after the files although G and
    // O would sort before R.
    for (const char* file : {"b.scene", "Rock.PNG", "a.png", "notes.txt", "Sub/deeper.png", "c.Scene"})
        data.Write(std::string("Data/LandscapeElements/") + file, "x");
    Qel::BundleSystem::Instance().MountPlainBundle(data.Path());
    const std::vector<std::string> expected{"Rock.PNG", "a.png", "b.scene", "c.Scene", "GradientCircle",
                                            "OcclusionCircle"};
    EXPECT_EQ(ListLevelGraphics(), expected);
}

// Four tilesets with titles out of order, one without a title, loaded for a test.
class TitledTilesets {
public:
    TitledTilesets()
    {
        // Each line starts with the tileset's index and scene name and may end with a quoted
        // title. C has index 7 on the third line, so a test can tell an index from a position in
        // the list.
        stage.Tilesets("1 A 8 0 \"beta\"\n2 B 8 0 \"Alpha\"\n7 C 8 0 \"beta\"\n4 D 8 0\n");
        for (const char* name : {"A", "B", "C", "D"})
            stage.TilesetScene(name, GameTest::PieceScene(8));
        stage.Mount();
        // Loading comes last, once the list and its scenes are written and the stage is mounted.
        LoadTilesets(false);
    }
    // The loaded tilesets outlive this object unless unloaded here, and a later test that expects
    // none would then find them.
    ~TitledTilesets() { UnloadTilesets(); }
    // A copy would unload the same shared tilesets a second time.
    TitledTilesets(const TitledTilesets&) = delete;
    TitledTilesets& operator=(const TitledTilesets&) = delete;

    // As a member, the folder is there before the constructor's body writes to it and goes only
    // after the destructor's body has unloaded the tilesets.
    GameTest::StageFolder stage{"EditorTilesets"};
};

// Every class the Objects list offers makes a placeable object: the placing tool never meets a
// class it cannot make.
TEST(ToolsPaneTest, EveryClassOfTheObjectsListMakesAnObjectOfThatClass)
{
    // With an empty list the loop would check nothing and still pass.
    ASSERT_FALSE(PlaceableClasses().empty());
    for (const std::string& name : PlaceableClasses()) {
        std::string error;
        const std::unique_ptr<GameObject> object = CreateGameObject(name, error);
        ASSERT_NE(object, nullptr) << error;
        EXPECT_EQ(object->GetClassInfo()->GetName(), name);
    }
}

// Groups hold positions in the tileset list, not indices: C has index 7 but appears as 3. Position
// 0 is there even with nothing loaded, and shares the untitled group with D.
TEST(ToolsPaneTest, TilesetGroupsFollowTheByteOrderOfTheirTitles)
{
    EXPECT_EQ(ToolsPane::GroupTilesets(), (std::vector<ToolsPane::TileGroup>{{"", {0}}}));
    TitledTilesets tilesets;
    const std::vector<ToolsPane::TileGroup> expected{{"", {0, 4}}, {"Alpha", {2}}, {"beta", {1, 3}}};
    EXPECT_EQ(ToolsPane::GroupTilesets(), expected);
}

class ToolsPaneGlTest : public EditorWindowTest::WindowFixture {};

TEST_F(ToolsPaneGlTest, ATileButtonClickedIsTheOnePressedEvenWhenTheClickReleasedIt)
{
    TitledTilesets tilesets;
    QelTest::TempFolder project;
    auto* main = new MainFrame("Pelamira Editor", project.Path());
    ToolsPane& tools = main->GetToolsPane();
    const auto& buttons = tools.GetTileButtons();
    ASSERT_EQ(buttons.size(), 5u);
    // The value is set before the event is sent, so the pane's handler meets the button in the
    // state a click leaves it in.
    const auto click = [&](size_t k, bool value) {
        buttons[k]->SetValue(value);
        wxCommandEvent toggled(EVT_BITMAP_TOGGLE, buttons[k]->GetId());
        toggled.SetEventObject(buttons[k]);
        toggled.SetInt(value);
        buttons[k]->ProcessWindowEvent(toggled);
    };
    // Buttons follow the tileset list, not the groups; in group order button 3 would be A.
    click(3, true); // tileset C, index 7
    EXPECT_EQ(tools.GetChosenTile(), 7);
    click(0, true);
    EXPECT_EQ(tools.GetChosenTile(), 0);
    // The button is already released when the handler runs, so the pane has to press it again.
    click(0, false); // the pressed button clicked again stays pressed
    for (size_t k = 0; k < buttons.size(); ++k)
        EXPECT_EQ(buttons[k]->GetValue(), k == 0) << k;
    tools.ClearPaletteSelection();
    EXPECT_FALSE(buttons[0]->GetValue());
    // No tile is -1, since 0 is a tile that can be chosen.
    EXPECT_EQ(tools.GetChosenTile(), -1);
    main->Destroy();
}

TEST_F(ToolsPaneGlTest, ATileButtonGivesTheActiveLevelTheTileBrush)
{
    TitledTilesets tilesets;
    QelTest::TempFolder project;
    auto* main = new MainFrame("Pelamira Editor", project.Path());
    const auto& buttons = main->GetToolsPane().GetTileButtons();
    ASSERT_EQ(buttons.size(), 5u);
    const auto click = [&](size_t k) {
        wxCommandEvent toggled(EVT_BITMAP_TOGGLE, buttons[k]->GetId());
        toggled.SetEventObject(buttons[k]);
        toggled.SetInt(1);
        buttons[k]->ProcessWindowEvent(toggled);
    };
    click(1); // no level: nothing to hand the brush to
    wxCommandEvent newLevel(wxEVT_MENU, wxID_NEW);
    main->GetEventHandler()->ProcessEvent(newLevel);
    EditorWindow* window = main->GetActiveEditorWindow();
    ASSERT_NE(window, nullptr);
    click(3);
    EXPECT_NE(dynamic_cast<EditTilesetState*>(&window->GetState()), nullptr);
    // The vertex under the mouse shows in the status bar's second field.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(window);
    motion.SetPosition(wxPoint(5, 5));
    window->ProcessWindowEvent(motion);
    // A result of 0 from rfind at position 0 means that the text starts with the prefix; the
    // coordinates are not compared.
    EXPECT_EQ(main->GetStatusBar()->GetStatusText(1).rfind("vertex: ", 0), 0u);
    // The document goes before the frame, as when the user closes it.
    for (wxWindow* w = window; w; w = w->GetParent())
        if (auto* document = dynamic_cast<ChildFrame*>(w)) {
            // The walk up the parents has to end here, as w is the window just destroyed.
            document->Destroy();
            break;
        }
    main->Destroy();
}

TEST_F(ToolsPaneGlTest, ObjectsListTheClassesAndAPreviewClickedIsTheOneChosen)
{
    QelTest::TempFolder project;
    auto* main = new MainFrame("Pelamira Editor", project.Path());
    ToolsPane& tools = main->GetToolsPane();
    // A row for each placeable class, in their order.
    const std::vector<std::string>& classes = PlaceableClasses();
    ASSERT_EQ(tools.GetObjectsList().GetCount(), classes.size());
    for (size_t row = 0; row < classes.size(); ++row)
        EXPECT_EQ(tools.GetObjectsList().GetString(unsigned(row)).utf8_string(), classes[row]) << row;
    EXPECT_EQ(tools.GetObjectsList().GetString(0), "Avatar");
    EXPECT_EQ(tools.GetChosenClass(), "");
    // Setting the selection from code sends no event in wxWidgets, so the class has to be read
    // from the list when asked for.
    tools.GetObjectsList().SetSelection(2);
    EXPECT_EQ(tools.GetChosenClass(), classes[2]);
    EXPECT_EQ(tools.GetNotebook().GetPageCount(), 3u);
    EXPECT_EQ(tools.GetNotebook().GetPageText(2), "Additional graphic");

    const auto& previews = tools.GetPreviews();
    ASSERT_GE(previews.size(), 2u);
    EXPECT_EQ(tools.GetGraphicNames().back(), "OcclusionCircle");
    // Choosing 1 and then 0 shows that the highlight moves instead of adding up, and leaves
    // preview 0 selected for the clearing below.
    for (const size_t chosen : {size_t(1), size_t(0)}) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetId(previews[chosen]->GetId());
        click.SetEventObject(previews[chosen]);
        previews[chosen]->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(tools.GetChosenGraphic(), int(chosen));
        for (size_t i = 0; i < previews.size(); ++i)
            EXPECT_EQ(previews[i]->IsSelected(), i == chosen) << i;
    }
    tools.GetObjectsList().SetSelection(3);
    tools.ClearPaletteSelection();
    EXPECT_EQ(tools.GetObjectsList().GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(tools.GetChosenGraphic(), -1);
    EXPECT_FALSE(previews[0]->IsSelected());
    main->Destroy();
}

TEST(LevelGraphicsListTest, TheDemoDataOffersItsLandscapeElements)
{
    GameTest::DemoData demo;
    const std::vector<std::string> names = ListLevelGraphics();
    for (const std::string& file : demo.Files({".png", ".scene"}))
        if (file.rfind("Data/LandscapeElements/", 0) == 0 && file.find('/', 23) == std::string::npos) {
            // The folder prefix is 23 characters long, so the rest is the bare file name.
            const std::string name = file.substr(23);
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
    // The two circles are listed without any file, so three names mean that the data gave at least
    // one; the loop alone would pass with none.
    EXPECT_GE(names.size(), 3u);
}

} // namespace
