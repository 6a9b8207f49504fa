// A long random run of edits on a demo level (paint, place, paste through the plain tool, delete,
// drag, and the layer commands): undoing them all gives the level's starting file byte for byte,
// and redoing them all gives the final one. Under the address sanitizer it also shows that every item an action holds
// out of the level is deleted exactly once.

#include "Support/DemoData.h"
#include "src/Common/TileTestSupport.h"

#include "Editor/Common/Clipboard.h"
#include "Editor/Common/CreateDeleteAction.h"
#include "Editor/Common/DragAction.h"
#include "Editor/Common/LayerActions.h"
#include "Editor/Common/LayerViewport.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/LevelSelection.h"
#include "Editor/Common/LevelView.h"
#include "Editor/Common/NewLevelItems.h"
#include "Editor/Common/PlaceActions.h"
#include "Editor/Common/RenderView.h"
#include "Editor/Common/SelectionTool.h"
#include "Editor/Common/TileBrush.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"

#include "tests/Editor/Common/EditorObjectText.h"
#include "tests/Editor/Common/PlainView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using EditorTest::PlainView;
using EditorTest::WriteText;

// Makes random edits as the window's commands would, each pushed once made.
class RandomEditor {
public:
    // Gathers the tilesets Paint picks from: 0 first, then each other corner value found in the
    // main layer's grid, once and in the order met. The list is never empty, so Paint can index it
    // with any pick below its size.
    RandomEditor(LevelDocument& document, UndoStack& stack, uint32_t seed)
        : m_document(document), m_stack(stack), m_random(seed)
    {
        // The brush paints the tilesets the level uses, and erases.
        m_tilesets.push_back(0);
        const TileGrid& grid = *document.GetMainLayer()->GetGrid();
        for (int i = 0; i + 1 < grid.GetHeight(); ++i)
            for (int j = 0; j + 1 < grid.GetWidth(); ++j)
                if (std::find(m_tilesets.begin(), m_tilesets.end(), grid.GetCornerRow(i)[j]) == m_tilesets.end())
                    m_tilesets.push_back(grid.GetCornerRow(i)[j]);
    }

    // Makes one kind of edit. Several of the methods return without a push when there is nothing
    // to work on, so the history can hold fewer steps than there were calls.
    void Step()
    {
        // Of 13 equal picks painting takes three and deleting two; each other edit takes one, and
        // only 8 reaches the default. 4000 steps thus try about 307 pastes.
        switch (Pick(13)) {
        case 12: Place(); break;
        case 9:
        case 10:
        case 11: Paint(); break;
        case 0: Paste(); break;
        case 1:
        case 2: Delete(); break;
        case 3: Drag(); break;
        case 4: NewLayer(); break;
        case 5: DeleteLayer(); break;
        case 6: DuplicateLayer(); break;
        case 7: Swap(); break;
        default: Shrink(); break;
        }
    }

    int GetPasteCount() const { return m_pasted; }

private:
    // Gives 0 to count - 1, so Pick(4) is 0, 1, 2 or 3. A count of 0 gives 0 without drawing a
    // number, which keeps the remainder from dividing by zero.
    uint32_t Pick(uint32_t count) { return count == 0 ? 0 : uint32_t(m_random() % count); }

    // Up to three objects and up to three graphics of the active layer, each at most once.
    void Choose(std::vector<GameObject*>& objects, std::vector<Qel::Actor*>& graphics)
    {
        GameObjectCollection& all = m_document.GetObjects();
        // A duplicate is dropped but still uses up its turn: with n at 3, picks of 5, 5 and 2 give
        // two objects.
        for (uint32_t n = Pick(4); n > 0 && all.GetCount() > 0; --n) {
            GameObject* object = all.Get(Pick(all.GetCount()));
            if (std::find(objects.begin(), objects.end(), object) == objects.end())
                objects.push_back(object);
        }
        Layer* layer = m_document.GetActiveLayer();
        if (!layer)
            return;
        Qel::ActorCollection& children = layer->GetLevelGraphics()->GetChildren();
        for (uint32_t n = Pick(4); n > 0 && children.GetCount() > 0; --n) {
            Qel::Actor* graphic = children.Get(Pick(children.GetCount()));
            // Only actors that are graphics pass, which is what lets Paste and Drag use
            // static_cast on the chosen ones.
            if (Qel::DynamicCast<Qel::Graphic>(graphic) &&
                std::find(graphics.begin(), graphics.end(), graphic) == graphics.end())
                graphics.push_back(graphic);
        }
    }

    // Mostly inside the active layer's grid, now and then beyond it, which grows it.
    void Paint()
    {
        Layer* layer = m_document.GetActiveLayer();
        if (!layer)
            return;
        const Qel::IntAabb2 rect = layer->GetGrid() ? layer->GetGridExtent() : Qel::IntAabb2(0, 0, 15, 15);
        // The span adds 10 vertices on each side: for 0 to 15 it is 15 - 0 + 1 + 20 = 36, and the
        // vertex falls from -10 to 25. Dab is given the stack, so nothing is pushed here.
        const int spanX = rect.max.x - rect.min.x + 1 + 20, spanY = rect.max.y - rect.min.y + 1 + 20;
        const Qel::IntVector2 vertex(rect.min.x - 10 + int(Pick(uint32_t(spanX))),
                                     rect.min.y - 10 + int(Pick(uint32_t(spanY))));
        (void)TileBrush::Dab(m_document, m_listener, m_stack, *layer, vertex, int(Pick(3)),
                             m_tilesets[Pick(uint32_t(m_tilesets.size()))]);
    }

    // The chosen items copied, then pasted by the plain tool round a random pixel of the view.
    void Paste()
    {
        std::vector<GameObject*> objects;
        std::vector<Qel::Actor*> graphics;
        Choose(objects, graphics);
        std::vector<const GameObject*> copiedObjects(objects.begin(), objects.end());
        std::vector<const Qel::Graphic*> copiedGraphics;
        for (Qel::Actor* graphic : graphics)
            copiedGraphics.push_back(static_cast<const Qel::Graphic*>(graphic));
        const std::unique_ptr<Qel::MemoryStream> words = WriteClipboard(copiedObjects, copiedGraphics);
        if (!words)
            return;
        words->Seek(0, Qel::Stream::FromStart);
        // Nothing is undone while the edits are made, so a push drops no undone step and the size
        // grows by exactly the steps pushed.
        const size_t steps = m_stack.GetSize();
        m_tool.Motion(Qel::Vector2(float(Pick(1000)), float(Pick(800))));
        std::string error;
        if (m_tool.Paste(*words, error)) {
            // A failed ASSERT here only leaves Paste; the ASSERT_NO_FATAL_FAILURE round Step is
            // what ends the test.
            ASSERT_EQ(m_stack.GetSize(), steps + 1) << "a paste is one step";
            ++m_pasted;
        } else {
            ASSERT_FALSE(error.empty());
            ASSERT_EQ(m_stack.GetSize(), steps) << error;
        }
    }

    // An object of a placeable class, or a glow or a shadow disc in the active layer, as the
    // placing tools add them.
    void Place()
    {
        static const char* const classes[] = {"Coin", "Stem", "Puffer", "Light", "PathVertex"};
        const Qel::Vector2 at(float(Pick(4000)), float(Pick(4000)));
        if (Pick(2) == 0) {
            std::string error;
            std::unique_ptr<GameObject> object = CreateGameObject(classes[Pick(5)], error);
            ASSERT_NE(object, nullptr) << error;
            object->SetWorldPosition(at.x, at.y);
            // The document gets a raw pointer; a unique_ptr kept here would delete the object at
            // the end of this block while it is in the level.
            GameObject* placed = object.release();
            m_document.AddObject(placed);
            // The object is in the level before its action is pushed: Push records an edit already
            // made and does not make it.
            m_stack.Push(std::make_unique<NewObjectAction>(m_document, m_listener, placed));
            return;
        }
        Layer* layer = m_document.GetActiveLayer();
        if (!layer)
            return;
        Qel::Graphic* graphic = CreateLevelGraphic(Pick(2) ? "GradientCircle" : "OcclusionCircle").release();
        graphic->SetPosition(at);
        layer->GetLevelGraphics()->GetChildren().InsertAt(0, graphic);
        m_stack.Push(std::make_unique<NewLevelGraphicAction>(m_listener, graphic, layer));
    }

    void Delete()
    {
        std::vector<GameObject*> objects;
        std::vector<Qel::Actor*> graphics;
        Choose(objects, graphics);
        if (objects.empty() && graphics.empty())
            return;
        // Remove does the deleting, so it must run before the push. With no active layer the
        // graphics are empty and only objects go.
        auto action = std::make_unique<CreateDeleteAction>(m_document, m_listener, objects,
                                                           m_document.GetActiveLayer(), graphics, false);
        action->Remove();
        m_stack.Push(std::move(action));
    }

    void Drag()
    {
        std::vector<GameObject*> objects;
        std::vector<Qel::Actor*> actors;
        Choose(objects, actors);
        std::vector<Qel::Graphic*> graphics;
        for (Qel::Actor* actor : actors)
            graphics.push_back(static_cast<Qel::Graphic*>(actor));
        // The action is built while the items stand at their old places and told of the new ones
        // after the move; built later, it would see only the new places. Unlike in Delete, an
        // empty choice still pushes a step.
        auto action = std::make_unique<DragAction>(m_listener, objects, graphics);
        // Each way a whole number from -4 to 4: a pick of 0 gives -4, one of 8 gives 4. Two picks
        // of 4 give a drag that moves nothing.
        const Qel::Vector2 by(float(Pick(9)) - 4.0f, float(Pick(9)) - 4.0f);
        for (GameObject* object : objects)
            object->SetPosition(object->GetPosition() + by);
        for (Qel::Graphic* graphic : graphics)
            graphic->SetPosition(graphic->GetPosition() + by);
        action->RecordNewPositions();
        m_stack.Push(std::move(action));
    }

    void NewLayer()
    {
        m_stack.Push(std::make_unique<CreateDeleteLayerAction>(
            m_document, m_listener, LevelDocument::MakeLayer(m_document.GetNewLayerName())));
    }

    void DeleteLayer()
    {
        if (m_document.GetLayerCount() == 0)
            return;
        // The layer made active here stays so even when it cannot be deleted, so later edits work
        // on varying layers.
        m_document.SetActiveLayerIndex(int(Pick(uint32_t(m_document.GetLayerCount()))));
        if (!m_document.WhyActiveLayerStays().empty())
            return;
        // The same class serves both ways: given a layer already in the document it deletes it,
        // given a loose one it adds it.
        m_stack.Push(std::make_unique<CreateDeleteLayerAction>(m_document, m_listener, m_document.GetActiveLayer()));
    }

    void DuplicateLayer()
    {
        // Copies stay small: a copy of a copy of a big layer is left out.
        if (m_document.GetLayerCount() > 12)
            return;
        if (auto copy = m_document.DuplicateActiveLayer())
            m_stack.Push(std::make_unique<CreateDeleteLayerAction>(m_document, m_listener, std::move(copy)));
    }

    void Swap()
    {
        const uint32_t count = uint32_t(m_document.GetLayerCount());
        m_stack.Push(std::make_unique<SwapLayersAction>(m_document, m_listener, Pick(count), Pick(count)));
    }

    void Shrink()
    {
        // Built before the shrinking and completed by RecordAfter once it is done, so that the
        // action can see the level both ways. It is pushed even when nothing shrank.
        auto action = std::make_unique<ShrinkUnusedSpaceAction>(m_document, m_listener);
        m_document.ShrinkUnusedSpace();
        action->RecordAfter();
        m_stack.Push(std::move(action));
    }

    LevelDocument& m_document;
    UndoStack& m_stack;
    ActionListener m_listener;
    PlainView m_view{m_document, {1000, 800}};
    LevelSelection m_selection;
    // Built from members above it, so it must stay declared after them: members are constructed in
    // the order of their declaration.
    SelectionTool m_tool{m_document, m_selection, m_view, m_listener, m_stack};
    std::mt19937 m_random;
    std::vector<uint8_t> m_tilesets;
    int m_pasted = 0;
};

TEST(UndoHistoryTest, UndoingThousandsOfRandomEditsGivesTheStartingFileBack)
{
    GameTest::DemoData data;
    GameTest::TilesetScope tilesets(false);
    const std::vector<std::string> levels = data.Files({".vql"});
    ASSERT_GE(levels.size(), 1u);
    LevelDocument document(data.HostPath(""));
    std::string message;
    ASSERT_TRUE(document.LoadLevel(levels.front(), message)) << message;
    const std::string start = WriteText(document);

    // Declared after the document so that it is destroyed first, while the document its actions
    // were given still exists.
    UndoStack stack;
    RandomEditor editor(document, stack, 60u);
    for (int i = 0; i < 4000; ++i)
        ASSERT_NO_FATAL_FAILURE(editor.Step());
    const std::string end = WriteText(document);
    const size_t made = stack.GetSize();
    ASSERT_GT(made, 2000u);
    ASSERT_GT(editor.GetPasteCount(), 100);
    // If the edits left the file unchanged, the checks below would pass even with an undo that did
    // nothing.
    ASSERT_NE(end, start);

    while (stack.CanUndo())
        stack.Undo();
    EXPECT_TRUE(WriteText(document) == start) << "undo all did not give the starting level back";
    while (stack.CanRedo())
        stack.Redo();
    EXPECT_TRUE(WriteText(document) == end) << "redo all did not give the final level back";
    // Half way back, then the history goes with items both in and out of the level.
    for (size_t i = 0; i < made / 2; ++i)
        stack.Undo();
}

} // namespace
