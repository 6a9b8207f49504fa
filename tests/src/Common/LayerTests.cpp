// Parallax layers: the layer record of the level file with its tile-grid block, read and written
// back, records the reader refuses, the view of layers of different speeds, scales and offsets,
// the culling of level graphics, occlusion circles, and a small level's layers drawn headless.

#include "TileTestSupport.h"

#include "Support/SceneLibraries.h"

#include "src/Common/Debris.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"

#include "QelEngine/Common/LeafTestSupport.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using GameTest::RockColour;
using GameTest::RockSquare;
using Qel::Testing::Near;

namespace {

// Parses one record straight from the characters of text, with the length passed along instead of
// relying on a terminator. The name goes to Layer::Read so that error messages can say where the
// record came from: the death test looks for "File: level.vql" in them.
std::unique_ptr<Layer> ReadLayer(const std::string& text, const std::string& name = "level.vql")
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    auto layer = std::make_unique<Layer>();
    layer->Read(stream, name);
    return layer;
}

// The stream starts empty and grows as the layer is written. The string is built from the pointer
// and the stream's own size, so the comparison covers exactly the bytes written and needs no
// terminating zero.
std::string WriteLayer(const Layer& layer)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    layer.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// The debris window of the tuning variables, set for one test.
class DebrisWindow {
public:
    // The old values are copied into the members before the body overwrites the globals, so the
    // destructor can put them back. Swapping those steps would save the test's own values and leak
    // them into later tests.
    DebrisWindow(float width, float height)
        : m_width(g_vars.DebrisWindowWidth), m_height(g_vars.DebrisWindowHeight)
    {
        g_vars.DebrisWindowWidth = width;
        g_vars.DebrisWindowHeight = height;
    }
    // Runs when the test's scope ends, also when a failed ASSERT returns early, so g_vars is
    // restored on that path too.
    ~DebrisWindow()
    {
        g_vars.DebrisWindowWidth = m_width;
        g_vars.DebrisWindowHeight = m_height;
    }

private:
    float m_width, m_height;
};

// A level graphic that counts its updates.
class CountingGraphic : public Qel::Graphic {
public:
    void Update(int32_t timeMs) override
    {
        // Counted before the base class does its usual work, so the number tells whether the layer
        // passed its update down to this child at all.
        ++updates;
        Qel::Graphic::Update(timeMs);
    }
    int updates = 0;
};

} // namespace

// One record names nearly every field, and each value differs from what a bare record gives, so a
// field that is skipped or stored in the wrong place shows up.
TEST(LayerTest, ARecordSetsEveryFieldItNames)
{
    const std::unique_ptr<Layer> layer = ReadLayer(R"("Layer" {
	Name "Back"
	Locked true
	SpeedFactor 0.5
	GlobalScale 0.01
	Offset [ 5.00000 -2.00000 ]
	Color 0x80FF4020
	ObjectsColor 0x40FFFFFF
	DebrisCount 3
	DebrisSpeed [ 1.00000 2.00000 ]
	DebrisScale [ 0.50000 1.50000 ]
	DebrisSpin [ -10.00000 10.00000 ]
	DebrisAlpha [ 0.20000 0.40000 ]
	DebrisImage "Data\\Particles\\Dust.png"
}
)");
    EXPECT_EQ(layer->GetName(), "Back");
    EXPECT_FALSE(layer->IsMain());
    EXPECT_TRUE(layer->IsLocked());
    EXPECT_FLOAT_EQ(layer->GetSpeedFactor(), 0.5f);
    // The lower limit is applied while reading: the record says 0.01 and the layer holds 0.1.
    // SetView divides by this scale, as the view cases below show, so it must stay clear of zero.
    EXPECT_FLOAT_EQ(layer->GetGlobalScale(), 0.1f) << "held to 0.1 at least";
    EXPECT_EQ(layer->GetOffset(), Qel::Vector2(5.0f, -2.0f));
    // The layer's colour tints its level graphics, tiles and debris; the objects' colour its queue.
    EXPECT_EQ(layer->GetColor(), Qel::Color(0x80FF4020u));
    EXPECT_EQ(layer->GetLevelGraphics()->GetColor(), Qel::Color(0x80FF4020u));
    EXPECT_EQ(layer->GetTileRenderer()->GetColor(), Qel::Color(0x80FF4020u));
    EXPECT_EQ(layer->GetDebris()->GetColor(), Qel::Color(0x80FF4020u));
    EXPECT_EQ(layer->GetObjectsColor(), Qel::Color(0x40FFFFFFu));
    EXPECT_EQ(layer->GetGameObjects()->GetColor(), Qel::Color(0x40FFFFFFu));
    const Debris& debris = *layer->GetDebris();
    EXPECT_EQ(debris.GetCount(), 3);
    EXPECT_EQ(debris.GetSpeed(), Range(1.0f, 2.0f));
    EXPECT_EQ(debris.GetScale(), Range(0.5f, 1.5f));
    EXPECT_EQ(debris.GetSpin(), Range(-10.0f, 10.0f));
    EXPECT_EQ(debris.GetAlpha(), Range(0.2f, 0.4f));
    EXPECT_EQ(debris.GetTexturePath(), "Data\\Particles\\Dust.png");
    EXPECT_EQ(layer->GetGrid(), nullptr);
    // Without a grid the extent is all zeros. A grid of one cell at the origin would give the same
    // box, because its upper corner is the last cell itself, so test GetGrid() for null to tell
    // the two apart.
    EXPECT_EQ(layer->GetGridExtent(), Qel::IntAabb2(0, 0, 0, 0));
}

// Fields are applied in the order they stand. Once Main true has been read, later SpeedFactor,
// GlobalScale and Offset values are set aside; values read before it stay. The first two cases
// hold the same fields in opposite order and so end with speed 1 and speed 0.5.
TEST(LayerTest, AMainLayerKeepsItsPlaceOnceTheRecordMadeItMain)
{
    struct Case {
        const char* fields;
        bool main;
        float speedFactor, globalScale;
        Qel::Vector2 offset;
    } const cases[] = {
        {"Main true SpeedFactor 0.5 GlobalScale 3 Offset [ 1 2 ]", true, 1.0f, 1.0f, {0.0f, 0.0f}},
        {"SpeedFactor 0.5 GlobalScale 3 Offset [ 1 2 ] Main true", true, 0.5f, 3.0f, {1.0f, 2.0f}},
        {"Main false SpeedFactor 0.5", false, 0.5f, 1.0f, {0.0f, 0.0f}},
        {"", false, 1.0f, 1.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const std::unique_ptr<Layer> layer = ReadLayer(std::string("\"Layer\" { ") + c.fields + " }");
        EXPECT_EQ(layer->IsMain(), c.main);
        EXPECT_FLOAT_EQ(layer->GetSpeedFactor(), c.speedFactor);
        EXPECT_FLOAT_EQ(layer->GetGlobalScale(), c.globalScale);
        EXPECT_EQ(layer->GetOffset(), c.offset);
    }
}

// HasTileLayer true tells the reader that a grid block comes after the record's closing brace.
// Reading must stop exactly at the end of that block, as the next layer is read from the same
// stream.
TEST(LayerTest, TheTileGridBlockFollowsTheRecord)
{
    // As in a level file: two layers in a list, comments and blank lines before a block.
    const std::string text = "[\n"
                             "\"Layer\" {\n\tName \"Main\"\n\tMain true\n\tHasTileLayer true\n}\n"
                             "# the block\n\n"
                             "2 x 2 x 0.500000 (ofs 3 x -1)\n10F\n\n\n103\n1\n1\n0\n0\n"
                             "\"Layer\" {\n\tName \"Front\"\n}\n"
                             "]\n";
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    // Steps over the list's opening bracket and its newline, two characters, because Layer::Read
    // expects to start at a record.
    stream.Seek(2, Qel::Stream::FromStart);
    Layer main;
    main.Read(stream, "level.vql");
    Layer front;
    // No seek in between: this read succeeds because the first one consumed its comment, blank
    // lines and whole grid block and nothing of the next record.
    front.Read(stream, "level.vql");
    EXPECT_EQ(front.GetName(), "Front");

    const TileGrid* grid = main.GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCode(0, 0, 0), 0x10F);
    EXPECT_EQ(grid->GetCode(1, 1, 0), 0x103);
    // The extent is the offset from the header up to and including the last cell: 3 + 2 - 1 = 4
    // across and -1 + 2 - 1 = 0 down.
    EXPECT_EQ(main.GetGridExtent(), Qel::IntAabb2(3, -1, 4, 0));
    EXPECT_EQ(main.GetTileRenderer()->GetGrid(), grid);
    EXPECT_FLOAT_EQ(main.GetTileRenderer()->GetCellSize(), 0.5f);
    EXPECT_EQ(front.GetGrid(), nullptr);
    // A layer without a block leaves its tile renderer at the default cell size; the 0.5 of the
    // first layer came from the third number of its header.
    EXPECT_FLOAT_EQ(front.GetTileRenderer()->GetCellSize(), 256.0f);
}

TEST(LayerDeathTest, RecordsTheReaderCannotTakeAreFatal)
{
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"\"Scene\" { }", "Layer class name mismatch.+File: level.vql"},
        // An unknown field's value would be taken for the next field names.
        {"\"Layer\" {\n\tName \"A\"\n\tDepth [ 1 2 ]\n\tMain true\n}",
         "Unknown field or collection: Depth in Layer.+File: level.vql, line 3"},
        {"\"Layer\" {\n\tHasTileLayer true\n}\n2 x 1\n\n\n100\n0\n", R"(not "100"\s+File: level.vql, line 7)"},
        {"\"Layer\" {\n\tHasTileLayer true\n}\n", "The data ends where a tile grid.s header .* was expected\\s+File: level.vql, at the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // EXPECT_DEATH runs the statement in a child process and matches the message as a regular
        // expression against its error output, so the loop goes on after each fatal error.
        EXPECT_DEATH(ReadLayer(c.text), c.message);
    }
}

// Each record must already be in the writer's form: fields in its order, floats with five
// decimals, backslashes doubled, defaults left out. A new field that is written needs its place in
// the long record here.
TEST(LayerTest, RecordsAsTheWriterWritesThemReadBackByteForByte)
{
    const char* const records[] = {
        "\"Layer\" {\n}\n",
        "\"Layer\" {\n\tName \"Back\"\n}\n",
        "\"Layer\" {\n"
        "\tName \"Everything\"\n"
        "\tLocked true\n"
        "\tSpeedFactor 0.25000\n"
        "\tGlobalScale 2.00000\n"
        "\tOffset [ 0.00100 -3.50000 ]\n"
        "\tColor 0x80FF4020\n"
        "\tObjectsColor 0x40FFFFFF\n"
        "\tDebrisCount 12\n"
        "\tDebrisSpeed [ 1.00000 2.00000 ]\n"
        "\tDebrisScale [ 0.50000 1.50000 ]\n"
        "\tDebrisSpin [ -10.00000 10.00000 ]\n"
        "\tDebrisAlpha [ 0.20000 0.40000 ]\n"
        "\tDebrisImage \"Data\\\\Particles\\\\Plankton_01.png\"\n"
        "}\n",
        "\"Layer\" {\n"
        "\tName \"Main\"\n"
        "\tMain true\n"
        "\tHasTileLayer true\n"
        "}\n"
        "2 x 2 x 0.500000 (ofs 3 x -1)\n10F\n\n\n103 20C\n1\n1\n0\n0\n",
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        // The temporary layer lives until the end of the whole expression, so it is still there
        // while WriteLayer uses it. One side is a std::string, so the texts are compared and not
        // the pointers.
        EXPECT_EQ(WriteLayer(*ReadLayer(record)), record);
    }
}

// A value is judged as it would stand in the file and not by exact equality, so that a layer read
// and saved again does not gain fields.
TEST(LayerTest, TheWriterLeavesOutWhatEqualsTheDefaults)
{
    Layer layer;
    // The default picture of a new editor layer is written only while debris use it.
    layer.GetDebris()->SetTexturePath(Layer::DefaultDebrisImage);
    // This would print as 0.00050, unlike the default's text, and is still left out: an offset has
    // a threshold of its own. The 0.001 set further down is large enough to be written.
    layer.SetOffset({0.0005f, 0.0f});
    // Values written as their default's text would read back as the default.
    layer.SetSpeedFactor(1.000001f);
    // Both ends print as 0.20000, the text of the default range, so DebrisSpeed is left out as
    // well.
    layer.GetDebris()->SetSpeed({0.2000001f, 0.2f});
    EXPECT_EQ(WriteLayer(layer), "\"Layer\" {\n}\n");
    layer.SetSpeedFactor(1.0f);
    layer.GetDebris()->SetCount(3);
    layer.SetOffset({0.001f, 0.0f});
    EXPECT_EQ(WriteLayer(layer), "\"Layer\" {\n"
                                 "\tOffset [ 0.00100 0.00000 ]\n"
                                 "\tDebrisCount 3\n"
                                 "\tDebrisImage \"Data\\\\Particles\\\\Plankton_01.png\"\n"
                                 "}\n");

    // The reader sets a main layer's parallax aside: the writer leaves it out.
    Layer main;
    // SetMain does not reset or lock the other values, and the setters after it still take effect
    // in memory. It is the writer that drops them for a main layer, in step with the reader.
    main.SetMain(true);
    main.SetSpeedFactor(0.5f);
    main.SetGlobalScale(2.0f);
    main.SetOffset({3.0f, 0.0f});
    EXPECT_EQ(WriteLayer(main), "\"Layer\" {\n\tMain true\n}\n");
}

// The centre of the bounds is (camera * speed - offset) / scale, and the size is the view's size /
// scale. In the last case x gives (100 * 2 - 10) / 0.5 = 380 and a half width of 16 / 0.5 = 32, so
// 348 to 412. With scaleBySpeed the size is also multiplied by the speed: 32 * 0.5 = 16 wide, from
// 42 to 58.
TEST(LayerTest, LayersFollowTheCameraAtTheirSpeedAndScale)
{
    DebrisWindow window(40.0f, 30.0f);
    struct Case {
        const char* what;
        float speedFactor, globalScale;
        Qel::Vector2 offset;
        bool scaleBySpeed;
        Qel::Aabb2 bounds;
    } const cases[] = {
        {"main", 1.0f, 1.0f, {0, 0}, false, {84, 38, 116, 62}},
        {"half speed", 0.5f, 1.0f, {0, 0}, false, {34, 13, 66, 37}},
        {"twice as large", 1.0f, 2.0f, {0, 0}, false, {42, 19, 58, 31}},
        {"view scaled by speed", 0.5f, 1.0f, {0, 0}, true, {42, 19, 58, 31}},
        {"all three", 2.0f, 0.5f, {10, -4}, false, {348, 184, 412, 232}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer layer;
        layer.SetSpeedFactor(c.speedFactor);
        layer.SetGlobalScale(c.globalScale);
        layer.SetOffset(c.offset);
        layer.SetView(100.0f, 50.0f, 32.0f, 24.0f, c.scaleBySpeed);
        EXPECT_EQ(layer.GetBounds(), c.bounds);
        // The debris window is centred on the view, in the layer's own units.
        const float k = 1.0f / c.globalScale;
        EXPECT_EQ(layer.GetDebris()->GetArea().GetCenter(), c.bounds.GetCenter());
        // The window shrinks with the layer's scale but not with scaleBySpeed: in the fourth case
        // the view is halved and the window stays 40 wide.
        EXPECT_FLOAT_EQ(layer.GetDebris()->GetArea().GetWidth(), 40.0f * k);
        EXPECT_FLOAT_EQ(layer.GetDebris()->GetArea().GetHeight(), 30.0f * k);
    }

    // A layer that does not move with the camera shows the same box wherever the camera is.
    Layer fixed;
    fixed.SetSpeedFactor(0.0f);
    fixed.SetOffset({5.0f, 0.0f});
    for (Qel::Vector2 camera : {Qel::Vector2(0, 0), Qel::Vector2(-300, 1000)}) {
        fixed.SetView(camera.x, camera.y, 32.0f, 24.0f, false);
        // With speed 0 the camera drops out and the offset alone places the box: its centre is at
        // -5, so x runs from -5 - 16 = -21 to -5 + 16 = 11.
        EXPECT_EQ(fixed.GetBounds(), Qel::Aabb2(-21, -12, 11, 12));
    }
    // The tiles to draw are the cells of the view, a quarter unit beyond it.
    fixed.GetTileRenderer()->SetCellSize(4.0f);
    fixed.SetView(0.0f, 0.0f, 32.0f, 24.0f, false);
    // The lower edge is rounded down and the upper edge up. Down the view, -12.25 / 4 = -3.06
    // gives -4 and 12.25 / 4 = 3.06 gives 4; without the quarter unit both would fall on the cell
    // edges at -3 and 3.
    EXPECT_EQ(fixed.GetTileRenderer()->GetVisibleCells(), Qel::IntAabb2(-6, -4, 3, 4));
}

// SetView decides what is culled and marks it in the child's tag: 0 for in view, index + 1 for
// culled. Update then passes over the marked children, so SetView has to come first in a frame.
TEST(LayerTest, LevelGraphicsOutOfViewAreNeitherUpdatedNorDrawn)
{
    DebrisWindow window(0.0f, 0.0f);
    Layer layer;
    Qel::ActorCollection& graphics = layer.GetLevelGraphics()->GetChildren();
    auto* near = new CountingGraphic;
    near->SetSize({2, 2});
    auto* far = new CountingGraphic;
    far->SetPosition({100, 0});
    far->SetSize({2, 2});
    graphics.Add(near);
    graphics.Add(far);

    layer.SetView(0.0f, 0.0f, 20.0f, 20.0f, false);
    EXPECT_EQ(graphics.GetTag(0), 0);
    EXPECT_EQ(graphics.GetTag(1), 2) << "culled: its index + 1";
    layer.Update(16);
    EXPECT_EQ(near->updates, 1);
    EXPECT_EQ(far->updates, 0);

    // A culled graphic that moves keeps the bounds it had: it comes back only where it left.
    far->SetPosition({-100, 0});
    // The graphic now stands in the middle of this view but stays culled, because the test uses
    // its old box around x = 100. Moving the view back there frees it, and the next Update reaches
    // it again.
    layer.SetView(-100.0f, 0.0f, 20.0f, 20.0f, false);
    EXPECT_EQ(graphics.GetTag(1), 2);
    layer.SetView(100.0f, 0.0f, 20.0f, 20.0f, false);
    EXPECT_EQ(graphics.GetTag(1), 0);
    EXPECT_EQ(graphics.GetTag(0), 1);
    layer.Update(16);
    EXPECT_EQ(far->updates, 1);
    EXPECT_EQ(near->updates, 1);
    // Touching the view counts as inside.
    layer.SetView(-1.0f - 10.0f, 0.0f, 20.0f, 20.0f, false);
    EXPECT_EQ(graphics.GetTag(0), 1) << "its last bounds were cached while culled";
    // This view is (2, 2)-(22, 22). It meets the graphic's box, (0, 0)-(2, 2), in a single corner,
    // and that is enough to bring it back.
    layer.SetView(12.0f, 12.0f, 20.0f, 20.0f, false);
    EXPECT_EQ(graphics.GetTag(0), 0);
}

// Which circles register depends on where they hang: the one under the level graphics is found,
// the one added straight to the layer is not. The list holds plain pointers to the circles and is
// filled during Update.
TEST(LayerTest, OcclusionCirclesRegisterOnlyAmongTheLevelGraphics)
{
    Layer layer;
    auto* inGraphics = new OcclusionCircle;
    layer.GetLevelGraphics()->GetChildren().Add(inGraphics);
    auto* direct = new OcclusionCircle;
    layer.GetChildren().Add(direct);
    layer.Update(16);
    ASSERT_EQ(layer.GetOccluders().size(), 1u);
    EXPECT_EQ(layer.GetOccluders()[0], inGraphics);
    // Every update gathers them again.
    layer.Update(16);
    // Still one after a second update: the list is emptied before it is filled. Without that the
    // same circle would be listed twice.
    EXPECT_EQ(layer.GetOccluders().size(), 1u);

    EXPECT_EQ(inGraphics->GetSize(), Qel::Vector2(4096, 4096));
    EXPECT_EQ(inGraphics->GetPivot(), Qel::Vector2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(inGraphics->GetOcclusionRadius(), 2.0f);
    inGraphics->SetRadius(0.5f);
    EXPECT_EQ(inGraphics->GetSize(), Qel::Vector2(256, 256));
    inGraphics->SetIgnoreLayers(" Back , Far Away,Front ");
    // Names are split at commas and trimmed at both ends, while a space inside a name is kept, as
    // in "Far Away".
    EXPECT_EQ(inGraphics->GetIgnoredLayers(), (std::vector<std::string>{"Back", "Far Away", "Front"}));
    inGraphics->SetIgnoreLayers("");
    EXPECT_TRUE(inGraphics->GetIgnoredLayers().empty());
}

TEST(LayerTest, AnOcclusionCircleLooksLikeItsEffectAtItsOwnSize)
{
    // Declared before the circle, so the libraries are in place when its constructor runs and are
    // taken down after it is gone.
    GameTest::SceneLibraryScope libraries;
    OcclusionCircle circle;
    EXPECT_EQ(circle.GetTexturePath(), "Circle.png");
    EXPECT_EQ(circle.GetColor(), Qel::Color(0x80FFFFFFu));
    EXPECT_EQ(circle.GetBlendMode(), Qel::BlendMode::Modulate);
    EXPECT_EQ(circle.GetScale(), Qel::Vector2(1.0f, 1.0f));
    EXPECT_EQ(circle.GetPivot(), Qel::Vector2(0.5f, 0.5f));
    EXPECT_EQ(circle.GetSize(), Qel::Vector2(4096.0f, 4096.0f));
}

namespace {

// A small level of two layers on the headless device: 32 x 32 pixels show the camera's view of
// 32 x 32 units around (16, 16).
class LayerDrawingGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        // The base sets up the device and the place for files first; the tilesets and the three
        // small pictures written next build on it.
        LeafTest::SetUp();
        tilesets.emplace();
        for (auto [name, colour] : {std::pair{"Object.png", kObject}, {"Graphic.png", kGraphic}, {"Speck.png", kSpeck}})
            WritePng(name, 2, 2, std::vector<uint32_t>(4, colour));
    }

    void TearDown() override
    {
        // The reverse of SetUp: the level goes while the tilesets and the device its layers draw
        // with still exist.
        level.reset();
        tilesets.reset();
        LeafTest::TearDown();
    }

    static Qel::Image* MakeImage(const char* texture, Qel::Vector2 position, Qel::Vector2 size)
    {
        auto* image = new Qel::Image;
        image->SetTexturePath(texture);
        image->SetPosition(position);
        image->SetSize(size);
        return image;
    }

    // Plays one whole frame in the order the parts need: SetView settles the bounds and the
    // culling, Sort orders the queued objects, Update works on what is in view, then the level is
    // drawn. Both main and back must be set, as neither is checked for null.
    const std::vector<uint32_t>& Frame()
    {
        for (Layer* layer : {main, back})
            layer->SetView(16.0f, 16.0f, 32.0f, 32.0f, false);
        main->GetGameObjects()->Sort();
        level->Update(16);
        return DrawFrame(*level);
    }

    static constexpr uint32_t kObject = 0xFF2040F0u;
    static constexpr uint32_t kGraphic = 0xFF20F040u;
    static constexpr uint32_t kSpeck = 0xFFF0F0F0u;

    std::optional<GameTest::TilesetScope> tilesets;
    std::unique_ptr<Qel::Scene> level;
    Layer* main = nullptr;
    Layer* back = nullptr;
};

} // namespace

// Every place where two kinds of content overlap has its own colour on top, so a single frame
// proves the order. Drawing the level's children from last to first puts the front layer over the
// back one.
TEST_F(LayerDrawingGlTest, LayersDrawTilesThenObjectsThenGraphicsThenDebris)
{
    DebrisWindow window(0.001f, 0.001f);
    level = std::make_unique<Qel::Scene>();
    // In file order: the front layer first, drawn last.
    main = ReadLayer("\"Layer\" { Name \"Main\" Main true HasTileLayer true }\n" +
                     GameTest::GridBlock(4, 4, 8.0f, 0, 0, {"", "10F", "10F", "10F", "", "", "10F"}))
               .release();
    back = ReadLayer("\"Layer\" { Name \"Back\" SpeedFactor 0.5 HasTileLayer true }\n" +
                     GameTest::GridBlock(2, 2, 8.0f, 0, 0, {"103", "", "", "10F"}))
               .release();
    level->GetChildren().Add(main);
    level->GetChildren().Add(back);

    // An object over the tiles of cells (1, 0) and (2, 0), a level graphic over the object in
    // cell (2, 0) and the tile of cell (3, 0).
    std::unique_ptr<Qel::Image> object(MakeImage("Object.png", {8, 0}, {16, 8}));
    // The queue is given a plain pointer and the test keeps the ownership, unlike the level
    // graphic on the next line, which is handed over to its collection.
    main->GetGameObjects()->Add(object.get(), 2);
    main->GetLevelGraphics()->GetChildren().Add(MakeImage("Graphic.png", {16, 0}, {16, 8}));

    const std::vector<uint32_t>& frame = Frame();
    // Samples the middle pixel of an 8 x 8 screen cell, away from edges where filtering could mix
    // colours. Cell (2, 1) is pixel (20, 12).
    auto cell = [&](int x, int y) { return At(frame, x * 8 + 4, y * 8 + 4); };
    EXPECT_EQ(cell(0, 0), 0xFF000000u);
    EXPECT_TRUE(Near(cell(1, 0), kObject)) << "the object over the tile";
    EXPECT_TRUE(Near(cell(2, 0), kGraphic)) << "the level graphic over object and tile";
    EXPECT_TRUE(Near(cell(3, 0), kGraphic));
    EXPECT_TRUE(Near(cell(2, 1), RockColour(RockSquare(15, 0))));
    // The back layer moves at half speed: its view is (-8, -8)-(24, 24), so its cell (0, 0)
    // shows at pixels 8..16, behind the main layer, and its cell (1, 1) at 16..24.
    EXPECT_TRUE(Near(cell(1, 1), RockColour(RockSquare(3, 0))));
    // The same code as in the main layer's cell (2, 1) gives the same rock square; here it shows
    // through because the main layer has no tile at this place.
    EXPECT_TRUE(Near(cell(2, 2), RockColour(RockSquare(15, 0))));
    EXPECT_EQ(cell(0, 1), 0xFF000000u);
    EXPECT_EQ(cell(3, 3), 0xFF000000u);

    // A speck four times the view's size, in the middle of its tiny window, covers everything.
    Debris& debris = *main->GetDebris();
    debris.SetTexturePath("Speck.png");
    debris.SetSpeed({0.0f, 0.0f});
    debris.SetScale({8192.0f, 8192.0f});
    debris.SetCount(1);
    const std::vector<uint32_t>& covered = Frame();
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {1, 1}, {3, 3}})
        EXPECT_TRUE(Near(At(covered, x * 8 + 4, y * 8 + 4), kSpeck)) << x << ", " << y;
}

// RenderRegion is called directly, outside the level's normal drawing, so the test does by hand
// what DrawFrame otherwise does around it: resources, frame, clearing and projection.
TEST_F(LayerDrawingGlTest, RegionDrawingTakesTheTilesAndPlainImagesInTheBox)
{
    DebrisWindow window(0.0f, 0.0f);
    level = std::make_unique<Qel::Scene>();
    main = ReadLayer("\"Layer\" { Main true HasTileLayer true }\n" + GameTest::GridBlock(4, 4, 8.0f, 0, 0, {"10F", "10F", "10F", "10F"}))
               .release();
    // Left empty, but needed: Frame() sets the view of both layers.
    back = new Layer;
    level->GetChildren().Add(main);
    level->GetChildren().Add(back);
    Qel::ActorCollection& graphics = main->GetLevelGraphics()->GetChildren();
    graphics.Add(MakeImage("Graphic.png", {0, 8}, {32, 8}));
    // Only plain images: not a scene holding one.
    auto* scene = new Qel::Scene;
    scene->GetChildren().Add(MakeImage("Graphic.png", {0, 16}, {32, 8}));
    graphics.Add(scene);
    // Its picture is not used. It brings views and world states up to date, which the region
    // drawing below takes from the tile renderer.
    Frame();

    // The box (9, 1)-(14, 20): tile cells 1 and 2 of the first row, the image's row.
    main->AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(0xFF000000u);
    // 32 units on 32 pixels, so that one unit is one pixel and the box can be read directly as
    // pixel positions.
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(32, 32));
    main->RenderRegion(main->GetTileRenderer()->GetWorldRenderState(), {9.0f, 1.0f, 14.0f, 20.0f});
    renderer.EndRenderFrame();
    main->ReleaseResources();
    const std::vector<uint32_t>& frame = host.frames.back();
    auto cell = [&](int x, int y) { return At(frame, x * 8 + 4, y * 8 + 4); };
    EXPECT_EQ(cell(0, 0), 0xFF000000u);
    EXPECT_TRUE(Near(cell(1, 0), RockColour(RockSquare(15, 0))));
    // The box ends at x = 14, inside cell 1, yet cell 2 is drawn: 14 / 8 = 1.75 is rounded up and
    // that cell is included. Cells 0 and 3 stay black.
    EXPECT_TRUE(Near(cell(2, 0), RockColour(RockSquare(15, 0))));
    EXPECT_EQ(cell(3, 0), 0xFF000000u);
    EXPECT_TRUE(Near(cell(0, 1), kGraphic)) << "the whole image, as it lies partly in the box";
    // The nested scene's image covers y 16 to 24 and so reaches into the box, which ends at 20. It
    // stays black because the children are not searched for images further down.
    EXPECT_EQ(cell(0, 2), 0xFF000000u);
}
