// The level screen played through the game program (GameDriver): what a pause holds still, and
// what the heads-up display's icons do and where they stand. Each run starts the game on the first
// demo level as the editor's "play" does ("-level").

#include "Support/GameDriver.h"

#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Props/Light.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/IngameMapScreen.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

#include <string>

namespace HudAndPauseTests {

constexpr int kEscape = 0x1B;

GameDriver::Options FirstLevel()
{
    GameDriver::Options options;
    options.arguments = {"-level", "Data/Levels/Level01.vql"};
    return options;
}

// The box a HUD node covers, in the screen's units.
Qel::Aabb2 BoxOf(const Qel::Graphic& node, float halfSide)
{
    const Qel::Vector2 centre = node.GetWorldRenderState().matrix.TransformPoint(node.GetSize() * 0.5f);
    return Qel::Aabb2(centre.x - halfSide, centre.y - halfSide, centre.x + halfSide, centre.y + halfSide);
}

// A light fading in when the player pauses holds its brightness until the game goes on, and then
// goes on fading from there.
TEST(HudAndPauseGlTest, APauseHoldsAFadingLightWhereItStood)
{
    const int code = GameDriver::Run(FirstLevel(), [](GameDriver& game) {
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        game.Frames(20);
        Level& level = *screen->GetLevel();
        auto* light = new Light;
        light->SetName("fading");
        light->SetEnabled(false);
        light->SetEnableTime(2.0f);
        light->SetPosition(level.GetAvatar()->GetPosition());
        level.AddObject(light);
        light->Trigger(nullptr);
        game.Frames(20);
        ASSERT_GT(light->GetIntensity(), 0.05f);
        ASSERT_LT(light->GetIntensity(), 0.2f);

        game.Key(kEscape);
        ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
        const float paused = light->GetIntensity();
        EXPECT_LT(paused, 0.3f);
        game.Frames(100);
        EXPECT_EQ(light->GetIntensity(), paused) << "the light went on while the game stood still";

        ASSERT_TRUE(game.Press("BtnResume")) << game.LastError();
        ASSERT_TRUE(game.RunUntil([&] { return game.Front() == screen; })) << "the game did not go on";
        game.Frames(20);
        EXPECT_GT(light->GetIntensity(), paused);
        EXPECT_LT(light->GetIntensity(), paused + 0.3f);
    });
    EXPECT_EQ(code, 0);
}

// The map icon is a button: a click on it opens the map, as the map key does, and leaves the ring
// of friends as it was.
TEST(HudAndPauseGlTest, AClickOnTheMapIconOpensTheMap)
{
    const int code = GameDriver::Run(FirstLevel(), [](GameDriver& game) {
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        auto* avatar = dynamic_cast<Avatar*>(screen->GetLevel()->GetAvatar());
        ASSERT_NE(avatar, nullptr);
        avatar->SpawnStem();
        game.Frames(50);
        ASSERT_GT(avatar->GetTrain().GetFriendCount(), 0);
        const bool ring = avatar->GetTrain().IsOrbitMode();

        ASSERT_TRUE(game.Press("iPadMapButton")) << game.LastError();
        ASSERT_NE(game.WaitFor<IngameMapScreen>(), nullptr) << game.LastError();
        EXPECT_EQ(avatar->GetTrain().IsOrbitMode(), ring);

        // Its close button gives the level back.
        ASSERT_TRUE(game.Press("BtnExit")) << game.LastError();
        EXPECT_TRUE(game.RunUntil([&] { return game.Front() == screen; })) << "the map did not close";
    });
    EXPECT_EQ(code, 0);
}

// The icon of the next element of the chain marks it while it is off screen, at the edge towards
// it, clear of the indicator buttons there by a gap that shows; on screen the element shows itself
// and the icon goes.
TEST(HudAndPauseGlTest, TheTargetIconMarksAnElementOffScreenClearOfTheIndicators)
{
    const int code = GameDriver::Run(FirstLevel(), [](GameDriver& game) {
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        game.Frames(20);
        Level& level = *screen->GetLevel();
        auto* target = dynamic_cast<ProgressChainElement*>(level.GetCurrentProgressElement());
        ASSERT_NE(target, nullptr);
        auto* houseIcon = dynamic_cast<Qel::Graphic*>(screen->FindChild("HouseIcon", true));
        auto* exitIcon = dynamic_cast<Qel::Graphic*>(screen->FindChild("ExitIcon", true));
        ASSERT_TRUE(houseIcon && exitIcon);
        const auto icon = [&]() -> Qel::Graphic* {
            return houseIcon->IsVisible() ? houseIcon : exitIcon->IsVisible() ? exitIcon : nullptr;
        };

        // Far off towards each indicator button at the right edge (the ring, the boost, the map),
        // and towards the middle of the bottom edge and of the left one.
        const Qel::Aabb2 screenBox(0.0f, 0.0f, 1024.0f, 768.0f);
        for (const char* name : {"OrbitMode", "SpeedBursting", "iPadMapButton", "bottom", "left"}) {
            SCOPED_TRACE(name);
            auto* indicator = dynamic_cast<Qel::Graphic*>(screen->FindChild(name, true));
            // The button's box and a gap of 12 pixels around it.
            const Qel::Aabb2 covered = indicator ? BoxOf(*indicator, 28.0f + 12.0f) : Qel::Aabb2();
            const Qel::Vector2 point = indicator                     ? (covered.min + covered.max) * 0.5f
                                       : std::string(name) == "left" ? Qel::Vector2(0.0f, 384.0f)
                                                                     : Qel::Vector2(512.0f, 768.0f);
            const Qel::Vector2 towards = level.ScreenToWorld(point) - level.GetCameraCenter();
            target->SetPosition(level.GetCameraCenter() + towards * 20.0f);
            game.Frames(2);
            Qel::Graphic* shown = icon();
            ASSERT_NE(shown, nullptr) << "no icon for an element off screen";
            auto* drawn = dynamic_cast<Qel::Graphic*>(shown->FindChild("Icon", true));
            ASSERT_NE(drawn, nullptr);
            const Qel::Aabb2 box = BoxOf(*drawn, 28.0f);
            if (indicator) {
                EXPECT_FALSE(box.Intersects(covered)) << "the icon covers the button or stands against it";
            }
            EXPECT_TRUE(screenBox.Contains(box.min) && screenBox.Contains(box.max))
                << "the icon hangs off the screen at " << box.min.x << ", " << box.min.y;
        }

        // In view.
        target->SetPosition(level.GetCameraCenter() + Qel::Vector2(2.0f, 1.0f));
        game.Frames(2);
        EXPECT_EQ(icon(), nullptr) << "an icon over an element in view";
    });
    EXPECT_EQ(code, 0);
}

// The arrow that points at the goal stands at the edge of the view towards it, clear of the
// indicator buttons there and of the goal panel while it shows, by a gap that shows; the icon of
// the chain's element it points at stands beside it, over neither the arrow nor a panel. Once the
// arrow covered the ring and map buttons at the right edge and the goal panel at the bottom.
TEST(HudAndPauseGlTest, TheArrowAndItsIconStandClearOfTheButtonsAndTheGoalPanel)
{
    const int code = GameDriver::Run(FirstLevel(), [](GameDriver& game) {
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        game.Frames(20);
        Level& level = *screen->GetLevel();
        auto* target = dynamic_cast<ProgressChainElement*>(level.GetCurrentProgressElement());
        ASSERT_NE(target, nullptr);
        level.SetGoalTarget(target);
        auto* arrow = dynamic_cast<Qel::Graphic*>(screen->FindChild("Arrow", true));
        auto* houseIcon = dynamic_cast<Qel::Graphic*>(screen->FindChild("HouseIcon", true));
        auto* exitIcon = dynamic_cast<Qel::Graphic*>(screen->FindChild("ExitIcon", true));
        Qel::Actor* goal = screen->FindChild("Goal", true);
        ASSERT_NE(goal, nullptr);
        auto* panel = dynamic_cast<Qel::Graphic*>(goal->FindChild("Panel", true));
        ASSERT_TRUE(arrow && houseIcon && exitIcon && panel);

        const Qel::Aabb2 screenBox(0.0f, 0.0f, 1024.0f, 768.0f);
        for (const bool goalShown : {false, true}) {
            level.ShowMessage(goalShown ? "Take your friends to their house" : "");
            // Time for the goal panel to slide in or out.
            game.Frames(40);
            for (const char* name : {"OrbitMode", "SpeedBursting", "iPadMapButton", "bottom", "left"}) {
                SCOPED_TRACE(std::string(name) + (goalShown ? " with the goal shown" : ""));
                auto* indicator = dynamic_cast<Qel::Graphic*>(screen->FindChild(name, true));
                // The button's box and a gap of 12 pixels around it.
                const Qel::Aabb2 covered = indicator ? BoxOf(*indicator, 28.0f + 12.0f) : Qel::Aabb2();
                const Qel::Vector2 point = indicator                     ? (covered.min + covered.max) * 0.5f
                                           : std::string(name) == "left" ? Qel::Vector2(0.0f, 384.0f)
                                                                         : Qel::Vector2(512.0f, 768.0f);
                const Qel::Vector2 towards = level.ScreenToWorld(point) - level.GetCameraCenter();
                target->SetPosition(level.GetCameraCenter() + towards * 20.0f);
                game.Frames(2);
                ASSERT_TRUE(arrow->IsVisible()) << "no arrow towards a goal off screen";
                // What the arrow shows, a pixel short of its box.
                const Qel::Aabb2 arrowBox = BoxOf(*arrow, 31.0f);
                if (indicator) {
                    EXPECT_FALSE(arrowBox.Intersects(covered)) << "the arrow covers the button or stands against it";
                }
                const Qel::Vector2 panelCentre =
                    panel->GetWorldRenderState().matrix.TransformPoint(panel->GetSize() * 0.5f);
                const Qel::Aabb2 panelBox(panelCentre - panel->GetSize() * 0.5f - Qel::Vector2(12.0f, 12.0f),
                                          panelCentre + panel->GetSize() * 0.5f + Qel::Vector2(12.0f, 12.0f));
                EXPECT_EQ(panelBox.Intersects(screenBox), goalShown);
                if (goalShown) {
                    EXPECT_FALSE(arrowBox.Intersects(panelBox)) << "the arrow covers the goal panel";
                }
                Qel::Graphic* icon = houseIcon->IsVisible() ? houseIcon : exitIcon->IsVisible() ? exitIcon : nullptr;
                ASSERT_NE(icon, nullptr) << "no icon for an element off screen";
                auto* drawn = dynamic_cast<Qel::Graphic*>(icon->FindChild("Icon", true));
                ASSERT_NE(drawn, nullptr);
                const Qel::Aabb2 iconBox = BoxOf(*drawn, 27.0f);
                // The two round pictures apart, as the level sets them: 60 pixels between their
                // centres.
                const Qel::Vector2 iconCentre = (iconBox.min + iconBox.max) * 0.5f;
                const Qel::Vector2 arrowCentre = (arrowBox.min + arrowBox.max) * 0.5f;
                EXPECT_GE((iconCentre - arrowCentre).GetLength(), 59.0f) << "the icon covers the arrow";
                if (indicator) {
                    EXPECT_FALSE(iconBox.Intersects(covered)) << "the icon covers the button";
                }
                if (goalShown) {
                    EXPECT_FALSE(iconBox.Intersects(panelBox)) << "the icon covers the goal panel";
                }
                EXPECT_TRUE(screenBox.Contains(iconBox.min) && screenBox.Contains(iconBox.max))
                    << "the icon hangs off the screen at " << iconBox.min.x << ", " << iconBox.min.y;
            }
        }
    });
    EXPECT_EQ(code, 0);
}

} // namespace HudAndPauseTests
