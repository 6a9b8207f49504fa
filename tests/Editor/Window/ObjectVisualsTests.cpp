// The objects' looks: copies of the actors of the game's scene files, read through one cache, and
// the setters that change them. The scene files here are small stand-ins whose actors carry marks
// (names, scales, colours) that show which actor was copied and what the setters did to it.

#include "Editor/Common/AreaTrigger.h"
#include "Editor/Common/Coin.h"
#include "Editor/Common/Crab.h"
#include "Editor/Common/Crusher.h"
#include "Editor/Common/ElectricEel.h"
#include "Editor/Common/FishSchool.h"
#include "Editor/Common/Geyser.h"
#include "Editor/Common/Jellyfish.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/Light.h"
#include "Editor/Common/LostLure.h"
#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PlaceholderVisual.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/PlainObjects.h"
#include "Editor/Common/SceneCache.h"
#include "Editor/Common/SeaHog.h"
#include "Editor/Common/SeaSerpent.h"
#include "Editor/Common/Tentacle.h"
#include "Editor/Common/ToxicJunk.h"
#include "Editor/Window/EditorWindow.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"
#include "src/Common/TileGrid.h"

#include "tests/Editor/Common/EditorObjectText.h"
#include "tests/Editor/Window/WindowTestSupport.h"
#include "tests/Support/DemoData.h"
#include "tests/Support/VectorNear.h"
#include "tests/src/Common/DamagedLevelFiles.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/FrameTimer.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using EditorTest::WriteText;

std::string PngOf(int width, int height)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 200, 40);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

template <class T = Qel::Graphic>
T* Add(Qel::Actor& parent, const std::string& name, Qel::Vector2 scale = {1.0f, 1.0f})
{
    auto* actor = new T();
    actor->SetName(name);
    actor->SetScale(scale);
    parent.GetChildren().Add(actor);
    return actor;
}

class ObjectVisualsGlTest : public EditorWindowTest::WindowFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        WriteLibraries();
        data.Write(ObjectVisuals::BulbImage, PngOf(40, 20));
        data.Write(ObjectVisuals::TargetImage, PngOf(30, 30));
        // Mounts are never undone: the folder mounted stays behind empty, after the test.
        Qel::BundleSystem::Instance().MountPlainBundle(data.Path());
        visuals.emplace(scenes);
        inUse.emplace(*visuals);
    }

    void TearDown() override
    {
        inUse.reset();
        WindowFixture::TearDown();
    }

    void WriteLibraries()
    {
        Qel::Scene characters;
        Add(characters, "Chaser");
        Add<Qel::Scene>(characters, "Crab");
        Add(*characters.GetChildren().Get(1), "Question");
        for (const char* name : {"SeaSerpent", "SeaSerpentPart", "SeaSerpentTail", "SeaHogCannonTop", "SeaHog",
                                 "SeaHogCannonBottom", "SchoolOfFish"})
            Add(characters, name);
        // A scene whose picture's colour is animated, from another colour than the one it holds.
        const std::string fireFly = "\"Qel::Scene\" {\n"
                                    "\tName \"FireFly\"\n"
                                    "\tActors [\n"
                                    "\t\t\"Qel::Graphic\" {\n"
                                    "\t\t\tName \"Body\"\n"
                                    "\t\t\tAnimators [\n"
                                    "\t\t\t\t\"Qel::TypedAnimator<Qel::Color>\" {\n"
                                    "\t\t\t\t\tProperty \"Color@Qel::Graphic\"\n"
                                    "\t\t\t\t\tFrames [ 0 10 ]\n"
                                    "\t\t\t\t\tAttributes [ 0 0 ]\n"
                                    "\t\t\t\t\tKeys [ 0xFF2A3040 0xFF505A70 ]\n"
                                    "\t\t\t\t}\n"
                                    "\t\t\t]\n"
                                    "\t\t}\n"
                                    "\t]\n"
                                    "}\n";
        Qel::MemoryStream stream(fireFly.data(), int32_t(fireFly.size()), 0);
        Qel::ITextArchive archive(stream, "FireFly");
        auto* scene = Qel::DynamicCast<Qel::Actor>(Qel::ReadObject(archive));
        ASSERT_NE(scene, nullptr);
        characters.GetChildren().Add(scene);
        Add(characters, "Eel", {2.0f, 3.0f});
        Add(characters, "Jellyfish", {0.5f, 0.25f});
        Add(characters, "TentaclePlant", {0.7f, 0.7f})->SetRotation(15.0f);
        data.Write(ObjectVisuals::Characters, WriteText(characters));

        // Some actors deeper down: they are found wherever they are.
        Qel::Scene items;
        auto* props = Add<Qel::Scene>(items, "Props");
        Add(*props, "Coin");
        Add(*props, "Crusher");
        Add(*props, "HammerFish");
        Add(*Add<Qel::Scene>(*props, "CoralBarb"), "CoralBarb");
        for (const char* name : {"Crystal02", "CoralBarb03", "CoralBarb04", "Barrel1", "Barrel2", "Wheel1", "Wheel2"})
            Add(items, name);
        auto* trigger = Add(items, "AreaTrigger");
        trigger->SetColor(0xFF123456u);
        trigger->SetSize({10.0f, 10.0f});
        data.Write(ObjectVisuals::Items, WriteText(items));

        Qel::Scene effects;
        Add(effects, "DefaultLight")->SetVisible(false);
        data.Write(ObjectVisuals::Effects, WriteText(effects));
    }

    QelTest::TempFolder data;
    SceneCache scenes;
    std::optional<ObjectVisuals> visuals;
    std::optional<ObjectVisuals::Scope> inUse;
};

// An object's look against its scene file's pixels: the visual is drawn among game units.
Qel::Vector2 PixelScale(const Qel::Graphic* visual)
{
    return Pixels::FromGameUnits(visual->GetScale());
}

TEST_F(ObjectVisualsGlTest, CreaturesAreTheirActorsScaledByTheirRadius)
{
    Chaser chaser;
    ASSERT_NE(chaser.GetVisual(), nullptr);
    EXPECT_EQ(chaser.GetVisual()->GetName(), "Chaser");
    EXPECT_VEC(PixelScale(chaser.GetVisual()), 0.37f / 0.29f, 0.37f / 0.29f, 1e-5f);
    chaser.SetRadius(0.29f);
    EXPECT_VEC(PixelScale(chaser.GetVisual()), 1.0f, 1.0f, 1e-6f);

    // Copies are the object's own: changing one leaves the others and the cache alone.
    Chaser other;
    EXPECT_NE(other.GetVisual(), chaser.GetVisual());
    EXPECT_VEC(PixelScale(other.GetVisual()), 0.37f / 0.29f, 0.37f / 0.29f, 1e-5f);

    // The sea hog's three actors turn together, upright at its default rotation.
    SeaHog hog;
    ASSERT_EQ(hog.GetVisual()->GetChildren().GetCount(), 3u);
    EXPECT_EQ(hog.GetVisual()->GetChildren().Get(1)->GetName(), "SeaHog");
    EXPECT_FLOAT_EQ(hog.GetVisual()->GetRotation(), 0.0f);
    hog.SetRotation(45.0f);
    EXPECT_FLOAT_EQ(hog.GetVisual()->GetRotation(), 135.0f);
    hog.SetRadius(0.7f);
    EXPECT_VEC(PixelScale(hog.GetVisual()), 2.0f, 2.0f, 1e-5f);
}

// Puts a crab in the middle of cell (column, row) of the level's main grid.
void PlaceInCell(Crab& crab, const LevelDocument& level, int column, int row)
{
    const Layer* layer = level.GetMainLayer();
    const TileGrid* grid = layer->GetGrid();
    const float cell = layer->GetTileSize();
    crab.SetPosition({(float(column + grid->GetOffsetX()) + 0.5f) * cell, (float(row + grid->GetOffsetY()) + 0.5f) * cell});
}

TEST_F(ObjectVisualsGlTest, ACrabTurnsAwayFromTheWallOfItsCell)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> codes; // on tile layers 0, 1, ...
        float rotation;
        bool question;
    };
    const Case cases[] = {
        {"no tiles", {}, 0.0f, true},
        {"shapes 2 and 8 on two tile layers", {0x0102, 0x0308}, 270.0f, false},
        {"shape 10", {0x010A}, 270.0f, false},
        {"shape 5", {0x0105}, 90.0f, false},
        {"shape 3", {0x0203}, 180.0f, false},
        {"shape 12", {0x010C}, 0.0f, false},
        {"a full cell", {0x010F}, 0.0f, true},
        {"a shape without a tileset counts for nothing", {0x0005, 0x010A}, 270.0f, false},
        {"variant bits are not shape bits", {0x01FA}, 270.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelDocument level(data.Path());
        ASSERT_EQ(level.NewLevel(8, 8, 2.0f), "");
        TileGrid* grid = level.GetMainLayer()->GetGrid();
        ASSERT_NE(grid, nullptr);
        for (size_t i = 0; i < c.codes.size(); ++i)
            grid->GetCodeRow(3)[2 * TileGrid::LayerCount + int(i)] = c.codes[i];

        auto* crab = new Crab();
        PlaceInCell(*crab, level, 2, 3);
        Qel::Graphic* question = Qel::DynamicCast<Qel::Graphic>(crab->GetVisual()->FindChild("Question", false));
        ASSERT_NE(question, nullptr);
        // Outside a level it is off any wall.
        EXPECT_FLOAT_EQ(crab->GetVisual()->GetRotation(), 0.0f);
        EXPECT_TRUE(question->GetVisible());

        level.AddObject(crab);
        EXPECT_FLOAT_EQ(crab->GetVisual()->GetRotation(), c.rotation);
        EXPECT_EQ(question->GetVisible(), c.question);
        // A neighbouring cell has no tiles.
        PlaceInCell(*crab, level, 1, 3);
        EXPECT_FLOAT_EQ(crab->GetVisual()->GetRotation(), 0.0f);
        EXPECT_TRUE(question->GetVisible());
        PlaceInCell(*crab, level, 2, 3);
        // Leaving the level puts it off any wall.
        level.RemoveObject(crab);
        EXPECT_FLOAT_EQ(crab->GetVisual()->GetRotation(), 0.0f);
        EXPECT_TRUE(question->GetVisible());
        delete crab;
    }
}

TEST_F(ObjectVisualsGlTest, ACrabLooksUpNoCellItCannotFind)
{
    LevelDocument level(data.Path());
    ASSERT_EQ(level.NewLevel(8, 8, 2.0f), "");
    Layer* layer = level.GetMainLayer();
    layer->GetGrid()->GetCodeRow(3)[2 * TileGrid::LayerCount] = 0x010A;
    auto* crab = new Crab();
    level.AddObject(crab);

    // Far outside the grid, on either side.
    for (const Qel::Vector2 far : {Qel::Vector2(1e9f, 1e9f), Qel::Vector2(-1e9f, 5.0f), Qel::Vector2(5.0f, -1e30f)}) {
        crab->SetPosition(far);
        EXPECT_EQ(crab->GetEdgeMask(), 0);
    }
    PlaceInCell(*crab, level, 2, 3);
    EXPECT_EQ(crab->GetEdgeMask(), 10);
    // A layer of no scale has no cells.
    layer->SetGlobalScale(0.0f);
    crab->OnMoved();
    EXPECT_EQ(crab->GetEdgeMask(), 0);
    EXPECT_FLOAT_EQ(crab->GetVisual()->GetRotation(), 0.0f);
    layer->SetGlobalScale(1.0f);

    // Without its question mark the crab keeps rotation 0.
    Qel::Actor* question = crab->GetVisual()->FindChild("Question", false);
    crab->GetVisual()->GetChildren().Erase(question);
    crab->OnMoved();
    EXPECT_EQ(crab->GetEdgeMask(), 10);
    EXPECT_FLOAT_EQ(crab->GetVisual()->GetRotation(), 0.0f);
    level.RemoveObject(crab);
    delete crab;
}

TEST_F(ObjectVisualsGlTest, CrusherKindsSwapTheActorAndHoldTheDistance)
{
    struct Case {
        int kind;
        bool horizontal;
        float distance;
        const char* actor; // null: the kind keeps the visual before it, a new crusher's "HammerFish"
        float distanceAfter;
        float rotation;
    };
    const Case cases[] = {
        {2, false, 3.0f, "HammerFish", 1.5f, 0.0f},
        {2, false, -1.0f, "HammerFish", -1.0f, 180.0f},
        {2, true, 1.0f, "HammerFish", 1.0f, -90.0f},
        {2, true, -7.0f, "HammerFish", -1.5f, 90.0f},
        {3, false, 1.6f, "CoralBarb", 1.5f, 0.0f},
        {5, false, 3.0f, "Crystal02", 3.0f, 0.0f},
        {11, true, -3.0f, "Crystal08", -3.0f, 90.0f},
        {12, false, 3.0f, "CoralBarb04", 1.65625f, 0.0f},
        {13, false, -3.0f, "CoralBarb03", -1.65625f, 180.0f},
        {1, true, 3.0f, "Crusher", 3.0f, 0.0f},
        {0, true, 3.0f, "", 3.0f, 0.0f},
        {14, false, 3.0f, nullptr, 3.0f, 0.0f},
        {-1, false, -3.0f, nullptr, -3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Crusher crusher;
        crusher.InitNewObject();
        ASSERT_EQ(crusher.GetVisual()->GetName(), "HammerFish");
        crusher.SetVisualKind(CrusherVisual{c.kind});
        crusher.SetHorizontal(c.horizontal);
        crusher.SetDistance(c.distance);
        EXPECT_EQ(int(crusher.GetVisualKind()), c.kind);
        Qel::Graphic* visual = crusher.GetVisual();
        ASSERT_NE(visual, nullptr);
        if (c.actor) {
            // Crystal08 is not in the scene file: the stand-in shows.
            if (std::string(c.actor) == "Crystal08")
                EXPECT_NE(dynamic_cast<const PlaceholderVisual*>(visual), nullptr);
            else
                EXPECT_EQ(visual->GetName(), c.actor);
        } else {
            EXPECT_EQ(visual->GetName(), "HammerFish");
        }
        EXPECT_FLOAT_EQ(crusher.GetDistance(), c.distanceAfter);
        EXPECT_FLOAT_EQ(visual->GetRotation(), c.rotation);
    }

    // Kinds 0 and 1 never touch the distance or the rotation; 0 is an image of no picture.
    Crusher crusher;
    EXPECT_NE(Qel::DynamicCast<Qel::Image>(crusher.GetVisual()), nullptr);
    EXPECT_EQ(Qel::DynamicCast<Qel::Image>(crusher.GetVisual())->GetTexturePath(), "");
    crusher.SetDistance(-5.0f);
    EXPECT_FLOAT_EQ(crusher.GetDistance(), -5.0f);
    EXPECT_FLOAT_EQ(crusher.GetVisual()->GetRotation(), 0.0f);
}

TEST_F(ObjectVisualsGlTest, ASeaSerpentIsAHeadItsPartsAndATailInALine)
{
    SeaSerpent serpent;
    Qel::ActorCollection& pieces = serpent.GetVisual()->GetChildren();
    ASSERT_EQ(pieces.GetCount(), 12u);
    EXPECT_EQ(pieces.Get(0)->GetName(), "SeaSerpent");
    EXPECT_EQ(pieces.Get(1)->GetName(), "SeaSerpentPart");
    EXPECT_EQ(pieces.Get(11)->GetName(), "SeaSerpentTail");
    EXPECT_EQ(serpent.GetVisual()->GetHitTestMethod(), Qel::HitTestMethod::Contents);
    // The same count again builds nothing.
    Qel::Actor* head = pieces.Get(0);
    serpent.SetPartsCount(10);
    EXPECT_EQ(pieces.Get(0), head);

    // At its reference radius the pieces are 64, then 97.28 apart, behind the head.
    serpent.SetRadius(0.77f);
    EXPECT_VEC(PixelScale(serpent.GetVisual()), 1.0f, 1.0f, 0.0f);
    auto at = [&](uint32_t i) { return Qel::DynamicCast<Qel::Graphic>(pieces.Get(i)); };
    EXPECT_VEC(at(0)->GetPosition(), 0.0f, 0.0f, 1e-4f);
    EXPECT_VEC(at(1)->GetPosition(), -64.0f, 0.0f, 1e-4f);
    EXPECT_VEC(at(2)->GetPosition(), -161.28f, 0.0f, 1e-3f);
    EXPECT_VEC(at(11)->GetPosition(), -64.0f - 10 * 97.28f, 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(at(1)->GetRotation(), 180.0f);
    // Half the radius halves the gaps and the pieces; a rotation lays them out along it.
    serpent.SetRadius(0.385f);
    serpent.SetRotation(90.0f);
    EXPECT_VEC(at(1)->GetPosition(), 0.0f, -32.0f, 1e-3f);
    EXPECT_VEC(at(2)->GetPosition(), 0.0f, -80.64f, 1e-3f);
    EXPECT_VEC(at(2)->GetScale(), 0.5f, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(at(2)->GetRotation(), 270.0f);

    struct Case {
        int count;
        uint32_t pieces;
    };
    for (const Case c : {Case{0, 2u}, Case{-4, 2u}, Case{3, 5u}, Case{1000000, uint32_t(SeaSerpent::MaxShownParts) + 2}}) {
        SCOPED_TRACE(c.count);
        serpent.SetPartsCount(c.count);
        EXPECT_EQ(pieces.GetCount(), c.pieces);
        // The count is kept as given, for the file.
        EXPECT_EQ(serpent.GetPartsCount(), c.count);
        EXPECT_EQ(pieces.Get(c.pieces - 1)->GetName(), "SeaSerpentTail");
    }
}

TEST_F(ObjectVisualsGlTest, ALightShowsItsGlowWhileSelected)
{
    Light light;
    Qel::ActorCollection& parts = light.GetVisual()->GetChildren();
    ASSERT_EQ(parts.GetCount(), 2u);
    auto* bulb = Qel::DynamicCast<Qel::Image>(parts.Get(0));
    auto* glow = Qel::DynamicCast<Qel::Graphic>(parts.Get(1));
    ASSERT_NE(bulb, nullptr);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(bulb->GetTexturePath(), ObjectVisuals::BulbImage);
    EXPECT_VEC(bulb->GetSize(), 40.0f, 20.0f, 0.0f);
    EXPECT_VEC(bulb->GetScale(), 0.75f, 0.75f, 0.0f);
    EXPECT_EQ(glow->GetName(), "DefaultLight");
    EXPECT_EQ(glow->GetHitTestMethod(), Qel::HitTestMethod::Skip);
    EXPECT_VEC(glow->GetScale(), 5.0f, 5.0f, 0.0f);
    // As the scene file has it, until the light is selected.
    EXPECT_FALSE(glow->GetVisible());
    light.SetSelected(true);
    EXPECT_TRUE(glow->GetVisible());
    EXPECT_TRUE(light.IsSelected());
    light.SetSelected(false);
    EXPECT_FALSE(glow->GetVisible());
    EXPECT_TRUE(bulb->GetVisible());

    light.SetColor(0x80FF2010u);
    EXPECT_EQ(bulb->GetColor().value, 0xFFFF2010u);
    EXPECT_EQ(glow->GetColor().value, 0x80FF2010u);
    light.SetRadius(2.5f);
    EXPECT_VEC(glow->GetScale(), 2.5f, 2.5f, 0.0f);
}

TEST_F(ObjectVisualsGlTest, AreaTriggersCoverTheirSizeAndShowWhetherEnabled)
{
    AreaTrigger trigger;
    EXPECT_EQ(trigger.GetVisual()->GetName(), "AreaTrigger");
    EXPECT_VEC(trigger.GetVisual()->GetSize(), 768.0f, 768.0f, 0.0f);
    EXPECT_EQ(trigger.GetVisual()->GetColor().value, 0xFF123456u);
    trigger.SetEnabled(false);
    EXPECT_EQ(trigger.GetVisual()->GetColor().value, 0xFFFEA700u);
    trigger.SetEnabled(true);
    EXPECT_EQ(trigger.GetVisual()->GetColor().value, 0xFFFFFFFFu);
    trigger.SetSize({2.0f, 0.5f});
    EXPECT_VEC(trigger.GetVisual()->GetSize(), 512.0f, 128.0f, 0.0f);
}

TEST_F(ObjectVisualsGlTest, CoinsTakeTheirSizesEntryOfTheTuning)
{
    const std::vector<float> saved = g_vars.CoinScale;
    struct Case {
        std::vector<float> list;
        int size;
        float scale;
    };
    const Case cases[] = {
        {{0.8f, 1.0f, 1.3f}, 0, 0.8f},  {{0.8f, 1.0f, 1.3f}, 2, 1.3f},       {{0.8f, 1.0f, 1.3f}, 3, 1.3f},
        {{0.8f, 1.0f, 1.3f}, 99, 1.3f}, {{0.8f, 1.0f, 1.3f}, -1, 0.8f},      {{0.8f, 1.0f, 1.3f}, INT32_MIN, 0.8f},
        {{}, 0, 0.0f},                  {{}, 5, 0.0f},                        {{2.0f}, INT32_MAX, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        g_vars.CoinScale = c.list;
        Coin coin;
        EXPECT_EQ(coin.GetVisual()->GetName(), "Coin");
        const float first = c.list.empty() ? 0.0f : c.list[0];
        EXPECT_VEC(PixelScale(coin.GetVisual()), first, first, 0.0f);
        coin.SetSize(CoinSize{c.size});
        EXPECT_VEC(PixelScale(coin.GetVisual()), c.scale, c.scale, 0.0f);
        EXPECT_EQ(int(coin.GetSize()), c.size);
    }
    g_vars.CoinScale = saved;
}

TEST_F(ObjectVisualsGlTest, KindsScalesAndRotationsOfTheProps)
{
    ToxicJunk junk;
    EXPECT_EQ(junk.GetVisual()->GetName(), "Barrel1");
    junk.SetRotation(30.0f);
    junk.SetScale(2.0f);
    junk.SetVisualKind(ToxicJunkVisual{2});
    EXPECT_EQ(junk.GetVisual()->GetName(), "Wheel1");
    EXPECT_FLOAT_EQ(junk.GetVisual()->GetRotation(), 30.0f);
    EXPECT_VEC(PixelScale(junk.GetVisual()), 2.0f, 2.0f, 0.0f);
    // An unknown kind keeps the actor and applies the rotation and scale again.
    Qel::Graphic* wheel = junk.GetVisual();
    wheel->SetRotation(0.0f);
    wheel->SetScale({1.0f, 1.0f});
    junk.SetVisualKind(ToxicJunkVisual{7});
    EXPECT_EQ(junk.GetVisual(), wheel);
    EXPECT_FLOAT_EQ(wheel->GetRotation(), 30.0f);
    EXPECT_VEC(PixelScale(wheel), 2.0f, 2.0f, 0.0f);

    FishSchool school;
    EXPECT_EQ(school.GetVisual()->GetName(), "FireFly");
    // A copy that nothing plays shows its first frame.
    const auto* body = Qel::DynamicCast<Qel::Graphic>(school.GetVisual()->FindChild("Body", false));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetColor().value, 0xFF2A3040u);
    school.SetVisualKind(FishSchoolVisual{1});
    EXPECT_EQ(school.GetVisual()->GetName(), "SchoolOfFish");
    school.SetVisualKind(FishSchoolVisual{2});
    EXPECT_EQ(school.GetVisual()->GetName(), "SchoolOfFish");
    EXPECT_EQ(int(school.GetVisualKind()), 2);

    // The eel and the jellyfish scale relative to their scene file's scale.
    ElectricEel eel;
    EXPECT_VEC(PixelScale(eel.GetVisual()), 2.0f, 2.0f, 0.0f);
    eel.SetScale(1.5f);
    EXPECT_VEC(PixelScale(eel.GetVisual()), 3.0f, 3.0f, 1e-6f);
    eel.SetRotation(-20.0f);
    EXPECT_FLOAT_EQ(eel.GetVisual()->GetRotation(), -20.0f);
    Jellyfish jellyfish;
    EXPECT_VEC(PixelScale(jellyfish.GetVisual()), 0.5f, 0.25f, 0.0f);
    jellyfish.SetScale(2.0f);
    EXPECT_VEC(PixelScale(jellyfish.GetVisual()), 1.0f, 0.5f, 0.0f);

    // The tentacle keeps its scene file's look until its keys are set.
    Tentacle tentacle;
    EXPECT_VEC(PixelScale(tentacle.GetVisual()), 0.7f, 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(tentacle.GetVisual()->GetRotation(), 15.0f);
    tentacle.SetScale(1.25f);
    tentacle.SetRotation(40.0f);
    EXPECT_VEC(PixelScale(tentacle.GetVisual()), 1.25f, 1.25f, 0.0f);
    EXPECT_FLOAT_EQ(tentacle.GetVisual()->GetRotation(), 40.0f);

    Geyser geyser;
    EXPECT_FLOAT_EQ(geyser.GetVisual()->GetRotation(), -90.0f);
    geyser.SetDirection(45.0f);
    EXPECT_FLOAT_EQ(geyser.GetVisual()->GetRotation(), -45.0f);

    Landmark landmark;
    auto* target = Qel::DynamicCast<Qel::Image>(landmark.GetVisual());
    ASSERT_NE(target, nullptr);
    EXPECT_VEC(target->GetSize(), 30.0f, 30.0f, 0.0f);
    EXPECT_VEC(target->GetPivot(), 0.5f, 0.5f, 0.0f);
    EXPECT_VEC(PixelScale(target), 0.5f, 0.5f, 0.0f);
}

TEST_F(ObjectVisualsGlTest, AnActorTheDataLacksShowsTheStandInAndIsReportedOnce)
{
    // "Geyser" is not in the stand-in items, nor "LostLurePuffer" in the characters.
    Geyser first, second;
    LostLure lure;
    EXPECT_NE(dynamic_cast<const PlaceholderVisual*>(first.GetVisual()), nullptr);
    EXPECT_NE(dynamic_cast<const PlaceholderVisual*>(second.GetVisual()), nullptr);
    lure.SetScale(2.0f);
    EXPECT_VEC(PixelScale(lure.GetVisual()), 2.0f, 2.0f, 0.0f);
    EXPECT_EQ(visuals->GetWarnings(), (std::vector<std::string>{"Actor Geyser not found in scene Data/items.scene",
                                                                 "Actor LostLurePuffer not found in scene Data/characters.scene"}));

    // A level with such an object opens, the object can be picked, and the level saves as read.
    QelTest::TempFolder project;
    project.Write("Level.vql", LevelFiles::IntactFile("Exit"));
    std::string read;
    {
        inUse.reset();
        LevelDocument plain(project.Path());
        std::string message;
        ASSERT_TRUE(plain.LoadLevel("Level.vql", message)) << message;
        read = WriteText(plain);
        inUse.emplace(*visuals);
    }
    LevelDocument level(project.Path());
    std::string message;
    ASSERT_TRUE(level.LoadLevel("Level.vql", message)) << message;
    ASSERT_EQ(level.GetObjects().GetCount(), 1u);
    GameObject* exit = level.GetObjects().Get(0);
    EXPECT_NE(dynamic_cast<const PlaceholderVisual*>(exit->GetVisual()), nullptr);
    level.GetObjectVisuals().Update(0);
    EXPECT_TRUE(exit->HitTest(exit->GetWorldPosition()));
    EXPECT_EQ(visuals->GetWarnings().size(), 3u);
    EXPECT_EQ(visuals->GetWarnings().back(), "Actor Exit not found in scene Data/items.scene");
    EXPECT_EQ(WriteText(level), read);
}

// One object of every placeable class, with the demo data's looks, in a level window at a quarter
// of the size, each shown alone and compared with its own golden picture
// "golden/EditorObjects/<class>.png" of the test data: each channel within a tolerance, all but a
// small share of the pixels. Missing, or with QEL_UPDATE_GOLDEN=1 in the environment, a picture is
// written instead (a new golden picture is looked at and committed).
class FixedClock : public Qel::FrameClock {
public:
    uint64_t Counter() override { return 1000; }
    uint64_t Frequency() override { return 1000000; }
    void Sleep(int) override {}
    void SleepMicroseconds(int) override {}
    void Yield() override {}
};

class ObjectPictureGlTest : public EditorWindowTest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Qel::Actor::GetToolMode(), 0);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // As the editor program runs: in tool mode, with the engine's fonts for the texts of actors.
        Qel::Actor::SetToolMode(2);
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        savedCoinScale = g_vars.CoinScale;
        g_vars.CoinScale = {0.8f, 1.0f, 1.3f};
    }
    void TearDown() override
    {
        g_vars.CoinScale = savedCoinScale;
        // The level window goes while it can still draw its texts.
        if (frame) {
            frame->Destroy();
            frame = nullptr;
            wxTheApp->ProcessIdle();
        }
        if (Qel::FontSubsystem::GetIfExists()) {
            Qel::FontSubsystem::Get().UnloadAll();
            Qel::FontSubsystem::Destroy();
        }
        Qel::Actor::SetToolMode(0);
        WindowFixture::TearDown();
    }

    std::vector<float> savedCoinScale;
    FixedClock clock;
};

// Each class alone in a cell of a world unit, 64 pixels at a quarter of the size, compared with its
// own golden picture (tests/data/golden/EditorObjects/<class>.png): a new class brings its own.
TEST_F(ObjectPictureGlTest, EveryPlaceableClassAsTheLevelWindowShowsIt)
{
    const std::vector<std::string>& classes = PlaceableClasses();
    constexpr int kCell = 64;
    // Far enough apart that no object reaches into another's cell: the widest, the light's glow,
    // reaches 8 units.
    constexpr float kSpacing = 18.0f;
    constexpr int kTolerance = 8;             // per channel, of 255
    constexpr double kDifferingShare = 0.003; // of the pixels of the whole set
    const std::filesystem::path folder = std::string(QEL_TEST_DATA_DIR) + "/golden/EditorObjects";
    GameTest::DemoData demo;
    SceneCache scenes;
    ObjectVisuals visuals(scenes);
    ObjectVisuals::Scope inUse(visuals);

    auto* window = new EditorWindow(frame, wxID_ANY, demo.HostPath(""), &clock);
    window->SetTimerActive(false);
    window->SetClientSize(kCell, kCell);
    ASSERT_EQ(window->NewLevel(int(classes.size() * kSpacing / 2.0f) + 1, 1, 2.0f), "");
    for (size_t i = 0; i < classes.size(); ++i) {
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(classes[i]);
        ASSERT_NE(info, nullptr) << classes[i];
        auto* object = Qel::DynamicCast<GameObject>(info->CreateInstance());
        ASSERT_NE(object, nullptr) << classes[i];
        object->InitNewObject();
        object->SetPosition({float(i) * kSpacing + 0.5f, 0.5f});
        window->AddObject(object);
    }
    for (const std::string& warning : visuals.GetWarnings())
        std::cout << "shown by the stand-in: " << warning << "\n";
    window->SetZoom(4);
    // A quarter of a pixel to a level pixel.
    ASSERT_FLOAT_EQ(window->GetView().GetZoom(), 0.25f * Pixels::PerGameUnit);

    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    const bool rewrite = update && std::string(update) == "1";
    std::filesystem::create_directories(folder);
    std::set<std::string> shownFiles;
    int drawn = 0;
    int differing = 0;
    std::string differences;
    for (size_t i = 0; i < classes.size(); ++i) {
        window->SetViewCenter({float(i) * kSpacing + 0.5f, 0.5f});
        wxTimerEvent tick(window->GetTimer());
        window->OnTimer(tick);
        window->NotifyIdle();
        window->Paint();
        const wxImage shown = window->GetFrame().ConvertToImage();
        ASSERT_EQ(shown.GetWidth(), kCell);
        ASSERT_EQ(shown.GetHeight(), kCell);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
                drawn += shown.GetRed(x, y) != 0x40 || shown.GetGreen(x, y) != 0x40 || shown.GetBlue(x, y) != 0x40;

        const std::string file = classes[i] + ".png";
        const std::filesystem::path golden = folder / file;
        shownFiles.insert(file);
        if (rewrite || !std::filesystem::exists(golden)) {
            ASSERT_TRUE(shown.SaveFile(golden.string(), wxBITMAP_TYPE_PNG)) << golden;
            std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
            continue;
        }
        wxImage expected;
        {
            // A picture that does not read fails the test instead of opening a message box.
            const wxLogNull quiet;
            ASSERT_TRUE(expected.LoadFile(golden.string(), wxBITMAP_TYPE_PNG)) << golden;
        }
        ASSERT_EQ(expected.GetWidth(), kCell) << golden;
        ASSERT_EQ(expected.GetHeight(), kCell) << golden;
        int differingHere = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const int d = std::max({std::abs(shown.GetRed(x, y) - expected.GetRed(x, y)),
                                        std::abs(shown.GetGreen(x, y) - expected.GetGreen(x, y)),
                                        std::abs(shown.GetBlue(x, y) - expected.GetBlue(x, y))});
                differingHere += d > kTolerance;
            }
        if (differingHere > 0) {
            const std::string actual = ::testing::TempDir() + classes[i] + ".actual.png";
            shown.SaveFile(actual, wxBITMAP_TYPE_PNG);
            differences += "\n  " + classes[i] + ": " + std::to_string(differingHere) + " pixels, in " + actual;
        }
        differing += differingHere;
    }
    ASSERT_GT(drawn, int(classes.size()) * kCell * kCell / 10) << "the objects show next to nothing";
    if (differing > int(kDifferingShare * double(classes.size()) * kCell * kCell))
        ADD_FAILURE() << differing << " pixels differ from the golden pictures in " << folder << " by more than "
                      << kTolerance << ":" << differences;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(shownFiles.count(entry.path().filename().string())) << entry.path() << " shows no placeable class";
}

} // namespace
