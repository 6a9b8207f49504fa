// The first generated level played: the avatar is steered with the arrow keys along the shortest
// swims through the cave, with the demo data's tuning, tilesets and scene libraries, and the tiles'
// collision on a headless device: it gathers the stems, delivers them to their house and ends
// the level at the exit, the corner farthest from its start.

#include "Support/DemoLevelSwim.h"
#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/GameServices.h"
#include "src/Game/HelperState.h"
#include "src/Common/Debris.h"
#include "src/Common/Layer.h"
#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameStartup.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/LevelFileAhead.h"
#include "src/Game/LevelList.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Creatures/Catcher.h"
#include "src/Game/Objects/Creatures/Chaser.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Creatures/Puffer.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Creatures/Thief.h"
#include "src/Game/Objects/Creatures/Bubble.h"
#include "src/Game/Objects/Creatures/Hive.h"
#include "src/Game/Objects/PowerUps/Fruit.h"
#include "src/Game/Objects/Props/BubbleWall.h"
#include "src/Game/Objects/Props/AnglerFish.h"
#include "src/Game/Objects/Props/Crusher.h"
#include "src/Game/Objects/Props/FishSchool.h"
#include "src/Game/Objects/Props/Geyser.h"
#include "src/Game/Objects/Props/Jellyfish.h"
#include "src/Game/Objects/Props/LostLure.h"
#include "src/Game/Objects/Props/Shell.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "Host/Os/Events.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::Picture;
using GameTest::TestLevel;

namespace {

Qel::InputEvent Key(int type, const char* key)
{
    return Qel::InputEvent(type, "KEYBOARD", 0, key);
}

} // namespace

using GameTest::CornerPoint;
using GameTest::DemoLevelSwim;
using GameTest::DistanceField;

namespace {

// The pixels of two pictures of one size whose channels differ by more than the tolerance, and
// the first few of them.
int CountDiffering(const Picture& a, const Picture& b, int tolerance, std::string* first = nullptr)
{
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = a.pixels[size_t(y * a.width + x)], q = b.pixels[size_t(y * a.width + x)];
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > tolerance) {
                    if (first && differing < 5)
                        *first += Qel::Sprintf(" (%d, %d) %06X for %06X;", x, y, p & 0xFFFFFF, q & 0xFFFFFF);
                    ++differing;
                    break;
                }
        }
    return differing;
}

} // namespace

TEST(DemoLevelPlayGlTest, TheAvatarGathersTheStemsFillsTheHouseAndEndsAtTheExit)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path(DemoLevelData::kLevel), HelperState());
    Level& level = *test.level;
    DemoLevelSwim swim(level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    ASSERT_NE(swim.avatar, nullptr);
    ASSERT_GT((swim.goal - swim.start).GetLength(), 10.0f) << "the level is too small to tell a swim";
    ASSERT_EQ(swim.stems.size(), 2u);
    ASSERT_NE(swim.house, nullptr);
    ASSERT_NE(swim.exit, nullptr);
    EXPECT_EQ(swim.house->GetCount(), 2);
    EXPECT_LE((swim.exit->GetPosition() - swim.goal).GetLength(), 1.5f) << "the exit is not at the farthest corner";

    for (Stem* stem : swim.stems)
        ASSERT_TRUE(swim.SwimTo(stem->GetPosition(), [&] { return stem->IsInTrain() || stem->IsAttached(); }))
            << "the stem at " << stem->GetPosition().x << ", " << stem->GetPosition().y << " never joined"
            << swim.Where();
    FriendsHouse* house = swim.house;
    ASSERT_TRUE(swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); }))
        << "the house at " << house->GetPosition().x << ", " << house->GetPosition().y << " was not filled"
        << swim.Where();
    ASSERT_FALSE(level.IsFinished()) << "the level finished before the avatar reached the exit" << swim.Where();
    EXPECT_TRUE(swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished(); }))
        << "the level did not finish at the exit" << swim.Where();
    EXPECT_LE((swim.avatar->GetPosition() - swim.exit->GetPosition()).GetLength(), 2.0f) << swim.Where();
    swim.Release();
}

// The level's pictures name their files from the data's root: put under a screen whose scene
// has a folder of its own, the level still finds them (a missing file draws a placeholder).
TEST(DemoLevelPlayGlTest, TheLevelsPicturesKeepTheirFilesUnderAScreenWithAFolder)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path(DemoLevelData::kLevel), HelperState());
    // Each picture and the texture path it names.
    std::vector<std::pair<Qel::Actor*, std::string>> pictures;
    std::function<void(Qel::Actor&)> gather = [&](Qel::Actor& actor) {
        if (auto* image = Qel::DynamicCast<Qel::Image>(&actor))
            pictures.emplace_back(image, image->GetTexturePath());
        else if (auto* debris = Qel::DynamicCast<Debris>(&actor); debris && !debris->GetTexturePath().empty())
            pictures.emplace_back(debris, debris->GetTexturePath());
        for (const auto& entry : actor.GetChildren())
            if (entry.item)
                gather(*entry.item);
    };
    for (Layer* layer : test.level->GetLayers())
        gather(*layer);
    ASSERT_TRUE(std::any_of(pictures.begin(), pictures.end(),
                            [](const auto& picture) { return Qel::DynamicCast<Debris>(picture.first); }))
        << "the demo level has no debris";
    ASSERT_TRUE(std::any_of(pictures.begin(), pictures.end(),
                            [](const auto& picture) { return Qel::DynamicCast<Qel::Image>(picture.first); }))
        << "the demo level shows no pictures";

    Qel::Scene screen;
    screen.SetBasePath("Shell");
    screen.GetChildren().Add(test.level.get());
    for (const auto& [picture, texture] : pictures) {
        const std::string path = picture->ResolvePath(texture);
        EXPECT_TRUE(Qel::BundleSystem::Instance().Exists(path, 1))
            << picture->GetName() << " of the level names " << texture << " as the missing " << path;
    }
    screen.GetChildren().RemoveAt(0);
}

// The same swim on the in-game screen as the program runs it, steered by key events through the
// engine's input system and focus navigator, drawn at a fixed frame on a 640 x 480 device with the
// HUD over the level, and compared with the golden picture "golden/Level01.png" of the test data:
// each channel within a tolerance, all but a small share of the pixels. The comparison is shown to
// see what matters: the same frame with the avatar transparent, a HUD panel missing or the level
// black differs by far more than that share. Missing, or with QEL_UPDATE_GOLDEN=1 in the
// environment, the picture is written instead (a new golden picture is looked at and committed).
// A level built again from a checkpoint with the copies of its scenes made ahead, or with its
// layers read ahead (as while the screen fades out after a death), is the level built without
// them: the same state at once and after frames played from the same random numbers. Every copy
// made ahead is taken.
TEST(DemoLevelPlayGlTest, ALevelBuiltAgainWithCopiesMadeOrLayersReadAheadIsTheLevelBuiltWithout)
{
    TestLevel device(TestLevel::WithDevice);
    const DemoLevelData demo;
    DemoScreen test(demo, "Data/Levels/Level23.vql");
    ASSERT_NE(test.screen->GetLevel(), nullptr);
    for (int i = 0; i < 150; ++i)
        test.Frame(10);
    const auto stateOf = [](Level& level) {
        Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
        EXPECT_TRUE(WriteLevelCheckpoint(level, out));
        return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
    };
    const std::string checkpoint = stateOf(test.TheLevel());
    struct Built {
        std::string atOnce, played;
    };
    const auto build = [&](std::unique_ptr<LevelFileAhead> ahead) {
        for (int stream = 0; stream < Qel::RandomStreamCount; ++stream)
            Qel::SetRandomSeed(5, stream);
        std::srand(5);
        Qel::MemoryStream in(checkpoint.data(), int32_t(checkpoint.size()), 0);
        std::string error;
        std::unique_ptr<Level> level;
        {
            const SceneUseRecord record;
            level = ReadLevelCheckpoint(in, error, std::move(ahead));
        }
        Built built;
        if (!level) {
            ADD_FAILURE() << error;
            return built;
        }
        built.atOnce = stateOf(*level);
        for (int i = 0; i < 60; ++i)
            level->Update(10);
        built.played = stateOf(*level);
        return built;
    };
    DropPreparedSceneCopies();
    const Built without = build(nullptr);
    ASSERT_EQ(CountPreparedSceneCopies(), 0u);
    EXPECT_TRUE(PrepareSceneCopies(1e6));
    EXPECT_GT(CountPreparedSceneCopies(), 10u) << "the level's creatures and items";
    const Built with = build(nullptr);
    EXPECT_EQ(CountPreparedSceneCopies(), 0u) << "every copy made ahead was taken";
    EXPECT_EQ(with.atOnce, without.atOnce);
    EXPECT_EQ(with.played, without.played);
    EXPECT_NE(without.played, without.atOnce) << "the frames played changed the level";
    // The layers read while the streams stand elsewhere, as the fade's frames leave them.
    Qel::SetRandomSeed(77, 0);
    const Built read = build(std::make_unique<LevelFileAhead>(test.TheLevel().GetLevelFile()));
    EXPECT_EQ(read.atOnce, without.atOnce);
    EXPECT_EQ(read.played, without.played);
    for (int stream = 0; stream < Qel::RandomStreamCount; ++stream)
        Qel::SetRandomSeed(0, stream);
}

// After a checkpoint is restored the avatar is untouchable for a while, and shows it at every frame
// rate: its body blinks from the first frames to the end of that time (the last blink plays out),
// then stays whole; its tail swims on all along. Once the avatar's swim never rested, so the
// blink never showed.
TEST(DemoLevelPlayGlTest, TheAvatarBlinksWhileUntouchableAfterACheckpointIsRestored)
{
    TestLevel device(TestLevel::WithDevice);
    const DemoLevelData demo;
    constexpr int kWindowMs = 250;
    for (const int ms : {7, 16, 33}) {
        SCOPED_TRACE(std::to_string(ms) + " ms frames");
        DemoScreen screen(demo);
        for (int i = 0; i < 30; ++i)
            screen.Frame(16);
        Qel::MemoryStream saved(0, Qel::MemoryStream::AutoResize);
        ASSERT_TRUE(screen.screen->SaveLevelSnapshot(saved));
        Qel::MemoryStream in(saved.GetData(), saved.GetSize(), 0);
        ASSERT_TRUE(screen.screen->LoadLevelSnapshot(in));
        const int untouchableMs = int(screen.TheLevel().GetAvatar()->GetTemporaryInvincibility() * 1000.0f);
        ASSERT_GE(untouchableMs, 4 * kWindowMs);

        // Per window of a quarter second: whether the body was faint in it, and the tail's swing.
        struct Window {
            bool faint = false;
            float lowest = 1e9f;
            float highest = -1e9f;
        };
        std::vector<Window> windows(size_t(untouchableMs + 2000) / kWindowMs);
        for (int elapsed = 0; elapsed < int(windows.size()) * kWindowMs; elapsed += ms) {
            screen.Frame(ms);
            Qel::Graphic* scene = screen.TheLevel().GetAvatar()->GetScene();
            const auto* body = Qel::DynamicCast<Qel::Graphic>(scene->FindChild("Body", true));
            const auto* tail = Qel::DynamicCast<Qel::Graphic>(scene->FindChild("Tail", true));
            ASSERT_TRUE(body && tail);
            Window& window = windows[size_t(elapsed / kWindowMs)];
            window.faint = window.faint || body->GetColor().GetAlpha() < 0x80;
            window.lowest = std::min(window.lowest, tail->GetRotation());
            window.highest = std::max(window.highest, tail->GetRotation());
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            const int start = int(i) * kWindowMs;
            if (start + kWindowMs <= untouchableMs) {
                EXPECT_TRUE(windows[i].faint) << "no blink from " << start << " ms on";
            } else if (start >= untouchableMs + 1000) {
                EXPECT_FALSE(windows[i].faint) << "a blink from " << start << " ms on";
            }
            EXPECT_GT(windows[i].highest - windows[i].lowest, 5.0f) << "the tail stood still from " << start << " ms on";
        }
    }
}

TEST(DemoLevelPlayGlTest, AFrameOfTheSwimMatchesTheGoldenPicture)
{
    constexpr int kWidth = 640, kHeight = 480;
    constexpr int kCaptureFrame = 300;
    // The software rasteriser draws the same frame each run; the level is dark round the avatar's
    // light, so the tolerance stays small enough to tell its rock from the black.
    constexpr int kTolerance = 6;              // per channel, of 255
    constexpr double kDifferingShare = 0.0005; // of the pixels
    const int allowed = int(kDifferingShare * kWidth * kHeight);
    const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/Level01.png";

    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    test.services.windowSize = {kWidth, kHeight};
    const DemoLevelData demo;
    DemoScreen screen(demo);
    ASSERT_NE(screen.screen->GetLevel(), nullptr);
    Level& level = screen.TheLevel();
    DemoLevelSwim swim(level, [&](int ms) { screen.Frame(ms); }, &DemoScreen::Key);
    ASSERT_NE(swim.avatar, nullptr);
    ASSERT_EQ(swim.stems.size(), 2u);
    ASSERT_NE(swim.house, nullptr);
    ASSERT_NE(swim.exit, nullptr);

    // What the comparison must not miss: each changes the captured frame and is undone at once.
    struct Mutation {
        const char* what;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    Avatar& avatar = *swim.avatar;
    Qel::Graphic* coins = Qel::DynamicCast<Qel::Graphic>(screen.screen->GetChild("Coins", true));
    ASSERT_NE(coins, nullptr);
    Qel::Color avatarColour, glowColour;
    std::vector<Qel::Aabb2> layerBounds;
    const Mutation mutations[] = {
        {"a transparent avatar",
         [&] {
             avatarColour = avatar.GetScene()->GetColor();
             glowColour = avatar.GetGlowScene()->GetColor();
             SetActorAlpha(*avatar.GetScene(), 0.0f);
             SetActorAlpha(*avatar.GetGlowScene(), 0.0f);
         },
         [&] {
             avatar.GetScene()->SetColor(avatarColour);
             avatar.GetGlowScene()->SetColor(glowColour);
         }},
        {"the coin panel missing", [&] { coins->SetVisible(false); }, [&] { coins->SetVisible(true); }},
        // The level stays, with the focus: its layers look far away from everything of the world.
        {"a black level",
         [&] {
             layerBounds.clear();
             for (Layer* layer : level.GetLayers()) {
                 const Qel::Aabb2 bounds = layer->GetBounds();
                 const Qel::Vector2 away(1e5f, 1e5f);
                 layerBounds.push_back(bounds);
                 layer->SetBounds(Qel::Aabb2(bounds.min + away, bounds.max + away));
             }
         },
         [&] {
             for (size_t i = 0; i < layerBounds.size(); ++i)
                 level.GetLayers()[i]->SetBounds(layerBounds[i]);
         }},
    };

    Picture frame;
    std::vector<Picture> mutated;
    swim.afterFrame = [&](int number) {
        if (number != kCaptureFrame)
            return;
        frame = screen.Draw(test.Device(), kWidth, kHeight);
        for (const Mutation& mutation : mutations) {
            mutation.apply();
            mutated.push_back(screen.Draw(test.Device(), kWidth, kHeight));
            mutation.undo();
        }
    };
    for (Stem* stem : swim.stems)
        ASSERT_TRUE(swim.Catch(stem)) << swim.Where();
    ASSERT_TRUE(swim.SwimTo(swim.house->GetPosition(), [&] { return swim.house->IsFilled(); })) << swim.Where();
    ASSERT_TRUE(swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished(); })) << swim.Where();
    swim.Release();
    ASSERT_GE(swim.frames, kCaptureFrame) << "the swim ended before the frame to capture";
    ASSERT_EQ(frame.pixels.size(), size_t(kWidth * kHeight));
    // A blank frame is never a golden picture.
    const auto shown = std::count_if(frame.pixels.begin(), frame.pixels.end(), [](uint32_t pixel) {
        return (pixel >> 16 & 0xFF) > 8 || (pixel >> 8 & 0xFF) > 8 || (pixel & 0xFF) > 8;
    });
    ASSERT_GT(shown, kWidth * kHeight / 100) << "the frame shows next to nothing";
    // Each mutation differs from the frame by several times what the comparison lets pass.
    ASSERT_EQ(mutated.size(), std::size(mutations));
    for (size_t i = 0; i < mutated.size(); ++i) {
        const int differing = CountDiffering(mutated[i], frame, kTolerance);
        std::cout << mutations[i].what << ": " << differing << " pixels differ, " << allowed << " may\n";
        EXPECT_GT(differing, 3 * allowed) << mutations[i].what << " would pass the comparison";
    }

    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
        ASSERT_TRUE(frame.Write(golden)) << golden;
        std::cout << "Wrote the golden picture " << golden << " (frame " << kCaptureFrame << " of "
                  << swim.frames << "); look at it and commit it\n";
        return;
    }
    Picture expected;
    ASSERT_TRUE(expected.Read(golden)) << "cannot read the golden picture " << golden;
    ASSERT_EQ(expected.width, kWidth);
    ASSERT_EQ(expected.height, kHeight);
    std::string first;
    const int differing = CountDiffering(frame, expected, kTolerance, &first);
    if (differing > allowed) {
        const std::string actual = ::testing::TempDir() + "Level01.actual.png";
        frame.Write(actual);
        ADD_FAILURE() << differing << " of " << kWidth * kHeight << " pixels differ from " << golden
                      << " by more than " << kTolerance << ", the first:" << first << " the frame is in " << actual;
    }
    for (size_t i = 0; i < mutated.size(); ++i)
        EXPECT_GT(CountDiffering(mutated[i], expected, kTolerance), allowed)
            << mutations[i].what << " passes the comparison with the golden picture";
}

// The start of the levels whose art stands out, on the in-game screen as the player first sees it
// once the screen has faded in, each compared with its golden picture "golden/LevelNNStart.png" of
// the test data as the swim's frame is above: Level25, whose start shows the cave's walls (where
// each piece of junk lies, every level's, is checked on the level files), and Level33 with its sea
// hog's cannon in the wall. Taking the art in view out of the frame (the level, where none is),
// differs by far more than the comparison lets pass.
TEST(DemoLevelPlayGlTest, TheStartFramesOfTheLevelsWithTheirArtMatchTheGoldenPictures)
{
    constexpr int kWidth = 640, kHeight = 480;
    constexpr int kFadeInMs = 600;
    constexpr int kTolerance = 6;
    constexpr double kDifferingShare = 0.0005;
    const int allowed = int(kDifferingShare * kWidth * kHeight);
    struct Start {
        int number;
        // The art the frame must show.
        const char* art;
    };
    for (const Start& start : {Start{25, "ToxicJunk"}, Start{33, "SeaHogCannon"}}) {
        const std::string name = Qel::Sprintf("Level%02dStart", start.number);
        SCOPED_TRACE(name);
        const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/" + name + ".png";
        TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
        test.services.windowSize = {kWidth, kHeight};
        const DemoLevelData demo;
        DemoScreen screen(demo, Qel::Sprintf("Data/Levels/Level%02d.vql", start.number));
        ASSERT_NE(screen.screen->GetLevel(), nullptr);
        for (int ms = 0; ms < kFadeInMs; ms += 10)
            screen.Frame(10);
        const Picture frame = screen.Draw(test.Device(), kWidth, kHeight);

        // The same frame without the art in view.
        Level& level = screen.TheLevel();
        int inView = 0;
        for (const auto& entry : level.GetObjects())
            if (entry.item->GetClassInfo()->GetName() == start.art &&
                level.GetViewRect().Contains(entry.item->GetPosition())) {
                entry.item->Remove();
                ++inView;
            }
        // A frame of no time takes the art out of the level and its drawing; where none is in
        // view, the level itself is taken out of the frame.
        screen.Frame(0);
        if (inView == 0)
            for (Layer* layer : level.GetLayers())
                layer->SetBounds(Qel::Aabb2(layer->GetBounds().min + Qel::Vector2(1e5f, 1e5f),
                                            layer->GetBounds().max + Qel::Vector2(1e5f, 1e5f)));
        const Picture withoutArt = screen.Draw(test.Device(), kWidth, kHeight);
        EXPECT_GT(CountDiffering(withoutArt, frame, kTolerance), 3 * allowed)
            << (inView ? "the art" : "the level") << " would pass the comparison";

        const char* update = std::getenv("QEL_UPDATE_GOLDEN");
        if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
            ASSERT_TRUE(frame.Write(golden)) << golden;
            std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
            continue;
        }
        Picture expected;
        ASSERT_TRUE(expected.Read(golden)) << "cannot read the golden picture " << golden;
        ASSERT_EQ(expected.width, kWidth);
        ASSERT_EQ(expected.height, kHeight);
        std::string first;
        const int differing = CountDiffering(frame, expected, kTolerance, &first);
        if (differing > allowed) {
            const std::string actual = ::testing::TempDir() + name + ".actual.png";
            frame.Write(actual);
            ADD_FAILURE() << differing << " of " << kWidth * kHeight << " pixels differ from " << golden
                          << " by more than " << kTolerance << ", the first:" << first << " the frame is in " << actual;
        }
        EXPECT_GT(CountDiffering(withoutArt, expected, kTolerance), allowed) << "the frame without the art passes";
    }
}

namespace {

// How a summoning run ended.
struct SummonRun {
    bool finished = false;
    bool filled = false;
    int delivered = 0;
    int32_t score = 0;
};

// Level01 played by summoning: the avatar swims until a stem is well inside its summon radius and
// in sight, then waits for the stem to swim to it; with the first in the train it forms the ring,
// so the second comes to the ring's wider radius. Then it delivers both and ends at the exit. With
// checkpointHalfWay the level is saved and restored once the first stem is in.
SummonRun PlayBySummoning(bool checkpointHalfWay)
{
    SummonRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path(DemoLevelData::kLevel), HelperState());
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    if (!swim.avatar || swim.stems.size() != 2u || !swim.house || !swim.exit) {
        ADD_FAILURE() << "Level01 is not the level this run knows";
        return run;
    }
    // The generator's stems wait where they are (Speed 0), and a still friend comes only to
    // SuperGlow: they swim here at a placed stem's usual speed.
    for (Stem* stem : swim.stems)
        stem->SetMoveSpeed(g_vars.FriendRoamSpeed);
    for (size_t i = 0; i < 2; ++i) {
        Stem* stem = swim.stems[i];
        Avatar* avatar = swim.avatar;
        const auto inReach = [&] {
            const float radius = avatar->GetSummonRadius();
            return stem->IsInTrain() ||
                   ((stem->GetPosition() - avatar->GetPosition()).GetLength() < 0.7f * radius && stem->IsSummonable());
        };
        EXPECT_TRUE(swim.SwimTo(stem->GetPosition(), inReach)) << "stem " << i << " never came in reach" << swim.Where();
        swim.Release();
        const float distance = (stem->GetPosition() - avatar->GetPosition()).GetLength();
        if (!stem->IsInTrain()) {
            EXPECT_GT(distance, avatar->GetOrbitRadius() + stem->GetRadius()) << "summoned from afar, not touched";
        }
        int waited = 0;
        for (; waited < 1000 && !stem->IsInTrain(); ++waited)
            test.Frame(10);
        EXPECT_TRUE(stem->IsInTrain()) << "stem " << i << " was not summoned" << swim.Where();
        if (i == 0) {
            avatar->ToggleOrbitMode();
            EXPECT_TRUE(avatar->GetTrain().IsOrbitMode());
            if (checkpointHalfWay) {
                Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
                WriteLevelCheckpoint(*test.level, out);
                const std::string text(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
                Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
                std::string error;
                std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
                if (!restored) {
                    ADD_FAILURE() << error;
                    return run;
                }
                test.level = std::move(restored);
                swim.Find(*test.level);
            }
        }
    }
    EXPECT_EQ(swim.avatar->GetTrain().GetFriendCount(), 2);
    FriendsHouse* house = swim.house;
    run.filled = swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); });
    run.delivered = house->GetFriendsDelivered();
    run.finished = swim.SwimTo(swim.exit->GetPosition(), [&] { return test.level->IsFinished(); });
    run.score = test.level->GetHelperState()[0];
    swim.Release();
    return run;
}

} // namespace

TEST(DemoLevelPlayTest, StemsSummonedInOrbitModeAreDeliveredAndTheLevelEnds)
{
    const SummonRun run = PlayBySummoning(false);
    EXPECT_TRUE(run.filled);
    EXPECT_EQ(run.delivered, 2);
    EXPECT_TRUE(run.finished);

    const SummonRun restored = PlayBySummoning(true);
    EXPECT_TRUE(restored.filled);
    EXPECT_EQ(restored.delivered, run.delivered);
    EXPECT_TRUE(restored.finished);
    EXPECT_EQ(restored.score, run.score);
}

// A generated level of the first stage played through the in-game screen with its props: the
// avatar eats the fruit on its way, takes coins, finds the secret pocket, is held by the bubble
// wall until it has filled the friends' house, and leaves by the exit behind the wall.
TEST(DemoLevelPlayGlTest, TheAvatarEatsTakesCoinsFindsTheSecretOpensTheWallAndLeaves)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    DemoScreen screen(demo, "Data/Levels/Level02.vql");
    Level& level = screen.TheLevel();
    DemoLevelSwim swim(level, [&](int ms) { screen.Frame(ms); }, &DemoScreen::Key);
    ASSERT_NE(swim.avatar, nullptr);
    ASSERT_NE(swim.house, nullptr);
    ASSERT_NE(swim.exit, nullptr);
    auto* wall = Qel::DynamicCast<BubbleWall>(level.FindObject("BubbleWall1"));
    ASSERT_NE(wall, nullptr) << "the level has its bubble wall";
    ASSERT_TRUE(wall->IsBlocking());
    EXPECT_EQ(swim.house->GetBubbleWallName(), "BubbleWall1");
    ASSERT_NE(level.FindObject("Secret1"), nullptr);
    Fruit* fruit = nullptr;
    for (const auto& entry : level.GetObjects())
        if (auto* found = Qel::DynamicCast<Fruit>(entry.item); found && found->GetName().empty())
            fruit = found;
    ASSERT_NE(fruit, nullptr);

    const Qel::Vector2 fruitAt = fruit->GetPosition();
    auto fruitGone = [&] { return level.GetObjects().IndexOf(fruit) < 0 || fruit->IsEaten(); };
    ASSERT_TRUE(swim.SwimTo(fruitAt, fruitGone)) << "the fruit was not eaten" << swim.Where();
    for (Stem* stem : swim.stems)
        ASSERT_TRUE(swim.Catch(stem)) << "a stem never joined" << swim.Where();
    const Qel::Vector2 secretAt = level.FindObject("Secret1")->GetPosition();
    ASSERT_TRUE(swim.SwimTo(secretAt, [&] { return level.FindObject("Secret1") == nullptr; }))
        << "the secret pocket was not found" << swim.Where();
    EXPECT_EQ(level.GetHelperState()[HelperState::SecretAreasFound], 1);
    ASSERT_NE(level.FindObject("SecretFruit"), nullptr);
    EXPECT_EQ(level.FindObject("SecretFruit")->GetState(), GameObject::Active) << "finding it brought out its fruit";

    // The wall holds the avatar back from the exit while the house waits.
    const int tried = swim.frames;
    swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished() || swim.frames > tried + 1500; });
    EXPECT_FALSE(level.IsFinished()) << "through the wall" << swim.Where();
    EXPECT_LT((swim.avatar->GetPosition() - wall->GetPosition()).GetLength(), 2.5f)
        << "held at the wall" << swim.Where();
    FriendsHouse* house = swim.house;
    ASSERT_TRUE(swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); }))
        << "the house was not filled" << swim.Where();
    EXPECT_FALSE(wall->IsBlocking()) << "the filled house opened its wall";

    // The coins taken are the level's and the profile's, and the counter shows them once their
    // flights have arrived.
    swim.Release();
    for (int i = 0; i < 300 && screen.screen->GetCoinFlightCount() > 0; ++i)
        screen.Frame(10);
    const int32_t held = level.GetHelperState()[HelperState::CoinsHeld];
    EXPECT_GT(held, 0);
    EXPECT_EQ(level.GetHelperState()[HelperState::CoinsCollected], held);
    std::vector<Qel::Text*> texts;
    FindTextsByName(*screen.screen->GetChild("Coins", true), "Text", texts, true, false);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front()->GetText(), Qel::Sprintf("%d", held));

    ASSERT_TRUE(swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished(); }))
        << "the level did not finish at the exit" << swim.Where();
    swim.Release();
}

// The generated level at story position 5 (Level06) played with the demo data's tuning: the avatar
// gathers the stems and leads its chain past the chompers and puffers the generator put where it
// goes. A chomper that latches on is shaken off with the keys; the chaser behind a stem scatters
// it, and the avatar wins it back; a friend lost on the way is gathered again. With its chain
// complete the avatar forms its ring and converts the steering enemies on the way, then fills the
// house and leaves by the exit. Should no chomper have come for the avatar by the time the house
// is filled, the avatar waits by one until it does.
TEST(DemoLevelPlayGlTest, TheChainIsLedPastTheAmbushersOfTheSixthLevel)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level06.vql"), HelperState());
    Level& level = *test.level;
    const auto key = [&](const char* name, bool down) {
        test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, name));
    };
    DemoLevelSwim swim(level, [&](int ms) { test.Frame(ms); }, key);
    ASSERT_NE(swim.avatar, nullptr);
    ASSERT_NE(swim.house, nullptr);
    ASSERT_NE(swim.exit, nullptr);
    std::vector<Chomper*> chompers;
    std::vector<Puffer*> puffers;
    Chaser* chaser = nullptr;
    for (const auto& entry : level.GetObjects()) {
        if (auto* chomper = Qel::DynamicCast<Chomper>(entry.item))
            chompers.push_back(chomper);
        else if (auto* puffer = Qel::DynamicCast<Puffer>(entry.item))
            puffers.push_back(puffer);
        else if (auto* found = Qel::DynamicCast<Chaser>(entry.item))
            chaser = found;
    }
    ASSERT_FALSE(chompers.empty());
    ASSERT_FALSE(puffers.empty());
    ASSERT_NE(chaser, nullptr);
    Avatar& avatar = *swim.avatar;

    // What happened on the way, watched every frame.
    bool puffed = false;
    int latches = 0;
    // Chompers shaken off: a second may latch on while the keys shake the first off.
    int shakes = 0;
    Creature* scattered = nullptr;
    bool wonBack = false;
    size_t latchedBefore = 0;
    swim.afterFrame = [&](int) {
        for (Puffer* puffer : puffers)
            puffed = puffed || puffer->GetPhase() == Puffer::Puffed;
        if (avatar.GetLatchedEnemies().size() > latchedBefore)
            ++latches;
        else
            shakes += int(latchedBefore - avatar.GetLatchedEnemies().size());
        latchedBefore = avatar.GetLatchedEnemies().size();
        if (!scattered && chaser->GetPhase() == Chaser::Charge && chaser->GetTarget())
            scattered = chaser->GetTarget();
        // A stem is deleted only after the train has taken it to its house.
        if (scattered && scattered->IsInTrain()) {
            wonBack = true;
            scattered = nullptr;
        }
        ASSERT_TRUE(std::isfinite(avatar.GetPosition().x) && std::isfinite(avatar.GetPosition().y));
    };
    const auto latched = [&] { return !avatar.GetLatchedEnemies().empty(); };
    // A frame outside the swim, watched as the swim's are.
    const auto step = [&] {
        test.Frame(10);
        swim.afterFrame(++swim.frames);
    };
    // The keys from side to side, as a player shakes a chomper off.
    const auto shake = [&] {
        swim.Release();
        for (int i = 0; i < 40 && latched(); ++i) {
            const char* side = i % 2 ? "LEFT_ARROW" : "RIGHT_ARROW";
            key(side, true);
            step();
            key(side, false);
            step();
        }
        return !latched();
    };

    // The chaser hits like any enemy, and charges at every friend that a hit frees beside the
    // avatar: the avatar keeps clear of it while it charges, and of its post while a free stem is
    // within its reach, until the stem has fled far enough.
    const Qel::Vector2 post = chaser->GetPosition();
    const float reach = g_vars.ChaserAttackRadius;
    const auto charging = [&] {
        return !chaser->IsFriend() && chaser->GetPhase() != Chaser::Ambush &&
               (chaser->GetPosition() - avatar.GetPosition()).GetLength() < 3.0f;
    };
    const auto guarded = [&](const Stem* stem) {
        return chaser->IsActivated() && !chaser->IsFriend() &&
               (stem->GetPosition() - post).GetLength() < reach + 0.5f;
    };
    int waitedForChaser = 0;
    // The nearest free stem, one out of the chaser's reach first.
    const auto freeStem = [&]() -> Stem* {
        Stem* nearest = nullptr;
        const auto better = [&](const Stem* stem) {
            if (!nearest)
                return true;
            if (guarded(nearest) != guarded(stem))
                return guarded(nearest);
            return (stem->GetPosition() - avatar.GetPosition()).GetLength() <
                   (nearest->GetPosition() - avatar.GetPosition()).GetLength();
        };
        for (const auto& entry : level.GetObjects())
            if (auto* stem = Qel::DynamicCast<Stem>(entry.item);
                stem && !stem->IsInTrain() && !stem->GetTargetHouse() && better(stem))
                nearest = stem;
        return nearest;
    };

    // The nearest steering enemy not yet converted.
    const auto steering = [&]() -> MrGeneric* {
        MrGeneric* found = nullptr;
        for (const auto& entry : level.GetObjects())
            if (auto* enemy = Qel::DynamicCast<MrGeneric>(entry.item);
                enemy && !enemy->IsFriend() &&
                (!found || (enemy->GetPosition() - avatar.GetPosition()).GetLength() <
                               (found->GetPosition() - avatar.GetPosition()).GetLength()))
                found = enemy;
        return found;
    };

    for (int round = 0; round < 400 && !level.IsFinished(); ++round) {
        Stem* stem = freeStem();
        if (latched()) {
            ASSERT_TRUE(shake()) << "the chomper would not let go" << swim.Where();
        } else if (charging()) {
            Qel::Vector2 away = avatar.GetPosition() - chaser->GetPosition();
            away.Normalize();
            const int until = swim.frames + 40;
            swim.SwimTo(avatar.GetPosition() + away * 3.0f, [&] { return latched() || swim.frames >= until; });
        } else if (stem && guarded(stem) && waitedForChaser < 1500 &&
                   (avatar.GetPosition() - post).GetLength() < 6.5f) {
            // Back off to wait out of the way.
            Qel::Vector2 away = avatar.GetPosition() - post;
            away.Normalize();
            const int until = swim.frames + 30;
            swim.SwimTo(post + away * 7.0f, [&] { return latched() || swim.frames >= until; });
            waitedForChaser += 30;
        } else if (stem && guarded(stem) && waitedForChaser < 1500) {
            swim.Release();
            for (int i = 0; i < 50; ++i)
                step();
            waitedForChaser += 50;
        } else if (stem) {
            const Qel::Vector2 aim = stem->GetPosition();
            swim.SwimTo(aim, [&] {
                return latched() || charging() || stem->IsInTrain() ||
                       (stem->GetPosition() - aim).GetLength() > 1.0f ||
                       (guarded(stem) && waitedForChaser < 1500 && (avatar.GetPosition() - post).GetLength() < 6.5f);
            });
        } else if (MrGeneric* enemy = steering(); enemy && avatar.GetTrain().GetFriendCount() > 0) {
            // Steering enemies on the way: the chain forms its ring, wider than they are, and the
            // avatar converts them by touch before it gives its friends away.
            if (!avatar.GetTrain().IsOrbitMode()) {
                avatar.ToggleOrbitMode();
                swim.Release();
                for (int i = 0; i < 300 && avatar.GetOrbitRadius() < enemy->GetRadius() + 0.05f; ++i)
                    step();
            }
            const Qel::Vector2 aim = enemy->GetPosition();
            swim.SwimTo(aim, [&] {
                return latched() || charging() || enemy->IsFriend() || (enemy->GetPosition() - aim).GetLength() > 0.3f;
            });
        } else if (!swim.house->IsFilled()) {
            const int carried = avatar.GetTrain().GetFriendCount();
            swim.SwimTo(swim.house->GetPosition(), [&] {
                return latched() || charging() || swim.house->IsFilled() || freeStem() ||
                       avatar.GetTrain().GetFriendCount() > carried;
            });
        } else if (latches == 0) {
            // The house filled and no chomper came yet: the avatar waits by the nearest one, with
            // no ring round it that would make the chomper the weaker.
            if (avatar.GetTrain().IsOrbitMode())
                avatar.ToggleOrbitMode();
            Chomper* nearest = chompers.front();
            for (Chomper* chomper : chompers)
                if ((chomper->GetPosition() - avatar.GetPosition()).GetLength() <
                    (nearest->GetPosition() - avatar.GetPosition()).GetLength())
                    nearest = chomper;
            const Qel::Vector2 aim = nearest->GetPosition();
            swim.SwimTo(aim, [&] { return latched() || (nearest->GetPosition() - aim).GetLength() > 2.0f ||
                                          (avatar.GetPosition() - aim).GetLength() < 1.5f; });
            swim.Release();
            for (int i = 0; i < 500 && !latched(); ++i)
                step();
            ASSERT_TRUE(latched()) << "no chomper latched on" << swim.Where();
        } else {
            swim.SwimTo(swim.exit->GetPosition(), [&] { return latched() || charging() || level.IsFinished(); });
        }
        ASSERT_LT(swim.frames, 100 * 600) << "ten minutes of play did not end the level" << swim.Where();
    }
    swim.Release();
    EXPECT_TRUE(level.IsFinished()) << swim.Where();
    EXPECT_FALSE(avatar.IsDead());
    EXPECT_TRUE(swim.house->IsFilled());
    EXPECT_TRUE(puffed) << "no puffer puffed up at the avatar";
    EXPECT_GE(latches, 1);
    EXPECT_EQ(shakes, latches) << "every latch shaken off";
    EXPECT_TRUE(wonBack) << "the chaser scattered no friend that was won back";
    std::cout << "Level06 played in " << swim.frames / 100 << " s: " << latches << " latches shaken off\n";
}

namespace {

// How a run through the enemies of a level ended.
struct EnemyRun {
    int converted = 0;
    int delivered = 0;
    bool finished = false;
    bool dead = false;
};

// Level07 played through its group of three MrGenerics: the avatar gathers the stems, forms its
// ring (wider than the enemies with four friends in it), chases down the group, converting each
// by touch, delivers the stems and ends at the exit. With checkpointHalfWay the level is
// saved and restored once the ring is formed.
EnemyRun PlayThroughEnemies(bool checkpointHalfWay)
{
    EnemyRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level07.vql"), HelperState());
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    std::vector<std::string> enemies;
    for (const auto& entry : test.level->GetObjects())
        if (auto* enemy = Qel::DynamicCast<MrGeneric>(entry.item)) {
            enemy->SetName(Qel::Sprintf("enemy%zu", enemies.size()));
            enemies.push_back(enemy->GetName());
        }
    if (!swim.avatar || swim.stems.size() != 4u || !swim.house || !swim.exit || enemies.size() != 3u) {
        ADD_FAILURE() << "Level07 is not the level this run knows";
        return run;
    }
    for (Stem* stem : swim.stems)
        EXPECT_TRUE(swim.Catch(stem)) << "a stem never joined" << swim.Where();
    swim.avatar->ToggleOrbitMode();
    swim.Release();
    for (int i = 0; i < 300 && swim.avatar->GetOrbitRadius() < 0.45f; ++i)
        test.Frame(10);
    if (checkpointHalfWay) {
        Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(*test.level, out);
        const std::string text(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        std::string error;
        std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
        if (!restored) {
            ADD_FAILURE() << error;
            return run;
        }
        test.level = std::move(restored);
        swim.Find(*test.level);
    }
    // The nearest enemy not yet converted, then the next.
    const auto nearest = [&]() -> MrGeneric* {
        MrGeneric* found = nullptr;
        for (const std::string& name : enemies) {
            auto* enemy = Qel::DynamicCast<MrGeneric>(test.level->FindObject(name));
            if (enemy && !enemy->IsFriend() &&
                (!found || (enemy->GetPosition() - swim.avatar->GetPosition()).GetLength() <
                               (found->GetPosition() - swim.avatar->GetPosition()).GetLength()))
                found = enemy;
        }
        return found;
    };
    for (int tries = 0; tries < 300; ++tries) {
        MrGeneric* enemy = nearest();
        if (!enemy)
            break;
        const Qel::Vector2 aim = enemy->GetPosition();
        swim.SwimTo(aim, [&] { return enemy->IsFriend() || (enemy->GetPosition() - aim).GetLength() > 0.3f; });
    }
    for (const std::string& name : enemies) {
        auto* enemy = Qel::DynamicCast<MrGeneric>(test.level->FindObject(name));
        EXPECT_TRUE(enemy && enemy->IsFriend()) << name << " was not converted" << swim.Where();
        run.converted += enemy && enemy->IsFriend() ? 1 : 0;
    }
    FriendsHouse* house = swim.house;
    swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); });
    run.delivered = house->GetFriendsDelivered();
    run.finished = swim.SwimTo(swim.exit->GetPosition(), [&] { return test.level->IsFinished(); });
    run.dead = swim.avatar->IsDead();
    swim.Release();
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, TheRingConvertsAGroupOfMrGenericsOnTheWayToTheExit)
{
    // Whether the three fall within one combo depends on the path to the last digit: the
    // playthrough of a hand-laid cave shows the combo (PlaythroughTests.cpp).
    const EnemyRun run = PlayThroughEnemies(false);
    EXPECT_EQ(run.converted, 3);
    EXPECT_EQ(run.delivered, 4);
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.dead);

    const EnemyRun restored = PlayThroughEnemies(true);
    EXPECT_EQ(restored.converted, run.converted);
    EXPECT_EQ(restored.delivered, run.delivered);
    EXPECT_EQ(restored.finished, run.finished);
    EXPECT_FALSE(restored.dead);
}

namespace {

// How a run past the friend thieves ended.
struct ThiefRun {
    bool foundThieves = false;
    bool lostFriends = false;
    bool catcherConverted = false;
    bool thiefConverted = false;
    // Conversions by the chain's bullets, and the friends such a conversion let go.
    int convertedByBullets = 0;
    int freedByBullets = 0;
    // Stems in the train once every one was taken back.
    int wonBack = 0;
    // Of those, the ones a bullet conversion let go.
    int wonBackFromBullets = 0;
    int delivered = 0;
    bool finished = false;
    bool dead = false;
};

// Level11 played past its catcher and thief: the avatar gathers its stems and four more friends
// left at its start, leads the six on the way to the house and loses some to the catcher (or
// the thief). It swims round the one holding a friend with its chain in tow until the chain's
// bullets convert it, which lets the friend go; then it forms its ring, wider than both,
// converts what is left by touch, takes every friend back by touch, delivers them and ends at
// the exit.
ThiefRun PlayPastTheThieves()
{
    ThiefRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level11.vql"), HelperState());
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    Catcher* catcher = nullptr;
    Thief* thief = nullptr;
    for (const auto& entry : test.level->GetObjects()) {
        if (auto* found = Qel::DynamicCast<Catcher>(entry.item))
            catcher = found;
        else if (auto* found = Qel::DynamicCast<Thief>(entry.item))
            thief = found;
    }
    run.foundThieves = catcher && thief;
    if (!swim.avatar || swim.stems.empty() || !swim.house || !swim.exit || !run.foundThieves) {
        ADD_FAILURE() << "Level11 is not the level this run knows";
        return run;
    }
    // The level's other enemies are taken out, so that the bullets meet the two alone.
    for (const auto& entry : test.level->GetObjects())
        if (auto* enemy = Qel::DynamicCast<Creature>(entry.item);
            enemy && !enemy->IsFriend() && enemy != catcher && enemy != thief && !Qel::DynamicCast<Stem>(enemy))
            enemy->Remove();
    for (int i = int(swim.stems.size()); i < 6; ++i) {
        auto* extra = new Stem;
        extra->SetPosition(swim.avatar->GetPosition());
        test.level->AddObject(extra);
        swim.stems.push_back(extra);
    }
    test.Frame(10);
    for (Stem* stem : swim.stems)
        EXPECT_TRUE(swim.Catch(stem)) << "a stem never joined" << swim.Where();
    // Lead the chain towards the house, past the catcher and the thief, until one of them has a
    // friend (or the avatar is at the house).
    const auto robbed = [&] {
        for (Stem* stem : swim.stems)
            if (stem->IsCaught())
                return true;
        return false;
    };
    swim.SwimTo(catcher->GetPosition(), [&] { return robbed(); });
    if (!robbed())
        swim.SwimTo(thief->GetPosition(), [&] { return robbed(); });
    run.lostFriends = robbed();

    // The friends the catcher or the thief holds, and which of the two holds them.
    std::vector<Stem*> held;
    Creature* holder = nullptr;
    for (Stem* stem : swim.stems)
        if (stem->IsCaught() || thief->GetStolenFriend() == stem) {
            held.push_back(stem);
            holder = thief->GetStolenFriend() == stem ? static_cast<Creature*>(thief) : catcher;
        }
    // Out of the ring, the avatar circles the holder 1.8 units off, aiming 60 degrees ahead of
    // where it is round it, so that the friends behind it sweep round the holder and fire.
    if (holder) {
        if (swim.avatar->GetTrain().IsOrbitMode())
            swim.avatar->ToggleOrbitMode();
        const int32_t before = test.level->GetHelperState()[HelperState::ConvertedByBullets];
        for (int limit = swim.frames + 6000; swim.frames < limit && !holder->IsFriend();) {
            const Qel::Vector2 d = swim.avatar->GetPosition() - holder->GetPosition();
            const float angle = std::atan2(d.y, d.x) + std::numbers::pi_v<float> / 3.0f;
            const Qel::Vector2 aim = holder->GetPosition() + Qel::Vector2(std::cos(angle), std::sin(angle)) * 1.8f;
            const int until = swim.frames + 5;
            swim.SwimTo(aim, [&] { return holder->IsFriend() || swim.frames >= until; });
        }
        run.convertedByBullets = test.level->GetHelperState()[HelperState::ConvertedByBullets] - before;
        for (Stem* stem : held)
            run.freedByBullets += holder->IsFriend() && !stem->IsCaught() && thief->GetStolenFriend() != stem;
    }

    // The ring, then both converted by touch.
    if (!swim.avatar->GetTrain().IsOrbitMode())
        swim.avatar->ToggleOrbitMode();
    swim.Release();
    for (int i = 0; i < 300 && swim.avatar->GetOrbitRadius() < 0.45f; ++i)
        test.Frame(10);
    for (Creature* enemy : {static_cast<Creature*>(catcher), static_cast<Creature*>(thief)}) {
        for (int tries = 0; tries < 300 && !enemy->IsFriend(); ++tries) {
            const Qel::Vector2 aim = enemy->GetPosition();
            swim.SwimTo(aim, [&] { return enemy->IsFriend() || (enemy->GetPosition() - aim).GetLength() > 0.3f; });
        }
    }
    run.catcherConverted = catcher->IsFriend();
    run.thiefConverted = thief->IsFriend();
    // Every friend back by touch.
    for (int round = 0; round < 3; ++round) {
        for (Stem* stem : swim.stems) {
            for (int tries = 0; tries < 300 && !stem->IsInTrain(); ++tries) {
                const Qel::Vector2 aim = stem->GetPosition();
                swim.SwimTo(aim, [&] { return stem->IsInTrain() || (stem->GetPosition() - aim).GetLength() > 1.0f; });
            }
        }
    }
    for (Stem* stem : swim.stems)
        run.wonBack += stem->IsInTrain() ? 1 : 0;
    for (Stem* stem : held)
        run.wonBackFromBullets += stem->IsInTrain() ? 1 : 0;
    FriendsHouse* house = swim.house;
    swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); });
    run.delivered = house->GetFriendsDelivered();
    run.finished = swim.SwimTo(swim.exit->GetPosition(), [&] { return test.level->IsFinished(); });
    run.dead = swim.avatar->IsDead();
    swim.Release();
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, TheAvatarWinsBackWhatTheCatcherAndTheThiefTook)
{
    const ThiefRun run = PlayPastTheThieves();
    EXPECT_TRUE(run.foundThieves);
    EXPECT_TRUE(run.lostFriends);
    EXPECT_TRUE(run.catcherConverted);
    EXPECT_TRUE(run.thiefConverted);
    EXPECT_EQ(run.convertedByBullets, 1) << "the chain's bullets converted the one holding a friend";
    EXPECT_GE(run.freedByBullets, 1);
    EXPECT_EQ(run.wonBackFromBullets, run.freedByBullets) << "what the bullets freed came back";
    EXPECT_EQ(run.wonBack, 6);
    EXPECT_EQ(run.delivered, 2) << "the house takes its count";
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.dead);
}

namespace {

// How the run round the hive and the bubble of Level22 ended.
struct HiveRun {
    bool found = false;
    // The hive took in a lost friend and spawned a creature in its place.
    bool spawned = false;
    // Bullets of the train that hit the hive until it was destroyed.
    int hits = 0;
    bool hiveDestroyed = false;
    bool spawnConverted = false;
    // Friends the bubble held, and those it let go when the avatar converted it.
    int heldByBubble = 0;
    int freedByBubble = 0;
    bool bubbleGone = false;
    bool finished = false;
    bool dead = false;
};

// Level22, the third stage's second level: the avatar gathers its stems and twelve more friends
// left at its start, a chain long enough to outlast the bites of what the hive spawns. Two friends lost beside the bubble are caught by it; the avatar's ring
// converts the bubble, which lets them go, and takes them in. A friend lost beside the hive is
// pulled in and replaced by what the hive spawns; the avatar swims round the hive with its chain in tow
// until the chain's bullets destroy it, forms its ring again and converts the spawn by touch.
// It delivers its friends and leaves by the exit. The level's other enemies are taken out first,
// so that the run shows these two.
HiveRun PlayRoundTheHive()
{
    HiveRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level22.vql"), HelperState());
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    Hive* hive = nullptr;
    Bubble* bubble = nullptr;
    for (const auto& entry : test.level->GetObjects()) {
        if (auto* found = Qel::DynamicCast<Hive>(entry.item))
            hive = found;
        else if (auto* found = Qel::DynamicCast<Bubble>(entry.item))
            bubble = found;
        else if (auto* enemy = Qel::DynamicCast<Creature>(entry.item); enemy && !enemy->IsFriend())
            enemy->Remove();
        else if (auto* swarm = Qel::DynamicCast<BasicSwarm>(entry.item))
            swarm->Remove();
    }
    // Eels waiting for their trigger too.
    for (const auto& entry : test.level->GetInactiveObjects())
        if (auto* swarm = Qel::DynamicCast<BasicSwarm>(entry.item))
            swarm->Remove(test.level.get());
    run.found = hive && bubble;
    if (!swim.avatar || swim.stems.empty() || !swim.house || !swim.exit || !run.found) {
        ADD_FAILURE() << "Level22 is not the level this run knows";
        return run;
    }
    hive->SetName("hive");
    bubble->SetName("bubble");
    for (int i = int(swim.stems.size()); i < 14; ++i) {
        auto* extra = new Stem;
        extra->SetPosition(swim.avatar->GetPosition());
        test.level->AddObject(extra);
        swim.stems.push_back(extra);
    }
    test.Frame(10);
    for (Stem* stem : swim.stems)
        EXPECT_TRUE(swim.Catch(stem)) << "a stem never joined" << swim.Where();

    // Two friends lost beside the bubble, which takes them in while the avatar keeps 5 units off
    // (near enough to wake them). The chain is towed there and the ring, wider than the bubble, formed
    // there: a ring swum there from the start lost most of its friends on the way.
    const Qel::Vector2 bubblePoint = bubble->GetPosition();
    swim.SwimTo(bubblePoint, [&] { return (swim.avatar->GetPosition() - bubblePoint).GetLength() < 5.0f; });
    swim.Release();
    if (!swim.avatar->GetTrain().IsOrbitMode())
        swim.avatar->ToggleOrbitMode();
    for (int i = 0; i < 300 && swim.avatar->GetOrbitRadius() < 0.45f; ++i)
        test.Frame(10);
    std::vector<Stem*> drifting;
    for (const float dx : {0.45f, -0.45f}) {
        auto* stem = new Stem;
        stem->SetPosition(bubble->GetPosition() + Qel::Vector2(dx, 0.0f));
        test.level->AddObject(stem);
        drifting.push_back(stem);
    }
    for (int i = 0; i < 100 && bubble->GetHeld().size() < 2; ++i)
        test.Frame(10);
    run.heldByBubble = int(bubble->GetHeld().size());
    for (int tries = 0; tries < 300 && !bubble->IsFriend(); ++tries) {
        const Qel::Vector2 aim = bubble->GetPosition();
        swim.SwimTo(aim, [&] { return bubble->IsFriend() || (bubble->GetPosition() - aim).GetLength() > 0.3f; });
    }
    for (Stem* stem : drifting)
        run.freedByBubble += bubble->IsFriend() && !stem->IsCaught() ? 1 : 0;
    for (int i = 0; i < 200 && test.level->FindObject("bubble"); ++i)
        test.Frame(10);
    run.bubbleGone = test.level->FindObject("bubble") == nullptr;

    for (Stem* stem : drifting)
        for (int tries = 0; tries < 300 && !stem->IsInTrain(); ++tries) {
            const Qel::Vector2 aim = stem->GetPosition();
            swim.SwimTo(aim, [&] { return stem->IsInTrain() || (stem->GetPosition() - aim).GetLength() > 1.0f; });
        }

    // A friend lost beside the hive: the avatar waits 4 units off until the hive has made
    // something of it.
    const Qel::Vector2 hivePoint = hive->GetPosition();
    auto* lost = new Stem;
    lost->SetPosition(hivePoint + Qel::Vector2(0.8f, 0.0f));
    test.level->AddObject(lost);
    // By serial number: an object made later may take the place in memory of one gone meanwhile.
    std::set<uint32_t> before;
    for (const auto& entry : test.level->GetObjects())
        before.insert(entry.item->GetSerialNumber());
    swim.SwimTo(hivePoint, [&] { return (swim.avatar->GetPosition() - hivePoint).GetLength() < 4.0f; });
    swim.Release();
    Creature* spawn = nullptr;
    for (int i = 0; i < 1000 && !spawn; ++i) {
        test.Frame(10);
        ++swim.frames;
        for (const auto& entry : test.level->GetObjects())
            if (auto* made = Qel::DynamicCast<Creature>(entry.item);
                made && !before.count(made->GetSerialNumber()) && !made->IsFriend() && !Qel::DynamicCast<Stem>(made))
                spawn = made;
    }
    run.spawned = spawn != nullptr && test.level->FindObject("hive") == hive;
    if (!run.spawned) {
        ADD_FAILURE() << "the hive spawned nothing" << swim.Where();
        return run;
    }
    spawn->SetName("spawn");
    // Converted by the bullets or by touch: a converted one may yet be taken in by the hive.
    swim.afterFrame = [&](int) {
        if (test.level->FindObject("spawn") && spawn->IsFriend())
            run.spawnConverted = true;
    };

    // Round the hive with the chain in tow, 1.8 units off, aiming 60 degrees ahead of where the
    // avatar is round it, until the bullets destroy it.
    if (swim.avatar->GetTrain().IsOrbitMode())
        swim.avatar->ToggleOrbitMode();
    const auto hiveHere = [&] {
        auto* found = Qel::DynamicCast<Hive>(test.level->FindObject("hive"));
        return found && found->GetHiveState() != Hive::Destroyed ? found : nullptr;
    };
    for (int limit = swim.frames + 12000; swim.frames < limit && hiveHere();) {
        const Qel::Vector2 d = swim.avatar->GetPosition() - hivePoint;
        const float angle = std::atan2(d.y, d.x) + std::numbers::pi_v<float> / 3.0f;
        const Qel::Vector2 aim = hivePoint + Qel::Vector2(std::cos(angle), std::sin(angle)) * 1.8f;
        const int until = swim.frames + 5;
        swim.SwimTo(aim, [&] { return !hiveHere() || swim.frames >= until; });
    }
    run.hiveDestroyed = !hiveHere();
    // Destroyed, it stays until its last animation is over.
    if (Hive* left = Qel::DynamicCast<Hive>(test.level->FindObject("hive")))
        run.hits = left->GetFullHealth() - left->GetHealth();

    // The ring, then the spawn converted by touch.
    if (!swim.avatar->GetTrain().IsOrbitMode())
        swim.avatar->ToggleOrbitMode();
    swim.Release();
    for (int i = 0; i < 300 && swim.avatar->GetOrbitRadius() < 0.45f; ++i)
        test.Frame(10);
    for (int tries = 0; tries < 300 && test.level->FindObject("spawn") && !spawn->IsFriend(); ++tries) {
        const Qel::Vector2 aim = spawn->GetPosition();
        swim.SwimTo(aim, [&] {
            return !test.level->FindObject("spawn") || spawn->IsFriend() ||
                   (spawn->GetPosition() - aim).GetLength() > 0.3f;
        });
    }
    swim.afterFrame = nullptr;

    // All the friends to the house, and out.
    FriendsHouse* house = swim.house;
    swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); });
    run.finished = swim.SwimToExit([&] { return test.level->IsFinished(); });
    run.dead = swim.avatar->IsDead();
    swim.Release();
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, TheChainDestroysAHiveFedByLostFriendsAndConvertsABubbleThatHeldFriends)
{
    const HiveRun run = PlayRoundTheHive();
    EXPECT_TRUE(run.found);
    EXPECT_TRUE(run.spawned);
    EXPECT_TRUE(run.hiveDestroyed);
    EXPECT_EQ(run.hits, 100);
    EXPECT_TRUE(run.spawnConverted);
    EXPECT_EQ(run.heldByBubble, 2);
    EXPECT_EQ(run.freedByBubble, 2);
    EXPECT_TRUE(run.bubbleGone);
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.dead);
}

// The third stage's swarms ------------------------------------------------------------------------

#include "src/Game/Objects/Creatures/Beholder.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"
#include "src/Game/Objects/Creatures/ElectricEel.h"
#include "src/Game/Objects/Creatures/Merger.h"

namespace {

// How a run past the beholder of the third stage's first level ended.
struct SwarmRun {
    bool foundSwarms = false;
    int released = 0;
    int rammed = 0;
    bool beholderEmptied = false;
    bool beholderConverted = false;
    // Conversions by the chain's bullets after the kids.
    int byBullets = 0;
    bool swarmGone = false;
    bool eelWoken = false;
    // Stretches of 0.2 s the avatar backed off from a flashing eel.
    int backedOff = 0;
    int shocks = 0;
    int delivered = 0;
    bool finished = false;
    bool dead = false;
};

// Level21 played with its beholder: the other enemies are taken out so that the run meets the
// swarms alone. The avatar gathers its stems, forms its ring and waits by the beholder, ramming the
// kids of its bursts as they come, until it is empty, and then the kids left, one by one; the
// emptied beholder, now smaller than the ring, turns friend at its touch, or else the chain's
// bullets shrink it into one. It delivers the stems, wakes the eel through its trigger, backs off while the eel flashes near and
// ends at the exit.
SwarmRun PlayPastTheBeholder()
{
    SwarmRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level21.vql"), HelperState());
    for (const auto& entry : test.level->GetObjects()) {
        if (auto* creature = Qel::DynamicCast<Creature>(entry.item))
            if (!Qel::DynamicCast<Stem>(creature) && !Qel::DynamicCast<Beholder>(creature))
                creature->Remove();
        // The reef's props too: the run meets the swarms alone.
        GameObject* object = entry.item;
        if (Qel::DynamicCast<FishSchool>(object) || Qel::DynamicCast<LostLure>(object) ||
            Qel::DynamicCast<AnglerFish>(object) || Qel::DynamicCast<Shell>(object) || Qel::DynamicCast<Crusher>(object))
            object->Remove();
    }
    test.level->MaintainObjectLists();
    // What was taken out drew from the random stream as the level started: the run starts the
    // stream anew, so that its course does not hang on what other placers put in the level.
    Qel::SetRandomSeed(1);
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    Beholder* beholder = nullptr;
    ElectricEel* eel = nullptr;
    for (const auto& entry : test.level->GetObjects()) {
        if (auto* found = Qel::DynamicCast<Beholder>(entry.item))
            beholder = found;
        else if (auto* found = Qel::DynamicCast<ElectricEel>(entry.item))
            eel = found;
    }
    if (!eel)
        for (const auto& entry : test.level->GetInactiveObjects())
            if (auto* found = Qel::DynamicCast<ElectricEel>(entry.item))
                eel = found;
    run.foundSwarms = beholder && beholder->GetSwarm() && eel;
    if (!swim.avatar || swim.stems.empty() || !swim.house || !swim.exit || !run.foundSwarms) {
        ADD_FAILURE() << "Level21 is not the level this run knows";
        return run;
    }
    BeholderSwarm* swarm = beholder->GetSwarm();
    // Held by name: once a friend in the train, the beholder may be sent into the house beside it,
    // which takes it out of the level.
    beholder->SetName("beholder");
    const auto held = [&] { return Qel::DynamicCast<Beholder>(test.level->FindObject("beholder")); };
    bool friendWhenLastSeen = false;
    const auto converted = [&] { return held() ? held()->IsFriend() : friendWhenLastSeen; };
    // Four friends more at the start widen the ring past the empty beholder's size.
    for (int i = 0; i < 4; ++i) {
        auto* extra = new Stem;
        extra->SetPosition(swim.avatar->GetPosition());
        test.level->AddObject(extra);
        swim.stems.push_back(extra);
    }
    test.Frame(10);
    // The kids only die on the ring in this run: those gone from the swarm were rammed.
    size_t kidsLeft = 0;
    bool shocked = false;
    swim.afterFrame = [&](int) {
        if (const Beholder* seen = held())
            friendWhenLastSeen = seen->IsFriend();
        if (test.level->GetSwarms().IndexOf(swarm) != -1) {
            run.released = swarm->GetKidsAdded();
            kidsLeft = swarm->GetKids().size();
        }
        if (swim.avatar->IsShocked() && !shocked)
            ++run.shocks;
        shocked = swim.avatar->IsShocked();
    };
    for (Stem* stem : swim.stems)
        EXPECT_TRUE(swim.Catch(stem)) << "a stem never joined" << swim.Where();
    swim.avatar->ToggleOrbitMode();
    swim.Release();
    for (int i = 0; i < 300 && swim.avatar->GetOrbitRadius() < 0.45f; ++i)
        test.Frame(10);

    // By the beholder until it is empty: each burst's kids come at the ring and die on it.
    for (int tries = 0; tries < 400 && held() && held()->IsFull(); ++tries) {
        const Qel::Vector2 aim = held()->GetPosition() + Qel::Vector2(0, 1.2f);
        swim.SwimTo(aim, [&] {
            return !held() || !held()->IsFull() || (held()->GetPosition() + Qel::Vector2(0, 1.2f) - aim).GetLength() > 0.3f;
        });
    }
    run.beholderEmptied = held() && !held()->IsFull();
    // Then the kids left, one by one; the ring may take the emptied beholder by touch meanwhile.
    for (int tries = 0; tries < 300 && test.level->GetSwarms().IndexOf(swarm) != -1 && !swarm->GetKids().empty(); ++tries) {
        const Qel::Vector2 aim = swarm->GetKids().front().position;
        swim.SwimTo(aim, [&] {
            return test.level->GetSwarms().IndexOf(swarm) == -1 || swarm->GetKids().empty() ||
                   (swarm->GetKids().front().position - aim).GetLength() > 0.3f;
        });
    }
    run.rammed = run.released - int(kidsLeft);
    // If it is still an enemy, out of the ring the avatar circles it 1.8 units off, aiming 60
    // degrees ahead of where it is round it, so that the friends behind it sweep round it and fire.
    if (!converted() && swim.avatar->GetTrain().IsOrbitMode())
        swim.avatar->ToggleOrbitMode();
    const int32_t bulletsBefore = test.level->GetHelperState()[HelperState::ConvertedByBullets];
    for (int limit = swim.frames + 6000; swim.frames < limit && held() && !held()->IsFriend();) {
        const Qel::Vector2 d = swim.avatar->GetPosition() - held()->GetPosition();
        const float angle = std::atan2(d.y, d.x) + std::numbers::pi_v<float> / 3.0f;
        const Qel::Vector2 aim = held()->GetPosition() + Qel::Vector2(std::cos(angle), std::sin(angle)) * 1.8f;
        const int until = swim.frames + 5;
        swim.SwimTo(aim, [&] { return !held() || held()->IsFriend() || swim.frames >= until; });
    }
    run.byBullets = test.level->GetHelperState()[HelperState::ConvertedByBullets] - bulletsBefore;
    run.beholderConverted = converted();
    swim.SwimTo(swim.house->GetPosition(), [&] { return swim.house->IsFilled(); });
    run.delivered = swim.house->GetFriendsDelivered();
    // The eel waits out of the level for the trigger on the way before it (one of the
    // rectangles that stand for it, the nearest).
    GameObject* trigger = nullptr;
    for (const auto& entry : test.level->GetObjects()) {
        const std::vector<std::string> targets = GameObject::SplitNames(entry.item->GetTarget());
        if (std::find(targets.begin(), targets.end(), eel->GetName()) != targets.end() &&
            (!trigger || (entry.item->GetPosition() - swim.avatar->GetPosition()).GetLength() <
                             (trigger->GetPosition() - swim.avatar->GetPosition()).GetLength()))
            trigger = entry.item;
    }
    if (trigger) {
        const Qel::Vector2 at = trigger->GetPosition();
        swim.SwimTo(at, [&] { return eel->GetState() == GameObject::Active; });
    }
    run.eelWoken = eel->GetState() == GameObject::Active;
    // On to the exit; while the eel flashes near, the avatar backs off towards the house.
    for (int legs = 0; legs < 200 && !test.level->IsFinished(); ++legs) {
        const bool danger = eel->IsFlashing() && (eel->GetPosition() - swim.avatar->GetPosition()).GetLength() < 3.0f;
        run.backedOff += danger ? 1 : 0;
        const int until = swim.frames + 20;
        swim.SwimTo(danger ? swim.house->GetPosition() : swim.exit->GetPosition(),
                    [&] { return test.level->IsFinished() || swim.frames >= until; });
    }
    run.finished = test.level->IsFinished();
    run.dead = swim.avatar->IsDead();
    // Looked at last: the last kid may have been rammed only just before the house was filled.
    run.swarmGone = test.level->GetSwarms().IndexOf(swarm) == -1;
    swim.Release();
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, TheRingRamsTheKidsConvertsTheEmptiedBeholderAndTheAvatarLeavesPastTheEel)
{
    const SwarmRun run = PlayPastTheBeholder();
    ASSERT_TRUE(run.foundSwarms);
    EXPECT_TRUE(run.beholderEmptied);
    EXPECT_EQ(run.released, 15);
    EXPECT_EQ(run.rammed, 15);
    EXPECT_TRUE(run.swarmGone) << "the orphaned swarm went once its last kid had played out";
    EXPECT_TRUE(run.beholderConverted);
    EXPECT_LE(run.byBullets, 1);
    EXPECT_GE(run.delivered, 2) << "the house takes the level's two stems";
    EXPECT_TRUE(run.eelWoken);
    EXPECT_GE(run.backedOff, 1) << "the eel flashed near the avatar on its way";
    EXPECT_LE(run.shocks, 1) << "the avatar keeps off the eel while it flashes";
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.dead);
}

// A level of the fourth stage played past its wall and open-water creatures ----------------------

#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Creatures/Crab.h"
#include "src/Game/Objects/Creatures/SeaHog.h"
#include "src/Game/Objects/Creatures/TankFish.h"
#include "src/Game/TileCollision.h"

namespace {

// How the run past the crab, the sea hog and the tank fish went.
struct WallCreatureRun {
    bool found = false;
    bool crabPassed = false;
    bool hogBaited = false;
    bool hogCrossedSafely = false;
    bool patrolFound = false;
    bool tankStunned = false;
    bool tankConverted = false;
    int delivered = 0;
    bool finished = false;
    bool dead = false;
};

// Which of a level's wall and open-water creatures a run plays past: the first crab always, the
// first sea hog and the first tank fish when asked.
struct WallCreatures {
    const char* level;
    bool hog;
    bool tank;
};

// The level with its other enemies taken out: the avatar gathers the stems into its ring, swims
// past a crab's wall, draws the sea hog's shot from beside its line and crosses the line while
// the hog swims back, lures the tank fish into a charge, dodges it so that it hits a wall, takes
// it while it is stunned, fills the house and leaves by the exit.
WallCreatureRun PlayPastTheWallCreatures(const WallCreatures& creatures)
{
    WallCreatureRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path(creatures.level), HelperState());
    Level& level = *test.level;
    DemoLevelSwim swim(level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    Crab* crab = nullptr;
    SeaHog* hog = nullptr;
    TankFish* tank = nullptr;
    std::vector<GameObject*> others;
    for (const auto& entry : level.GetObjects()) {
        GameObject* object = entry.item;
        if (auto* found = Qel::DynamicCast<Crab>(object); found && !crab)
            crab = found;
        else if (auto* found = Qel::DynamicCast<SeaHog>(object); found && creatures.hog)
            hog = hog ? hog : found;
        else if (auto* found = Qel::DynamicCast<TankFish>(object); found && creatures.tank && !tank)
            tank = found;
        else if ((Qel::DynamicCast<Creature>(object) && !Qel::DynamicCast<Stem>(object)) ||
                 Qel::DynamicCast<BasicSwarm>(object))
            others.push_back(object);
    }
    // And those that wait out of the level for a trigger on the way (an eel).
    for (const auto& entry : level.GetInactiveObjects())
        if ((Qel::DynamicCast<Creature>(entry.item) && !Qel::DynamicCast<Stem>(entry.item)) ||
            Qel::DynamicCast<BasicSwarm>(entry.item))
            others.push_back(entry.item);
    run.found = swim.avatar && swim.house && swim.exit && !swim.stems.empty() && crab && (hog || !creatures.hog) &&
                (tank || !creatures.tank);
    if (!creatures.hog)
        hog = nullptr;
    if (!creatures.tank)
        tank = nullptr;
    if (!run.found)
        return run;
    for (GameObject* other : others)
        other->Remove(&level);
    test.Frame(10);
    const auto alive = [&] { return !swim.avatar->IsDead(); };
    const auto near = [&](const Qel::Vector2& p, float d) { return (swim.avatar->GetPosition() - p).GetLength() < d; };

    for (Stem* stem : swim.stems)
        if (!swim.Catch(stem))
            return run;
    swim.avatar->ToggleOrbitMode();
    swim.Release();
    for (int i = 0; i < 300 && swim.avatar->GetOrbitRadius() < 0.45f; ++i)
        test.Frame(10);

    // Past the crab's wall, a little out in the water.
    {
        const Qel::Vector2 front = crab->GetPosition() + VectorFromAngle(crab->GetHeading()) * 1.2f;
        const bool placed = crab->GetCrabState() != Crab::NotPlaced;
        swim.SwimTo(front, [&] { return near(front, 0.6f) || !alive(); });
        run.crabPassed = placed && near(front, 1.0f) && alive();
    }

    // The sea hog: wait beside its line, draw its shot and cross while it swims back.
    if (hog) {
        const Qel::Vector2 axis = VectorFromAngle(hog->GetAxisAngle());
        const Qel::Vector2 side(-axis.y, axis.x);
        const Qel::Vector2 crossing = hog->GetHome() + axis * 2.5f;
        const auto off = [&] { return (swim.avatar->GetPosition() - crossing).Dot(side); };
        const Qel::Vector2 here = crossing + side * 2.5f;
        const Qel::Vector2 there = crossing - side * 2.5f;
        swim.SwimTo(here, [&] { return near(here, 0.6f) || !alive(); });
        swim.SwimTo(crossing, [&] { return hog->GetHogState() != SeaHog::InBarrel || std::fabs(off()) < 1.0f; });
        run.hogBaited = hog->GetHogState() != SeaHog::InBarrel;
        if (run.hogBaited)
            swim.SwimTo(here, [&] {
                return hog->GetHogState() == SeaHog::TurningRound || hog->GetHogState() == SeaHog::SwimmingBack;
            });
        bool safe = true;
        swim.afterFrame = [&](int) {
            const int32_t state = hog->GetHogState();
            if (std::fabs(off()) < 0.6f && (state == SeaHog::Launching || state == SeaHog::ShotOut))
                safe = false;
        };
        const int friends = swim.avatar->GetTrain().GetFriendCount();
        swim.SwimTo(there, [&] { return near(there, 0.6f) || !alive(); });
        swim.afterFrame = nullptr;
        run.hogCrossedSafely = run.hogBaited && safe && off() < 0.0f && alive() &&
                               swim.avatar->GetTrain().GetFriendCount() >= friends;
    }

    // The tank fish: swim back and forth along a straight wall 2 units off it, so that a charge
    // at the avatar misses and hits the wall; then take the stunned tank fish with the ring.
    if (tank) {
        const TileGrid& grid = *swim.grid;
        const auto open = [&](int j, int i) { return grid.IsInCornerRange(j, i) && grid.GetCornerOrEmpty(j, i) == 0; };
        const auto solid = [&](int j, int i) { return grid.IsInCornerRange(j, i) && grid.GetCornerOrEmpty(j, i) != 0; };
        // The corner 2 off a straight wall nearest the tank fish, with water 2 corners along it both
        // ways and 4 corners out from it.
        const Qel::IntVector2 from = grid.NearestCorner(tank->GetPosition().x, tank->GetPosition().y);
        std::optional<std::pair<Qel::IntVector2, Qel::IntVector2>> patrol;
        int best = INT_MAX;
        const Qel::IntVector2 normals[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (int i = from.y - 10; i <= from.y + 10; ++i)
            for (int j = from.x - 10; j <= from.x + 10; ++j)
                for (const Qel::IntVector2& n : normals) {
                    const Qel::IntVector2 t(-n.y, n.x);
                    bool fits = true;
                    for (int s = -2; s <= 2 && fits; ++s) {
                        const int x = j + t.x * s, y = i + t.y * s;
                        fits = open(x, y) && open(x + n.x, y + n.y) && solid(x + 2 * n.x, y + 2 * n.y);
                        for (int o = 1; o <= 4 && fits; ++o)
                            fits = open(x - n.x * o, y - n.y * o);
                    }
                    const int distance = (j - from.x) * (j - from.x) + (i - from.y) * (i - from.y);
                    if (fits && distance < best) {
                        best = distance;
                        patrol.emplace(Qel::IntVector2(j - t.x * 2, i - t.y * 2), Qel::IntVector2(j + t.x * 2, i + t.y * 2));
                    }
                }
        run.patrolFound = patrol.has_value();
        for (int leg = 0; patrol && leg < 60 && !tank->IsFriend() && alive(); ++leg) {
            if (!swim.avatar->GetTrain().IsOrbitMode() && swim.avatar->GetTrain().GetFriendCount() > 0)
                swim.avatar->ToggleOrbitMode();
            const Qel::Vector2 end = CornerPoint(grid, leg % 2 == 0 ? patrol->first : patrol->second);
            swim.SwimTo(end, [&] { return near(end, 0.5f) || tank->GetTankState() == TankFish::Stunned || !alive(); });
            if (tank->GetTankState() != TankFish::Stunned)
                continue;
            run.tankStunned = true;
            swim.SwimTo(tank->GetPosition(),
                        [&] { return tank->IsFriend() || tank->GetTankState() != TankFish::Stunned || !alive(); });
        }
    }
    run.tankConverted = tank && tank->IsFriend();

    FriendsHouse* house = swim.house;
    swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); });
    run.delivered = house->GetFriendsDelivered();
    run.finished = swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished(); });
    run.dead = swim.avatar->IsDead();
    swim.Release();
    return run;
}

} // namespace

// The fourth stage's grown caves: Level34 has a crab and a sea hog; the water of its second half
// is too narrow for a tank fish to be baited into a wall, so the tank fish is met in Level37.
TEST(DemoLevelPlayGlTest, TheAvatarPassesTheCrabAndTheSeaHogOfAFourthStageLevel)
{
    const WallCreatureRun run = PlayPastTheWallCreatures({"Data/Levels/Level34.vql", true, false});
    ASSERT_TRUE(run.found) << "Level34 is not the level this run knows";
    EXPECT_TRUE(run.crabPassed);
    EXPECT_TRUE(run.hogBaited);
    EXPECT_TRUE(run.hogCrossedSafely);
    EXPECT_GE(run.delivered, 3);
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.dead);
}

TEST(DemoLevelPlayGlTest, TheAvatarPassesTheCrabAndBaitsTheTankFishIntoAWallOfAFourthStageLevel)
{
    const WallCreatureRun run = PlayPastTheWallCreatures({"Data/Levels/Level37.vql", false, true});
    ASSERT_TRUE(run.found) << "Level37 is not the level this run knows";
    EXPECT_TRUE(run.crabPassed);
    EXPECT_TRUE(run.patrolFound);
    EXPECT_TRUE(run.tankStunned);
    EXPECT_TRUE(run.tankConverted);
    EXPECT_GE(run.delivered, 3);
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.dead);
}

namespace {

// A tank fish wakes at 9 units from the avatar; it waits this far from every sea hog at least.
constexpr float kTankFromHog = 12.0f;

// Whether a tank fish at the corner sees a straight wall it can be baited into: 5 corners of rock
// in a row at most 5 corners off, with 6 open corners in front of each, the fish among them. The
// avatar swims along the rock 2 corners off; the fish's charge from the ring round it misses and
// ends on the rock.
bool FacesABaitWall(const TileGrid& grid, const Qel::IntVector2& fish)
{
    const auto open = [&](int j, int i) { return grid.IsInCornerRange(j, i) && grid.GetCornerOrEmpty(j, i) == 0; };
    const auto solid = [&](int j, int i) { return !grid.IsInCornerRange(j, i) || grid.GetCornerOrEmpty(j, i) != 0; };
    const Qel::IntVector2 normals[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const Qel::IntVector2& n : normals)
        for (int out = 1; out <= 5; ++out)
            for (int shift = -2; shift <= 2; ++shift) {
                bool fits = true;
                for (int s = shift - 2; s <= shift + 2 && fits; ++s) {
                    const int x = fish.x + n.x * out - n.y * s, y = fish.y + n.y * out + n.x * s;
                    fits = solid(x, y);
                    for (int k = 1; k <= 6 && fits; ++k)
                        fits = open(x - n.x * k, y - n.y * k);
                }
                if (fits)
                    return true;
            }
    return false;
}

} // namespace

// Every crab the generator places stands on a straight wall (it would never move otherwise),
// every sea hog's line runs out through open water, and every tank fish faces a wall it can be
// baited into, away from the sea hogs. The device is there for the tiles' collision,
// which an eel waiting for its trigger asks for its way as the level starts.
TEST(DemoLevelPlayGlTest, TheGeneratedWallCreaturesStandWhereTheyCanAct)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    int crabs = 0, hogs = 0, tanks = 0;
    std::vector<Qel::Vector2> tankSpots;
    for (int number = 21; number <= 50; ++number) {
        SCOPED_TRACE(number);
        test.level = std::make_unique<Level>();
        test.level->Start(demo.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", number)), HelperState());
        const TileGrid& grid = *test.level->GetMainGrid();
        for (const auto& entry : test.level->GetObjects()) {
            if (auto* crab = Qel::DynamicCast<Crab>(entry.item)) {
                ++crabs;
                EXPECT_EQ(crab->GetCrabState(), Crab::Waiting) << "a crab at " << crab->GetPosition().x << ", "
                                                               << crab->GetPosition().y;
                EXPECT_GE(crab->GetLength(), 3.0f);
            } else if (auto* hog = Qel::DynamicCast<SeaHog>(entry.item)) {
                ++hogs;
                EXPECT_GE(number, 31);
                for (float s = 1.0f; s <= 4.0f; s += 0.5f) {
                    const Qel::Vector2 p = hog->GetHome() + VectorFromAngle(hog->GetAxisAngle()) * s;
                    const Qel::IntVector2 c = grid.NearestCorner(p.x, p.y);
                    EXPECT_EQ(grid.GetCornerOrEmpty(c.x, c.y), 0) << "rock on a sea hog's line at " << p.x << ", " << p.y;
                }
                EXPECT_NE(hog->GetCannon(), nullptr);
            } else if (auto* tank = Qel::DynamicCast<TankFish>(entry.item)) {
                ++tanks;
                EXPECT_GE(number, 31);
                EXPECT_TRUE(FacesABaitWall(grid, grid.NearestCorner(tank->GetPosition().x, tank->GetPosition().y)))
                    << "a tank fish at " << tank->GetPosition().x << ", " << tank->GetPosition().y
                    << " sees no wall to be baited into";
                tankSpots.push_back(tank->GetPosition());
            }
        }
        // The avatar never baits a tank fish under a sea hog's gun.
        for (const auto& entry : test.level->GetObjects()) {
            if (auto* hog = Qel::DynamicCast<SeaHog>(entry.item)) {
                for (const Qel::Vector2& tank : tankSpots)
                    EXPECT_GE((tank - hog->GetHome()).GetLength(), kTankFromHog)
                        << "a tank fish at " << tank.x << ", " << tank.y << " beside a sea hog";
            }
        }
        tankSpots.clear();
    }
    EXPECT_GE(crabs, 30);
    EXPECT_GE(hogs, 8);
    EXPECT_GE(tanks, 8);
}

// A level of the second stage played through its crusher corridor ------------------------------

namespace {

// How the run through the corridor of Level13 went.
// A run across a hazard that opens and closes on a cycle.
struct CrossingRun {
    bool found = false;
    // Times the avatar crossed the hazard, and times it waited for the hazard before that.
    int crossings = 0;
    int waits = 0;
    bool finished = false;
    bool dead = false;
    bool failed = false;
    // Times a lost lure caught the avatar, and times the avatar shook it off and the lure went home.
    int lureCatches = 0;
    int luresShakenOff = 0;
};

// Shakes the keys left and right until the avatar has let go of every lure it holds (at most a
// second), and counts the catch and whether each lure it held went home.
void ShakeOffLures(DemoLevelSwim& swim, TestLevel& test, CrossingRun& run)
{
    std::vector<LostLure*> held;
    for (GameObject* lure : swim.avatar->GetLures())
        if (auto* lost = Qel::DynamicCast<LostLure>(lure))
            held.push_back(lost);
    ++run.lureCatches;
    swim.Release();
    bool left = true;
    for (int i = 0; i < 100 && !swim.avatar->GetLures().empty() && !swim.avatar->IsDead(); ++i) {
        const char* key = left ? "LEFT_ARROW" : "RIGHT_ARROW";
        test.Input(Key(Qel::ButtonPressed, key));
        test.Frame(10);
        ++swim.frames;
        test.Input(Key(Qel::ButtonReleased, key));
        left = !left;
    }
    if (swim.avatar->GetLures().empty() && !held.empty() &&
        std::all_of(held.begin(), held.end(), [](LostLure* lure) { return lure->GetState() == LostLure::Returning; }))
        ++run.luresShakenOff;
}

// The way of a crossing run: the avatar gathers the stems, fills the house and leaves by the exit,
// each leg through `swimTo`, which times the hazard where the way crosses it. A dead avatar's level
// is then given the time to fail.
template <class SwimTo>
void GatherDeliverAndLeave(DemoLevelSwim& swim, TestLevel& test, const SwimTo& swimTo, CrossingRun& run)
{
    for (Stem* stem : swim.stems) {
        const auto joined = [&] { return stem->IsInTrain() || stem->IsAttached(); };
        for (int tries = 0; tries < 50 && !joined() && !swim.avatar->IsDead(); ++tries) {
            const Qel::Vector2 aim = stem->GetPosition();
            swimTo(aim, [&] { return joined() || (stem->GetPosition() - aim).GetLength() > 1.0f; });
        }
    }
    if (!swim.avatar->IsDead())
        swimTo(swim.house->GetPosition(), [&] { return swim.house->IsFilled(); });
    if (!swim.avatar->IsDead())
        swimTo(swim.exit->GetPosition(), [&] { return test.level->IsFinished(); });
    swim.afterFrame = nullptr;
    swim.Release();
    run.dead = swim.avatar->IsDead();
    for (int i = 0; i < 500 && run.dead && !test.level->IsFinished(); ++i)
        test.Frame(10);
    run.finished = test.level->IsFinished() && !test.level->IsFailed();
    run.failed = test.level->IsFailed();
}


// Level13 with everything but its chain, its lost lures and the corridor's two barbs taken out: the
// avatar first swims into the lure hanging nearest its start, shakes it off (as it does any lure
// that catches it later), then gathers the stems, fills the house and leaves by the exit, crossing
// the corridor where the way needs it.
// Timed, it waits 3 units off the barbs' column until they have just opened and then swims through
// while they rest open. Mistimed, the first time it comes to the corridor it swims in as they open
// and keeps between them until they close.
CrossingRun PlayThroughTheCorridor(bool timed)
{
    CrossingRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level13.vql"), HelperState());
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    auto* upper = Qel::DynamicCast<Crusher>(test.level->FindObject("CorridorCrusher1"));
    auto* lower = Qel::DynamicCast<Crusher>(test.level->FindObject("CorridorCrusher2"));
    std::vector<LostLure*> lures;
    for (const auto& entry : test.level->GetObjects())
        if (auto* lure = Qel::DynamicCast<LostLure>(entry.item))
            lures.push_back(lure);
    run.found = upper && lower && !lures.empty() && swim.avatar && swim.house && swim.exit && !swim.stems.empty();
    if (!run.found) {
        ADD_FAILURE() << "Level13 is not the level this run knows";
        return run;
    }
    std::vector<GameObject*> others;
    for (const auto& entry : test.level->GetObjects()) {
        GameObject* object = entry.item;
        if (object == upper || object == lower || object == swim.avatar || object == swim.house ||
            object == swim.exit || Qel::DynamicCast<Stem>(object) || Qel::DynamicCast<LostLure>(object))
            continue;
        others.push_back(object);
    }
    for (GameObject* other : others)
        other->Remove();
    test.level->MaintainObjectLists();
    // What was taken out drew from the random stream as the level started: the run's course starts
    // from a seed of its own.
    Qel::SetRandomSeed(13);
    test.Frame(10);
    const float column = upper->GetHome().x;
    const float gap = (upper->GetHome().y + lower->GetHome().y) * 0.5f;
    const auto offColumn = [&] { return swim.avatar->GetPosition().x - column; };
    const auto nearCorridor = [&] { return std::abs(swim.avatar->GetPosition().y - gap) < 3.0f; };
    const auto wait = [&](const auto& until) {
        swim.Release();
        for (int i = 0; i < 1000 && !until(); ++i) {
            test.Frame(10);
            ++swim.frames;
        }
    };
    const auto justOpened = [&] { return upper->GetPhase() == Crusher::Open && upper->GetOffset() < 0.05f; };
    // The side of the column the avatar was last on, and whether it may go through now.
    float side = offColumn() < 0.0f ? -1.0f : 1.0f;
    bool mayCross = false;
    swim.afterFrame = [&](int) {
        const float now = offColumn();
        if (std::abs(now) > 0.6f && (now < 0.0f ? -1.0f : 1.0f) != side) {
            side = -side;
            run.crossings += nearCorridor() ? 1 : 0;
        }
        if (std::abs(now) > 3.5f)
            mayCross = false;
    };
    const auto caught = [&] { return !swim.avatar->GetLures().empty(); };
    // Swims to the target, stopping before the corridor whenever it comes to it without leave, and
    // shaking off a lure that catches it.
    const auto swimTo = [&](const Qel::Vector2& target, const auto& done) {
        for (int tries = 0; tries < 20; ++tries) {
            const bool arrived = swim.SwimTo(target, [&] {
                return done() || swim.avatar->IsDead() || caught() ||
                       (!mayCross && nearCorridor() && std::abs(offColumn()) < 3.0f);
            });
            if (caught() && !swim.avatar->IsDead()) {
                ShakeOffLures(swim, test, run);
                continue;
            }
            if (done() || swim.avatar->IsDead() || !arrived)
                return;
            ++run.waits;
            if (timed) {
                wait(justOpened);
                mayCross = true;
            } else {
                // In as soon as the barbs begin to part, and no further than between them.
                wait([&] { return upper->GetPhase() == Crusher::Opening; });
                mayCross = true;
                swim.SwimTo(Qel::Vector2(column, gap), [&] { return swim.avatar->IsDead(); });
                return;
            }
        }
    };
    // First to the lure hanging nearest the start, which catches the avatar.
    LostLure* first = *std::min_element(lures.begin(), lures.end(), [&](LostLure* a, LostLure* b) {
        return (a->GetHome() - swim.start).GetLength() < (b->GetHome() - swim.start).GetLength();
    });
    swimTo(first->GetHome(), [&] { return run.lureCatches > 0; });
    GatherDeliverAndLeave(swim, test, swimTo, run);
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, ACrossingTimedByTheCrushersCycleReachesTheExitAndAMistimedOneFails)
{
    const CrossingRun timed = PlayThroughTheCorridor(true);
    ASSERT_TRUE(timed.found);
    EXPECT_GE(timed.crossings, 1);
    EXPECT_GE(timed.waits, timed.crossings) << "every crossing waited for the barbs to open";
    EXPECT_GE(timed.lureCatches, 1);
    EXPECT_EQ(timed.luresShakenOff, timed.lureCatches) << "every lure let go on the shake and went home";
    EXPECT_FALSE(timed.dead);
    EXPECT_TRUE(timed.finished);

    const CrossingRun mistimed = PlayThroughTheCorridor(false);
    EXPECT_EQ(mistimed.luresShakenOff, mistimed.lureCatches);
    EXPECT_EQ(mistimed.waits, 1);
    EXPECT_TRUE(mistimed.dead);
    EXPECT_TRUE(mistimed.failed);
    EXPECT_FALSE(mistimed.finished);
}

// The reef's props of every generated level: fish schools and angler fish from the first level
// on, lost lures, shells and crushers from the second stage on, all in open water (the
// crushers at the rock's edge); the crushers show every look, and a corridor's two barbs close its column from rock to rock.
TEST(DemoLevelPlayGlTest, TheGeneratedReefPropsStandInTheWaterAndTheCorridorsClose)
{
    // A device: a creature woken as its level starts may hit-test the tiles.
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    std::map<std::string, int> counts;
    std::set<int> looks;
    int corridors = 0;
    for (int number = 1; number <= 50; ++number) {
        SCOPED_TRACE(number);
        test.level = std::make_unique<Level>();
        test.level->Start(demo.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", number)), HelperState());
        const TileGrid& grid = *test.level->GetMainGrid();
        const auto open = [&grid](const Qel::Vector2& p) {
            const Qel::IntVector2 c = grid.NearestCorner(p.x, p.y);
            return grid.GetCornerOrEmpty(c.x, c.y) == 0;
        };
        std::vector<Crusher*> barbs;
        for (const auto& entry : test.level->GetObjects()) {
            GameObject* object = entry.item;
            const bool school = Qel::DynamicCast<FishSchool>(object) != nullptr;
            const bool angler = Qel::DynamicCast<AnglerFish>(object) != nullptr;
            const bool lure = Qel::DynamicCast<LostLure>(object) != nullptr;
            const bool shell = Qel::DynamicCast<Shell>(object) != nullptr;
            auto* crusher = Qel::DynamicCast<Crusher>(object);
            if (!school && !angler && !lure && !shell && !crusher)
                continue;
            ++counts[object->GetClassInfo()->GetName()];
            EXPECT_GE(number, school || angler ? 1 : 11) << object->GetClassInfo()->GetName();
            if (crusher && crusher->GetName().starts_with("CorridorCrusher")) {
                barbs.push_back(crusher);
                continue;
            }
            // A crusher grows out of the rock's edge: half a unit out along its way it is in water.
            const Qel::Vector2 at =
                object->GetPosition() + (crusher ? Qel::Vector2(0.0f, crusher->GetDistance() < 0.0f ? -0.5f : 0.5f)
                                                 : Qel::Vector2(0.0f, 0.0f));
            EXPECT_TRUE(open(at)) << object->GetClassInfo()->GetName() << " in rock at " << at.x << ", " << at.y;
            if (crusher) {
                looks.insert(static_cast<int>(crusher->GetVisualKind()));
                EXPECT_NE(crusher->GetVisual(), nullptr);
            }
        }
        if (barbs.empty())
            continue;
        ++corridors;
        ASSERT_EQ(barbs.size(), 2u);
        // Closed, the two boxes meet, and what they leave of the column between the rock is none.
        for (Crusher* barb : barbs) {
            barb->SetInitiallyClosed(true);
            barb->Spawn();
        }
        Qel::Aabb2 upper;
        Qel::Aabb2 lower;
        barbs[0]->GetBox(upper);
        barbs[1]->GetBox(lower);
        if (upper.min.y > lower.min.y)
            std::swap(upper, lower);
        EXPECT_GE(upper.max.y, lower.min.y - 1e-4f);
        EXPECT_FALSE(open({barbs[0]->GetHome().x, upper.min.y})) << "the upper barb starts in rock";
        EXPECT_FALSE(open({barbs[0]->GetHome().x, lower.max.y})) << "the lower barb starts in rock";
        EXPECT_FLOAT_EQ(barbs[0]->GetHome().x, barbs[1]->GetHome().x);
    }
    for (const char* name : {"FishSchool", "AnglerFish", "LostLure", "Shell", "Crusher"})
        EXPECT_GE(counts[name], 5) << name;
    EXPECT_GE(corridors, 1);
    // Every family: the block, the hammer fish, the coral barb, crystals and both reaching barbs.
    for (const int look : {1, 2, 3, 12, 13})
        EXPECT_TRUE(looks.count(look)) << look;
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [](int look) { return look >= 4 && look <= 11; }));
}

// A level of the second stage played across its geyser field ------------------------------------

namespace {

// How the run across the geyser field of Level19 went.

// Level19 with everything but its chain and the three vents of its field taken out: the avatar
// gathers the stems, fills the house and leaves by the exit, crossing the field where the way
// needs it. Timed, it waits 5.5 units off the middle vent until the jets have just sunk, and then
// crosses while the vents rest. Mistimed, it sets off across through the middle jet a second
// before the jets rise, and meets them.
CrossingRun PlayAcrossTheGeyserField(bool timed)
{
    CrossingRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level19.vql"), HelperState());
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    std::vector<Geyser*> vents;
    for (const char* name : {"FieldGeyser1", "FieldGeyser2", "FieldGeyser3"})
        if (auto* vent = Qel::DynamicCast<Geyser>(test.level->FindObject(name)))
            vents.push_back(vent);
    run.found = vents.size() == 3 && swim.avatar && swim.house && swim.exit && !swim.stems.empty();
    if (!run.found) {
        ADD_FAILURE() << "Level19 is not the level this run knows";
        return run;
    }
    for (const auto& entry : test.level->GetObjects()) {
        GameObject* object = entry.item;
        if (std::count(vents.begin(), vents.end(), object) || object == swim.avatar || object == swim.house ||
            object == swim.exit || Qel::DynamicCast<Stem>(object))
            continue;
        object->Remove();
    }
    test.Frame(10);
    const Geyser& middle = *vents[1];
    const Qel::Vector2 field = middle.GetPosition();
    const Qel::Vector2 intoJet = field - Qel::Vector2(0.0f, 1.0f);
    const auto offField = [&] { return swim.avatar->GetPosition().x - field.x; };
    // In the field's stretch, not in water passing above or below it.
    const auto nearField = [&] { return std::abs(swim.avatar->GetPosition().y - field.y) < 3.0f; };
    const auto wait = [&](const auto& until) {
        swim.Release();
        for (int i = 0; i < 1000 && !until(); ++i) {
            test.Frame(10);
            ++swim.frames;
        }
    };
    // Just sunk: resting, the jets gone, most of the rest still to come.
    const auto justCalm = [&] {
        return middle.GetPhase() == Geyser::Resting && middle.GetSubsidingTime() <= 0.0f &&
               middle.GetPhaseTimer() > middle.GetIdleTime() - Geyser::SubsideTime - 0.1f;
    };
    // About to erupt: a second of the rest left, so that the avatar meets the jets on their way up.
    const auto aboutToErupt = [&] {
        return middle.GetPhase() == Geyser::Resting && middle.GetSubsidingTime() <= 0.0f &&
               middle.GetPhaseTimer() < 1.0f;
    };
    float side = offField() < 0.0f ? -1.0f : 1.0f;
    bool mayCross = false;
    swim.afterFrame = [&](int) {
        const float now = offField();
        if (std::abs(now) > 2.5f && (now < 0.0f ? -1.0f : 1.0f) != side) {
            side = -side;
            run.crossings += nearField() ? 1 : 0;
        }
        if (std::abs(now) > 6.0f)
            mayCross = false;
    };
    const auto swimTo = [&](const Qel::Vector2& target, const auto& done) {
        for (int tries = 0; tries < 20; ++tries) {
            const bool arrived = swim.SwimTo(target, [&] {
                return done() || swim.avatar->IsDead() || (!mayCross && nearField() && std::abs(offField()) < 5.5f);
            });
            if (done() || swim.avatar->IsDead() || !arrived)
                return;
            ++run.waits;
            wait([&] { return timed ? justCalm() : aboutToErupt(); });
            mayCross = true;
            // Mistimed, across through the middle jet: a stretch three corners high leaves water
            // over the jets' tops.
            if (!timed) {
                swim.SwimTo(intoJet, [&] {
                    return swim.avatar->IsDead() || (swim.avatar->GetPosition() - intoJet).GetLength() < 0.3f;
                });
            }
        }
    };
    GatherDeliverAndLeave(swim, test, swimTo, run);
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, ACrossingTimedByTheGeysersCycleReachesTheExitAndAMistimedOneFails)
{
    const CrossingRun timed = PlayAcrossTheGeyserField(true);
    ASSERT_TRUE(timed.found);
    EXPECT_GE(timed.crossings, 1);
    EXPECT_GE(timed.waits, timed.crossings) << "every crossing waited for the jets to sink";
    EXPECT_FALSE(timed.dead);
    EXPECT_TRUE(timed.finished);

    const CrossingRun mistimed = PlayAcrossTheGeyserField(false);
    EXPECT_EQ(mistimed.waits, 1);
    EXPECT_EQ(mistimed.crossings, 0);
    EXPECT_TRUE(mistimed.dead);
    EXPECT_TRUE(mistimed.failed);
    EXPECT_FALSE(mistimed.finished);
}

// A level of the second stage played across its jellyfish column --------------------------------

namespace {

// Level17 with everything but its chain and the jellyfish of its column taken out: the avatar
// gathers the stems, fills the house and leaves by the exit, crossing the column where the way
// needs it. Timed, it waits 3 units off the column until the jellyfish is back on the floor and
// setting off again, and then crosses over it half-way up the column. Mistimed, it waits until
// the jellyfish has risen a third of its way and then swims up to the roof above it and keeps
// there.
CrossingRun PlayAcrossTheJellyfishColumn(bool timed)
{
    CrossingRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level17.vql"), HelperState());
    DemoLevelSwim swim(*test.level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    auto* jelly = Qel::DynamicCast<Jellyfish>(test.level->FindObject("ColumnJellyfish"));
    run.found = jelly && swim.avatar && swim.house && swim.exit && !swim.stems.empty();
    if (!run.found) {
        ADD_FAILURE() << "Level17 is not the level this run knows";
        return run;
    }
    std::vector<GameObject*> others;
    for (const auto& entry : test.level->GetObjects()) {
        GameObject* object = entry.item;
        if (object == jelly || object == swim.avatar || object == swim.house || object == swim.exit ||
            Qel::DynamicCast<Stem>(object))
            continue;
        others.push_back(object);
    }
    for (GameObject* other : others)
        other->Remove();
    test.level->MaintainObjectLists();
    Qel::SetRandomSeed(17);
    test.Frame(10);
    const float column = jelly->GetPosition().x;
    const float floor = jelly->GetStartY();
    const float roof = jelly->GetEndY();
    const auto offColumn = [&] { return swim.avatar->GetPosition().x - column; };
    const auto nearColumn = [&] {
        const float y = swim.avatar->GetPosition().y;
        return y > roof - 1.5f && y < floor + 1.0f;
    };
    const auto wait = [&](const auto& until) {
        swim.Release();
        for (int i = 0; i < 3000 && !until(); ++i) {
            test.Frame(10);
            ++swim.frames;
        }
    };
    // Back on the floor: swimming again, and not yet risen above where it rests.
    const auto low = [&] { return jelly->GetSwimState() == Jellyfish::Swimming && jelly->GetPosition().y >= floor; };
    const auto risen = [&] {
        return jelly->GetSwimState() == Jellyfish::Swimming && jelly->GetPosition().y < floor - (floor - roof) / 3.0f;
    };
    float side = offColumn() < 0.0f ? -1.0f : 1.0f;
    bool mayCross = false;
    swim.afterFrame = [&](int) {
        const float now = offColumn();
        if (std::abs(now) > 0.6f && (now < 0.0f ? -1.0f : 1.0f) != side) {
            side = -side;
            run.crossings += nearColumn() ? 1 : 0;
        }
        if (std::abs(now) > 3.5f)
            mayCross = false;
    };
    const auto swimTo = [&](const Qel::Vector2& target, const auto& done) {
        for (int tries = 0; tries < 20; ++tries) {
            const bool arrived = swim.SwimTo(target, [&] {
                return done() || swim.avatar->IsDead() || (!mayCross && nearColumn() && std::abs(offColumn()) < 3.0f);
            });
            if (done() || swim.avatar->IsDead() || !arrived)
                return;
            ++run.waits;
            mayCross = true;
            if (timed) {
                wait(low);
                const Qel::Vector2 over(column, (floor + roof) * 0.5f);
                swim.SwimTo(over, [&] {
                    return done() || swim.avatar->IsDead() || (swim.avatar->GetPosition() - over).GetLength() < 0.5f;
                });
            } else {
                wait(risen);
                swim.SwimTo(Qel::Vector2(column, roof - 1.0f), [&] { return swim.avatar->IsDead(); });
                return;
            }
        }
    };
    GatherDeliverAndLeave(swim, test, swimTo, run);
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, ACrossingTimedByTheJellyfishCycleReachesTheExitAndAMistimedOneFails)
{
    const CrossingRun timed = PlayAcrossTheJellyfishColumn(true);
    ASSERT_TRUE(timed.found);
    EXPECT_GE(timed.crossings, 1);
    EXPECT_GE(timed.waits, timed.crossings) << "every crossing waited for the jellyfish to lie low";
    EXPECT_FALSE(timed.dead);
    EXPECT_TRUE(timed.finished);

    const CrossingRun mistimed = PlayAcrossTheJellyfishColumn(false);
    EXPECT_EQ(mistimed.waits, 1);
    EXPECT_TRUE(mistimed.dead);
    EXPECT_TRUE(mistimed.failed);
    EXPECT_FALSE(mistimed.finished);
}

// The jellyfish column of the second stage's second and seventh levels: it rests in open water
// a unit over the floor's rock and swims up to 1.6 under the roof's, so that its bell closes the
// whole column.
TEST(DemoLevelPlayGlTest, TheGeneratedJellyfishColumnsReachFromFloorToRoof)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    for (const int number : {12, 17}) {
        SCOPED_TRACE(number);
        test.level = std::make_unique<Level>();
        test.level->Start(demo.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", number)), HelperState());
        const TileGrid& grid = *test.level->GetMainGrid();
        const auto open = [&grid](float x, float y) {
            const Qel::IntVector2 c = grid.NearestCorner(x, y);
            return grid.GetCornerOrEmpty(c.x, c.y) == 0;
        };
        auto* jelly = Qel::DynamicCast<Jellyfish>(test.level->FindObject("ColumnJellyfish"));
        ASSERT_NE(jelly, nullptr);
        const float x = jelly->GetPosition().x;
        EXPECT_GE(jelly->GetDistance(), 5.0f);
        for (float y = jelly->GetEndY(); y <= jelly->GetStartY(); y += 0.5f)
            EXPECT_TRUE(open(x, y)) << "rock in the column at " << y;
        EXPECT_FALSE(open(x, jelly->GetStartY() + 1.0f)) << "no floor under the resting jellyfish";
        EXPECT_FALSE(open(x, jelly->GetEndY() - 1.6f)) << "no roof over the risen jellyfish";
    }
}

// The deep stages' long creatures ---------------------------------------------------------------

#include "src/Game/Objects/Creatures/DragonFish.h"
#include "src/Game/Objects/Creatures/SeaSerpent.h"
#include "src/Game/Objects/Props/PathVertex.h"

// Every dragon fish of the fourth and fifth stages cruises a closed loop of path vertices in open
// water, and every sea serpent of the fifth waits in open water.
TEST(DemoLevelPlayGlTest, TheGeneratedLongCreaturesCruiseClosedLoopsAndWaitInOpenWater)
{
    // Creatures that wander test the tiles' pixels from the start: they need a device.
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    int fish = 0, serpents = 0;
    for (int number = 21; number <= 50; ++number) {
        SCOPED_TRACE(number);
        test.level = std::make_unique<Level>();
        test.level->Start(demo.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", number)), HelperState());
        const TileGrid& grid = *test.level->GetMainGrid();
        const auto open = [&](const Qel::Vector2& p) {
            const Qel::IntVector2 c = grid.NearestCorner(p.x, p.y);
            return grid.GetCornerOrEmpty(c.x, c.y) == 0;
        };
        for (const auto& entry : test.level->GetObjects()) {
            if (auto* dragon = Qel::DynamicCast<DragonFish>(entry.item)) {
                ++fish;
                EXPECT_GE(number, 31);
                int loopsTo = -1;
                const std::vector<PathVertex*> loop =
                    PathVertex::ResolveChain(*test.level, dragon->GetPathVertex(), &loopsTo);
                ASSERT_GE(loop.size(), 4u);
                EXPECT_EQ(loopsTo, 0) << "a closed loop";
                for (const PathVertex* vertex : loop)
                    EXPECT_TRUE(open(vertex->GetPosition())) << vertex->GetName();
                EXPECT_EQ(dragon->GetCurrentVertex(), loop.front());
                EXPECT_NE(dragon->GetNextVertex(), nullptr);
            } else if (auto* serpent = Qel::DynamicCast<SeaSerpent>(entry.item)) {
                ++serpents;
                EXPECT_GE(number, 41);
                EXPECT_TRUE(open(serpent->GetPosition()));
                EXPECT_EQ(serpent->GetPieces().size(), 11u);
            }
        }
    }
    // One a level from the fourth stage on, but in the boss levels whose fight or house a loop
    // would cross (a dragon fish steals the friends the fight needs), and serpents clear of the
    // bosses' fights.
    EXPECT_EQ(fish, 17);
    EXPECT_GE(serpents, 13);
}

#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Helpers/Seahorse.h"

namespace {

// How the run past the dragon fish and the sea serpent went.
struct DeepRun {
    bool found = false;
    bool friendCaught = false;
    // Its eyes showed the trance.
    bool hypnotised = false;
    bool rescued = false;
    bool wonBack = false;
    bool bittenToFour = false;
    bool serpentConverted = false;
    bool fishConverted = false;
    bool houseFilled = false;
    bool finished = false;
    bool dead = false;
};

// Level41, the fifth stage's first level, with its other enemies and hazards taken out and a
// Seahorse at the avatar's side: the avatar gathers its stems and more friends left at its start,
// nine in all, and leads the chain past the dragon fish's glowing slot until the fish hypnotises
// the chain's far end. It forms its ring and waits a little way off while the Seahorse frees a
// friend from the end of the fish's row and brings it back, and takes it in by touch. Then it bites
// the sea serpent's body from the side, out of the line of its lunges, down to four pieces and
// converts the weak serpent by touch. Then the avatar waits off the fish while the Seahorse
// shrinks it, converts it by touch once the ring is wider, which frees every friend it holds,
// takes them back, fills the house and leaves by the exit. (In Level42's grown cave the fish's loop
// runs through the water where the avatar waits off it, and takes half the chain.)
DeepRun PlayPastTheDragonFishAndTheSeaSerpent()
{
    DeepRun run;
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    test.level = std::make_unique<Level>();
    test.level->Start(demo.data.Path("Data/Levels/Level41.vql"), HelperState());
    Level& level = *test.level;
    DemoLevelSwim swim(level, [&](int ms) { test.Frame(ms); },
                       [&](const char* key, bool down) {
                           test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                       });
    DragonFish* fish = nullptr;
    SeaSerpent* serpent = nullptr;
    std::vector<GameObject*> others;
    const std::set<std::string> hazards = {"Geyser", "Crusher", "Jellyfish", "Tentacle", "ToxicJunk", "AnglerFish",
                                           "Shell", "LostLure"};
    for (const auto& entry : level.GetObjects()) {
        GameObject* object = entry.item;
        if (auto* found = Qel::DynamicCast<DragonFish>(object))
            fish = fish ? fish : found;
        else if (auto* found = Qel::DynamicCast<SeaSerpent>(object))
            serpent = serpent ? serpent : found;
        else if ((Qel::DynamicCast<Creature>(object) && !Qel::DynamicCast<Stem>(object)) ||
                 Qel::DynamicCast<BasicSwarm>(object) || hazards.count(object->GetClassInfo()->GetName()))
            others.push_back(object);
    }
    // And those that wait out of the level for a trigger on the way (an eel).
    for (const auto& entry : level.GetInactiveObjects())
        if ((Qel::DynamicCast<Creature>(entry.item) && !Qel::DynamicCast<Stem>(entry.item)) ||
            Qel::DynamicCast<BasicSwarm>(entry.item))
            others.push_back(entry.item);
    run.found = swim.avatar && swim.house && swim.exit && !swim.stems.empty() && fish && serpent;
    if (!run.found)
        return run;
    for (GameObject* other : others)
        other->Remove(&level);
    for (int i = int(swim.stems.size()); i < 9; ++i) {
        auto* extra = new Stem;
        extra->SetPosition(swim.avatar->GetPosition());
        level.AddObject(extra);
        swim.stems.push_back(extra);
    }
    level.SetHelper(Seahorse::Kind, 0);
    test.Frame(10);
    Seahorse* seahorse = nullptr;
    for (GameObject* helper : swim.avatar->GetHelpers())
        if (auto* found = Qel::DynamicCast<Seahorse>(helper))
            seahorse = found;
    if (!seahorse) {
        ADD_FAILURE() << "no Seahorse at the avatar's side";
        return run;
    }
    const auto alive = [&] { return !swim.avatar->IsDead(); };
    for (Stem* stem : swim.stems)
        if (!swim.Catch(stem))
            return run;

    // The chain's far end led past the fish's lit slot, aiming a little ahead of it.
    const auto caught = [&]() -> Stem* {
        for (Stem* stem : swim.stems)
            if (stem->IsCaught())
                return stem;
        return nullptr;
    };
    for (int limit = swim.frames + 9000; swim.frames < limit && !caught() && alive();) {
        const Qel::Vector2 slot = fish->GetSlotPoint(fish->GetSlots().size() - 1);
        const int until = swim.frames + 5;
        swim.SwimTo(slot, [&] { return caught() || swim.frames >= until; });
    }
    Stem* lost = caught();
    run.friendCaught = lost != nullptr;
    if (lost)
        if (const Qel::Actor* eyes = lost->GetScene()->FindChild("_Eyes", true))
            run.hypnotised = eyes->GetFrame() >= 10;

    // A little way off the fish, the ring formed, until the Seahorse has brought the friend back
    // and the avatar has taken it in.
    if (lost) {
        swim.avatar->ToggleOrbitMode();
        for (int limit = swim.frames + 9000; swim.frames < limit && alive();) {
            if (seahorse->GetSeahorseState() == Seahorse::Returning && seahorse->GetTarget() == lost)
                run.rescued = true;
            const bool carried = seahorse->GetTarget() == lost;
            if (run.rescued && !carried && lost->IsInTrain())
                break;
            Qel::Vector2 aim;
            if (run.rescued && !carried && !lost->IsCaught()) {
                aim = lost->GetPosition();
            } else {
                Qel::Vector2 away = swim.avatar->GetPosition() - fish->GetPosition();
                away.Normalize();
                aim = fish->GetPosition() + away * 5.0f;
            }
            const int until = swim.frames + 5;
            swim.SwimTo(aim, [&] { return swim.frames >= until; });
        }
        run.wonBack = run.rescued && lost->IsInTrain() && seahorse->GetTarget() != lost;
    }

    // The ring wider than a weak serpent; every piece but the tail and three more bitten off, then
    // the serpent converted by touch.
    if (!swim.avatar->GetTrain().IsOrbitMode())
        swim.avatar->ToggleOrbitMode();
    swim.Release();
    for (int i = 0; i < 300 && swim.avatar->GetOrbitRadius() < 0.52f; ++i)
        test.Frame(10);
    for (int limit = swim.frames + 9000; swim.frames < limit && serpent->GetPieces().size() > 4 && alive();) {
        // The nearest piece behind the first two, out of the head's way; while the serpent turns
        // back or lunges, out of its line to the side the avatar is on.
        const Qel::Vector2 head = serpent->GetPosition();
        const Qel::Vector2 at = swim.avatar->GetPosition();
        const int32_t state = serpent->GetSeaSerpentState();
        const std::vector<SeaSerpent::Piece>& pieces = serpent->GetPieces();
        Qel::Vector2 aim = pieces[pieces.size() - 2].position;
        for (size_t i = 2; i + 1 < pieces.size(); ++i)
            if ((pieces[i].position - at).GetLength() < (aim - at).GetLength())
                aim = pieces[i].position;
        if (state == SeaSerpent::Rush || state == SeaSerpent::TurnBack) {
            const Qel::Vector2 line = VectorFromAngle(serpent->GetHeading());
            Qel::Vector2 side(-line.y, line.x);
            if ((at - head).Dot(side) < 0.0f)
                side = side * -1.0f;
            aim = head + side * 3.0f;
        }
        const int until = swim.frames + 5;
        swim.SwimTo(aim, [&] { return serpent->GetPieces().size() <= 4 || swim.frames >= until; });
    }
    run.bittenToFour = serpent->GetPieces().size() == 4 && serpent->IsWeak();
    for (int limit = swim.frames + 9000; swim.frames < limit && !serpent->IsFriend() && alive();) {
        const Qel::Vector2 aim = serpent->GetPosition();
        const int until = swim.frames + 5;
        swim.SwimTo(aim, [&] { return serpent->IsFriend() || swim.frames >= until; });
    }
    run.serpentConverted = serpent->IsFriend();

    FriendsHouse* house = swim.house;
    // A little way off the fish, the avatar waits while the Seahorse shrinks it; once the ring is
    // wider than the fish, the avatar converts it by touch, which frees every friend it holds, and
    // takes them back.
    for (int limit = swim.frames + 9000; swim.frames < limit && !fish->IsFriend() && alive();) {
        if (!swim.avatar->GetTrain().IsOrbitMode() && swim.avatar->GetTrain().GetFriendCount() > 0)
            swim.avatar->ToggleOrbitMode();
        Qel::Vector2 aim = fish->GetPosition();
        if (!fish->IsWeakerThanAvatar(*swim.avatar)) {
            Qel::Vector2 away = swim.avatar->GetPosition() - fish->GetPosition();
            away.Normalize();
            aim = fish->GetPosition() + away * 4.5f;
        }
        const int until = swim.frames + 5;
        swim.SwimTo(aim, [&] { return fish->IsFriend() || swim.frames >= until; });
    }
    run.fishConverted = fish->IsFriend();
    for (Stem* stem : swim.stems)
        if (!stem->IsInTrain() && !stem->GetTargetHouse() && stem->GetState() == GameObject::Active && alive())
            swim.Catch(stem);
    swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled() || !alive(); });
    run.houseFilled = house->IsFilled();
    swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished() || !alive(); });
    run.finished = level.IsFinished() && !level.IsFailed();
    run.dead = swim.avatar->IsDead();
    swim.Release();
    return run;
}

} // namespace

TEST(DemoLevelPlayGlTest, TheSeahorseWinsBackAFriendFromTheDragonFishAndTheRingBitesDownTheSeaSerpent)
{
    const DeepRun run = PlayPastTheDragonFishAndTheSeaSerpent();
    ASSERT_TRUE(run.found) << "Level41 is not the level this run knows";
    EXPECT_TRUE(run.friendCaught);
    EXPECT_TRUE(run.hypnotised);
    EXPECT_TRUE(run.rescued);
    EXPECT_TRUE(run.wonBack);
    EXPECT_TRUE(run.bittenToFour);
    EXPECT_TRUE(run.serpentConverted);
    EXPECT_TRUE(run.fishConverted);
    EXPECT_TRUE(run.houseFilled);
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.dead);
}

#include "src/Game/Objects/Helpers/Fighter.h"
#include "src/Game/Objects/Props/Light.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Helpers/Scout.h"
#include "src/Game/Objects/Helpers/Seahorse.h"
#include "src/Game/Objects/Helpers/Stealth.h"
#include "src/Game/Objects/Helpers/Swimmer.h"
#include "src/Game/Objects/Props/Coin.h"

// The helpers at work on the generated levels, each run against the same run without the
// helper: the level is started, every object the run does not need is taken out at once and the
// random stream started anew from the run's seed (so that objects the generator places besides do
// not change its course), and the avatar is steered as in the runs above, in fixed 10 ms frames
// with the demo tuning.
namespace {

// A generated level started for a helper's run, with the swim that steers its avatar.
class HelperLevelRun {
public:
    HelperLevelRun(int story, uint32_t seed) : m_seed(seed)
    {
        test.level = std::make_unique<Level>();
        test.level->Start(demo.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", story)), HelperState());
        swim.emplace(*test.level, [this](int ms) { test.Frame(ms); },
                     [this](const char* key, bool down) {
                         test.Input(Key(down ? Qel::ButtonPressed : Qel::ButtonReleased, key));
                     });
    }
    // Takes out every object but the avatar, its friends, the house, the exit, the lights and the
    // classes the run keeps: enemies, hazards, triggers and props alike.
    template <class... Kept>
    void KeepOnly()
    {
        std::vector<GameObject*> others;
        for (const auto& entry : test.level->GetObjects()) {
            GameObject* object = entry.item;
            const auto* creature = Qel::DynamicCast<Creature>(object);
            if (object != swim->avatar && !(creature && creature->IsFriend()) && !Qel::DynamicCast<Stem>(object) &&
                !Qel::DynamicCast<FriendsHouse>(object) && !Qel::DynamicCast<Exit>(object) &&
                !Qel::DynamicCast<Light>(object) && !(Qel::DynamicCast<Kept>(object) || ...))
                others.push_back(object);
        }
        for (GameObject* other : others)
            other->Remove();
        test.level->MaintainObjectLists();
        // What was taken out drew from the random stream as the level started: the stream starts
        // anew from the run's seed, so that its course does not hang on what the generator placed
        // besides.
        Qel::SetRandomSeed(m_seed);
        test.Frame(10);
    }
    template <class T>
    std::vector<T*> All() const
    {
        std::vector<T*> found;
        for (const auto& entry : test.level->GetObjects())
            if (auto* object = Qel::DynamicCast<T>(entry.item))
                found.push_back(object);
        return found;
    }
    // Adds stems at the avatar until there are that many, and catches them all.
    bool Gather(int count)
    {
        for (int i = int(swim->stems.size()); i < count; ++i) {
            auto* extra = new Stem;
            extra->SetPosition(swim->avatar->GetPosition());
            test.level->AddObject(extra);
            swim->stems.push_back(extra);
        }
        test.Frame(10);
        bool all = true;
        for (Stem* stem : swim->stems)
            all = swim->Catch(stem) && all;
        return all;
    }
    // Keeps still for the time, calling the check after every frame.
    template <class Check>
    void Wait(int frames, const Check& check)
    {
        swim->Release();
        for (int i = 0; i < frames && !swim->avatar->IsDead(); ++i) {
            test.Frame(10);
            ++swim->frames;
            check();
        }
    }
    int TrainCount() const { return swim->avatar->GetTrain().GetFriendCount(); }

    TestLevel test{TestLevel::WithDevice};
    const DemoLevelData demo;
    std::optional<DemoLevelSwim> swim;

private:
    uint32_t m_seed;
};

// The runs' outcomes hang on the creatures' random choices: each is played from these seeds of the
// random stream and counted over all of them.
constexpr uint32_t kHelperRunSeeds[] = {1, 2, 3, 4, 5, 6};

// A run's record that adds up over the runs: Run::Counts(run) ties the counts that += sums.
template <class Run>
struct Tally {
    Run& operator+=(const Run& other)
    {
        Run& self = static_cast<Run&>(*this);
        std::apply(
            [&](auto&... mine) {
                std::apply([&](const auto&... theirs) { ((mine += theirs), ...); }, Run::Counts(other));
            },
            Run::Counts(self));
        return self;
    }
};

// Level12: the avatar gathers its stems and two more, leads them near the catcher and waits 10 s
// while it takes what it can hold, then swims on towards the house and waits 20 s short of it (so
// that the house takes no one). Alone the caught friends mostly stay with the catcher; a Seahorse
// (at the upgrade level given, -1 for none) brings them back one at a time. Counted from the first catch
// on: the friends that came back to the train, and the friend-frames of the train.
struct RescueRun : Tally<RescueRun> {
    // Counts over runs: caught and dead are each one run's yes or no.
    size_t caught = 0;
    int friends = 0;
    int cameBack = 0;
    int kept = 0;
    int dead = 0;

    template <class Self>
    static auto Counts(Self& run)
    {
        return std::tie(run.caught, run.friends, run.cameBack, run.kept, run.dead);
    }
};

RescueRun LeadPastTheCatcher(int seahorseLevel, uint32_t seed)
{
    RescueRun run;
    HelperLevelRun level(12, seed);
    DemoLevelSwim& swim = *level.swim;
    level.KeepOnly<Catcher>();
    const std::vector<Catcher*> catchers = level.All<Catcher>();
    if (!swim.avatar || catchers.empty() || !swim.house) {
        ADD_FAILURE() << "Level12 has no catcher";
        return run;
    }
    Catcher* catcher = catchers.front();
    run.friends = std::max(int(swim.stems.size()), 4);
    EXPECT_TRUE(level.Gather(run.friends)) << swim.Where();
    if (seahorseLevel >= 0)
        level.test.level->SetHelper(Seahorse::Kind, seahorseLevel);
    int before = level.TrainCount();
    const auto count = [&] {
        const int now = level.TrainCount();
        run.caught = run.caught || now < run.friends;
        if (run.caught) {
            run.cameBack += std::max(now - before, 0);
            run.kept += now;
        }
        before = now;
    };
    swim.afterFrame = [&](int) { count(); };
    // Near enough for the catcher to come for the train, not so near that the avatar swims into it.
    swim.SwimTo(catcher->GetPosition(),
                [&] { return run.caught || (catcher->GetPosition() - swim.avatar->GetPosition()).GetLength() < 3.5f; });
    level.Wait(1000, count);
    FriendsHouse* house = swim.house;
    swim.SwimTo(house->GetPosition(),
                [&] { return (house->GetPosition() - swim.avatar->GetPosition()).GetLength() < 4.0f; });
    level.Wait(2000, count);
    run.dead = swim.avatar->IsDead();
    return run;
}

// Level12 again, with its thief in place of the catcher: the avatar leads its friends near the
// thief and keeps still 30 s while it steals again and again. Counted from the first theft on:
// the friends that came back to the train and the friend-frames of the train.
RescueRun WaitAtTheThief(int scoutLevel, uint32_t seed)
{
    RescueRun run;
    HelperLevelRun level(12, seed);
    DemoLevelSwim& swim = *level.swim;
    level.KeepOnly<Thief>();
    const std::vector<Thief*> thieves = level.All<Thief>();
    if (!swim.avatar || thieves.empty()) {
        ADD_FAILURE() << "Level12 has no thief";
        return run;
    }
    Thief* thief = thieves.front();
    run.friends = std::max(int(swim.stems.size()), 4);
    EXPECT_TRUE(level.Gather(run.friends)) << swim.Where();
    if (scoutLevel >= 0)
        level.test.level->SetHelper(Scout::Kind, scoutLevel);
    int before = level.TrainCount();
    const auto count = [&] {
        const int now = level.TrainCount();
        run.caught = run.caught || now < run.friends;
        if (run.caught) {
            run.cameBack += std::max(now - before, 0);
            run.kept += now;
        }
        before = now;
    };
    swim.afterFrame = [&](int) { count(); };
    swim.SwimTo(thief->GetPosition(),
                [&] { return run.caught || (thief->GetPosition() - swim.avatar->GetPosition()).GetLength() < 3.5f; });
    level.Wait(3000, count);
    run.dead = swim.avatar->IsDead();
    return run;
}

// Level10 with its MrGenerics alone: the avatar gathers its stems, swims at the nearest MrGeneric
// until it is 6 units off and keeps still there 20 s; then it does the same for the next that is
// still an enemy. Alone it is bitten, loses its friends and dies; a Fighter (at the upgrade level
// given, -1 for none) converts those smaller than its attack radius as they come.
struct FightRun : Tally<FightRun> {
    int enemies = 0;
    int converted = 0;
    int friends = 0;
    int trainAtEnd = 0;
    int dead = 0;

    template <class Self>
    static auto Counts(Self& run)
    {
        return std::tie(run.enemies, run.converted, run.friends, run.trainAtEnd, run.dead);
    }
};

FightRun MeetTheGenerics(int fighterLevel, uint32_t seed)
{
    FightRun run;
    HelperLevelRun level(10, seed);
    DemoLevelSwim& swim = *level.swim;
    level.KeepOnly<MrGeneric>();
    const std::vector<MrGeneric*> enemies = level.All<MrGeneric>();
    run.enemies = int(enemies.size());
    if (!swim.avatar || enemies.size() < 3) {
        ADD_FAILURE() << "Level10 has not its MrGenerics";
        return run;
    }
    run.friends = int(swim.stems.size());
    EXPECT_TRUE(level.Gather(run.friends)) << swim.Where();
    if (fighterLevel >= 0)
        level.test.level->SetHelper(Fighter::Kind, fighterLevel);
    for (int round = 0; round < int(enemies.size()) && !swim.avatar->IsDead(); ++round) {
        MrGeneric* next = nullptr;
        for (MrGeneric* enemy : enemies)
            if (!enemy->IsFriend() && (!next || (enemy->GetPosition() - swim.avatar->GetPosition()).GetLength() <
                                                    (next->GetPosition() - swim.avatar->GetPosition()).GetLength()))
                next = enemy;
        if (!next)
            break;
        swim.SwimTo(next->GetPosition(), [&] {
            return next->IsFriend() || swim.avatar->IsDead() ||
                   (next->GetPosition() - swim.avatar->GetPosition()).GetLength() < 6.0f;
        });
        level.Wait(2000, [] {});
    }
    for (MrGeneric* enemy : enemies)
        run.converted += enemy->IsFriend() ? 1 : 0;
    run.dead = swim.avatar->IsDead();
    run.trainAtEnd = level.TrainCount();
    return run;
}

// Level18 with its chompers alone: the avatar gathers its stems and leads them to the house,
// past the chompers that roam the way there. With a Stealth (at the upgrade level given, -1 for
// none) it stops whenever it is not hidden and a chomper is within the Stealth's reach (4 units),
// keeps out of a chomper's attack radius (3) and waits up to 5 s to be hidden before it swims on.
// Counted: the chompers' attacks and bites on the way.
struct ChomperRun : Tally<ChomperRun> {
    // The level's chompers, as the last run counted them; the rest add up.
    int chompers = 0;
    int attacks = 0;
    int bites = 0;
    size_t hidden = 0;
    // The runs that came within the Stealth's reach of a chomper.
    size_t met = 0;
    size_t arrived = 0;
    int dead = 0;

    template <class Self>
    static auto Counts(Self& run)
    {
        return std::tie(run.attacks, run.bites, run.hidden, run.met, run.arrived, run.dead);
    }
    ChomperRun& operator+=(const ChomperRun& run)
    {
        chompers = run.chompers;
        return Tally::operator+=(run);
    }
};

ChomperRun LeadPastTheChompers(int stealthLevel, uint32_t seed)
{
    ChomperRun run;
    HelperLevelRun level(18, seed);
    DemoLevelSwim& swim = *level.swim;
    level.KeepOnly<Chomper>();
    const std::vector<Chomper*> chompers = level.All<Chomper>();
    run.chompers = int(chompers.size());
    if (!swim.avatar || chompers.size() < 2 || !swim.house) {
        ADD_FAILURE() << "Level18 has not its chompers";
        return run;
    }
    EXPECT_TRUE(level.Gather(int(swim.stems.size()))) << swim.Where();
    if (stealthLevel >= 0)
        level.test.level->SetHelper(Stealth::Kind, stealthLevel);
    Avatar& avatar = *swim.avatar;
    const auto hidden = [&] {
        const auto* stealth = Qel::DynamicCast<Stealth>(level.test.level->GetCurrentHelper());
        return stealth && stealth->IsActive();
    };
    // A chomper's attack is its turn to attacking; a bite, its turn to holding on.
    std::vector<Chomper::Phase> phases;
    for (Chomper* chomper : chompers)
        phases.push_back(chomper->GetPhase());
    const auto count = [&] {
        for (size_t i = 0; i < chompers.size(); ++i) {
            const Chomper::Phase now = chompers[i]->GetPhase();
            run.attacks += now == Chomper::Attack && phases[i] != Chomper::Attack ? 1 : 0;
            run.bites += now == Chomper::Latched && phases[i] != Chomper::Latched ? 1 : 0;
            phases[i] = now;
        }
        run.hidden = run.hidden || hidden();
    };
    const auto nearest = [&] {
        Chomper* found = chompers.front();
        for (Chomper* chomper : chompers)
            if ((chomper->GetPosition() - avatar.GetPosition()).GetLength() <
                (found->GetPosition() - avatar.GetPosition()).GetLength())
                found = chomper;
        return found;
    };
    const auto distance = [&] { return (nearest()->GetPosition() - avatar.GetPosition()).GetLength(); };
    swim.afterFrame = [&](int) {
        count();
        run.met = run.met || distance() < 4.0f;
    };
    FriendsHouse* house = swim.house;
    const auto atHouse = [&] { return (house->GetPosition() - avatar.GetPosition()).GetLength() < 2.5f; };
    for (int stop = 0; stop < 20 && !atHouse() && !avatar.IsDead(); ++stop) {
        swim.SwimTo(house->GetPosition(), [&] {
            return atHouse() || avatar.IsDead() || (stealthLevel >= 0 && !hidden() && distance() < 4.0f);
        });
        if (atHouse())
            break;
        for (const int until = swim.frames + 500; swim.frames < until && !hidden() && !avatar.IsDead();) {
            if (distance() < 3.4f) {
                Qel::Vector2 out = avatar.GetPosition() - nearest()->GetPosition();
                out.Normalize();
                const Qel::Vector2 away = avatar.GetPosition() + out * 2.0f;
                const int step = swim.frames + 10;
                swim.SwimTo(away, [&] { return swim.frames >= step || hidden(); });
            } else {
                level.Wait(1, count);
            }
        }
    }
    run.arrived = atHouse();
    run.dead = avatar.IsDead();
    return run;
}

// A generated level with its coins alone: the avatar swims the shortest way to the exit, then
// keeps still there 5 s. Counted: the coins taken, which alone are those on its way; a Swimmer (at
// the upgrade level given, -1 for none) fetches more, those in view that suit its level.
struct CoinRun : Tally<CoinRun> {
    int coins = 0;
    int taken = 0;

    template <class Self>
    static auto Counts(Self& run)
    {
        return std::tie(run.coins, run.taken);
    }
};

CoinRun SwimAmongTheCoins(int story, int swimmerLevel, uint32_t seed)
{
    CoinRun run;
    HelperLevelRun level(story, seed);
    DemoLevelSwim& swim = *level.swim;
    level.KeepOnly<Coin>();
    if (!swim.avatar || !swim.exit) {
        ADD_FAILURE() << "the level has no avatar or exit";
        return run;
    }
    if (swimmerLevel >= 0)
        level.test.level->SetHelper(Swimmer::Kind, swimmerLevel);
    // Coins leave the level once taken.
    run.coins = int(level.All<Coin>().size());
    const Qel::Vector2 exit = swim.exit->GetPosition();
    EXPECT_TRUE(swim.SwimTo(exit, [&] { return (exit - swim.avatar->GetPosition()).GetLength() < 1.5f; }));
    level.Wait(500, [] {});
    for (Coin* coin : level.All<Coin>())
        run.taken += coin->IsTaken() ? 1 : 0;
    run.taken += run.coins - int(level.All<Coin>().size());
    return run;
}

// Each helper's run at every upgrade level against the run without it, counted over the seeds.
// The counts are printed: they are what the helpers' tuning is judged by.
template <class Run, class Play>
Run OverTheSeeds(const Play& play, int upgrade)
{
    Run total;
    for (const uint32_t seed : kHelperRunSeeds)
        total += play(upgrade, seed);
    return total;
}

} // namespace

TEST(HelperLevelPlayGlTest, TheSeahorseFreesTheFriendsTheCatcherHolds)
{
    const auto play = [](int upgrade, uint32_t seed) { return LeadPastTheCatcher(upgrade, seed); };
    const RescueRun alone = OverTheSeeds<RescueRun>(play, -1);
    EXPECT_EQ(alone.caught, std::size(kHelperRunSeeds));
    std::cout << "catcher runs, friends back, friend-frames kept and deaths: " << alone.cameBack << ", "
              << alone.kept << ", " << alone.dead << " alone";
    for (int upgrade = 0; upgrade < 4; ++upgrade) {
        SCOPED_TRACE(upgrade);
        const RescueRun helped = OverTheSeeds<RescueRun>(play, upgrade);
        EXPECT_EQ(helped.caught, std::size(kHelperRunSeeds));
        EXPECT_GE(helped.cameBack, alone.cameBack + int(std::size(kHelperRunSeeds)))
            << "the Seahorse brought friends back";
        EXPECT_GT(helped.kept, alone.kept);
        std::cout << "; " << helped.cameBack << ", " << helped.kept << ", " << helped.dead
                  << " with the Seahorse at level " << upgrade;
    }
    std::cout << "\n";
}

TEST(HelperLevelPlayGlTest, TheScoutWinsFriendsBackFromTheThief)
{
    const auto play = [](int upgrade, uint32_t seed) { return WaitAtTheThief(upgrade, seed); };
    const RescueRun alone = OverTheSeeds<RescueRun>(play, -1);
    EXPECT_EQ(alone.caught, std::size(kHelperRunSeeds));
    std::cout << "thief runs, friends back, friend-frames kept and deaths: " << alone.cameBack << ", " << alone.kept
              << ", " << alone.dead << " alone";
    for (int upgrade = 0; upgrade < 4; ++upgrade) {
        SCOPED_TRACE(upgrade);
        const RescueRun helped = OverTheSeeds<RescueRun>(play, upgrade);
        EXPECT_EQ(helped.caught, std::size(kHelperRunSeeds));
        EXPECT_GE(helped.cameBack, alone.cameBack + int(std::size(kHelperRunSeeds)))
            << "the Scout brought friends back";
        EXPECT_GT(helped.kept, alone.kept);
        std::cout << "; " << helped.cameBack << ", " << helped.kept << ", " << helped.dead << " with the Scout at level "
                  << upgrade;
    }
    std::cout << "\n";
}

TEST(HelperLevelPlayGlTest, TheFighterClearsTheSmallEnemies)
{
    const auto play = [](int upgrade, uint32_t seed) { return MeetTheGenerics(upgrade, seed); };
    const FightRun alone = OverTheSeeds<FightRun>(play, -1);
    EXPECT_EQ(alone.converted, 0);
    EXPECT_LT(alone.trainAtEnd, alone.friends);
    std::cout << "MrGeneric runs, converted of " << alone.enemies << ", train left of " << alone.friends
              << " and deaths: " << alone.converted << ", " << alone.trainAtEnd << ", " << alone.dead << " alone";
    for (int upgrade = 0; upgrade < 4; ++upgrade) {
        SCOPED_TRACE(upgrade);
        const FightRun helped = OverTheSeeds<FightRun>(play, upgrade);
        // A MrGeneric is larger than the attack radius of the first level, not of the others.
        if (upgrade == 0) {
            EXPECT_EQ(helped.converted, 0);
        } else {
            EXPECT_GE(helped.converted, helped.enemies / 2);
            EXPECT_GT(helped.trainAtEnd, alone.trainAtEnd);
        }
        std::cout << "; " << helped.converted << ", " << helped.trainAtEnd << ", " << helped.dead
                  << " with the Fighter at level " << upgrade;
    }
    std::cout << "\n";
}

TEST(HelperLevelPlayGlTest, TheStealthLetsTheAvatarPassTheChompers)
{
    const auto play = [](int upgrade, uint32_t seed) { return LeadPastTheChompers(upgrade, seed); };
    const ChomperRun alone = OverTheSeeds<ChomperRun>(play, -1);
    EXPECT_GE(alone.attacks, 1) << "without help the chompers attack";
    EXPECT_EQ(alone.hidden, 0);
    std::cout << "chomper runs past " << alone.chompers << ", attacks, bites and arrivals: " << alone.attacks << ", "
              << alone.bites << ", " << alone.arrived << " alone";
    for (int upgrade = 0; upgrade < 4; ++upgrade) {
        SCOPED_TRACE(upgrade);
        const ChomperRun helped = OverTheSeeds<ChomperRun>(play, upgrade);
        // Every run that a chomper came near hid; the chompers roam the way, and most runs meet one.
        EXPECT_EQ(helped.hidden, helped.met);
        EXPECT_GT(helped.met, std::size(kHelperRunSeeds) / 2);
        EXPECT_EQ(helped.arrived, std::size(kHelperRunSeeds));
        std::cout << "; " << helped.attacks << ", " << helped.bites << ", " << helped.arrived << ", " << helped.met
                  << " near a chomper"
                  << " with the Stealth at level " << upgrade;
        // Hidden, the avatar draws fewer attacks; a chomper it swims into on a narrow way bites all
        // the same.
        if (upgrade == 3) {
            EXPECT_LT(helped.attacks, alone.attacks);
        }
    }
    std::cout << "\n";
}

TEST(HelperLevelPlayGlTest, TheSwimmerFetchesCoinsOffTheAvatarsWay)
{
    for (const int story : {2, 5}) {
        SCOPED_TRACE(story);
        const auto play = [story](int upgrade, uint32_t seed) { return SwimAmongTheCoins(story, upgrade, seed); };
        const CoinRun alone = OverTheSeeds<CoinRun>(play, -1);
        std::cout << "Level" << story << " coin runs, taken of " << alone.coins << ": " << alone.taken << " alone";
        for (int upgrade = 0; upgrade < 4; ++upgrade) {
            const CoinRun helped = OverTheSeeds<CoinRun>(play, upgrade);
            EXPECT_GE(helped.taken, alone.taken);
            if (upgrade == 3) {
                EXPECT_GT(helped.taken, alone.taken);
            }
            std::cout << "; " << helped.taken << " with the Swimmer at level " << upgrade;
        }
        std::cout << "\n";
    }
}
