// Two levels of the demo story run headless as the program runs them: the first is won, its
// pop-ups closed, its results drawn over the covered level and compared with the golden picture
// "golden/LevelComplete.png" of the test data, then Continue starts the second level; or Select
// opens the stage map over the results, which goes back to them or plays the level chosen.
//
// Missing, or with QEL_UPDATE_GOLDEN=1 in the environment, the golden picture is written instead
// (a new golden picture is looked at and committed).

#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "src/Game/Level.h"
#include "src/Game/LevelList.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/Profile.h"
#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/LevelCompleteDialog.h"
#include "src/Game/Screens/MapScreen.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::Picture;
using GameTest::TestLevel;

namespace {

// Drives a headless game through the end of a story level, stepping 10 ms at a time, and checks
// both the game state and the drawn pixels. Both tests build a device, the demo data and an
// in-game screen, then register two levels so that list indices 0 and 1 name them. A frame lambda
// advances the screen, the listener and the posted scenes together, and each wait is a bounded
// loop over it, so a stuck transition ends in a failed expectation rather than a hang. The picture
// helpers draw the screen with its posted scenes and count the pixels that differ.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The pixels whose channels differ by more than the tolerance.
int CountDiffering(const Picture& a, const Picture& b, int tolerance)
{
    // Pictures of unequal size are compared over the shorter pixel count without any sign of it,
    // so sizes have to be checked before the result is trusted.
    int differing = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        // Shifts 0, 8 and 16 visit the three colour channels; the top byte is left out, so alpha
        // does not count.
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF)) > tolerance) {
                // The break keeps this a count of pixels, not channels: one that is off in all
                // three still adds 1.
                ++differing;
                break;
            }
        }
    }
    return differing;
}

// The in-game screen and the screens it posted (newest on top), drawn as the application draws
// its root scene.
Picture DrawAll(GameTest::HeadlessDevice& device, Qel::Actor& screen, Qel::Actor& posted)
{
    Qel::DX8Renderer& renderer = device.renderer;
    // Both trees get their resources before the frame begins and give them back after it has
    // ended, so nothing is released while it is being drawn.
    screen.AcquireResources();
    posted.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    // Scenes are laid out in 1024 by 768 units whatever the size of the picture, which is 640 by
    // 480 here.
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
    // The in-game screen goes first so that the posted scenes cover it.
    screen.RenderStandalone();
    posted.RenderStandalone();
    renderer.EndRenderFrame();
    posted.ReleaseResources();
    screen.ReleaseResources();
    // The frame just ended is the last in the host's list, and this takes a copy, so later draws
    // leave earlier pictures alone.
    Picture frame{kWidth, kHeight, device.host.frames.back()};
    // Makes the picture opaque for when it is written to a file; the comparison ignores this byte.
    for (uint32_t& pixel : frame.pixels)
        pixel |= 0xFF000000u;
    return frame;
}

} // namespace

TEST(StoryRunGlTest, TheFirstLevelWonItsResultsShownAndContinueRunsTheSecond)
{
    constexpr int kTolerance = 6;
    constexpr double kDifferingShare = 0.0005;
    // 0.0005 of 307200 pixels is 153.6, cut to 153 pixels that may differ.
    const int allowed = int(kDifferingShare * kWidth * kHeight);
    const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/LevelComplete.png";

    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    // Set before the screen is built, so that the window size matches the device's picture from
    // the start.
    test.services.windowSize = {kWidth, kHeight};
    const DemoLevelData demo;
    DemoScreen run(demo);
    // The story's first two levels.
    const std::string first = demo.data.Path("Data/Levels/Level01.vql");
    const std::string second = demo.data.Path("Data/Levels/Level02.vql");
    BuildLevelList({first, second});
    Qel::Actor& posted = *test.services.rootScene;
    // Deletions run last, after the three updates that may queue them, so a scene is not destroyed
    // while it is being updated.
    auto frame = [&] {
        run.Frame(10);
        GetAppListener().OnUpdate(10);
        posted.Update(10);
        Qel::Actor::DeleteQueuedActors();
    };
    auto newest = [&]() -> Qel::Scene* {
        // Index 0 is the topmost scene. The result is null when nothing is posted or when the top
        // child is not a Scene.
        return posted.GetChildren().GetCount() ? dynamic_cast<Qel::Scene*>(posted.GetChildren().Get(0)) : nullptr;
    };
    auto click = [&](Qel::Scene& dialog, const char* button) {
        dialog.OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog.GetChild(button, true)));
        // Waits up to 100 frames, one second of game time, for the dialog to leave the top.
        // Afterwards the dialog may be deleted, so its address is compared but the object is not
        // touched.
        for (int i = 0; i < 100 && newest() == &dialog; ++i)
            frame();
    };

    ASSERT_NE(run.screen->GetLevel(), nullptr);
    ASSERT_EQ(run.TheLevel().GetLevelFile(), GetLevelName(0));
    for (int i = 0; i < 20; ++i)
        frame();
    // The score has to be in place before the level completes, since the results are expected to
    // show it as "12,345".
    run.TheLevel().GetHelperState()[HelperState::Score] = 12345;
    run.TheLevel().Complete();
    for (int i = 0; i < 200 && run.screen->GetLevel(); ++i)
        frame();
    ASSERT_EQ(run.screen->GetLevel(), nullptr) << "the won level went to its completion";
    frame();
    // Achievement pop-ups can come one after another, so each new top one is closed in turn, up to
    // 30.
    for (int i = 0; i < 30 && dynamic_cast<GetAchievementDialog*>(newest()); ++i)
        click(*newest(), "BtnOk");
    auto* results = dynamic_cast<LevelCompleteDialog*>(newest());
    ASSERT_NE(results, nullptr) << "the results come once the pop-ups have closed";
    // The opening animation must have stopped before drawing, or the picture would depend on the
    // moment it was taken.
    for (int i = 0; i < 100 && results->IsPlaying(); ++i)
        frame();
    EXPECT_EQ(Qel::DynamicCast<Qel::Text>(results->GetChild("NumbersScore", true))->GetText(), "12,345");

    // What the comparison must not miss.
    const Picture shown = DrawAll(test.Device(), *run.screen, posted);
    results->GetChild("Stars", true)->PlayMarker("Star4");
    Qel::DynamicCast<Qel::Text>(results->GetChild("NumbersScore", true))->SetText("99,999");
    const Picture otherScoreAndStars = DrawAll(test.Device(), *run.screen, posted);
    // The true score and the stars stored in the profile are put back, so the dialog goes on as it
    // was before the trial changes.
    Qel::DynamicCast<Qel::Text>(results->GetChild("NumbersScore", true))->SetText("12,345");
    results->GetChild("Stars", true)->PlayMarker(Qel::Sprintf("Star%d", GetGameData().GetCurrentProfile()->GetLevelResult(GetLevelName(0)).stars));
    results->SetVisible(false);
    const Picture withoutResults = DrawAll(test.Device(), *run.screen, posted);
    results->SetVisible(true);
    // Shows that the tolerance is not too wide: a wrong score and star count must change over 459
    // pixels and a missing dialog over 3060, against the 153 allowed.
    EXPECT_GT(CountDiffering(otherScoreAndStars, shown, kTolerance), 3 * allowed);
    EXPECT_GT(CountDiffering(withoutResults, shown, kTolerance), 20 * allowed);

    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    // Any value other than "1" still compares, provided the golden file exists.
    if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
        ASSERT_TRUE(shown.Write(golden)) << golden;
        std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
    } else {
        Picture expected;
        ASSERT_TRUE(expected.Read(golden)) << "cannot read the golden picture " << golden;
        ASSERT_EQ(expected.width, kWidth);
        ASSERT_EQ(expected.height, kHeight);
        const int differing = CountDiffering(shown, expected, kTolerance);
        // 153 differing pixels pass and 154 fail; the failing frame is saved to the temporary
        // directory so that it can be compared by eye.
        if (differing > allowed) {
            const std::string actual = ::testing::TempDir() + "LevelComplete.actual.png";
            shown.Write(actual);
            ADD_FAILURE() << differing << " of " << kWidth * kHeight << " pixels differ from " << golden
                          << " by more than " << kTolerance << "; the frame is in " << actual;
        }
        // Guards the golden file itself: one captured without the results dialog would match this
        // picture and fail here.
        EXPECT_GT(CountDiffering(withoutResults, expected, kTolerance), allowed);
    }

    click(*results, "BtnContinue");
    ASSERT_NE(run.screen->GetLevel(), nullptr) << "no helper to choose: the next level starts";
    EXPECT_EQ(run.TheLevel().GetLevelFile(), GetLevelName(1));
    EXPECT_EQ(GetGameData().GetCurrentProfile()->storyPosition, 1);
    // One more second of play shows that the second level really runs, neither finished nor
    // paused, with no scene left over it.
    for (int i = 0; i < 100; ++i)
        frame();
    EXPECT_FALSE(run.TheLevel().IsFinished());
    EXPECT_FALSE(run.screen->IsPaused());
    EXPECT_EQ(posted.GetChildren().GetCount(), 0u);
}

// After the first level, "BtnSelect" opens the game's stage map over the results; its "BtnBack"
// leaves it to the in-game screen, which deletes it and shows the results again; chosen again,
// the map's "BtnPlay" starts the level chosen on it.
TEST(StoryRunGlTest, TheStageMapOverTheResultsGoesBackToThemOrPlaysTheLevelChosen)
{
    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    test.services.windowSize = {kWidth, kHeight};
    const DemoLevelData demo;
    DemoScreen run(demo);
    // The map's buttons take their looks from the skin, as in the program; put back at the end.
    struct SkinKept {
        // Moving the old skin out leaves the slot empty, so the reset that follows destroys
        // nothing that has to come back.
        SkinKept() : saved(std::move(Qel::Application::Instance().skinScene))
        {
            auto* loaded = static_cast<Qel::Scene*>(Qel::LoadActor("Skin", "Default.skin"));
            Qel::Application::Instance().skinScene.reset(loaded);
        }
        // Declared after the device, data and screen, this object is destroyed before them, and
        // the loaded skin goes while they still exist.
        ~SkinKept() { Qel::Application::Instance().skinScene = std::move(saved); }
        std::unique_ptr<Qel::Scene> saved;
    } skin;
    const std::string first = demo.data.Path("Data/Levels/Level01.vql");
    const std::string second = demo.data.Path("Data/Levels/Level02.vql");
    BuildLevelList({first, second});
    Qel::Actor& posted = *test.services.rootScene;
    auto frame = [&] {
        run.Frame(10);
        GetAppListener().OnUpdate(10);
        posted.Update(10);
        Qel::Actor::DeleteQueuedActors();
    };
    auto newest = [&]() -> Qel::Scene* {
        return posted.GetChildren().GetCount() ? dynamic_cast<Qel::Scene*>(posted.GetChildren().Get(0)) : nullptr;
    };
    // Returns after 100 frames even if the scene is still playing, so it does not itself prove
    // that the animation ended.
    auto settle = [&](Qel::Scene& scene) {
        for (int i = 0; i < 100 && scene.IsPlaying(); ++i)
            frame();
    };
    auto click = [&](Qel::Scene& dialog, const char* button) {
        dialog.OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog.GetChild(button, true)));
        for (int i = 0; i < 100 && newest() == &dialog; ++i)
            frame();
    };

    ASSERT_NE(run.screen->GetLevel(), nullptr);
    for (int i = 0; i < 20; ++i)
        frame();
    run.TheLevel().Complete();
    for (int i = 0; i < 200 && run.screen->GetLevel(); ++i)
        frame();
    frame();
    for (int i = 0; i < 30 && dynamic_cast<GetAchievementDialog*>(newest()); ++i)
        click(*newest(), "BtnOk");
    auto* results = dynamic_cast<LevelCompleteDialog*>(newest());
    ASSERT_NE(results, nullptr);
    settle(*results);

    results->OnButtonClicked(Qel::DynamicCast<Qel::Button>(results->GetChild("BtnSelect", true)));
    // The click helper would stop as soon as the results left the top, which need not mean that
    // the map has arrived, so this waits for the map itself.
    for (int i = 0; i < 100 && !dynamic_cast<MapScreen*>(newest()); ++i)
        frame();
    auto* map = dynamic_cast<MapScreen*>(newest());
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsStandalone());
    EXPECT_EQ(run.screen->GetStageSelect(), map);
    // Levels count from 0, so 1 is the second level.
    EXPECT_EQ(map->GetUnlockedLevel(), 1) << "the won level opened the second";
    settle(*map);
    click(*map, "BtnBack");
    EXPECT_EQ(run.screen->GetStageSelect(), nullptr);
    // Comparing addresses shows that the same dialog came back rather than a new one, which is why
    // the pointer can be used again below.
    EXPECT_EQ(newest(), results) << "the results are shown again";
    EXPECT_TRUE(results->IsPlaying() || results->IsVisible());
    EXPECT_EQ(run.screen->GetLevel(), nullptr);

    settle(*results);
    results->OnButtonClicked(Qel::DynamicCast<Qel::Button>(results->GetChild("BtnSelect", true)));
    for (int i = 0; i < 100 && !dynamic_cast<MapScreen*>(newest()); ++i)
        frame();
    // The earlier map was closed, so its pointer must be replaced by the newly opened one before
    // use.
    map = dynamic_cast<MapScreen*>(newest());
    ASSERT_NE(map, nullptr);
    settle(*map);
    click(*map, "BtnPlay");
    // The map leaving the top ends the click, but the level may start some frames later.
    for (int i = 0; i < 100 && !run.screen->GetLevel(); ++i)
        frame();
    ASSERT_NE(run.screen->GetLevel(), nullptr);
    EXPECT_EQ(run.TheLevel().GetLevelFile(), GetLevelName(1)) << "the map chose the next level";
    for (int i = 0; i < 50; ++i)
        frame();
    EXPECT_EQ(posted.GetChildren().GetCount(), 0u) << "the map and the results are gone";
}
