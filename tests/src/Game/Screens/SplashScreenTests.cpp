// The splash plays the logo (when the data has one) and the title, skips to the next part on a
// press, and hands over to the menu once, with the default pointer. The logo's size comes from
// its picture, which the headless device loads.

#include "src/Game/Screens/SplashScreen.h"

#include "Support/ShellRun.h"

#include "src/Game/Screens/MenuScreen.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

#include <filesystem>

using GameTest::ShellRun;

namespace {

int32_t MarkerFrame(const Qel::Actor& actor, const char* name)
{
    const Qel::Marker* marker = actor.GetMarkers().Find(name);
    EXPECT_NE(marker, nullptr) << name;
    return marker ? marker->frame : -1;
}

Qel::InputEvent Press(const char* device, const char* button)
{
    return Qel::InputEvent(Qel::ButtonPressed, device, 0, button);
}

struct SplashRun : ShellRun {
    explicit SplashRun(bool withLogo) : ShellRun(WithDevice)
    {
        if (!withLogo)
            std::filesystem::remove_all(data.HostPath("Logos"));
        splash = new SplashScreen;
        Root().GetChildren().Add(splash);
    }
    SplashScreen* splash = nullptr;
};

} // namespace

TEST(SplashScreenGlTest, TheLogoPartPlaysOnlyWhenTheDataHasALogo)
{
    {
        SplashRun run(true);
        EXPECT_TRUE(run.splash->HasLogo());
        EXPECT_EQ(run.splash->GetFrame(), 0);
        EXPECT_TRUE(run.splash->IsPlaying());
        auto* logo = Qel::DynamicCast<Qel::Image>(run.splash->GetChild(SplashScreen::kLogoImage, true));
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->GetTexturePath(), "\\Logos\\logo.png");
        EXPECT_EQ(logo->GetSize().x, logo->GetContentBounds().x);
        EXPECT_EQ(logo->GetSize().y, logo->GetContentBounds().y);
        EXPECT_TRUE(run.splash->IsModal());
    }
    {
        SplashRun run(false);
        EXPECT_FALSE(run.splash->HasLogo());
        EXPECT_EQ(run.splash->GetFrame(), MarkerFrame(*run.splash, "Title")) << "starts at its second marker";
        EXPECT_EQ(run.splash->GetNextMarkerIndex(), 2);
        EXPECT_TRUE(run.splash->IsPlaying());
    }
}

// Each press jumps to the first marker after the current time: the part now playing ends at once,
// and presses past the last marker do nothing.
TEST(SplashScreenGlTest, PressesSkipToTheNextLaterMarker)
{
    SplashRun run(true);
    SplashScreen& splash = *run.splash;
    const int32_t title = MarkerFrame(splash, "Title");
    const int32_t titleEnd = MarkerFrame(splash, "TitleEnd");

    run.Frame(100);
    splash.OnInput(Press("VIRTUAL", "OK"));
    EXPECT_EQ(splash.GetFrame(), 2) << "the virtual copy of a press does not skip";
    splash.OnInput(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "SPACE"));
    EXPECT_EQ(splash.GetFrame(), 2) << "a release is no press";

    splash.OnInput(Press("KEYBOARD", "SPACE"));
    EXPECT_EQ(splash.GetFrame(), title);
    EXPECT_TRUE(splash.IsPlaying());
    run.Frame(250);
    splash.OnInput(Press("MOUSE", "BUTTON_A"));
    EXPECT_EQ(splash.GetFrame(), titleEnd) << "a marker already passed is not played again";
    EXPECT_FALSE(splash.IsPlaying());

    run.Frame(0);
    EXPECT_TRUE(splash.IsClosing()) << "a stopped timeline hides the splash";
    EXPECT_EQ(splash.GetFrame(), MarkerFrame(splash, "Hide"));
    splash.OnInput(Press("JOYSTICK", "BUTTON1"));
    EXPECT_EQ(splash.GetFrame(), MarkerFrame(splash, "Hidden"));
    const int32_t index = splash.GetNextMarkerIndex();
    EXPECT_EQ(index, static_cast<int32_t>(splash.GetMarkers().GetCount()));
    splash.OnInput(Press("KEYBOARD", "SPACE"));
    EXPECT_EQ(splash.GetFrame(), MarkerFrame(splash, "Hidden")) << "nothing lies after the last marker";
    EXPECT_EQ(splash.GetNextMarkerIndex(), index);
}

TEST(SplashScreenGlTest, WhenItEndsTheMenuIsPostedOnceWithTheDefaultPointer)
{
    for (bool withLogo : {true, false}) {
        SCOPED_TRACE(withLogo ? "with a logo" : "without a logo");
        SplashRun run(withLogo);
        EXPECT_EQ(run.Root().GetCursorId(0), 0);
        // Left alone, the splash runs to its end by itself.
        ASSERT_TRUE(run.RunUntil([&] { return run.Find<SplashScreen>() == nullptr; }));
        run.Frames(20);
        EXPECT_EQ(run.Count<MenuScreen>(), 1);
        EXPECT_EQ(MenuScreen::Instance(), run.Find<MenuScreen>());
        EXPECT_EQ(run.Root().GetChildren().GetCount(), 1u);
        EXPECT_NE(run.Root().GetCursorId(0), 0) << "the root's pointer shows the \"Default\" cursor";
    }
}
