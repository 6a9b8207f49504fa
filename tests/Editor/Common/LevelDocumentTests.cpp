// The editor's level document: the demo levels open and save back byte for byte, damaged files are
// refused with the document as it was, saving replaces the old file only once the new one is
// whole, and the layer edits refuse what the reader would refuse.

#include "Support/DemoData.h"
#include "Support/FatalMessage.h"
#include "src/Common/DamagedLevelFiles.h"
#include "src/Common/TileTestSupport.h"

#include "Editor/Common/Coin.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/Light.h"
#include "Editor/Common/PlainObjects.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/TempFolder.h"

#include "tests/Editor/Common/EditorDamagedLevels.h"
#include "tests/Editor/Common/EditorObjectText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using EditorTest::WriteText;

// The demo data mounted and its tilesets loaded for one test.
class DemoLevels {
public:
    DemoLevels() { LoadTilesets(false); }
    ~DemoLevels() { UnloadTilesets(); }
    DemoLevels(const DemoLevels&) = delete;
    DemoLevels& operator=(const DemoLevels&) = delete;

    GameTest::DemoData data;
    std::vector<std::string> levels = data.Files({".vql"});
};

TEST(LevelDocumentTest, EveryDemoLevelOpensAndSavesBackByteForByte)
{
    DemoLevels demo;
    ASSERT_GE(demo.levels.size(), 1u);
    for (const std::string& level : demo.levels) {
        SCOPED_TRACE(level);
        LevelDocument document(demo.data.HostPath(""));
        std::string message;
        ASSERT_TRUE(document.LoadLevel(level, message)) << message;
        EXPECT_EQ(message, "");
        ASSERT_NE(document.GetMainLayer(), nullptr);
        EXPECT_EQ(document.GetActiveLayer(), document.GetMainLayer());
        EXPECT_GT(document.GetObjects().GetCount(), 0u);
        // The view starts on the avatar.
        const auto* avatar = Qel::DynamicCast<Avatar>(document.GetObjects().Get(0));
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(document.FindStartViewCenter(), avatar->GetPosition());
        const std::string original = demo.data.Read(level);
        const std::string text = WriteText(document);
        const size_t at = std::mismatch(text.begin(), text.end(), original.begin(), original.end()).first - text.begin();
        EXPECT_TRUE(text == original) << "the text differs from the file at byte " << at << ": \""
                                      << text.substr(at > 80 ? at - 80 : 0, 160) << "\" instead of \""
                                      << original.substr(at > 80 ? at - 80 : 0, 160) << "\"";

        // Through the disk too: the saved file is the same, and no temporary file stays.
        std::string error;
        ASSERT_TRUE(document.SaveLevel(error)) << error;
        EXPECT_TRUE(demo.data.Read(level) == original);
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(demo.data.HostPath(level)).parent_path()))
            ++files;
        EXPECT_EQ(files, demo.levels.size());
    }
}

TEST(LevelDocumentTest, RebuildingTheCodesOfEveryDemoLevelGivesTheGeneratorsCodes)
{
    DemoLevels demo;
    for (const std::string& level : demo.levels) {
        SCOPED_TRACE(level);
        LevelDocument document(demo.data.HostPath(""));
        std::string message;
        ASSERT_TRUE(document.LoadLevel(level, message)) << message;
        TileGrid& grid = *document.GetMainLayer()->GetGrid();
        const TileGrid before = grid;
        grid.RebuildCodes(0, 0, grid.GetWidth() - 1, grid.GetHeight() - 1);
        int differing = 0;
        for (int y = 0; y < grid.GetHeight(); ++y)
            for (int x = 0; x < grid.GetWidth(); ++x)
                for (int k = 0; k < TileGrid::LayerCount; ++k) {
                    // The variants are drawn at random on both sides; tileset and shape must agree,
                    // and the variant must be one the tileset has.
                    const uint16_t made = before.GetCode(x, y, k), rebuilt = grid.GetCode(x, y, k);
                    differing += (made & 0xFF0F) != (rebuilt & 0xFF0F);
                    if (TileGrid::IsDrawn(rebuilt)) {
                        EXPECT_LT(TileGrid::GetVariant(rebuilt),
                                  GetTilesetByIndex(TileGrid::GetTilesetIndex(rebuilt))
                                      ->pieceCounts[size_t(TileGrid::GetShape(rebuilt))]);
                    }
                }
        EXPECT_EQ(differing, 0);
    }
}

TEST(LevelDocumentTest, DamagedFilesAreRefusedAndTheLevelStaysAsItWas)
{
    QelTest::TempFolder project;
    const std::string file = "Levels/Damaged.vql";
    for (const EditorTest::DamagedLevel& damaged : EditorTest::EditorDamagedLevels(file)) {
        SCOPED_TRACE(damaged.what);
        project.Write(file, damaged.text);
        LevelDocument document(project.Path());
        ASSERT_EQ(document.NewLevel(4, 4, 2.0f), "");
        document.SetLevelPath("Levels/Old.vql");
        Layer* layer = document.GetMainLayer();
        const std::string before = WriteText(document);

        std::string message;
        const std::optional<std::string> fatal =
            QelTest::FatalMessageOf([&] { EXPECT_FALSE(document.LoadLevel(file, message)); });
        EXPECT_EQ(fatal, std::nullopt) << "the editor would have ended";
        EXPECT_TRUE(LevelFiles::Matches(message, damaged.message)) << message;
        EXPECT_EQ(document.GetLayerCount(), 1u);
        EXPECT_EQ(document.GetMainLayer(), layer);
        EXPECT_EQ(document.GetActiveLayer(), layer);
        EXPECT_EQ(document.GetLevelPath(), "Levels/Old.vql");
        EXPECT_EQ(WriteText(document), before);
    }

    // The intact file opens, its graphic at the game units of the file's pixels, as the game has it.
    project.Write(file, LevelFiles::IntactFile("Coin"));
    LevelDocument document(project.Path());
    std::string message;
    ASSERT_TRUE(document.LoadLevel(file, message)) << message;
    EXPECT_EQ(document.GetLevelPath(), file);
    ASSERT_EQ(document.GetLayerCount(), 2u);
    EXPECT_EQ(document.GetMainLayer(), document.GetLayer(1));
    EXPECT_EQ(document.GetActiveLayerIndex(), 1);
    const auto* kelp = Qel::DynamicCast<Qel::Graphic>(document.GetLayer(0)->GetLevelGraphics()->GetChildren().Get(0));
    ASSERT_NE(kelp, nullptr);
    EXPECT_EQ(kelp->GetPosition(), Qel::Vector2(2.0f, -1.0f));
    ASSERT_EQ(document.GetObjects().GetCount(), 1u);
    EXPECT_EQ(document.GetObjects().Get(0)->GetName(), "pebble");
    EXPECT_EQ(document.GetObjects().Get(0)->GetParentScene(), &document.GetObjectVisuals());
    EXPECT_FALSE(document.FindStartViewCenter().has_value());
}

TEST(LevelDocumentTest, TilesTheTilesetsLackAreMendedOrReportedOnLoad)
{
    // Sand (2) has one Base piece and no Top: variant 1 of its Base is drawn again, its Top stays.
    const GameTest::TilesetScope tilesets;
    QelTest::TempFolder project;
    project.Write("Level.vql", LevelFiles::Replaced(LevelFiles::IntactFile("Coin"), "10F\n\n", "21F\n203\n"));
    LevelDocument document(project.Path());
    std::string message;
    ASSERT_TRUE(document.LoadLevel("Level.vql", message)) << message;
    EXPECT_EQ(message, "Missing tiles were regenerated on \"Main\"\n"
                       "No tileset has the pieces some tiles on \"Main\" need; they were left as they are at cells "
                       "(1, 0)");
    const TileGrid& grid = *document.GetMainLayer()->GetGrid();
    EXPECT_EQ(grid.GetCode(0, 0, 0), 0x020F);
    EXPECT_EQ(grid.GetCode(1, 0, 0), 0x0203);

    // A file whose tiles all exist loads without a word.
    project.Write("Level.vql", LevelFiles::IntactFile("Coin"));
    ASSERT_TRUE(document.LoadLevel("Level.vql", message)) << message;
    EXPECT_EQ(message, "");
}

TEST(LevelDocumentTest, AFileThatIsNotThereIsRefused)
{
    QelTest::TempFolder project;
    LevelDocument document(project.Path());
    std::string message;
    EXPECT_FALSE(document.LoadLevel("Levels/Nowhere.vql", message));
    EXPECT_EQ(message, "Failed to open level file: Levels/Nowhere.vql");
    EXPECT_EQ(document.GetLayerCount(), 0u);
}

TEST(LevelDocumentTest, SavingReplacesTheOldFileOnlyWhenTheNewOneIsWritten)
{
    QelTest::TempFolder project;
    LevelDocument document(project.Path());
    ASSERT_EQ(document.NewLevel(4, 4, 2.0f), "");
    std::string error;

    // No file name yet.
    EXPECT_FALSE(document.SaveLevel(error));
    EXPECT_EQ(error, "The level has no file name yet");

    // A folder that does not exist: the system's reason.
    document.SetLevelPath("Missing/Level.vql");
    EXPECT_FALSE(document.SaveLevel(error));
    EXPECT_EQ(error, "Failed to save level \"Missing/Level.vql\": No such file or directory");

    // A folder where the file should be stays as it is.
    project.Write("Levels/Taken.vql/inside.txt", "kept");
    document.SetLevelPath("Levels/Taken.vql");
    EXPECT_FALSE(document.SaveLevel(error));
    EXPECT_NE(error, "");
    EXPECT_EQ(project.Read("Levels/Taken.vql/inside.txt"), "kept");

    // Over an old file: the new text, and nothing else in the folder.
    project.Write("Levels/Level.vql", "old");
    document.SetLevelPath("Levels\\Level.vql");
    ASSERT_TRUE(document.SaveLevel(error)) << error;
    EXPECT_EQ(project.Read("Levels/Level.vql"), WriteText(document));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(project / "Levels"))
        ++files;
    EXPECT_EQ(files, 2u);
}

// A save killed half-way leaves its temporary file beside the level; the next save of that level
// takes away every one of them, and nothing of other files.
TEST(LevelDocumentTest, ASaveTakesAwayWhatKilledSavesLeftBehind)
{
    QelTest::TempFolder project;
    LevelDocument document(project.Path());
    ASSERT_EQ(document.NewLevel(4, 4, 2.0f), "");
    for (int kill = 0; kill < 18; ++kill)
        project.Write(Qel::Sprintf("Levels/Level40.vql.tmp%016x", 0x9e3779b9u * unsigned(kill + 1)), "half a level");
    const char* others[] = {"Levels/Level41.vql.tmp00000000000000ff", "Levels/Level40.vql.tmp-mine",
                            "Levels/Level40.vql.bak"};
    for (const char* other : others)
        project.Write(other, "kept");
    document.SetLevelPath("Levels/Level40.vql");
    std::string error;
    ASSERT_TRUE(document.SaveLevel(error)) << error;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(project / "Levels"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Level40.vql", "Level40.vql.bak", "Level40.vql.tmp-mine",
                                              "Level41.vql.tmp00000000000000ff"}));
}

// The level file leaves a key out when its text is the default's or reads back as a value equal to
// the default (-0 is 0) and writes it otherwise, so that what it saved opens and saves the same
// bytes again.
TEST(LevelDocumentTest, AValueWrittenAsTheDefaultsTextIsLeftOutAsTheDefaultIs)
{
    const struct {
        float enableTime;
        const char* written; // the key's line, or null when left out
    } cases[] = {
        {1e-45f, nullptr},
        {0.000004f, nullptr},
        {-1e-45f, nullptr},
        {0.000006f, "\t\tEnableTime 0.00001\n"},
        {2.5f, "\t\tEnableTime 2.50000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enableTime);
        QelTest::TempFolder project;
        LevelDocument document(project.Path());
        ASSERT_EQ(document.NewLevel(4, 4, 2.0f), "");
        auto* light = new Light;
        light->SetEnableTime(c.enableTime);
        document.AddObject(light);
        const std::string saved = WriteText(document);
        EXPECT_EQ(saved.find("EnableTime") != std::string::npos, c.written != nullptr) << saved;
        if (c.written) {
            EXPECT_NE(saved.find(c.written), std::string::npos) << saved;
        }
        project.Write("Level.vql", saved);
        LevelDocument again(project.Path());
        std::string message;
        ASSERT_TRUE(again.LoadLevel("Level.vql", message)) << message;
        EXPECT_EQ(WriteText(again), saved);
    }
}

TEST(LevelDocumentTest, ANewLevelIsOneMainLayerWithAGrid)
{
    LevelDocument document("");
    EXPECT_EQ(document.GetSceneBounds(), Qel::Aabb2(0.0f, 0.0f, 16.0f, 16.0f));
    ASSERT_EQ(document.NewLevel(32, 32, 2.0f), "");
    ASSERT_EQ(document.GetLayerCount(), 1u);
    Layer* main = document.GetMainLayer();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetName(), "Main layer");
    EXPECT_TRUE(main->IsMain());
    EXPECT_EQ(document.GetActiveLayer(), main);
    ASSERT_NE(main->GetGrid(), nullptr);
    EXPECT_EQ(main->GetGrid()->GetWidth(), 32);
    EXPECT_EQ(main->GetGrid()->GetCellSize(), 2.0f);
    EXPECT_EQ(document.GetSceneBounds(), Qel::Aabb2(0.0f, 0.0f, 32 * 2.0f, 32 * 2.0f));
    EXPECT_EQ(document.GetLevelPath(), "");

    // A slow layer's grid does not widen the bounds; a layer at another speed and scale does,
    // through its view of the world.
    auto far = LevelDocument::MakeLayer("Far");
    far->SetSpeedFactor(0.05f);
    ASSERT_EQ(far->SetTileLayerRect({-100, -100, 100, 100}), "");
    document.InsertLayer(std::move(far), 0);
    auto near = LevelDocument::MakeLayer("Near");
    near->SetSpeedFactor(2.0f);
    near->SetOffset({2.0f, 0.0f});
    ASSERT_EQ(near->SetTileLayerRect({0, 0, 63, 1}), "");
    document.InsertLayer(std::move(near), 2);
    EXPECT_EQ(document.UpdateSceneBounds(), Qel::Aabb2(0.0f, 0.0f, (64 * 2.0f + 2.0f) / 2.0f, 32 * 2.0f));
}

TEST(LevelDocumentTest, EditsRefuseWhatTheReaderWouldRefuse)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Size {
        float size;
        const char* shown;
    };
    // Sizes in level pixels, as the message shows them.
    for (const Size& refused : {Size{0.0f, "0"}, Size{-512.0f, "-512"}, Size{inf, "inf"}, Size{-inf, "-inf"},
                                Size{nan, "nan"}, Size{1e-5f, "1e-05"}}) {
        const float size = Pixels::ToGameUnits(refused.size);
        SCOPED_TRACE(size);
        LevelDocument document("");
        EXPECT_EQ(document.NewLevel(4, 4, size), std::string("Invalid tile size ") + refused.shown +
                                                     ": a tile size must be a finite number of at least 0.000256");
        EXPECT_EQ(document.GetLayerCount(), 0u);

        Layer layer;
        ASSERT_EQ(layer.SetTileLayerRect({0, 0, 3, 3}), "");
        EXPECT_NE(layer.SetTileSize(size), "");
        EXPECT_EQ(layer.GetTileSize(), 2.0f);
        EXPECT_EQ(layer.GetGrid()->GetCellSize(), 2.0f);
    }
    struct Rect {
        Qel::IntAabb2 cells;
        bool taken;
    };
    for (const Rect& rect : {Rect{{0, 0, 4095, 4095}, true}, Rect{{0, 0, 4096, 4095}, false},
                             Rect{{0, 0, 1 << 24, 1}, false}, Rect{{INT32_MIN, 0, INT32_MAX, 3}, false},
                             Rect{{TileGrid::MaxOffset - 2, 0, TileGrid::MaxOffset - 1, 1}, true},
                             Rect{{TileGrid::MaxOffset - 1, 0, TileGrid::MaxOffset, 1}, false}}) {
        SCOPED_TRACE(testing::Message() << rect.cells.min.x << ".." << rect.cells.max.x);
        Layer layer;
        ASSERT_EQ(layer.SetTileLayerRect({0, 0, 3, 3}), "");
        EXPECT_EQ(layer.SetTileLayerRect(rect.cells).empty(), rect.taken);
        EXPECT_EQ(layer.GetGridExtent(), rect.taken ? rect.cells : Qel::IntAabb2(0, 0, 3, 3));
    }
    LevelDocument document("");
    EXPECT_EQ(document.NewLevel(5000, 5000, 2.0f),
              "A tile layer of 5000 x 5000 cells is too large: at most 16777216 cells");
    EXPECT_EQ(document.GetLayerCount(), 0u);
}

TEST(LevelDocumentTest, TheMainLayerAndTheOnlyLayerStay)
{
    LevelDocument document("");
    ASSERT_EQ(document.NewLevel(4, 4, 2.0f), "");
    EXPECT_EQ(document.WhyActiveLayerStays(), "Can't delete main layer");
    EXPECT_EQ(document.GetNewLayerName(), "Layer 2");
    EXPECT_EQ(LevelDocument::MakeLayer(""), nullptr);
    document.InsertLayer(LevelDocument::MakeLayer("Layer 2"), 1);
    document.SetActiveLayerIndex(1);
    EXPECT_EQ(document.WhyActiveLayerStays(), "");

    auto copy = document.DuplicateActiveLayer();
    EXPECT_EQ(copy->GetName(), "Layer 2 copy");
    document.SwapLayers(0, 1);
    EXPECT_EQ(document.GetLayer(0)->GetName(), "Layer 2");
    EXPECT_EQ(document.GetLayer(1), document.GetMainLayer());
    std::unique_ptr<Layer> taken = document.TakeLayer(0);
    EXPECT_EQ(taken->GetName(), "Layer 2");
    EXPECT_EQ(document.GetLayerCount(), 1u);
    EXPECT_EQ(document.GetActiveLayerIndex(), 0);
}

TEST(LevelDocumentTest, ShrinkingKeepsThePaintedCellsInBlocksOfFour)
{
    // Painted cells at grid (5, 6) to (9, 9) of a grid at offset (off, off).
    struct Case {
        int offset;
        Qel::IntAabb2 expected;
    };
    for (const Case& c : {Case{0, {4, 4, 11, 11}}, Case{-20, {-16, -16, -9, -9}}, Case{-7, {-4, -4, 3, 3}}}) {
        SCOPED_TRACE(c.offset);
        LevelDocument document("");
        ASSERT_EQ(document.NewLevel(2, 2, 2.0f), "");
        Layer& main = *document.GetMainLayer();
        ASSERT_EQ(main.SetTileLayerRect({c.offset, c.offset, c.offset + 19, c.offset + 19}), "");
        for (int y = 6; y <= 9; ++y)
            for (int x = 5; x <= 9; ++x)
                main.GetGrid()->GetCodeRow(y)[x * TileGrid::LayerCount + 1] = 0x010F;
        // A layer with nothing painted loses its grid; the main layer never does.
        document.InsertLayer(LevelDocument::MakeLayer("Empty"), 1);
        ASSERT_EQ(document.GetLayer(1)->SetTileLayerRect({0, 0, 9, 9}), "");

        document.ShrinkUnusedSpace();
        EXPECT_EQ(main.GetGridExtent(), c.expected);
        EXPECT_EQ(main.GetGrid()->GetCode(5 + c.offset - c.expected.min.x, 6 + c.offset - c.expected.min.y, 1), 0x010F);
        EXPECT_EQ(document.GetLayer(1)->GetGrid(), nullptr);
    }
    // A main layer with nothing painted keeps its grid.
    LevelDocument document("");
    ASSERT_EQ(document.NewLevel(8, 8, 2.0f), "");
    document.GetMainLayer()->GetGrid()->GetCodeRow(0)[0] = 0;
    document.ShrinkUnusedSpace();
    EXPECT_EQ(document.GetMainLayer()->GetGridExtent(), Qel::IntAabb2(0, 0, 7, 7));
}

TEST(LevelDocumentTest, ObjectsShowTheirVisualsWhileInTheLevel)
{
    LevelDocument document("");
    ASSERT_EQ(document.NewLevel(4, 4, 2.0f), "");
    auto* coin = new Coin;
    document.AddObject(coin);
    EXPECT_EQ(coin->GetParentScene(), &document.GetObjectVisuals());
    EXPECT_EQ(document.GetObjectVisuals().GetChildren().GetCount(), 1u);
    document.RemoveObject(coin);
    EXPECT_EQ(coin->GetParentScene(), nullptr);
    EXPECT_EQ(document.GetObjects().GetCount(), 0u);
    delete coin;
}

// The file places its graphics in level pixels and sizes them in game units: the editor holds them
// as the game does, in game units, and writes back the file's values.
TEST(LevelDocumentTest, GraphicsAreHeldAsTheGameHoldsThemAndWrittenBackAsTheFileHasThem)
{
    DemoLevels demo;
    const std::string level = "Data/Levels/Level01.vql";
    LevelDocument document(demo.data.HostPath(""));
    std::string message;
    ASSERT_TRUE(document.LoadLevel(level, message)) << message;
    // The same graphic as the game reads it.
    Qel::PlainBundle data(demo.data.HostPath(""));
    Qel::FileStream stream(level, Qel::ModeRead | Qel::ModeShareRead, data);
    Qel::ITextArchive archive(stream, level);
    std::unique_ptr<Qel::Object> file(Qel::ReadObject(archive));
    const auto* fileGraphics = Qel::DynamicCast<Qel::Scene>(file.get());
    ASSERT_NE(fileGraphics, nullptr);
    size_t compared = 0;
    for (size_t i = 0; i < document.GetLayerCount(); ++i) {
        const Qel::ActorCollection& held = document.GetLayer(i)->GetLevelGraphics()->GetChildren();
        const Qel::ActorCollection& read =
            static_cast<const Qel::Actor*>(fileGraphics->GetChildren().Get(uint32_t(i)))->GetChildren();
        ASSERT_EQ(held.GetCount(), read.GetCount());
        for (uint32_t k = 0; k < held.GetCount(); ++k) {
            const auto* graphic = Qel::DynamicCast<Qel::Graphic>(held.Get(k));
            const auto* original = Qel::DynamicCast<Qel::Graphic>(read.Get(k));
            ASSERT_NE(graphic, nullptr);
            ASSERT_NE(original, nullptr);
            EXPECT_EQ(graphic->GetPosition(), Pixels::ToGameUnits(original->GetPosition()));
            EXPECT_EQ(graphic->GetScale(), original->GetScale());
            ++compared;
        }
    }
    EXPECT_GT(compared, 10u);
    // Written back, the text is the file's (the round trip of every demo level checks each byte).
    const std::string text = WriteText(document);
    EXPECT_TRUE(text == demo.data.Read(level));
}

} // namespace
