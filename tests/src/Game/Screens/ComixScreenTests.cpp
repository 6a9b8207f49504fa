// A cut scene pages through its slides, hides after the last one or a skip, and then hands over
// by its "next" code: polled by its creator, or followed once by the stage map or the credits.

#include "src/Game/Screens/ComixScreen.h"

#include "Support/ShellRun.h"

#include "src/Game/Screens/MenuScreen.h"

#include "QelEngine/Common/Button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GameTest::ShellRun;

namespace {

struct ComixRun : ShellRun {
    ComixRun(const std::string& file, int32_t slides, int32_t next) : ShellRun(WithDevice)
    {
        comix = new ComixScreen(file, slides, next);
        Root().GetChildren().Add(comix);
    }
    Qel::Actor& Slides() { return *comix->GetChild("Slides", true); }
    int32_t MarkerFrame(const Qel::Actor& actor, const std::string& name)
    {
        const Qel::Marker* marker = actor.GetMarkers().Find(name);
        EXPECT_NE(marker, nullptr) << name;
        return marker ? marker->frame : -1;
    }
    ComixScreen* comix = nullptr;
};

} // namespace

// Every cut scene of the game has one marker per slide, both buttons and a parallax scene whose
// layers the screen moves.
TEST(ComixScreenGlTest, TheGamesCutScenesHoldTheirSlidesButtonsAndLayers)
{
    const struct {
        const char* file;
        int32_t slides;
    } cases[] = {{"OpeningCutScene.scene", 6},     {"EndOfStage1CutScene.scene", 3}, {"EndOfStage2CutScene.scene", 3},
                 {"EndOfStage3CutScene.scene", 2}, {"EndOfStage4CutScene.scene", 2}, {"FinalCutScene.scene", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ComixRun run(c.file, c.slides, 3);
        for (int32_t slide = 1; slide <= c.slides; ++slide)
            EXPECT_NE(run.Slides().GetMarkers().Find("Slide0" + std::to_string(slide)), nullptr) << slide;
        EXPECT_EQ(run.Slides().GetMarkers().Find("Slide0" + std::to_string(c.slides + 1)), nullptr);
        EXPECT_NE(Qel::DynamicCast<Qel::Button>(run.comix->FindChild("Next", true)), nullptr);
        EXPECT_NE(Qel::DynamicCast<Qel::Button>(run.comix->FindChild("SkipAllBtn", true)), nullptr);
        EXPECT_EQ(run.comix->GetLayers().size(), 2u);
        EXPECT_TRUE(run.comix->IsModal());
        EXPECT_TRUE(run.comix->IsPlaying()) << "shows itself";
    }
}

// "Next" plays each slide's marker in turn; the one after the last hides the screen, which is over
// only once the hide has run to its end. A skip on the first slide ends it the same way.
TEST(ComixScreenGlTest, PagingOrSkippingEndsTheCutSceneAfterItsHide)
{
    const struct {
        const char* file;
        int32_t slides;
        bool skip;
    } cases[] = {{"EndOfStage3CutScene.scene", 2, false},
                 {"OpeningCutScene.scene", 6, false},
                 {"OpeningCutScene.scene", 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.skip ? " skipped" : " paged"));
        ComixRun run(c.file, c.slides, ScreenFactory::kCutScenePolled);
        ComixScreen& comix = *run.comix;
        run.Frames(10);
        EXPECT_EQ(comix.GetCurrentSlide(), 1);
        if (c.skip) {
            ShellRun::Click(comix, "SkipAllBtn");
        } else {
            for (int32_t slide = 2; slide <= c.slides; ++slide) {
                ShellRun::Click(comix, "Next");
                EXPECT_EQ(comix.GetCurrentSlide(), slide);
                EXPECT_EQ(run.Slides().GetFrame(), run.MarkerFrame(run.Slides(), "Slide0" + std::to_string(slide)));
                EXPECT_FALSE(comix.IsFinished());
                EXPECT_EQ(comix.GetOverlayResult(), 0);
                run.Frames(3);
            }
            ShellRun::Click(comix, "Next");
        }
        EXPECT_TRUE(comix.IsFinished());
        EXPECT_EQ(comix.GetOverlayResult(), 1);
        EXPECT_EQ(comix.GetFrame(), run.MarkerFrame(comix, "Hide"));
        EXPECT_FALSE(comix.IsOver()) << "finished, but still hiding";
        ASSERT_TRUE(run.RunUntil([&] { return comix.IsOver(); }));
        EXPECT_EQ(comix.GetFrame(), run.MarkerFrame(comix, "Hidden"));
        EXPECT_EQ(run.Find<ComixScreen>(), &comix) << "code 0 leaves the screen to its creator";
        EXPECT_TRUE(run.factory.requests.empty());
    }
}

// A "Next" during the hide counts, yet neither restarts the hide nor shows another slide.
TEST(ComixScreenGlTest, ANextDuringTheHideChangesNothingVisible)
{
    ComixRun run("EndOfStage4CutScene.scene", 2, ScreenFactory::kCutScenePolled);
    ComixScreen& comix = *run.comix;
    ShellRun::Click(comix, "Next");
    ShellRun::Click(comix, "Next");
    ASSERT_TRUE(comix.IsFinished());
    run.Frames(3);
    const int32_t frame = comix.GetFrame();
    const int32_t slidesFrame = run.Slides().GetFrame();
    ASSERT_GT(frame, run.MarkerFrame(comix, "Hide"));
    ShellRun::Click(comix, "Next");
    EXPECT_EQ(comix.GetCurrentSlide(), 4);
    EXPECT_EQ(comix.GetFrame(), frame);
    EXPECT_EQ(run.Slides().GetFrame(), slidesFrame);
    ASSERT_TRUE(run.RunUntil([&] { return comix.IsOver(); }));
}

// After the hide, each code's follow-up is posted exactly once, even when the screen updates again
// before its deletion, and the cut scene is gone; code 0 posts nothing and stays.
TEST(ComixScreenGlTest, EachNextCodePostsItsFollowUpOnceAndTheCutSceneGoes)
{
    const struct {
        int32_t next;
        std::vector<std::string> requests;
        bool stays;
    } cases[] = {{ScreenFactory::kCutScenePolled, {}, true},
                 {ScreenFactory::kCutSceneThenStageMap, {"Map"}, false},
                 {ScreenFactory::kCutSceneThenFinalCredits, {"FinalCredits"}, false},
                 {3, {}, false},
                 {-1, {}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        ComixRun run("EndOfStage1CutScene.scene", 3, c.next);
        ComixScreen& comix = *run.comix;
        ShellRun::Click(comix, "SkipAllBtn");
        ASSERT_TRUE(run.RunUntil([&] { return comix.IsOver(); }));
        // Further updates before the queued deletion happens.
        comix.Update(40);
        comix.Update(40);
        run.Frames(3);
        EXPECT_EQ(run.factory.requests, c.requests);
        EXPECT_EQ(run.Count<ComixScreen>(), c.stays ? 1 : 0);
        const int posted = static_cast<int>(c.requests.size());
        EXPECT_EQ(static_cast<int>(run.Root().GetChildren().GetCount()), posted + (c.stays ? 1 : 0));
    }
}

// Without the final credits the last cut scene returns to the main menu rather than leave nothing.
TEST(ComixScreenGlTest, WithoutTheCreditsTheFinalCutSceneReturnsToTheMenu)
{
    ComixRun run("FinalCutScene.scene", 4, ScreenFactory::kCutSceneThenFinalCredits);
    run.factory.answerNull = true;
    ShellRun::Click(*run.comix, "SkipAllBtn");
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<ComixScreen>() == nullptr; }));
    run.Frames(2);
    EXPECT_EQ(run.factory.requests, std::vector<std::string>{"FinalCredits"});
    EXPECT_EQ(run.Count<MenuScreen>(), 1);
}

// A cut scene shows one caption at a time, from its first frame on: the first before any "Next",
// the second after one.
TEST(ComixScreenGlTest, OnlyTheCurrentSlidesCaptionShows)
{
    const struct {
        const char* file;
        int32_t slides;
    } cases[] = {{"OpeningCutScene.scene", 6},     {"EndOfStage1CutScene.scene", 3}, {"EndOfStage2CutScene.scene", 3},
                 {"EndOfStage3CutScene.scene", 2}, {"EndOfStage4CutScene.scene", 2}, {"FinalCutScene.scene", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ComixRun run(c.file, c.slides, 3);
        const auto shown = [&] {
            std::vector<int32_t> visible;
            for (int32_t slide = 1; slide <= c.slides; ++slide) {
                auto* caption = Qel::DynamicCast<Qel::Graphic>(run.comix->FindChild("Caption" + std::to_string(slide), true));
                EXPECT_NE(caption, nullptr) << slide;
                if (caption && caption->GetColor().GetAlpha() > 0)
                    visible.push_back(slide);
            }
            return visible;
        };
        run.Frames(3);
        EXPECT_EQ(shown(), std::vector<int32_t>{1});
        ShellRun::Click(*run.comix, "Next");
        run.Frames(30);
        EXPECT_EQ(shown(), std::vector<int32_t>{2});
    }
}
