// The editor's undoable actions on a level document: deleted and pasted items come back as the
// same items at the indexes they had, layers come back where they were with their grid and
// graphics, the shrink is taken back exactly, and drags move back and forth.

#include "Editor/Common/CreateDeleteAction.h"
#include "Editor/Common/DragAction.h"
#include "Editor/Common/LayerActions.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"

#include "tests/Editor/Common/EditorObjectText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EditorTest::WriteText;

// Counts what it hears.
struct CountingListener : ActionListener {
    void OnLayersChanged() override { ++layers; }
    // Counts calls, not items: undoing a paste of one object and one picture adds 1.
    void OnItemsRemoved() override { ++removed; }
    void OnValuesChanged() override { ++values; }
    int layers = 0;
    int removed = 0;
    int values = 0;
};

// A 16 x 16 level with objects "o0".."o<n-1>" and graphics "g0".."g<m-1>" on its main layer.
struct Level {
    // The constructor uses EXPECT because a fatal ASSERT returns from its function, which a
    // constructor does not allow. Object i stands at (i, 1), a start that the drag test relies on.
    Level(int objects, int graphics) : document("")
    {
        EXPECT_EQ(document.NewLevel(16, 16, 1.0f), "");
        for (int i = 0; i < objects; ++i) {
            auto* stem = new Stem;
            stem->SetName("o" + std::to_string(i));
            stem->SetPosition({float(i), 1.0f});
            // Each object gets a visual of its own, so that VisualsFollowObjects can tell the
            // objects apart by pointer.
            stem->SetVisual(new Qel::Image);
            document.AddObject(stem);
        }
        for (int i = 0; i < graphics; ++i)
            Graphics().Add(Picture("g" + std::to_string(i)));
    }
    static Qel::Image* Picture(const std::string& name)
    {
        auto* image = new Qel::Image;
        image->SetName(name);
        return image;
    }
    // Gives the main layer's own collection, not a copy: adding to it changes the level. It is
    // looked up on each call.
    Qel::ActorCollection& Graphics() { return document.GetMainLayer()->GetLevelGraphics()->GetChildren(); }
    std::string ObjectNames()
    {
        std::string names;
        for (const auto& entry : document.GetObjects())
            names += entry.item->GetName() + " ";
        return names;
    }
    std::string GraphicNames()
    {
        std::string names;
        for (const auto& entry : Graphics())
            names += entry.item->GetName() + " ";
        return names;
    }
    // The visuals are drawn in the collection's order.
    bool VisualsFollowObjects()
    {
        // Compares counts first, so that Get(i) below stays in range for both collections.
        const auto& visuals = document.GetObjectVisuals().GetChildren();
        if (visuals.GetCount() != document.GetObjects().GetCount())
            return false;
        for (uint32_t i = 0; i < visuals.GetCount(); ++i)
            if (visuals.Get(i) != document.GetObjects().Get(i)->GetVisual())
                return false;
        return true;
    }

    // Members are destroyed in reverse order, so the stack goes first, with its actions, while the
    // document and the listener they were made with still exist. Keep the stack last.
    LevelDocument document;
    CountingListener listener;
    UndoStack stack;
};

TEST(EditorActionTest, DeletedItemsComeBackAtTheirIndexes)
{
    Level level(9, 5);
    const std::string objects = level.ObjectNames(), graphics = level.GraphicNames();
    std::vector<GameObject*> chosen;
    // The indexes are out of order on purpose. After the deletion six objects remain, so putting
    // them back in the chosen order would start with index 7, past the end; going upwards, 2, 5,
    // 7, each index is valid when its turn comes.
    for (uint32_t i : {7u, 2u, 5u})
        chosen.push_back(level.document.GetObjects().Get(i));
    chosen[0]->SetSelected(true);
    std::vector<Qel::Actor*> pictures{level.Graphics().Get(3), level.Graphics().Get(0)};

    // The last argument says whether the items are already in the level. Here it is false: making
    // the action deletes nothing, and the Redo below does so before the push.
    auto action = std::make_unique<CreateDeleteAction>(level.document, level.listener, chosen,
                                                       level.document.GetMainLayer(), pictures, false);
    action->Redo();
    level.stack.Push(std::move(action));
    EXPECT_EQ(level.ObjectNames(), "o0 o1 o3 o4 o6 o8 ");
    EXPECT_EQ(level.GraphicNames(), "g1 g2 g4 ");
    // The object was selected before it was deleted; leaving the level must clear that.
    EXPECT_FALSE(chosen[0]->IsSelected());
    EXPECT_TRUE(level.VisualsFollowObjects());

    // The second round shows that a redo leaves the action able to undo again with the same
    // indexes.
    for (int round = 0; round < 2; ++round) {
        level.stack.Undo();
        EXPECT_EQ(level.ObjectNames(), objects);
        EXPECT_EQ(level.GraphicNames(), graphics);
        // Pointers are compared, as equal names would also fit a copy: the very objects must
        // return, each to its old index whatever its place in the chosen list.
        EXPECT_EQ(level.document.GetObjects().Get(2), chosen[1]);
        EXPECT_EQ(level.document.GetObjects().Get(5), chosen[2]);
        EXPECT_EQ(level.document.GetObjects().Get(7), chosen[0]);
        EXPECT_EQ(level.Graphics().Get(0), pictures[1]);
        EXPECT_EQ(level.Graphics().Get(3), pictures[0]);
        EXPECT_TRUE(level.VisualsFollowObjects());
        level.stack.Redo();
        EXPECT_EQ(level.ObjectNames(), "o0 o1 o3 o4 o6 o8 ");
        EXPECT_EQ(level.GraphicNames(), "g1 g2 g4 ");
    }
    // The stack goes with the deleted items still held: they are deleted once, with it.
}

TEST(EditorActionTest, UndoOfAPasteRemovesTheItemsAndRedoBringsTheSameOnesBack)
{
    Level level(2, 1);
    auto* pasted = new Stem;
    pasted->SetName("pasted");
    pasted->SetVisual(new Qel::Image);
    level.document.AddObject(pasted);
    Qel::Image* picture = Level::Picture("picture");
    level.Graphics().Add(picture);
    // The pasted items joined the level above, so the last argument is true and no Redo is called:
    // the first step is an undo, which takes them out.
    level.stack.Push(std::make_unique<CreateDeleteAction>(level.document, level.listener,
                                                          std::vector<GameObject*>{pasted},
                                                          level.document.GetMainLayer(),
                                                          std::vector<Qel::Actor*>{picture}, true));
    level.stack.Undo();
    EXPECT_EQ(level.ObjectNames(), "o0 o1 ");
    EXPECT_EQ(level.GraphicNames(), "g0 ");
    // One notice covers the object and the picture together.
    EXPECT_EQ(level.listener.removed, 1);
    level.stack.Redo();
    EXPECT_EQ(level.document.GetObjects().Get(2), pasted);
    EXPECT_EQ(level.Graphics().Get(1), picture);
    EXPECT_TRUE(level.VisualsFollowObjects());
    // Undone again and dropped: the action that holds them deletes them.
    level.stack.Undo();
    // Clearing destroys the action while it holds the items outside the level; the level's own
    // objects must be untouched.
    level.stack.Clear();
    EXPECT_EQ(level.ObjectNames(), "o0 o1 ");
}

TEST(EditorActionTest, ADeletedLayerComesBackAtItsIndexWithItsGridAndGraphics)
{
    Level level(1, 0);
    auto front = LevelDocument::MakeLayer("Front");
    ASSERT_EQ(front->SetTileLayerRect({-2, -1, 5, 3}), "");
    front->GetLevelGraphics()->GetChildren().Add(Level::Picture("frond"));
    // The plain pointer is taken before the move below empties the unique_ptr. It stays usable
    // after the deletion because the action keeps the layer.
    Layer* layer = front.get();
    level.document.InsertLayer(std::move(front), 0);
    // The layer to be deleted is the active one, at index 0 with the main layer behind it at 1, so
    // the deletion must also settle which layer is active next.
    level.document.SetActiveLayerIndex(0);
    const std::string before = WriteText(level.document);

    // Given a plain pointer to a layer of the level, the action deletes it. No separate Redo is
    // called: the layer is out once the push is done.
    level.stack.Push(std::make_unique<CreateDeleteLayerAction>(level.document, level.listener, layer));
    EXPECT_EQ(level.document.GetLayerCount(), 1u);
    // The index is still 0 but now means the main layer, which has moved up from 1.
    EXPECT_EQ(level.document.GetActiveLayerIndex(), 0);
    const std::string after = WriteText(level.document);
    for (int round = 0; round < 2; ++round) {
        level.stack.Undo();
        ASSERT_EQ(level.document.GetLayerCount(), 2u);
        EXPECT_EQ(level.document.GetLayer(0), layer);
        EXPECT_EQ(level.document.GetActiveLayerIndex(), 0);
        EXPECT_EQ(layer->GetGridExtent(), Qel::IntAabb2(-2, -1, 5, 3));
        EXPECT_EQ(WriteText(level.document), before);
        level.stack.Redo();
        EXPECT_EQ(WriteText(level.document), after);
    }
    // The window closes with the layer deleted, undone and deleted again: the action deletes it.
}

TEST(EditorActionTest, NewLayersGoToTheEndAndUndoTakesThemOut)
{
    Level level(0, 0);
    const std::string before = WriteText(level.document);
    // Given a layer it owns, the action adds it instead of deleting one.
    level.stack.Push(std::make_unique<CreateDeleteLayerAction>(
        level.document, level.listener, LevelDocument::MakeLayer(level.document.GetNewLayerName())));
    // The copy is made after the first push, which made the new layer active. So "Layer 2" is
    // duplicated, not the main layer, and the result is "Layer 2 copy".
    level.stack.Push(std::make_unique<CreateDeleteLayerAction>(level.document, level.listener,
                                                               level.document.DuplicateActiveLayer()));
    ASSERT_EQ(level.document.GetLayerCount(), 3u);
    EXPECT_EQ(level.document.GetLayer(2)->GetName(), "Layer 2 copy");
    EXPECT_EQ(level.document.GetActiveLayerIndex(), 2);
    level.stack.Undo();
    level.stack.Undo();
    EXPECT_EQ(WriteText(level.document), before);
    EXPECT_EQ(level.document.GetActiveLayerIndex(), 0);
    // Redone once and left undone once: the stack goes holding one layer out of the level.
    level.stack.Redo();
    EXPECT_EQ(level.document.GetLayerCount(), 2u);
}

TEST(EditorActionTest, UndoOfASwapMakesTheOtherIndexActive)
{
    Level level(0, 0);
    // Inserting at the current count appends, so the order becomes main layer, A, B.
    for (const char* name : {"A", "B"})
        level.document.InsertLayer(LevelDocument::MakeLayer(name), level.document.GetLayerCount());
    const auto names = [&] {
        std::string text;
        for (size_t i = 0; i < level.document.GetLayerCount(); ++i)
            text += level.document.GetLayer(i)->GetName() + " ";
        return text;
    };
    level.stack.Push(std::make_unique<SwapLayersAction>(level.document, level.listener, 0, 2));
    EXPECT_EQ(names(), "B A Main layer ");
    // The active index follows the main layer from 0 to 2, and the undo brings it back to 0.
    EXPECT_EQ(level.document.GetActiveLayerIndex(), 2);
    level.stack.Undo();
    EXPECT_EQ(names(), "Main layer A B ");
    EXPECT_EQ(level.document.GetActiveLayerIndex(), 0);
    // One notice for the swap and one for its undo; the two direct insertions into the document
    // give none.
    EXPECT_EQ(level.listener.layers, 2);
}

TEST(EditorActionTest, UndoOfAShrinkGivesBackTheLevelExactly)
{
    Level level(1, 1);
    TileGrid& grid = *level.document.GetMainLayer()->GetGrid();
    // A row holds LayerCount codes for each cell, so this sets the first code of the cell at
    // column 5, row 6, and gives the shrink a tile to keep.
    grid.GetCodeRow(6)[5 * TileGrid::LayerCount] = 0x010F;
    const std::string before = WriteText(level.document);
    // The order matters: the action is made while the level is still unshrunk, and RecordAfter is
    // called once it has shrunk. Made later, it would have no earlier state to return to.
    auto action = std::make_unique<ShrinkUnusedSpaceAction>(level.document, level.listener);
    level.document.ShrinkUnusedSpace();
    action->RecordAfter();
    level.stack.Push(std::move(action));
    const std::string after = WriteText(level.document);
    // If the shrink changed nothing, the comparisons after it would pass without proving anything,
    // so the test stops here.
    ASSERT_NE(after, before);
    level.stack.Undo();
    EXPECT_EQ(WriteText(level.document), before);
    level.stack.Redo();
    EXPECT_EQ(WriteText(level.document), after);
}

TEST(EditorActionTest, ADragMovesObjectsAndGraphicsBackAndForth)
{
    Level level(2, 1);
    GameObject* object = level.document.GetObjects().Get(1);
    // The collection hands out actors; the cast holds because Picture made this one as an image.
    auto* picture = static_cast<Qel::Graphic*>(level.Graphics().Get(0));
    picture->SetPosition({10.0f, 20.0f});
    // Made before anything moves, since the action takes the positions of this moment as the ones
    // to go back to. RecordNewPositions then takes those after the move.
    auto action = std::make_unique<DragAction>(level.listener, std::vector<GameObject*>{object},
                                               std::vector<Qel::Graphic*>{picture});
    object->SetPosition({4.0f, 5.0f});
    picture->SetPosition({30.0f, 40.0f});
    action->RecordNewPositions();
    level.stack.Push(std::move(action));
    level.stack.Undo();
    // Object 1 started at (1, 1), where the Level constructor put it.
    EXPECT_EQ(object->GetPosition(), Qel::Vector2(1.0f, 1.0f));
    EXPECT_EQ(picture->GetPosition(), Qel::Vector2(10.0f, 20.0f));
    level.stack.Redo();
    EXPECT_EQ(object->GetPosition(), Qel::Vector2(4.0f, 5.0f));
    EXPECT_EQ(picture->GetPosition(), Qel::Vector2(30.0f, 40.0f));
}

} // namespace
