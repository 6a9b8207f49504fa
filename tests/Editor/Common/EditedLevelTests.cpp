// A level made, saved, opened again and changed in the editor's document gives the file
// tests/data/levels/EditorSaved.vql byte for byte; the game's tests start a level on that same
// file (tests/src/Common/EditorSavedLevelTests.cpp). With QEL_UPDATE_GOLDEN=1 the file is
// written anew.

#include "Editor/Common/Exit.h"
#include "Editor/Common/FriendsHouse.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/PlainObjects.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kGolden = QEL_TEST_DATA_DIR "/levels/EditorSaved.vql";

// A plain picture at a point of the world, drawn at its pixels' size as a new graphic is.
Qel::Image* Marker(const std::string& name, float x, float y)
{
    auto* image = new Qel::Image;
    image->SetName(name);
    image->SetPosition({x, y});
    image->SetScale(Pixels::SceneScale(1.0f));
    return image;
}

template <class T>
T* Place(LevelDocument& document, float x, float y, const std::string& name)
{
    auto* object = new T;
    object->SetPosition({x, y});
    object->SetName(name);
    document.AddObject(object);
    return object;
}

TEST(EditedLevelTest, ALevelChangedAndSavedIsTheFileTheGameReads)
{
    QelTest::TempFolder project;
    project.Write("Levels/ReadMe.txt", "The levels of the project.");
    std::string error, message;
    {
        LevelDocument document(project.Path());
        ASSERT_EQ(document.NewLevel(10, 8, 1.0f), "");
        // A rock ceiling along the first row of cells.
        TileGrid& grid = *document.GetMainLayer()->GetGrid();
        for (int x = 0; x < grid.GetWidth(); ++x)
            grid.GetCodeRow(0)[x * TileGrid::LayerCount] = 0x010F;
        Place<Avatar>(document, 2.0f, 3.0f, "avatar");
        Place<FriendsHouse>(document, 5.0f, 3.0f, "house")->SetOrder(1);
        // The marker stands on the house.
        document.GetMainLayer()->GetLevelGraphics()->GetChildren().Add(Marker("AtHouse", 5.0f, 3.0f));
        auto front = LevelDocument::MakeLayer("Front");
        front->SetSpeedFactor(0.5f);
        front->GetLevelGraphics()->GetChildren().Add(Marker("Frond", -2.0f, 0.5f));
        document.InsertLayer(std::move(front), 0);
        document.SetLevelPath("Levels/Edited.vql");
        ASSERT_TRUE(document.SaveLevel(error)) << error;
    }

    // Opened again: the house moves with its marker, a stem and an exit join.
    LevelDocument document(project.Path());
    ASSERT_TRUE(document.LoadLevel("Levels/Edited.vql", message)) << message;
    ASSERT_EQ(document.GetObjects().GetCount(), 2u);
    GameObject* house = document.GetObjects().Get(1);
    house->SetPosition({6.5f, 4.0f});
    Qel::Actor* marker = document.GetMainLayer()->GetLevelGraphics()->GetChildren().Get(0);
    static_cast<Qel::Image*>(marker)->SetPosition({6.5f, 4.0f});
    Place<Stem>(document, 3.0f, 5.0f, "stem");
    Place<Exit>(document, 8.0f, 6.0f, "exit")->SetOrder(2);
    ASSERT_EQ(document.GetMainLayer()->SetTileLayerRect({-2, 0, 9, 7}), "");
    ASSERT_TRUE(document.SaveLevel(error)) << error;
    const std::string saved = project.Read("Levels/Edited.vql");

    if (std::getenv("QEL_UPDATE_GOLDEN")) {
        std::ofstream(kGolden, std::ios::binary) << saved;
        GTEST_SKIP() << "wrote " << kGolden;
    }
    std::ifstream file(kGolden, std::ios::binary);
    ASSERT_TRUE(file) << kGolden;
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(saved, golden.str());
}

} // namespace
