// The trophy room, the credits and the final credits on the demo's scenes: trophies lit for the
// unlocked achievements, the description following the pointer, closing back to the screen below;
// the final credits' input rules on the frame clock and the one menu they leave behind.

#include "src/Game/Achievements.h"
#include "src/Game/Profile.h"
#include "src/Game/Screens/AchievementsScreen.h"
#include "src/Game/Screens/CreditsScreen.h"
#include "src/Game/Screens/FinalCreditsScreen.h"
#include "src/Game/Screens/MenuScreen.h"

#include "Support/ShellRun.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/VirtualInputDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using GameTest::ShellRun;

namespace {

// The first virtual device's pointer axes, put back at the end. The window is as large as the
// logical screen, so axes are logical points.
class PointerKept {
public:
    PointerKept()
    {
        const Qel::VirtualInputDevice& device = Device();
        m_x = device.GetAxis("X").value;
        m_y = device.GetAxis("Y").value;
    }
    ~PointerKept()
    {
        Device().SetAxisValue("X", m_x);
        Device().SetAxisValue("Y", m_y);
    }
    PointerKept(const PointerKept&) = delete;
    PointerKept& operator=(const PointerKept&) = delete;

    static void Set(float x, float y)
    {
        Device().SetAxisValue("X", x);
        Device().SetAxisValue("Y", y);
    }

private:
    static Qel::VirtualInputDevice& Device() { return Qel::InputSystem::Instance().GetVirtualDevice(0); }
    float m_x = 0.0f;
    float m_y = 0.0f;
};

template <class T>
T& OpenScreen(ShellRun& run)
{
    T* screen = new T;
    run.Root().GetChildren().Add(screen);
    run.Frame(0);
    return *screen;
}

Qel::Actor& Trophy(AchievementsScreen& screen, int id)
{
    return *screen.GetChild("Trophies", true)->GetChild(GetAchievementName(id), false);
}

bool IsLit(AchievementsScreen& screen, int id)
{
    return Trophy(screen, id).GetFrame() == 1;
}

// The centre of a trophy, in logical points.
Qel::Vector2 CentreOf(AchievementsScreen& screen, int id)
{
    auto& trophy = static_cast<Qel::Graphic&>(Trophy(screen, id));
    return trophy.GetWorldTransform().TransformPoint(trophy.GetSize() * 0.5f);
}

} // namespace

// Only the unlocked achievements' trophies play "On": none without a player, none for a new one,
// exactly the flags set otherwise.
TEST(AchievementsScreenTest, TrophiesAreLitForTheUnlockedAchievementsOnly)
{
    const std::vector<int> cases[] = {{}, {}, {AchievementGlowPower, AchievementStar, AchievementMrPopular}};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        ShellRun run;
        if (c > 0)
            GetGameData().AddProfile("Ada", true);
        for (int id : cases[c])
            ASSERT_TRUE(UnlockAchievement(id));
        AchievementsScreen& screen = OpenScreen<AchievementsScreen>(run);
        run.Frames(3);
        for (int id = 0; id < AchievementCount; ++id) {
            const bool unlocked = std::find(cases[c].begin(), cases[c].end(), id) != cases[c].end();
            EXPECT_EQ(IsLit(screen, id), unlocked) << GetAchievementName(id);
        }
    }
}

// "btnClose" plays "Hide"; once it has run the screen goes and the one below is back in front.
// Other buttons do nothing. Both screens take their layers from their parallax scene.
TEST(AchievementsScreenTest, TrophiesAndCreditsCloseBackToTheScreenBelow)
{
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        ShellRun run;
        run.Root().GetChildren().Add(GameTest::NamedScene("Below"));
        ParallaxOverlay& screen = which == 0 ? static_cast<ParallaxOverlay&>(OpenScreen<AchievementsScreen>(run))
                                             : OpenScreen<CreditsScreen>(run);
        EXPECT_FALSE(screen.GetLayers().empty());
        EXPECT_TRUE(screen.IsModal());
        run.Frames(30);
        ShellRun::Click(screen, "btnClose");
        EXPECT_TRUE(screen.IsClosing());
        run.Frame(40);
        EXPECT_EQ(run.ScreenNames().size(), 2u) << "still there while hiding";
        EXPECT_TRUE(run.RunUntil([&] { return run.ScreenNames() == std::vector<std::string>{"Below"}; }));
    }
}

// The final credits take no input while "Show" runs; then ESCAPE closes them, and any other press
// or button only after 60 s of frames. Closed, they leave exactly one new menu.
TEST(FinalCreditsScreenTest, InputRulesAndTheMenuAfterwards)
{
    struct Case {
        const char* name;
        int32_t waitMs;      // frames of 40 ms after "Show" has stopped
        bool escape;         // ESCAPE, or the joystick's A
        bool button;         // a click on a button instead of a press
        bool closes;
    };
    const Case cases[] = {
        {"escape at once", 0, true, false, true},
        {"key before a minute", 0, false, false, false},
        {"button before a minute", 0, false, true, false},
        {"key after a minute", 60000, false, false, true},
        {"button after a minute", 60000, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellRun run;
        FinalCreditsScreen& credits = OpenScreen<FinalCreditsScreen>(run);
        // During "Show", ESCAPE is ignored.
        credits.OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "ESCAPE"));
        EXPECT_FALSE(credits.IsClosing());
        ASSERT_TRUE(run.RunUntil([&] { return !credits.IsPlaying(); }));
        run.Frames(c.waitMs / 40);
        ASSERT_EQ(credits.GetElapsed() > FinalCreditsScreen::kAnyPressAfterMs, c.waitMs > 0);
        if (c.button) {
            credits.OnButtonClicked(nullptr);
        } else if (c.escape) {
            credits.OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "ESCAPE"));
        } else {
            credits.OnInput(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "SPACE"));
            EXPECT_FALSE(credits.IsClosing()) << "a release is no press";
            credits.OnInput(Qel::InputEvent(Qel::ButtonPressed, "JOYSTICK", 0, "BUTTON_A"));
        }
        EXPECT_EQ(credits.IsClosing(), c.closes);
        if (!c.closes) {
            run.Frames(10);
            EXPECT_EQ(run.Count<FinalCreditsScreen>(), 1);
            EXPECT_EQ(MenuScreen::Instance(), nullptr);
            continue;
        }
        ASSERT_TRUE(run.RunUntil([&] { return run.Find<FinalCreditsScreen>() == nullptr; }));
        run.Frames(2);
        EXPECT_EQ(run.Count<MenuScreen>(), 1);
        EXPECT_EQ(run.ScreenNames().size(), 1u);
    }
}

// The hovered trophy, locked or lit, is described: "Show" and its name on "Win"; moving straight
// to another shows that one; moving off all of them plays "Hide" once.
TEST(AchievementsScreenGlTest, TheDescriptionFollowsThePointer)
{
    ShellRun run(ShellRun::WithDevice, 1024, 768);
    PointerKept pointer;
    GetGameData().AddProfile("Ada", true);
    ASSERT_TRUE(UnlockAchievement(AchievementStar));
    PointerKept::Set(2.0f, 760.0f);
    AchievementsScreen& screen = OpenScreen<AchievementsScreen>(run);
    Qel::Actor& description = *screen.GetChild("Description", true);
    Qel::Actor& win = *description.GetChild("Win", true);
    run.Frames(5);
    EXPECT_EQ(screen.GetHoveredTrophy(), "");
    EXPECT_FALSE(description.IsPlaying()) << "nothing hovered yet";

    for (int id : {AchievementStar, AchievementGlowPower, AchievementMrPopular}) {
        SCOPED_TRACE(GetAchievementName(id));
        const Qel::Vector2 at = CentreOf(screen, id);
        PointerKept::Set(at.x, at.y);
        EXPECT_EQ(screen.GetHoveredTrophy(), GetAchievementName(id));
        run.Frame(0);
        EXPECT_EQ(screen.GetShownTrophy(), GetAchievementName(id));
        EXPECT_EQ(description.GetFrame(), description.GetMarkers().Get("Show")->frame);
        EXPECT_EQ(win.GetFrame(), win.GetMarkers().Get(GetAchievementName(id))->frame);
        run.Frames(10);
        EXPECT_EQ(description.GetFrame(), description.GetMarkers().Get("Shown")->frame);
    }

    PointerKept::Set(2.0f, 760.0f);
    run.Frame(0);
    EXPECT_EQ(screen.GetShownTrophy(), "");
    EXPECT_EQ(description.GetFrame(), description.GetMarkers().Get("Hide")->frame);
    run.Frames(10);
    const int32_t hidden = description.GetMarkers().Get("Hidden")->frame;
    EXPECT_EQ(description.GetFrame(), hidden);
    run.Frames(5);
    EXPECT_EQ(description.GetFrame(), hidden) << "hidden once, not again";
}

// With the game's own factory: the menu's trophies and the options' credits open above them and
// close back, leaving the same screens as before; F8 leaves the final credits alone, and after
// them exactly one menu.
TEST(AchievementsScreenTest, TheMenuOpensTheRealScreensAndGetsBackToItself)
{
    ShellRun run;
    ScreenFactory::InstallStandIn(nullptr);
    run.Root().GetChildren().Add(ScreenFactory::CreateMenuScreen());
    run.Frames(20);
    auto* menu = run.Find<MenuScreen>();
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> start = run.ScreenNames();

    ShellRun::Click(*menu, "btnTrophy");
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<AchievementsScreen>() != nullptr; }));
    ASSERT_TRUE(run.RunUntil([&] { return !run.Find<AchievementsScreen>()->IsPlaying(); }));
    ShellRun::Click(*run.Find<AchievementsScreen>(), "btnClose");
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<AchievementsScreen>() == nullptr; }));
    EXPECT_EQ(run.ScreenNames(), start);

    ShellRun::Click(*menu, "btnOptions");
    ASSERT_TRUE(run.RunUntil([&] { return run.Root().GetChildren().GetCount() == start.size() + 1; }));
    Qel::Actor* options = run.Root().GetChildren().Get(0);
    ShellRun::Click(*options, "BtnCredits");
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<CreditsScreen>() != nullptr; }));
    EXPECT_EQ(run.Root().GetChildren().GetCount(), start.size() + 2);
    ASSERT_TRUE(run.RunUntil([&] { return !run.Find<CreditsScreen>()->IsPlaying(); }));
    ShellRun::Click(*run.Find<CreditsScreen>(), "btnClose");
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<CreditsScreen>() == nullptr; }));
    EXPECT_EQ(run.Root().GetChildren().Get(0), options) << "the options again";
    ShellRun::Click(*options, "BtnOk");
    ASSERT_TRUE(run.RunUntil([&] { return run.ScreenNames() == start; }));

    SetCheatKeysEnabled(true);
    menu->OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "F8"));
    run.Frames(2);
    EXPECT_EQ(MenuScreen::Instance(), nullptr);
    ASSERT_EQ(run.Count<FinalCreditsScreen>(), 1);
    EXPECT_EQ(run.Root().GetChildren().GetCount(), 1u);
    auto* credits = run.Find<FinalCreditsScreen>();
    ASSERT_TRUE(run.RunUntil([&] { return !credits->IsPlaying(); }));
    credits->OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "ESCAPE"));
    ASSERT_TRUE(run.RunUntil([&] { return run.Find<FinalCreditsScreen>() == nullptr; }));
    run.Frames(2);
    EXPECT_EQ(run.Count<MenuScreen>(), 1);
    EXPECT_EQ(run.Root().GetChildren().GetCount(), 1u);
}
