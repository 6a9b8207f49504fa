// Texts a player must read, through the game program (GameDriver) on the demo data: the helper
// dialog's price of the next upgrade while the pointer rests on the upgrade button, and its
// warning of too few coins, which stays long enough to be read; and a trophy's description, bright
// and centred on its panel.

#include "GameRun/GameRuns.h"

#include "Support/ActorMarkers.h"

#include "src/Game/HelperState.h"
#include "src/Game/Objects/Helpers/Helper.h"
#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/WindowModes.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace GameTest::GameRuns;

// The scout chosen, the pointer on Upgrade: the description shows the scout and the price a press
// would spend. A press without the coins warns, and the warning stands at full strength for well
// over a second before it fades.
TEST(ReadableTextsGlTest, OnUpgradeThePriceShowsAndTheCoinsWarningStaysToBeRead)
{
    GameDriver::Options options = GameTest::GameRunChecks::Options();
    options.beforeProfilesLoad = &WriteScoutPlayer;
    const int code = GameDriver::Run(options, [](GameDriver& game) {
        game.draw = false;
        PlayTheMapsLevel(game);
        auto* dialog = game.WaitFor<ChooseHelperDialog>();
        ASSERT_NE(dialog, nullptr) << game.LastError();
        Qel::Actor& description = *dialog->GetChild("Description", true);
        auto& cost = *Qel::DynamicCast<Qel::Graphic>(description.GetChild("CostGroup", true));
        auto& price = *Qel::DynamicCast<Qel::Text>(cost.GetChild("Text", true));
        auto& warning = *Qel::DynamicCast<Qel::Text>(dialog->GetChild("NotEnoughCoins", true)->GetChild("Text", true));

        ASSERT_TRUE(game.Press("Friend4")) << game.LastError();
        ASSERT_EQ(dialog->GetSelected(), HelperState::Scout);
        RestPointerOn(game, "BtnUpgrade");
        game.Frames(30);
        EXPECT_EQ(GameTest::Section(description), "Shown");
        EXPECT_EQ(GameTest::Section(*description.GetChild("Helper", true)), "Scout");
        EXPECT_TRUE(cost.IsVisible());
        EXPECT_EQ(price.GetText(), Qel::Sprintf("x %d", GetHelperUpgradeCost(HelperState::Scout, 1)));

        game.MouseButton(true);
        game.Frame();
        game.MouseButton(false);
        game.Frame();
        EXPECT_EQ(dialog->GetLevel(HelperState::Scout), 1) << "bought without the coins";
        int fullMs = 0;
        for (int ms = 0; ms < 1500; ms += 10) {
            fullMs += warning.GetTextColor().GetAlpha() >= 0xF0 ? 10 : 0;
            game.Frame(10);
        }
        EXPECT_GE(fullMs, 1400) << "the warning stood at full strength for " << fullMs << " ms of 1500";
        EXPECT_TRUE(cost.IsVisible()) << "the price while the pointer stays on Upgrade";
        game.Frames(150);
        EXPECT_EQ(warning.GetTextColor().GetAlpha(), 0) << "the warning is gone after three seconds";

        // Off the button nothing is described.
        game.MovePointer(20.0f, 20.0f);
        game.Frames(30);
        EXPECT_EQ(GameTest::Section(description), "Gone");
    });
    EXPECT_EQ(code, 0);
}

// A trophy pointed at: its name and text stand bright on the description's panel, centred on it.
TEST(ReadableTextsGlTest, ATrophysDescriptionIsBrightAndCentredOnItsPanel)
{
    const int code = GameDriver::Run(GameTest::GameRunChecks::Options(), [](GameDriver& game) {
        ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
        game.Key(kSpace);
        ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("btnTrophy")) << game.LastError();
        auto* trophies = game.WaitFor<AchievementsScreen>();
        ASSERT_NE(trophies, nullptr) << game.LastError();
        RestPointerOn(game, "GlowPower");
        game.Frames(40);
        const GameDriver::Picture frame = game.Capture("trophy");

        // The panel in the window's pixels.
        auto* panel = Qel::DynamicCast<Qel::Graphic>(trophies->GetChild("Description", true)->GetChild("Panel", true));
        ASSERT_NE(panel, nullptr);
        const Qel::Matrix32 matrix = panel->GetWorldRenderState().matrix;
        const Qel::Vector2 from = matrix.TransformPoint(Qel::Vector2(0.0f, 0.0f));
        const Qel::Vector2 to = matrix.TransformPoint(panel->GetSize());
        const float scale = float(frame.width) / kLogicalScreenWidth;
        const int left = int(from.x * scale), right = int(to.x * scale);
        const int top = int(from.y * scale), bottom = int(to.y * scale);
        int bright = 0, firstX = frame.width, lastX = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t pixel = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)];
                if ((pixel >> 16 & 0xFF) < 0xD0 || (pixel >> 8 & 0xFF) < 0xD0 || (pixel & 0xFF) < 0xD0)
                    continue;
                ++bright;
                firstX = std::min(firstX, x);
                lastX = std::max(lastX, x);
            }
        EXPECT_GT(bright, 200) << "the texts on the panel are not bright";
        EXPECT_NEAR((firstX + lastX) / 2.0, (left + right) / 2.0, 4.0) << "the texts stand beside the panel's centre";
    });
    EXPECT_EQ(code, 0);
}
