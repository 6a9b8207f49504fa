// The tileset list and its piece scenes: what a load keeps, the lines it refuses, map pieces that
// no longer match, and what is left after an unload.

#include "TileTestSupport.h"

#include "Support/LogRecorder.h"

#include "src/Common/Tileset.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using GameTest::TilesetScope;

namespace {

// A tileset list of its own, in a folder mounted over the fixtures for one test.
class OwnTilesetList {
public:
    // Mounts the fixtures first and its own folder after them, so that this list is found in place
    // of theirs while the piece scenes still come from the fixtures. It loads nothing itself: each
    // test calls LoadTilesets, which lets the death tests run the load inside EXPECT_DEATH.
    explicit OwnTilesetList(const std::string& list)
    {
        GameTest::MountTilesetFixtures();
        folder.Write("Data/Tilesets/Tilesets.txt", list);
        Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    }
    // Runs before the folder member is destroyed, so the tilesets are let go first. In the death
    // tests it unloads with nothing loaded.
    ~OwnTilesetList() { UnloadTilesets(); }

    // Public so that a test can add files beside the list, such as a piece scene.
    QelTest::TempFolder folder;
};

} // namespace

TEST(TilesetTest, TheListLoadsEveryTilesetWithItsPieces)
{
    TilesetScope tilesets;
    ASSERT_EQ(GetTilesetCount(), 2);

    // GetTileset counts places in the list from 0, GetTilesetByIndex takes the number its line
    // gives: Rock is at place 0 with index 1.
    const Tileset& rock = GetTileset(0);
    EXPECT_EQ(rock.index, 1);
    EXPECT_EQ(rock.name, "Rock");
    EXPECT_FLOAT_EQ(rock.tileSize, 8.0f);
    EXPECT_FLOAT_EQ(rock.collisionMargin, 2.0f);
    // The margin divided by the tile size: 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(rock.GetCollisionMarginInCells(), 0.25f);
    EXPECT_EQ(rock.title, "Rock wall");
    EXPECT_EQ(rock.mapScene, nullptr) << "map pieces only on request";
    for (int shape = 0; shape < 16; ++shape) {
        const int variants = shape == 0 ? 0 : shape == 3 || shape == 15 ? 2 : 1;
        EXPECT_EQ(rock.pieceCounts[size_t(shape)], variants) << GetTilePieceName(shape);
    }
    // Every piece is moved to the corner, so that it covers exactly its cell when scaled.
    for (const auto& entry : rock.scene->GetChildren())
        EXPECT_EQ(static_cast<Qel::Graphic*>(entry.item)->GetPosition(), Qel::Vector2(0.0f, 0.0f));

    const Tileset& sand = GetTileset(1);
    EXPECT_EQ(sand.title, "") << "a line without a title";
    EXPECT_EQ(GetTilesetByIndex(1), &rock);
    EXPECT_EQ(GetTilesetByIndex(2), &sand);
    // 0x102 & 0xFF = 2, Sand's index.
    EXPECT_EQ(GetTilesetByIndex(0x102), &sand) << "the index is masked to a byte";
    EXPECT_EQ(GetTilesetByIndex(3), nullptr);
}

TEST(TilesetTest, TheListEndsAtItsFirstEmptyLine)
{
    // The Rock line after the gap is never read, so index 1 stays unset.
    OwnTilesetList list("2 Sand 16 0\n\n1 Rock 8 2\n");
    LoadTilesets(false);
    ASSERT_EQ(GetTilesetCount(), 1);
    EXPECT_EQ(GetTilesetByIndex(1), nullptr);
}

TEST(TilesetTest, ALaterLineOfTheSameIndexWinsButBothStayLoaded)
{
    // Both lines end in "\r\n", which must leave no trace in the quoted titles.
    OwnTilesetList list("3 Rock 8 2 \"first\"\r\n3 Sand 16 0 \"second\"\r\n");
    LoadTilesets(false);
    ASSERT_EQ(GetTilesetCount(), 2);
    EXPECT_EQ(GetTilesetByIndex(3)->title, "second");
    EXPECT_NE(GetTileset(0).scene, nullptr);
    EXPECT_NE(GetTileset(1).scene, nullptr);
}

TEST(TilesetTest, MapPiecesThatDoNotMatchArePutAsideWithATrace)
{
    // Declared before the scope, whose constructor does the load that logs.
    GameTest::LogRecorder log;
    TilesetScope tilesets(true);
    ASSERT_EQ(GetTilesetCount(), 2);
    ASSERT_NE(GetTileset(0).mapScene, nullptr);
    // Shapes 1 to 15 have one piece each, and shapes 3 and 15 a second: 15 + 2 = 17.
    EXPECT_EQ(GetTileset(0).mapScene->GetChildren().GetCount(), 17u);
    EXPECT_EQ(GetTileset(1).mapScene, nullptr);
    EXPECT_NE(log.Text().find("Map tiles outdated for tileset Sand. Please run Mosaicor.exe.\n"), std::string::npos)
        << log.Text();
    EXPECT_EQ(log.Text().find("tileset Rock"), std::string::npos) << log.Text();
}

TEST(TilesetTest, ATileSizeThatCannotScalePiecesIsReported)
{
    GameTest::LogRecorder log;
    OwnTilesetList list("4 Rock 0 3\n");
    LoadTilesets(false);
    EXPECT_NE(log.Text().find("Warning: tileset Rock has the tile size 0.000000; its pieces are not drawn"),
              std::string::npos)
        << log.Text();
    EXPECT_FALSE(GetTilesetByIndex(4)->HasValidTileSize());
    // A plain division would be 3 / 0; an invalid tile size gives a margin of 0 instead.
    EXPECT_EQ(GetTilesetByIndex(4)->GetCollisionMarginInCells(), 0.0f);
}

TEST(TilesetTest, AnUnloadLeavesNothingToReach)
{
    const uint32_t before = GetTilesetGeneration();
    {
        TilesetScope tilesets;
        EXPECT_NE(GetTilesetByIndex(1), nullptr);
        EXPECT_NE(GetTilesetGeneration(), before);
    }
    EXPECT_EQ(GetTilesetCount(), 0);
    // The lookup masks its argument to a byte, so these 256 values cover every slot.
    for (int index = 0; index < 256; ++index)
        ASSERT_EQ(GetTilesetByIndex(index), nullptr) << index;
}

TEST(TilesetDeathTest, BadListsAreFatal)
{
    // Each message is a regular expression, hence the escaped brackets and the dots that match
    // either path separator. The cases are a missing field, a word for the index, a line of one
    // space (which does not end the list as an empty one does), the nearest values outside 0-255,
    // and a tileset without a scene.
    struct Case {
        const char* list;
        const char* message;
    } const cases[] = {
        {"1 Rock 8\n", R"(Read error at line "1 Rock 8".+File: Data.Tilesets.Tilesets.txt)"},
        {"one Rock 8 2\n", R"(Read error at line "one Rock 8 2")"},
        {" \n", R"(Read error at line " ")"},
        {"256 Rock 8 2\n", R"(Tileset index value is out of range \(0-255\) at line "256 Rock 8 2")"},
        {"-1 Rock 8 2\n", R"(Tileset index value is out of range \(0-255\) at line "-1 Rock 8 2")"},
        {"1 Missing 8 2\n", "Missing.scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // A new folder for each case, mounted over the one before, so that its list is the one
        // read.
        OwnTilesetList list(c.list);
        // The load dies in a child process, so this one has no tilesets loaded when the next case
        // starts.
        EXPECT_DEATH(LoadTilesets(false), c.message);
    }
}

TEST(TilesetDeathTest, APieceThatIsNotAnImageIsFatal)
{
    OwnTilesetList list("1 Odd 8 2\n");
    // Written after the folder is mounted, so the bundle has to find files added later. "Base" is
    // an image and passes; "Top" is a plain graphic and stops the load.
    list.folder.Write("Data/tilesets/Odd.scene",
                      "\"Qel::Scene\" {\n Actors [\n  \"Qel::Image\" { Name \"Base\" }\n  \"Qel::Graphic\" { Name "
                      "\"Top\" }\n ]\n}\n");
    EXPECT_DEATH(LoadTilesets(false), R"(Tileset scene Data.tilesets.Odd.scene holds "Top", which is not an image)");
}
