// The level window's tools with the window's own event routing: the plain tool's drag with its
// threshold, Delete and the popup menu; the tools placing objects and graphics, their previews
// that are never part of the level, and a placed picture that the level file names as the game
// reads it.

#include "Editor/Common/Coin.h"
#include "src/Common/GameVariables.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/NewLevelItems.h"
#include "Editor/Common/PathVertex.h"
#include "Editor/Window/DragObjectState.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/NewGraphicState.h"
#include "Editor/Window/NewObjectState.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include "Support/ChildProcess.h"
#include "Support/DemoData.h"

#include "src/Common/Debris.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/Common/Scene.h"
#include "tests/Support/ToolkitPump.h"

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <string>
#include <utility>
#include <vector>

namespace {

class StillClock : public Qel::FrameClock {
public:
    uint64_t Counter() override { return 1000; }
    uint64_t Frequency() override { return 1000000; }
    void Sleep(int) override {}
    void SleepMicroseconds(int) override {}
    void Yield() override {}
};

std::string DocumentText(const LevelDocument& document)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    document.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// Sets the coins' sizes to 1 for the scope.
struct CoinScaleForTests {
    CoinScaleForTests() : saved(std::exchange(g_vars.CoinScale, {1.0f})) {}
    ~CoinScaleForTests() { g_vars.CoinScale = saved; }
    std::vector<float> saved;
};

class ToolStateGlTest : public EditorWindowTest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Qel::Actor::GetToolMode(), 0);
        Qel::Actor::SetToolMode(1);
    }
    void TearDown() override
    {
        Qel::Actor::SetToolMode(0);
        WindowFixture::TearDown();
    }

    // Coins show at their size's entry of the tuning, which the editor reads at start-up.
    CoinScaleForTests coinScale;

    // A 16 x 16 level of 512-pixel cells, shown at zoom 1 with the world's point (0, 0) at the
    // window's top left, so a pixel is a level pixel: the world point under a pixel is World(pixel).
    EditorWindow* MakeLevelWindow(const std::string& project = "")
    {
        window = new EditorWindow(frame, wxID_ANY, project, &clock);
        window->SetTimerActive(false);
        window->SetClientSize(wxSize(800, 600));
        EXPECT_EQ(window->NewLevel(16, 16, 2.0f), "");
        window->SetViewCenter(World(400, 300));
        window->SetPopupMenuHook([this](wxMenu& menu) {
            menuItems.clear();
            for (const wxMenuItem* item : menu.GetMenuItems())
                menuItems.push_back(item->GetItemLabel().utf8_string());
        });
        return window;
    }

    // One step of the level, as the timer and the idle time give it: new items become hittable.
    void Step()
    {
        wxTimerEvent tick(window->GetTimer());
        window->OnTimer(tick);
        window->NotifyIdle();
    }

    void Send(wxEventType type, int x, int y, bool left, bool ctrl = false, bool right = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(left);
        event.SetRightDown(right);
        event.SetControlDown(ctrl);
        window->ProcessWindowEvent(event);
    }
    void LeftDown(int x, int y, bool ctrl = false) { Send(wxEVT_LEFT_DOWN, x, y, true, ctrl); }
    void LeftUp(int x, int y, bool ctrl = false) { Send(wxEVT_LEFT_UP, x, y, false, ctrl); }
    void Move(int x, int y, bool left = false) { Send(wxEVT_MOTION, x, y, left); }
    void RightDown(int x, int y) { Send(wxEVT_RIGHT_DOWN, x, y, false, false, true); }

    static Qel::Vector2 World(float x, float y) { return Pixels::ToGameUnits(Qel::Vector2{x, y}); }
    // A glow of the radius in level pixels at a pixel of the main layer, drawn at its pixels' size.
    static GradientCircle* Glow(float radius, float x, float y)
    {
        auto* glow = new GradientCircle;
        glow->SetRadius(radius);
        glow->SetScale(Pixels::SceneScale(1.0f));
        glow->SetPosition(World(x, y));
        return glow;
    }

    // At a pixel of the window.
    Coin* AddCoin(const std::string& name, float x, float y)
    {
        auto* coin = new Coin;
        coin->SetName(name);
        coin->SetWorldPosition(World(x, y).x, World(x, y).y);
        window->AddObject(coin);
        return coin;
    }

    template <class T> T* StateAs() const { return dynamic_cast<T*>(&window->GetState()); }

    // A picture placed with the tool at a pixel of the layer the level is given, saved, drawn by
    // the level window and by the game's own reading of the file: the same pixels round it.
    void ExpectPlacedPictureWhereTheGameDrawsIt(GameTest::DemoData& demo,
                                                const std::function<Layer*(LevelDocument&)>& layerOf);

    StillClock clock;
    EditorWindow* window = nullptr;
    std::vector<std::string> menuItems;
};

TEST_F(ToolStateGlTest, APressedObjectIsDraggedPastThreePixelsAsOneStep)
{
    MakeLevelWindow();
    Coin* coin = AddCoin("coin", 200, 200);
    Step();
    ASSERT_NE(StateAs<EditObjectState>(), nullptr);

    LeftDown(200, 200);
    EXPECT_TRUE(coin->IsSelected());
    Move(203, 197, true);
    EXPECT_NE(StateAs<EditObjectState>(), nullptr) << "3 pixels: no drag yet";
    Move(204, 200, true);
    ASSERT_NE(StateAs<DragObjectState>(), nullptr) << "4 pixels: a drag";
    EXPECT_TRUE(window->HasCapture());
    Move(250, 260, true);
    EXPECT_EQ(coin->GetWorldPosition(), World(250, 260));
    // The history stays as it is while the drag holds the items it moves.
    EXPECT_FALSE(window->CanUndo());
    LeftUp(250, 260);
    EXPECT_NE(StateAs<EditObjectState>(), nullptr);
    EXPECT_FALSE(window->HasCapture());
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    EXPECT_TRUE(coin->IsSelected()) << "the selection outlives the tools";

    // An undo asked for during a drag waits: here it would take the pasted coin out of the level
    // while the drag moves it, and the drag's step would then drop the paste that owns it.
    auto* state = StateAs<EditObjectState>();
    std::unique_ptr<Qel::MemoryStream> words = state->CopySelection();
    words->Seek(0, Qel::Stream::FromStart);
    std::string error;
    Move(500, 500);
    ASSERT_TRUE(state->Paste(*words, error)) << error;
    Step();
    LeftDown(500, 500);
    Move(520, 500, true);
    ASSERT_NE(StateAs<DragObjectState>(), nullptr);
    window->Undo();
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 2u);
    LeftUp(520, 500);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 3u);
    window->Undo();
    window->Undo();
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 1u);
    window->Redo();
    window->Redo();

    // A click without a move leaves no step.
    Step();
    LeftDown(250, 260);
    LeftUp(250, 260);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 3u);
    window->Undo();
    window->Undo();
    window->Undo();
    EXPECT_EQ(coin->GetWorldPosition(), World(200, 200));

    // A drag cut short by another tool is a step all the same, and lets the mouse go.
    LeftDown(200, 200);
    Move(220, 200, true);
    ASSERT_NE(StateAs<DragObjectState>(), nullptr);
    ASSERT_TRUE(window->HasCapture());
    window->SetState(nullptr);
    EXPECT_FALSE(window->HasCapture());
    EXPECT_EQ(coin->GetWorldPosition(), World(220, 200));
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u) << "the steps undone gave way to the drag";
    window->Undo();
    EXPECT_EQ(coin->GetWorldPosition(), World(200, 200));
}

// A paste goes round the mouse even when the plain tool is new and has seen no move of it: after
// a drag, whose end makes a new tool, and after another tool had the mouse.
TEST_F(ToolStateGlTest, APasteGoesRoundTheMouseWhicheverToolSawItLast)
{
    MakeLevelWindow();
    Coin* coin = AddCoin("coin", 200, 200);
    Step();
    LeftDown(200, 200);
    LeftUp(200, 200);
    std::unique_ptr<Qel::MemoryStream> words = StateAs<EditObjectState>()->CopySelection();
    ASSERT_NE(words, nullptr);

    struct Case {
        const char* what;
        std::function<void()> lastMove;
        Qel::Vector2 pixel;
    } const cases[] = {
        {"a drag dropped",
         [&] {
             LeftDown(200, 200);
             Move(300, 250, true);
             ASSERT_NE(StateAs<DragObjectState>(), nullptr);
             LeftUp(320, 260);
         },
         {320, 260}},
        {"the mouse moved while placing a coin",
         [&] {
             window->SetState(std::make_unique<NewObjectState>(*window, std::make_unique<Coin>(), [] {}));
             Move(450, 120);
             window->SetState(nullptr);
         },
         {450, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.lastMove();
        auto* state = StateAs<EditObjectState>();
        ASSERT_NE(state, nullptr);
        const uint32_t before = window->GetDocument().GetObjects().GetCount();
        words->Seek(0, Qel::Stream::FromStart);
        std::string error;
        ASSERT_TRUE(state->Paste(*words, error)) << error;
        ASSERT_EQ(window->GetDocument().GetObjects().GetCount(), before + 1);
        const auto* pasted = window->GetDocument().GetObjects().Get(before);
        EXPECT_NE(pasted, coin);
        EXPECT_EQ(pasted->GetWorldPosition(), World(c.pixel.x, c.pixel.y));
    }
}

TEST_F(ToolStateGlTest, DeleteKeyAndPopupMenuRemoveTheSelectionAndRestoreSizeIsNoStep)
{
    MakeLevelWindow();
    AddCoin("a", 100, 100);
    Coin* b = AddCoin("b", 400, 100);
    GradientCircle* glow = Glow(50, 600, 400);
    window->GetDocument().GetMainLayer()->GetLevelGraphics()->GetChildren().Add(glow);
    Step();

    LeftDown(100, 100);
    LeftUp(100, 100);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    key.SetEventObject(window);
    window->ProcessWindowEvent(key);
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 1u);

    RightDown(400, 100);
    EXPECT_EQ(menuItems, std::vector<std::string>{"Delete"});
    EXPECT_TRUE(b->IsSelected());
    RightDown(600, 400);
    EXPECT_EQ(menuItems, (std::vector<std::string>{"Delete", "Restore size"}));
    EXPECT_FALSE(b->IsSelected()) << "a graphic clicked clears the objects";
    glow->SetScale({3, 2});
    wxCommandEvent restore(wxEVT_MENU, EditObjectState::CommandRestoreSize);
    window->ProcessWindowEvent(restore);
    EXPECT_EQ(glow->GetScale(), Pixels::SceneScale(1.0f)) << "its pixels' size";
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    wxCommandEvent erase(wxEVT_MENU, EditObjectState::CommandDelete);
    window->ProcessWindowEvent(erase);
    EXPECT_EQ(window->GetDocument().GetMainLayer()->GetLevelGraphics()->GetChildren().GetCount(), 0u);
    EXPECT_TRUE(window->GetSelection().GetGraphics().empty());

    window->Undo();
    window->Undo();
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 2u);
    EXPECT_EQ(window->GetDocument().GetObjects().Get(0)->GetName(), "a");
    EXPECT_EQ(window->GetDocument().GetMainLayer()->GetLevelGraphics()->GetChildren().Get(0), glow);
}

// A glow dragged to the left, the view scrolled to the right until the glow is out of it, then
// the drag undone: the glow comes back into the view and shows there; redone, it goes out again.
// Each step is drawn, so that the layer places its graphics for the view in between.
TEST_F(ToolStateGlTest, AGraphicBroughtBackIntoTheViewWhileOutOfItShows)
{
    MakeLevelWindow();
    GradientCircle* glow = Glow(50, 600, 200);
    glow->SetInnerColor(Qel::Color(0xFFFFFFFFu));
    window->GetDocument().GetMainLayer()->GetLevelGraphics()->GetChildren().Add(glow);
    const auto paint = [&](int x, int y) {
        Step();
        window->Paint();
        return PixelAt(window->GetFrame(), x, y);
    };
    const uint32_t shown = paint(600, 200);
    ASSERT_NE(shown, EditorWindow::LevelBackdrop);

    LeftDown(600, 200);
    Move(500, 200, true);
    Move(100, 200, true);
    LeftUp(100, 200);
    ASSERT_EQ(window->GetUndoStack().GetSize(), 1u);
    EXPECT_EQ(paint(100, 200), shown);
    // The view from the level's pixel 500 on: the glow's old place is at the view's pixel 100.
    window->SetViewCenter(World(900, 300));
    EXPECT_EQ(paint(100, 200), EditorWindow::LevelBackdrop) << "the glow is out of the view";

    window->Undo();
    EXPECT_EQ(glow->GetPosition(), World(600, 200));
    EXPECT_EQ(paint(100, 200), shown) << "the glow back in the view";
    window->Redo();
    EXPECT_EQ(paint(100, 200), EditorWindow::LevelBackdrop) << "the glow out of the view again";
    window->Undo();
    EXPECT_EQ(paint(100, 200), shown);
}

TEST_F(ToolStateGlTest, ThreeClicksPlaceThreeObjectsWithThePreviewsValuesEachAStep)
{
    MakeLevelWindow();
    const std::string empty = DocumentText(window->GetDocument());
    std::string error;
    std::unique_ptr<GameObject> preview = CreateGameObject("Coin", error);
    ASSERT_NE(preview, nullptr) << error;
    int released = 0;
    window->SetState(std::make_unique<NewObjectState>(*window, std::move(preview), [&] { ++released; }));
    auto* tool = StateAs<NewObjectState>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(window->GetShownObject(), &tool->GetPreview()) << "the pane shows the preview";
    tool->GetPreview().SetName("gold");

    // The preview shows while the mouse is over the window, and is never part of the level.
    EXPECT_FALSE(tool->IsPreviewShown());
    Move(300, 200);
    EXPECT_TRUE(tool->IsPreviewShown());
    EXPECT_EQ(tool->GetPreview().GetWorldPosition(), World(300, 200));
    EXPECT_EQ(tool->GetPreview().GetParentScene(), &window->GetDocument().GetObjectVisuals());
    EXPECT_EQ(DocumentText(window->GetDocument()), empty);
    Send(wxEVT_LEAVE_WINDOW, 900, 200, false);
    EXPECT_FALSE(tool->IsPreviewShown());
    EXPECT_EQ(tool->GetPreview().GetParentScene(), nullptr);
    Move(300, 200);
    EXPECT_TRUE(tool->IsPreviewShown());

    const int clicks[3][2] = {{100, 100}, {200, 300}, {700, 500}};
    for (const auto& click : clicks) {
        Move(click[0], click[1]);
        LeftDown(click[0], click[1]);
    }
    const GameObjectCollection& objects = window->GetDocument().GetObjects();
    ASSERT_EQ(objects.GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(objects.Get(i)->GetName(), "gold") << i;
        EXPECT_EQ(objects.Get(i)->GetWorldPosition(), World(float(clicks[i][0]), float(clicks[i][1]))) << i;
        EXPECT_NE(objects.Get(i), &tool->GetPreview());
    }
    EXPECT_EQ(window->GetUndoStack().GetSize(), 3u);
    // The preview stays drawn above what it placed.
    const Qel::ActorCollection& visuals = window->GetDocument().GetObjectVisuals().GetChildren();
    EXPECT_EQ(visuals.Get(visuals.GetCount() - 1), tool->GetPreview().GetVisual());

    window->Undo();
    EXPECT_EQ(objects.GetCount(), 2u);
    EXPECT_EQ(window->GetShownObject(), &tool->GetPreview()) << "the pane keeps the preview through undo";
    window->Redo();
    EXPECT_EQ(objects.GetCount(), 3u);
    for (int i = 0; i < 3; ++i)
        window->Undo();
    EXPECT_EQ(DocumentText(window->GetDocument()), empty) << "undo gives the level as it was, preview shown";

    RightDown(10, 10);
    EXPECT_EQ(released, 1);
    EXPECT_NE(StateAs<EditObjectState>(), nullptr);
    EXPECT_EQ(window->GetShownObject(), nullptr);
    EXPECT_EQ(visuals.GetCount(), 0u) << "the preview went with its tool";
}

TEST_F(ToolStateGlTest, TheGraphicPreviewFollowsTheActiveLayerAndStaysOutOfTheLevel)
{
    MakeLevelWindow();
    window->GetDocument().InsertLayer(LevelDocument::MakeLayer("Back"), 1);
    Layer* back = window->GetLayer(1);
    back->SetSpeedFactor(0.5f);
    Layer* main = window->GetLayer(0);
    window->SetState(std::make_unique<NewGraphicState>(*window, CreateLevelGraphic("GradientCircle"), nullptr));
    auto* tool = StateAs<NewGraphicState>();
    ASSERT_NE(tool, nullptr);
    const std::string empty = DocumentText(window->GetDocument());

    Move(300, 200);
    EXPECT_EQ(window->GetPreview(), &tool->GetPreview());
    // The middle of the glow is under the mouse.
    EXPECT_EQ(tool->GetPreview().GetPosition(), window->ScreenToLayer({300, 200}, *main));
    EXPECT_EQ(main->GetLevelGraphics()->GetChildren().GetCount(), 0u);
    EXPECT_EQ(DocumentText(window->GetDocument()), empty);
    Send(wxEVT_LEAVE_WINDOW, 900, 200, false);
    EXPECT_EQ(window->GetPreview(), nullptr);
    Move(300, 200);

    window->SetActiveLayer(back);
    EXPECT_EQ(window->GetPreview(), &tool->GetPreview());
    EXPECT_EQ(tool->GetPreview().GetPosition(), window->ScreenToLayer({300, 200}, *back));
    LeftDown(300, 200);
    LeftDown(350, 250);
    ASSERT_EQ(back->GetLevelGraphics()->GetChildren().GetCount(), 2u);
    auto* second = static_cast<Qel::Graphic*>(back->GetLevelGraphics()->GetChildren().Get(0));
    EXPECT_EQ(second->GetPosition(), window->ScreenToLayer({350, 250}, *back)) << "each placed graphic goes first";
    EXPECT_EQ(main->GetLevelGraphics()->GetChildren().GetCount(), 0u);

    // Undo takes it out and lets go of its selection; redo puts it back first.
    window->GetSelection().Add(second, back);
    window->Undo();
    EXPECT_EQ(back->GetLevelGraphics()->GetChildren().GetCount(), 1u);
    EXPECT_TRUE(window->GetSelection().GetGraphics().empty());
    EXPECT_EQ(window->GetSelection().GetLayer(), nullptr);
    window->Redo();
    EXPECT_EQ(back->GetLevelGraphics()->GetChildren().Get(0), second);

    // Without an active layer there is nowhere to place, and no preview.
    window->GetDocument().SetActiveLayerIndex(-1);
    window->OnLayerSelected();
    EXPECT_EQ(window->GetPreview(), nullptr);
    LeftDown(300, 200);
    EXPECT_EQ(window->GetUndoStack().GetSize(), 2u);
    window->SetState(nullptr);
    EXPECT_EQ(window->GetPreview(), nullptr);
}

TEST_F(ToolStateGlTest, APlacedPictureIsSavedAsTheGameReadsItAndOpensWhereItWasPlaced)
{
    GameTest::DemoData demo;
    MakeLevelWindow(demo.HostPath(""));
    window->SetState(std::make_unique<NewGraphicState>(*window, CreateLevelGraphic("Kelp.png"), nullptr));
    auto* tool = StateAs<NewGraphicState>();
    ASSERT_NE(tool, nullptr);
    const Qel::Vector2 size = tool->GetPreview().GetSize();
    ASSERT_GT(size.x, 1.0f) << "the picture was found: it has its texture's size";
    Move(300, 200);
    LeftDown(300, 200);
    Layer* main = window->GetDocument().GetMainLayer();
    ASSERT_EQ(main->GetLevelGraphics()->GetChildren().GetCount(), 1u);
    auto* placed = static_cast<Qel::Image*>(main->GetLevelGraphics()->GetChildren().Get(0));
    const Qel::Vector2 at = placed->GetPosition();
    EXPECT_EQ(at + Pixels::ToGameUnits(size * 0.5f), World(300, 200)) << "the picture's middle is where it was placed";
    // "Restore size" gives a stretched picture its texture's size again.
    window->SetState(nullptr);
    window->GetSelection().Add(placed, main);
    placed->SetSize({10, 10});
    wxCommandEvent restore(wxEVT_MENU, EditObjectState::CommandRestoreSize);
    window->ProcessWindowEvent(restore);
    EXPECT_EQ(placed->GetSize(), size);

    window->GetDocument().SetLevelPath("Data/Levels/Placed.vql");
    std::string error;
    ASSERT_TRUE(window->GetDocument().SaveLevel(error)) << error;
    const std::string text = demo.Read("Data/Levels/Placed.vql");
    EXPECT_NE(text.find("TexturePath \"Data\\\\LandscapeElements\\\\Kelp.png\""), std::string::npos) << text;

    LevelDocument opened(demo.HostPath(""));
    std::string message;
    ASSERT_TRUE(opened.LoadLevel("Data/Levels/Placed.vql", message)) << message;
    const Qel::ActorCollection& graphics = opened.GetMainLayer()->GetLevelGraphics()->GetChildren();
    ASSERT_EQ(graphics.GetCount(), 1u);
    auto* read = Qel::DynamicCast<Qel::Image>(graphics.Get(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTexturePath(), "Data\\LandscapeElements\\Kelp.png");
    EXPECT_EQ(read->GetPosition(), at);
    EXPECT_EQ(read->GetContentBounds(), size);
}

// Undo and redo tell the property pane to show its values again, but it does so once an idle
// time, not once a step: a long undo does not rebuild the pane over and over.
TEST_F(ToolStateGlTest, ThePropertyPaneShowsItsValuesAgainOnceAnIdleTime)
{
    MakeLevelWindow();
    std::vector<std::pair<Qel::Object*, bool>> pane;
    window->SetPropertyPane([&](Qel::Object* object, bool refresh) { pane.emplace_back(object, refresh); });
    Coin* coin = AddCoin("coin", 200, 200);
    Step();
    LeftDown(200, 200);
    LeftUp(200, 200);
    ASSERT_EQ(pane, (std::vector<std::pair<Qel::Object*, bool>>{{coin, false}}));
    window->SetState(std::make_unique<EditTilesetState>(*window, uint8_t(1), EditTilesetState::Hooks{}));
    for (int i = 0; i < 20; ++i) {
        Move(20 + 40 * (i % 10), 60 + 520 * (i / 10), false);
        LeftDown(20 + 40 * (i % 10), 60 + 520 * (i / 10));
    }
    ASSERT_EQ(window->GetUndoStack().GetSize(), 20u);
    pane.clear();
    for (int i = 0; i < 20; ++i)
        window->Undo();
    for (int i = 0; i < 20; ++i)
        window->Redo();
    EXPECT_TRUE(pane.empty());
    window->NotifyIdle();
    window->NotifyIdle();
    EXPECT_EQ(pane, (std::vector<std::pair<Qel::Object*, bool>>{{coin, true}}));
}

// The tools' overlays in green, probed in the drawn frame: a selected object's ring, a selected
// graphic's ring drawn in its own layer's frame (a layer at half speed and twice the scale moves
// and sizes it), the path from a
// selected path vertex to the next, the box being dragged and the brush's square.
TEST_F(ToolStateGlTest, OverlaysAreDrawnInGreenWhereTheirItemsAre)
{
    MakeLevelWindow();
    window->GetDocument().InsertLayer(LevelDocument::MakeLayer("Back"), 1);
    Layer* back = window->GetLayer(1);
    back->SetSpeedFactor(0.5f);
    back->SetGlobalScale(2.0f);
    AddCoin("coin", 200, 200)->SetSelected(true);
    auto* from = new PathVertex;
    from->SetName("from");
    from->SetNextVertexName("to");
    from->SetWorldPosition(World(100, 500).x, World(100, 500).y);
    from->SetSelected(true);
    window->AddObject(from);
    auto* to = new PathVertex;
    to->SetName("to");
    to->SetWorldPosition(World(300, 500).x, World(300, 500).y);
    window->AddObject(to);
    GradientCircle* glow = Glow(25, 250, 100);
    back->GetLevelGraphics()->GetChildren().Add(glow);
    Step();
    window->GetSelection().Add(glow, back);
    // The view's centre is the world's (400, 300) in level pixels: the layer shows its point
    // (400 x 0.5 / 2, 300 x 0.5 / 2) = (100, 75) there, a layer pixel two pixels. Ctrl keeps the
    // selection while the box is dragged.
    window->SetViewCenter(World(400, 300));
    LeftDown(700, 100, true);
    Send(wxEVT_MOTION, 780, 180, true, true);

    window->Paint();
    const wxImage frameImage = window->GetFrame().ConvertToImage();
    const auto greenNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (frameImage.GetRed(x + dx, y + dy) == 0 && frameImage.GetGreen(x + dx, y + dy) == 255 &&
                    frameImage.GetBlue(x + dx, y + dy) == 0)
                    return true;
        return false;
    };
    struct Probe {
        const char* what;
        int x, y;
        bool green;
    };
    const Probe probes[] = {
        {"the coin's ring", 250, 200, true},
        {"inside the coin's ring", 225, 200, false},
        {"the glow's ring", 400 + 300 + 50, 300 + 50, true},
        {"inside the glow's ring", 400 + 300 + 25, 300 + 50, false},
        {"the path half way", 200, 500, true},
        {"the box's left side", 700, 140, true},
        {"the box's inside", 740, 140, false},
    };
    // The glow's layer point (250, 100) is (150, 25) layer pixels from the one in the middle, its
    // radius 25 layer pixels.
    for (const Probe& probe : probes)
        EXPECT_EQ(greenNear(probe.x, probe.y), probe.green) << probe.what;
    LeftUp(780, 180, true);

    // The brush's square round the vertex (0, 0) of 512-pixel cells: from (256, 256) to (768, 768).
    window->SetState(std::make_unique<EditTilesetState>(*window, uint8_t(1), EditTilesetState::Hooks{}));
    Move(600, 450);
    window->Paint();
    const wxImage brushImage = window->GetFrame().ConvertToImage();
    const auto brushGreen = [&](int x, int y) {
        return brushImage.GetRed(x, y) == 0 && brushImage.GetGreen(x, y) == 255 && brushImage.GetBlue(x, y) == 0;
    };
    EXPECT_TRUE(brushGreen(256, 400) || brushGreen(255, 400) || brushGreen(257, 400));
    EXPECT_TRUE(brushGreen(500, 256) || brushGreen(500, 255) || brushGreen(500, 257));
    EXPECT_FALSE(brushGreen(500, 400));
}

// A picture placed with the tool and saved is where the game draws it: the game's own reading of
// the level file and its own layers give the same pixels round it as the level window, on the
// main layer and on layers of their own offset, speed and scale (an offset is in game units).
TEST_F(ToolStateGlTest, APlacedPictureIsWhereTheGameDrawsIt)
{
    struct Case {
        const char* what;
        bool ownLayer;
        float speed, scale;
        Qel::Vector2 offset;
    };
    const Case cases[] = {
        {"the main layer", false, 1.0f, 1.0f, {0.0f, 0.0f}},
        {"a layer of offset (2, 0)", true, 1.0f, 1.0f, {2.0f, 0.0f}},
        {"a layer of speed 0.5, scale 2 and offset (0.5, -1)", true, 0.5f, 2.0f, {0.5f, -1.0f}},
    };
    GameTest::DemoData demo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPlacedPictureWhereTheGameDrawsIt(demo, [&](LevelDocument& document) -> Layer* {
            if (!c.ownLayer)
                return document.GetMainLayer();
            std::unique_ptr<Layer> layer = LevelDocument::MakeLayer("Near");
            layer->SetSpeedFactor(c.speed);
            layer->SetGlobalScale(c.scale);
            layer->SetOffset(c.offset);
            Layer* near = layer.get();
            document.InsertLayer(std::move(layer), 0);
            return near;
        });
        window->Destroy();
        window = nullptr;
    }
}

void ToolStateGlTest::ExpectPlacedPictureWhereTheGameDrawsIt(GameTest::DemoData& demo,
                                                             const std::function<Layer*(LevelDocument&)>& layerOf)
{
    constexpr int kWidth = 400, kHeight = 300;
    constexpr int kTolerance = 8;            // per channel, of 255
    constexpr double kDifferingShare = 0.01; // of the pixels: the picture may lie half a pixel off
    MakeLevelWindow(demo.HostPath(""));
    window->SetClientSize(kWidth, kHeight);
    window->SetViewCenter({16, 16});
    window->ScrollTo(window->GetView().GetViewOrigin());
    Layer* layer = layerOf(window->GetDocument());
    for (size_t i = 0; i < window->GetDocument().GetLayerCount(); ++i)
        window->GetDocument().GetLayer(i)->GetDebris()->SetCount(0);
    window->RefreshLayerList();
    window->SetActiveLayer(layer);
    window->SetState(std::make_unique<NewGraphicState>(*window, CreateLevelGraphic("Kelp.png"), nullptr));
    Move(150, 120);
    LeftDown(150, 120);
    window->SetState(nullptr);
    ASSERT_EQ(layer->GetLevelGraphics()->GetChildren().GetCount(), 1u);
    window->GetDocument().SetLevelPath("Data/Levels/Placed.vql");
    std::string error;
    ASSERT_TRUE(window->GetDocument().SaveLevel(error)) << error;
    Step();
    window->Paint();
    const wxImage editor = window->GetFrame().ConvertToImage();
    ASSERT_EQ(editor.GetWidth(), kWidth);

    const Qel::Vector2 centre = window->GetView().GetVisibleRect().GetCenter();
    const std::string picture = demo.HostPath("GamePlaced.png");
    const QelTest::ChildResult game = QelTest::RunChild(
        {QEL_GAME_LAYER_PICTURE, demo.HostPath(""), "Data/Levels/Placed.vql",
         std::to_string(Pixels::FromGameUnits(centre.x)), std::to_string(Pixels::FromGameUnits(centre.y)),
         std::to_string(kWidth), std::to_string(kHeight), picture});
    ASSERT_TRUE(game.exited && game.code == 0) << game.code << " " << game.err;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage expected;
    ASSERT_TRUE(expected.LoadFile(picture, wxBITMAP_TYPE_PNG));
    ASSERT_EQ(expected.GetWidth(), kWidth);
    ASSERT_EQ(expected.GetHeight(), kHeight);
    // The middle of what each draws over the level's backdrop, and the pixels that differ.
    const Qel::Color backdrop(EditorWindow::LevelBackdrop);
    const auto off = [&](const wxImage& image, int x, int y) {
        return std::max({std::abs(image.GetRed(x, y) - backdrop.GetRed()), std::abs(image.GetGreen(x, y) - backdrop.GetGreen()),
                         std::abs(image.GetBlue(x, y) - backdrop.GetBlue())}) > kTolerance;
    };
    int differing = 0;
    double sums[2][3] = {};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int d = std::max({std::abs(editor.GetRed(x, y) - expected.GetRed(x, y)),
                                    std::abs(editor.GetGreen(x, y) - expected.GetGreen(x, y)),
                                    std::abs(editor.GetBlue(x, y) - expected.GetBlue(x, y))});
            differing += d > kTolerance;
            for (int k = 0; k < 2; ++k)
                if (off(k == 0 ? editor : expected, x, y)) {
                    sums[k][0] += x;
                    sums[k][1] += y;
                    sums[k][2] += 1;
                }
        }
    ASSERT_GT(sums[1][2], kWidth * kHeight / 50.0) << "the game draws the picture";
    EXPECT_NEAR(sums[0][0] / sums[0][2], sums[1][0] / sums[1][2], 0.5);
    EXPECT_NEAR(sums[0][1] / sums[0][2], sums[1][1] / sums[1][2], 0.5);
    EXPECT_LE(differing, int(kDifferingShare * kWidth * kHeight));
}

// A tool's view of the window: pixels into the world and into the active layer and back, and the
// active layer's grid and tile size; without an active layer, the plain values.
class HelperProbe : public EditorState {
public:
    using EditorState::EditorState;
    using EditorState::GetActiveLayer;
    using EditorState::GetActiveTileGrid;
    using EditorState::GetActiveTileSize;
    using EditorState::LayerToWorld;
    using EditorState::ScreenToLayer;
    using EditorState::ScreenToWorld;
};

TEST_F(ToolStateGlTest, AToolsHelpersMapThroughTheActiveLayer)
{
    MakeLevelWindow();
    window->GetDocument().InsertLayer(LevelDocument::MakeLayer("Back"), 1);
    Layer* back = window->GetLayer(1);
    back->SetSpeedFactor(0.5f);
    back->SetGlobalScale(2.0f);
    HelperProbe probe(*window);
    const Qel::Vector2 pixels[] = {{0, 0}, {400, 300}, {799, 17}, {-50, 620}};
    for (Layer* layer : {window->GetLayer(0), back}) {
        window->SetActiveLayer(layer);
        EXPECT_EQ(probe.GetActiveLayer(), layer);
        EXPECT_EQ(probe.GetActiveTileGrid(), layer->GetGrid());
        EXPECT_EQ(probe.GetActiveTileSize(), layer->GetTileSize());
        for (const Qel::Vector2& pixel : pixels) {
            const Qel::Vector2 point = probe.ScreenToLayer(pixel);
            EXPECT_EQ(point, window->ScreenToLayer(pixel, *layer));
            const Qel::Vector2 world = probe.LayerToWorld(point);
            const Qel::Vector2 direct = probe.ScreenToWorld(pixel);
            EXPECT_NEAR(world.x, direct.x, 0.01f) << layer->GetName();
            EXPECT_NEAR(world.y, direct.y, 0.01f) << layer->GetName();
        }
    }
    EXPECT_EQ(probe.ScreenToLayer({10, 20}, window->GetLayer(0)), World(10, 20));
    window->GetDocument().SetActiveLayerIndex(-1);
    EXPECT_EQ(probe.GetActiveLayer(), nullptr);
    EXPECT_EQ(probe.GetActiveTileGrid(), nullptr);
    EXPECT_EQ(probe.GetActiveTileSize(), 0.0f);
    EXPECT_EQ(probe.ScreenToLayer({10, 20}), Qel::Vector2(10, 20));
}

// The graphics by the names of the Additional graphic page: the two circles, scene files (their
// extension in any case) and pictures, their files named from the data folder and found there.
TEST_F(ToolStateGlTest, GraphicsAreMadeByKindAndTheirFilesAreFound)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    QelTest::TempFolder data;
    wxImage picture(300, 100);
    picture.SetRGB(wxRect(0, 0, 300, 100), 255, 0, 0);
    wxMemoryOutputStream png;
    picture.SaveFile(png, wxBITMAP_TYPE_PNG);
    std::string bytes(png.GetSize(), '\0');
    png.CopyTo(bytes.data(), bytes.size());
    data.Write("Data/LandscapeElements/Wide.png", bytes);
    Qel::Scene scene;
    scene.SetSize({300, 100});
    auto* image = new Qel::Image;
    image->SetTexturePath("Data\\LandscapeElements\\Wide.png");
    image->SetSize({300, 100});
    scene.GetChildren().Add(image);
    Qel::MemoryStream text(0, Qel::MemoryStream::AutoResize);
    {
        Qel::OTextArchive archive(text, 0);
        scene.Write(archive);
    }
    const std::string sceneText(reinterpret_cast<const char*>(text.GetData()), size_t(text.GetSize()));
    data.Write("Data/LandscapeElements/Reef.scene", sceneText);
    data.Write("Data/LandscapeElements/Upper.SCENE", sceneText);
    // Mounts are never undone: the folder mounted stays behind empty, after the test.
    Qel::BundleSystem::Instance().MountPlainBundle(data.Path());

    EXPECT_NE(Qel::DynamicCast<GradientCircle>(CreateLevelGraphic("GradientCircle").get()), nullptr);
    EXPECT_NE(Qel::DynamicCast<OcclusionCircle>(CreateLevelGraphic("OcclusionCircle").get()), nullptr);
    for (const char* name : {"Reef.scene", "Upper.SCENE"}) {
        const std::unique_ptr<Qel::Graphic> graphic = CreateLevelGraphic(name);
        const auto* made = Qel::DynamicCast<Qel::Scene>(graphic.get());
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->GetSource(), std::string("Data\\LandscapeElements\\") + name);
        EXPECT_EQ(made->GetChildren().GetCount(), 1u) << name << ": the file was read";
        EXPECT_EQ(made->GetPivot(), Qel::Vector2(0, 0));
        EXPECT_EQ(made->GetHitTestMethod(), Qel::HitTestMethod::Contents);
    }
    const std::unique_ptr<Qel::Graphic> graphic = CreateLevelGraphic("Wide.png");
    const auto* made = Qel::DynamicCast<Qel::Image>(graphic.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTexturePath(), "Data\\LandscapeElements\\Wide.png");
    EXPECT_EQ(made->GetSize(), Qel::Vector2(300, 100)) << "sized to its picture";
    EXPECT_EQ(made->GetPivot(), Qel::Vector2(0, 0));
}

} // namespace

namespace {

void Pump(const std::function<bool()>& done) { QelTest::PumpToolkitUntil(done); }

// The real mouse and keyboard, through the X server: a selected object dragged and deleted, and a
// dab of the tile brush.
TEST_F(ToolStateGlTest, TheRealMouseDragsAnObjectAndPaintsADab)
{
    MakeLevelWindow();
    Coin* coin = AddCoin("coin", 200, 200);
    Step();
    frame->Raise();
    window->SetFocus();
    Pump([&] { return window->HasFocus(); });
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxUIActionSimulator input;

    input.MouseMove(origin + wxPoint(200, 200));
    input.MouseDown();
    Pump([&] { return coin->IsSelected(); });
    ASSERT_TRUE(coin->IsSelected());
    for (int step = 1; step <= 6; ++step)
        input.MouseMove(origin + wxPoint(200 + 10 * step, 200 + 8 * step));
    Pump([&] { return coin->GetWorldPosition() == World(260, 248); });
    input.MouseUp();
    Pump([&] { return window->GetUndoStack().GetSize() == 1; });
    EXPECT_EQ(coin->GetWorldPosition(), World(260, 248));
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    EXPECT_NE(StateAs<EditObjectState>(), nullptr);
    // The Delete key takes the selected object out.
    input.Char(WXK_DELETE);
    Pump([&] { return window->GetDocument().GetObjects().GetCount() == 0; });
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 0u);
    window->Undo();

    window->SetState(std::make_unique<EditTilesetState>(*window, uint8_t(1), EditTilesetState::Hooks{}));
    input.MouseMove(origin + wxPoint(600, 450));
    Pump([&] { return StateAs<EditTilesetState>()->GetVertex().has_value(); });
    input.MouseClick();
    Pump([&] { return window->GetUndoStack().GetSize() == 2; });
    ASSERT_EQ(window->GetUndoStack().GetSize(), 2u) << "the deletion undone gave way to the dab";
    // The vertex under (600, 450) with 512-pixel cells is (0, 0): floor(x / 512 - 0.5). On the
    // grid's edge, it grew the grid.
    const TileGrid& grid = *window->GetDocument().GetMainLayer()->GetGrid();
    EXPECT_EQ(grid.GetCornerRow(-grid.GetOffsetY())[-grid.GetOffsetX()], 1);
}

// The toolkit's own popup menu, opened by a real right click: while it is up it runs an event
// loop of its own, in which the keyboard picks its first entry, "Delete".
TEST_F(ToolStateGlTest, TheRealPopupMenuDeletesTheObjectUnderARightClick)
{
    MakeLevelWindow();
    window->SetPopupMenuHook({});
    AddCoin("coin", 200, 200);
    AddCoin("other", 500, 200);
    Step();
    frame->Raise();
    window->SetFocus();
    Pump([&] { return window->HasFocus(); });
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxUIActionSimulator input;
    const auto deleted = [&] { return window->GetDocument().GetObjects().GetCount() == 1; };

    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (deleted()) {
            keys.Stop();
            return;
        }
        input.Char(WXK_DOWN);
        input.Char(WXK_RETURN);
    });
    keys.Start(200);
    input.MouseMove(origin + wxPoint(200, 200));
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    Pump(deleted);
    keys.Stop();
    ASSERT_EQ(window->GetDocument().GetObjects().GetCount(), 1u);
    EXPECT_EQ(window->GetDocument().GetObjects().Get(0)->GetName(), "other");
    EXPECT_EQ(window->GetUndoStack().GetSize(), 1u);
    window->Undo();
    EXPECT_EQ(window->GetDocument().GetObjects().GetCount(), 2u);
}

} // namespace
