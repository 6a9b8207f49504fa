// The plain tool's rules on a level without a window: clicks and Ctrl-clicks, box selection, the
// drag threshold, dragging, delete with its undo, copy and paste, and what paste refuses. The view
// is a plain render view two thousand pixels wide, a world unit a pixel.

#include "Editor/Common/Clipboard.h"
#include "Editor/Common/Coin.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/LevelSelection.h"
#include "Editor/Common/LevelView.h"
#include "Editor/Common/LayerViewport.h"
#include "Editor/Common/RenderView.h"
#include "Editor/Common/SelectionDrag.h"
#include "Editor/Common/SelectionTool.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/GameVariables.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"

#include "tests/Editor/Common/PlainView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using EditorTest::PlainView;

// Coins c0, c1, c2 along the top of the main layer (index 0), each a square 256 pixels wide round
// its position; a glow gA on the main layer; glows gB and gC on the layer "Back" (index 1). A glow
// is a disc 100 pixels wide round its position. The view shows a level pixel at each pixel, from
// the world's point (0, 0) on: the world point under a pixel is World(pixel).
class SelectionToolTest : public testing::Test {
protected:
    SelectionToolTest()
    {
        EXPECT_EQ(document.NewLevel(16, 16, 1.0f), "");
        document.InsertLayer(LevelDocument::MakeLayer("Back"), 1);
        for (int i = 0; i < 3; ++i) {
            auto* coin = new Coin;
            coin->SetName("c" + std::to_string(i));
            const Qel::Vector2 at = World(256.0f + 512.0f * float(i), 256.0f);
            coin->SetWorldPosition(at.x, at.y);
            document.AddObject(coin);
        }
        AddGlow(*document.GetLayer(0), "gA", At("gA"));
        AddGlow(*document.GetLayer(1), "gB", At("gB"));
        AddGlow(*document.GetLayer(1), "gC", At("gC"));
        Settle();
    }

    // A graphic is hit once it has stepped, as the window steps the level.
    void Settle()
    {
        document.GetObjectVisuals().Advance(0);
        document.GetLayerScene().Advance(0);
    }

    static Qel::Vector2 World(float x, float y) { return Pixels::ToGameUnits(Qel::Vector2{x, y}); }

    static void AddGlow(Layer& layer, const std::string& name, const Qel::Vector2& at)
    {
        auto* glow = new GradientCircle;
        glow->SetName(name);
        glow->SetRadius(50);
        glow->SetScale(Pixels::SceneScale(1.0f));
        glow->SetPosition(World(at.x, at.y));
        layer.GetLevelGraphics()->GetChildren().Add(glow);
    }

    // Where to click each item: its middle.
    static Qel::Vector2 At(const std::string& item)
    {
        if (item == "gA")
            return {1050, 1050};
        if (item == "gB")
            return {1550, 1050};
        if (item == "gC")
            return {1750, 1050};
        if (item == "empty")
            return {1900, 100};
        return {256.0f + 512.0f * float(item[1] - '0'), 256.0f};
    }

    // A press and a release on the item, as the window gives them: a graphic pressed with the left
    // button is dragged at once, and the plain tool comes back anew after the drag.
    void Click(const std::string& item, bool ctrl = false)
    {
        const SelectionTool::Press press = tool->MouseDown(At(item), true, ctrl);
        if (press == SelectionTool::Press::DragGraphic)
            tool = MakeTool();
        else
            tool->LeftUp(ctrl);
    }

    void Box(const Qel::Vector2& from, const Qel::Vector2& to, bool ctrl = false)
    {
        ASSERT_EQ(tool->MouseDown(from, true, ctrl), SelectionTool::Press::Nothing);
        ASSERT_TRUE(tool->IsBoxSelecting());
        EXPECT_FALSE(tool->Motion(to));
        tool->LeftUp(ctrl);
    }

    // The selected objects in the level's order, then the selected graphics in selection order.
    std::string Selected() const
    {
        std::string text;
        for (const GameObject* object : tool->GetSelectedObjects())
            text += object->GetName() + " ";
        for (const Qel::Graphic* graphic : selection.GetGraphics())
            text += graphic->GetName() + " ";
        return text;
    }

    std::unique_ptr<SelectionTool> MakeTool()
    {
        return std::make_unique<SelectionTool>(document, selection, view, listener, history);
    }

    // Coins show at their size's entry of the tuning, which the editor reads at start-up.
    struct CoinScale {
        CoinScale() : saved(std::exchange(g_vars.CoinScale, {1.0f})) {}
        ~CoinScale() { g_vars.CoinScale = saved; }
        std::vector<float> saved;
    } coinScale;
    LevelDocument document{""};
    LevelSelection selection;
    PlainView view{document, {2000, 1500}};
    ActionListener listener;
    UndoStack history;
    std::unique_ptr<SelectionTool> tool = MakeTool();
};

TEST_F(SelectionToolTest, ClicksSelectByTheRules)
{
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, bool>> clicks; // item, Ctrl
        const char* selected;
    };
    const Row rows[] = {
        {"a click selects", {{"c0", false}}, "c0 "},
        {"a click replaces", {{"c0", false}, {"c1", false}}, "c1 "},
        {"Ctrl adds an object", {{"c0", false}, {"c1", true}}, "c0 c1 "},
        {"a click on a selected object keeps it alone", {{"c0", false}, {"c1", true}, {"c0", false}}, "c0 "},
        {"empty space clears", {{"c0", false}, {"empty", false}}, ""},
        {"empty space with Ctrl keeps", {{"c0", false}, {"empty", true}}, "c0 "},
        {"Ctrl adds a graphic of the same layer", {{"gB", false}, {"gC", true}}, "gB gC "},
        {"Ctrl never adds a graphic to objects", {{"c0", false}, {"gB", true}}, "c0 "},
        {"Ctrl never adds an object to graphics", {{"gB", false}, {"c0", true}}, "gB "},
        {"Ctrl never adds a graphic of another layer", {{"gB", false}, {"gA", true}}, "gB "},
        {"a graphic replaces objects", {{"c0", false}, {"gA", false}}, "gA "},
        {"an object replaces graphics", {{"gA", false}, {"c2", false}}, "c2 "},
    };
    for (const Row& row : rows) {
        tool = MakeTool();
        tool->ClearSelection();
        for (const auto& [item, ctrl] : row.clicks)
            Click(item, ctrl);
        EXPECT_EQ(Selected(), row.selected) << row.what;
    }
    // The pane shows what was picked last, and the picked graphic's layer is the active one.
    tool = MakeTool();
    Click("gB");
    EXPECT_EQ(view.shown, selection.GetGraphics()[0]);
    EXPECT_EQ(document.GetActiveLayerIndex(), 1);
    Click("c1");
    EXPECT_EQ(view.shown, document.GetObjects().Get(1));
    EXPECT_EQ(document.GetActiveLayerIndex(), 0);
    Click("empty");
    EXPECT_EQ(view.shown, nullptr);
}

TEST_F(SelectionToolTest, NothingOnAHiddenOrLockedLayerIsPicked)
{
    view.hidden = {true, false};
    Click("c0");
    Click("gA", true);
    EXPECT_EQ(Selected(), "");
    Click("gB");
    EXPECT_EQ(Selected(), "gB ");
    view.hidden.clear();
    document.GetLayer(1)->SetLocked(true);
    Click("gC");
    EXPECT_EQ(Selected(), "");
    // Objects are picked through the main layer alone: locking it locks them.
    document.GetLayer(0)->SetLocked(true);
    Click("c0");
    EXPECT_EQ(Selected(), "");
}

TEST_F(SelectionToolTest, ABoxSelectsObjectsFirstThenTheGraphicsOfOneLayer)
{
    struct Row {
        const char* what;
        Qel::Vector2 from, to;
        const char* selected;
    };
    const Row rows[] = {
        {"two objects, drawn up and left", {1000, 500}, {100, 100}, "c0 c1 "},
        {"an edge touching a position takes it", {256, 450}, {0, 256}, "c0 "},
        {"graphics by their middle", {1540, 900}, {1760, 1200}, "gB gC "},
        {"a graphic whose middle is outside stays out", {1560, 900}, {1760, 1200}, "gC "},
        {"objects win over graphics", {1100, 100}, {1300, 1100}, "c2 "},
        {"graphics of the main layer", {900, 900}, {1100, 1100}, "gA "},
        {"nothing", {1800, 200}, {1950, 300}, ""},
    };
    for (const Row& row : rows) {
        tool = MakeTool();
        tool->ClearSelection();
        Box(row.from, row.to);
        EXPECT_EQ(Selected(), row.selected) << row.what;
    }
    // With Ctrl the box adds to what was selected.
    tool = MakeTool();
    Click("c0");
    Box({1100, 100}, {1300, 400}, true);
    EXPECT_EQ(Selected(), "c0 c2 ");
    // The box's layer becomes active.
    tool = MakeTool();
    tool->ClearSelection();
    Box({1540, 900}, {1760, 1200});
    EXPECT_EQ(document.GetActiveLayerIndex(), 1);
}

TEST_F(SelectionToolTest, APressedObjectIsDraggedOnlyPastThreePixels)
{
    struct Row {
        float dx, dy;
        bool drags;
    };
    const Row rows[] = {{3, 0, false}, {0, -3, false}, {-3, 3, false}, {4, 0, true}, {0, -4, true}, {3.5f, 1, true}};
    for (const Row& row : rows) {
        tool = MakeTool();
        ASSERT_EQ(tool->MouseDown(At("c1"), true, false), SelectionTool::Press::Object);
        EXPECT_EQ(tool->Motion(At("c1") + Qel::Vector2(row.dx, row.dy)), row.drags) << row.dx << ", " << row.dy;
        tool->LeftUp(false);
    }
    // Without a pressed object, a move is no drag; a right press asks for a menu.
    tool = MakeTool();
    EXPECT_FALSE(tool->Motion({0, 0}));
    EXPECT_EQ(tool->MouseDown(At("c1"), false, false), SelectionTool::Press::ObjectMenu);
    EXPECT_FALSE(tool->Motion(At("c1") + Qel::Vector2(10, 10)));
    EXPECT_EQ(tool->MouseDown(At("gB"), false, false), SelectionTool::Press::GraphicMenu);
    EXPECT_EQ(tool->MouseDown(At("gB"), true, false), SelectionTool::Press::DragGraphic);
}

TEST_F(SelectionToolTest, DraggedObjectsStopAtTheSceneWhileGraphicsFollowTheMouse)
{
    Click("c0");
    Click("c1", true);
    SelectionDrag objects(document, selection, view, listener, At("c0"));
    objects.Motion(At("c0") + Qel::Vector2(100, 50));
    EXPECT_EQ(document.GetObjects().Get(0)->GetWorldPosition(), World(356, 306));
    EXPECT_EQ(document.GetObjects().Get(1)->GetWorldPosition(), World(868, 306));
    // The mouse point is held in the scene (0 to 4096): the press point stops at its edge.
    objects.Motion({-500, -500});
    EXPECT_EQ(document.GetObjects().Get(0)->GetWorldPosition(), World(0, 0));
    EXPECT_EQ(document.GetObjects().Get(1)->GetWorldPosition(), World(512, 0));
    ASSERT_TRUE(objects.Finish(history));
    history.Undo();
    EXPECT_EQ(document.GetObjects().Get(0)->GetWorldPosition(), World(256, 256));
    EXPECT_EQ(document.GetObjects().Get(2)->GetWorldPosition(), World(1280, 256));
    history.Redo();
    EXPECT_EQ(document.GetObjects().Get(1)->GetWorldPosition(), World(512, 0));

    tool = MakeTool();
    Click("gB");
    Click("gC", true);
    SelectionDrag graphics(document, selection, view, listener, At("gB"));
    graphics.Motion({-500, -500});
    EXPECT_EQ(selection.GetGraphics()[0]->GetPosition(), World(-500, -500));
    EXPECT_EQ(selection.GetGraphics()[1]->GetPosition(), World(-300, -500));
    ASSERT_TRUE(graphics.Finish(history));
    EXPECT_EQ(history.GetSize(), 2u);

    // A press and a release without a move, or a move back to the start, is no step.
    SelectionDrag still(document, selection, view, listener, At("gB"));
    EXPECT_FALSE(still.Finish(history));
    SelectionDrag back(document, selection, view, listener, At("gB"));
    back.Motion(At("gB") + Qel::Vector2(30, 0));
    back.Motion(At("gB"));
    EXPECT_FALSE(back.Finish(history));
    EXPECT_EQ(history.GetSize(), 2u);
}

TEST_F(SelectionToolTest, DeleteIsOneStepThatUndoesToTheFormerIndexesAndNothingIsNoStep)
{
    for (int i = 3; i < 8; ++i) {
        auto* coin = new Coin;
        coin->SetName("c" + std::to_string(i));
        const Qel::Vector2 at = World(256.0f + 512.0f * float(i - 3), 1400.0f);
        coin->SetWorldPosition(at.x, at.y);
        document.AddObject(coin);
    }
    Settle();
    std::vector<GameObject*> chosen;
    for (uint32_t i : {2u, 5u, 7u})
        chosen.push_back(document.GetObjects().Get(i));
    for (GameObject* object : chosen)
        object->SetSelected(true);
    tool->DeleteSelection();
    EXPECT_EQ(document.GetObjects().GetCount(), 5u);
    EXPECT_FALSE(tool->HasSelection());
    EXPECT_EQ(history.GetSize(), 1u);
    history.Undo();
    for (size_t k = 0; k < chosen.size(); ++k)
        EXPECT_EQ(document.GetObjects().Get(std::vector<uint32_t>{2, 5, 7}[k]), chosen[k]);

    // With nothing selected, delete records nothing, and what could be redone stays.
    ASSERT_TRUE(history.CanRedo());
    tool->ClearSelection();
    tool->DeleteSelection();
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(history.GetSize(), 1u);

    // Graphics go with their layer's indexes.
    Click("gC");
    tool->DeleteSelection();
    EXPECT_EQ(document.GetLayer(1)->GetLevelGraphics()->GetChildren().GetCount(), 1u);
    history.Undo();
    EXPECT_EQ(document.GetLayer(1)->GetLevelGraphics()->GetChildren().Get(1)->GetName(), "gC");
}

TEST_F(SelectionToolTest, PasteCentresOnTheMouseAndTwoPastesGiveTwoCopiesInOnePlace)
{
    Click("c0");
    Click("c1", true);
    const std::unique_ptr<Qel::MemoryStream> words = tool->CopySelection();
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(tool->Motion({2000, 1000}) == false);
    for (int paste = 0; paste < 2; ++paste) {
        words->Seek(0, Qel::Stream::FromStart);
        std::string error;
        ASSERT_TRUE(tool->Paste(*words, error)) << error;
        EXPECT_EQ(Selected(), "c0 c1 ") << "the pasted copies are the selection";
    }
    const GameObjectCollection& objects = document.GetObjects();
    ASSERT_EQ(objects.GetCount(), 7u);
    // The copies' middle is the mouse point; they keep their distance.
    for (uint32_t i : {3u, 5u})
        EXPECT_EQ(objects.Get(i)->GetWorldPosition(), World(1744, 1000)) << i;
    for (uint32_t i : {4u, 6u})
        EXPECT_EQ(objects.Get(i)->GetWorldPosition(), World(2256, 1000)) << i;
    EXPECT_EQ(history.GetSize(), 2u);
    history.Undo();
    history.Undo();
    EXPECT_EQ(objects.GetCount(), 3u);

    // Graphics go first into the active layer, round the mouse point in it.
    tool = MakeTool();
    Click("gB");
    Click("gC", true);
    std::unique_ptr<Qel::MemoryStream> pictures = tool->CopySelection();
    pictures->Seek(0, Qel::Stream::FromStart);
    tool->Motion({500, 500});
    std::string error;
    ASSERT_TRUE(tool->Paste(*pictures, error)) << error;
    const Qel::ActorCollection& back = document.GetLayer(1)->GetLevelGraphics()->GetChildren();
    ASSERT_EQ(back.GetCount(), 4u);
    // Each goes in first: the last pasted leads.
    EXPECT_EQ(static_cast<Qel::Graphic*>(back.Get(0))->GetPosition(), World(600, 500));
    EXPECT_EQ(static_cast<Qel::Graphic*>(back.Get(1))->GetPosition(), World(400, 500));
    EXPECT_EQ(selection.GetLayer(), document.GetLayer(1));
    EXPECT_EQ(selection.GetGraphics().size(), 2u);
}

TEST_F(SelectionToolTest, CopyOfNothingGivesNothingAndABadClipboardPastesNothing)
{
    EXPECT_EQ(tool->CopySelection(), nullptr);

    struct Row {
        const char* what;
        std::vector<uint8_t> words;
    };
    const Row rows[] = {
        {"no words", {}},
        {"a cut word", {1, 0}},
        {"a class that is not registered", {0x0C, 0, 0, 0, 'N', 'o', 'S', 'u', 'c', 'h', 'C', 'l', 'a', 's', 's', 0}},
    };
    for (const Row& row : rows) {
        Qel::MemoryStream words(0, Qel::MemoryStream::AutoResize);
        if (!row.words.empty())
            words.Write(row.words.data(), uint32_t(row.words.size()));
        words.Seek(0, Qel::Stream::FromStart);
        Click("c0");
        std::string error;
        EXPECT_FALSE(tool->Paste(words, error)) << row.what;
        EXPECT_FALSE(error.empty()) << row.what;
        EXPECT_EQ(document.GetObjects().GetCount(), 3u) << row.what;
        EXPECT_EQ(history.GetSize(), 0u) << row.what;
        EXPECT_EQ(Selected(), "c0 ") << row.what << ": the selection stays";
    }

    // A graphic in the objects' section is refused, however the words were made.
    GradientCircle stray;
    const Qel::Graphic* strays[] = {&stray};
    const GameObject* none[] = {document.GetObjects().Get(0)};
    std::unique_ptr<Qel::MemoryStream> mixed = WriteClipboard(none, strays);
    ASSERT_NE(mixed, nullptr);

    // Objects need a main layer; anything needs an active layer.
    LevelDocument bare("");
    bare.InsertLayer(LevelDocument::MakeLayer("Only"), 0);
    LevelSelection bareSelection;
    PlainView bareView(bare, {2000, 1500});
    SelectionTool bareTool(bare, bareSelection, bareView, listener, history);
    std::string error;
    mixed->Seek(0, Qel::Stream::FromStart);
    EXPECT_FALSE(bareTool.Paste(*mixed, error));
    EXPECT_EQ(error, "Nothing to paste into: the level has no active layer");
    bare.SetActiveLayerIndex(0);
    mixed->Seek(0, Qel::Stream::FromStart);
    EXPECT_FALSE(bareTool.Paste(*mixed, error));
    EXPECT_EQ(error, "Objects need a main layer to go to");
    EXPECT_EQ(bare.GetObjects().GetCount(), 0u);
    EXPECT_EQ(bare.GetLayer(0)->GetLevelGraphics()->GetChildren().GetCount(), 0u);
}

} // namespace
