// The helper dialog: the record it opens on (and the values it refuses), hovering, selecting and
// deselecting, upgrades and their prices, the failed press, the cheat, the upgrade achievements and
// the write-back on "BtnPlay" alone.
//
// The dialog reads "Shell\ChooseHelper.scene" from tests/data/screens: every node it names, each
// marker a section of five frames that ends with a stop marker ("<name> end").

#include "src/Game/Screens/ChooseHelperDialog.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Achievements.h"
#include "src/Game/GameData.h"
#include "src/Game/GameStartup.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputDevice.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/SkinnedControl.h"
#include "QelEngine/Common/Text.h"

#include "Support/ActorMarkers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using GameTest::Section;

// Helper kinds by slot: the seahorse at level 2, the swimmer at 0, the scout at 3, the rest locked.
HelperState Record(int32_t coins, int32_t current)
{
    // Slots not set here keep the default level, which the tests rely on being locked.
    HelperState state;
    state[HelperState::CoinsHeld] = coins;
    // A score the dialog has no business with: since the tests compare whole records, a write that
    // disturbed it would show up.
    state[HelperState::Score] = 4321;
    state.SetHelperLevel(HelperState::Seahorse, 2);
    state.SetHelperLevel(HelperState::Swimmer, 0);
    state.SetHelperLevel(HelperState::Scout, 3);
    state[HelperState::CurrentHelper] = current;
    return state;
}

// Gives each test a focus navigator, upgrade prices, cheat setting and player of its own. All four
// are process-wide, so the constructor saves or clears them and the destructor puts them back or
// empties them. Dialogs are locals of the test bodies and so are gone before the navigator they
// used is swapped out.
class ChooseHelperDialogTest : public ::testing::Test {
protected:
    ChooseHelperDialogTest()
    {
        // The constructor runs once per test, but a static local is initialised once per process,
        // so the bundle is mounted a single time.
        static const bool mounted = [] {
            Qel::BundleSystem::Instance().MountPlainBundle(QEL_TEST_DATA_DIR "/screens");
            return true;
        }();
        (void)mounted;
        Qel::Application& app = Qel::Application::Instance();
        // The old navigator has to be moved out before the next line assigns a new one, or the
        // assignment would destroy it.
        m_navigator = std::move(app.focusNavigator);
        app.focusNavigator = std::make_unique<Qel::FocusNavigator>();
        m_cheats = AreCheatKeysEnabled();
        SetCheatKeysEnabled(false);
        // The copy must be taken before the prices below overwrite the globals.
        m_vars = std::make_unique<GameVariables>(g_vars);
        // Prices are indexed by the helper's present level: at level 0 the seahorse's next upgrade
        // costs 40, at level 2 it costs 200, and at level 3 there is none left to buy.
        g_vars.SeahorseUpgradeCost = {40, 100, 200};
        g_vars.SwimmerUpgradeCost = {50, 120, 250};
        g_vars.ScoutUpgradeCost = {40, 100, 200};
        // Achievements are kept for a player, so the tests need one, and a fresh one so that
        // nothing is unlocked beforehand.
        GetGameData().Clear();
        GetGameData().AddProfile("Tester", true);
    }
    ~ChooseHelperDialogTest() override
    {
        GetGameData().Clear();
        g_vars = *m_vars;
        SetCheatKeysEnabled(m_cheats);
        Qel::Application::Instance().focusNavigator = std::move(m_navigator);
    }

    static Qel::SkinnedControl& Slot(ChooseHelperDialog& dialog, int kind)
    {
        // Kinds count from 0 but the scene's nodes count from 1, so kind 0 is "Friend1". The
        // result is dereferenced unchecked: the scene must hold the node.
        return *Qel::DynamicCast<Qel::SkinnedControl>(dialog.GetChild("Friend" + std::to_string(kind + 1), true));
    }
    // Puts the first pointer on a slot, or on nothing for a negative kind. The dialog notices only
    // in its update, and an update of 0 ms lets it react without moving the animations on.
    static void PointAt(ChooseHelperDialog& dialog, int kind)
    {
        Qel::Application::Instance().focusNavigator->SetPointerControl(0, kind < 0 ? nullptr : &Slot(dialog, kind));
        dialog.Update(0);
    }
    // The press acts on whatever is hovered at that moment, so the pointer is placed first. A
    // click on the selected helper deselects it, which the tests also use to get to no selection.
    static void Click(ChooseHelperDialog& dialog, int kind)
    {
        PointAt(dialog, kind);
        dialog.OnInput(Qel::InputEvent(Qel::ButtonPressed, "VIRTUAL", 0, "BUTTON_A"));
    }
    static void Press(ChooseHelperDialog& dialog, const char* button)
    {
        // Calls the click handler directly, without the button's own press animation. For
        // "BtnUpgrade" this is the step that buys; UpgradePress only asks which animation would
        // play.
        dialog.OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog.GetChild(button, true)));
    }
    // The marker the upgrade button's press plays.
    static std::string UpgradePress(ChooseHelperDialog& dialog)
    {
        // The name goes in as the button's usual marker and the dialog may replace it: it stays
        // "Press" if the upgrade can be bought and becomes "PressFailed" if not. No coins are
        // spent, though a shortage starts the warning.
        std::string name = "Press";
        dialog.OnControlNotify(Qel::DynamicCast<Qel::Control>(dialog.GetChild("BtnUpgrade", true)),
                               Qel::Button::StatePress, name);
        return name;
    }
    static std::string Stars(ChooseHelperDialog& dialog, int kind)
    {
        return Section(*Slot(dialog, kind).GetChild("Stars", true));
    }

private:
    std::unique_ptr<Qel::FocusNavigator> m_navigator;
    std::unique_ptr<GameVariables> m_vars;
    bool m_cheats = false;
};

} // namespace

// A stored helper is selected only if its kind exists and it is unlocked; otherwise the dialog
// opens with -1. Levels are clamped to -1 (locked) to 3, so -5 opens as locked and unselected,
// while 12 opens as a selected helper with three stars.
TEST_F(ChooseHelperDialogTest, OpensOnTheRecordAndRefusesValuesOutOfRange)
{
    struct Case {
        const char* what;
        int32_t current;
        // Written to the record as it is, out of range or not; the dialog has to clamp it.
        int32_t scoutLevel;
        int selected;
        const char* scoutMarker;
        const char* scoutStars;
    };
    const Case cases[] = {
        {"the seahorse", HelperState::Seahorse, 3, HelperState::Seahorse, "Unlocked", "Three"},
        {"the scout", HelperState::Scout, 3, HelperState::Scout, "Select", "Three"},
        {"no helper", HelperState::kNoHelper, 3, -1, "Unlocked", "Three"},
        {"a locked helper", HelperState::Sonar, 3, -1, "Unlocked", "Three"},
        {"kind 9", 9, 3, -1, "Unlocked", "Three"},
        {"kind -7", -7, 3, -1, "Unlocked", "Three"},
        {"a level below locked", HelperState::Scout, -5, -1, "Locked", "Zero"},
        {"a level above three", HelperState::Scout, 12, HelperState::Scout, "Select", "Three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelperState record = Record(75, c.current);
        record.SetHelperLevel(HelperState::Scout, c.scoutLevel);
        ChooseHelperDialog dialog(record);
        EXPECT_EQ(dialog.GetSelected(), c.selected);
        EXPECT_EQ(dialog.GetLevel(HelperState::Scout), std::clamp(c.scoutLevel, -1, 3));
        EXPECT_EQ(Section(Slot(dialog, HelperState::Scout)), c.scoutMarker);
        EXPECT_EQ(Stars(dialog, HelperState::Scout), c.scoutStars);
        EXPECT_EQ(Section(Slot(dialog, HelperState::Sonar)), "Locked");
        EXPECT_EQ(Stars(dialog, HelperState::Seahorse), "Two");
        EXPECT_EQ(Stars(dialog, HelperState::Swimmer), "Zero");
        EXPECT_EQ(Section(dialog), "Show");
        EXPECT_TRUE(Slot(dialog, 0).IsFocusable());
        dialog.Update(0);
        EXPECT_EQ(Qel::DynamicCast<Qel::Text>(dialog.GetChild("Coins/Text", false))->GetText(), "75");
        // Clamping touches the dialog's working values alone: the record still holds the level 12
        // or the kind 9 it came with.
        EXPECT_EQ(dialog.GetHelperState(), record) << "nothing written";
    }
}

TEST_F(ChooseHelperDialogTest, HoveringDescribesTheHelperAndItsNextUpgrade)
{
    ChooseHelperDialog dialog(Record(75, HelperState::Seahorse));
    Qel::Actor& description = *dialog.GetChild("Description", true);
    auto& cost = *Qel::DynamicCast<Qel::Graphic>(description.GetChild("CostGroup", true));

    // The swimmer is at level 0, so the price shown is the first of its three, 50.
    PointAt(dialog, HelperState::Swimmer);
    EXPECT_EQ(dialog.GetHovered(), HelperState::Swimmer);
    EXPECT_EQ(Section(Slot(dialog, HelperState::Swimmer)), "Direct");
    EXPECT_EQ(Section(description), "Show");
    EXPECT_EQ(Section(*description.GetChild("Position", true)), "Position2");
    EXPECT_EQ(Section(*description.GetChild("Helper", true)), "Darter");
    EXPECT_TRUE(cost.IsVisible());
    EXPECT_EQ(Qel::DynamicCast<Qel::Text>(cost.GetChild("Text", true))->GetText(), "x 50");

    // The selected one keeps its look; its price is that of its third upgrade.
    PointAt(dialog, HelperState::Seahorse);
    // "Take" is the look of an unselected helper the pointer has just left, "Direct" that of one
    // it is on.
    EXPECT_EQ(Section(Slot(dialog, HelperState::Swimmer)), "Take");
    EXPECT_EQ(Section(Slot(dialog, HelperState::Seahorse)), "Select");
    EXPECT_EQ(Section(*description.GetChild("Helper", true)), "Mustang");
    EXPECT_EQ(Qel::DynamicCast<Qel::Text>(cost.GetChild("Text", true))->GetText(), "x 200");

    PointAt(dialog, HelperState::Scout);
    EXPECT_FALSE(cost.IsVisible()) << "nothing more to buy";
    EXPECT_EQ(Section(*description.GetChild("Position", true)), "Position4");

    // A locked helper is no hover.
    PointAt(dialog, HelperState::Fighter);
    // The locked slot counts as nothing hovered, so the description hides and the scout, hovered
    // before, plays its leaving look.
    EXPECT_EQ(dialog.GetHovered(), -1);
    EXPECT_EQ(Section(description), "Hide");
    EXPECT_EQ(Section(Slot(dialog, HelperState::Scout)), "Take");
}

// With the pointer on the upgrade button, the description shows the selected helper and the price
// a press there spends, the price after each purchase; nothing selected, nothing is described.
TEST_F(ChooseHelperDialogTest, OnTheUpgradeButtonTheSelectedHelpersPriceShows)
{
    // 200 coins pay for the swimmer's first two upgrades, 200 - 50 - 120 = 30, and fall short of
    // the third at 250.
    ChooseHelperDialog dialog(Record(200, HelperState::Swimmer));
    Qel::Actor& description = *dialog.GetChild("Description", true);
    auto& cost = *Qel::DynamicCast<Qel::Graphic>(description.GetChild("CostGroup", true));
    // Reads the text anew at each call, so that it follows the purchases.
    const auto price = [&] { return Qel::DynamicCast<Qel::Text>(cost.GetChild("Text", true))->GetText(); };
    auto* upgrade = Qel::DynamicCast<Qel::Control>(dialog.GetChild("BtnUpgrade", true));
    const auto pointAtUpgrade = [&] {
        Qel::Application::Instance().focusNavigator->SetPointerControl(0, upgrade);
        dialog.Update(0);
    };

    pointAtUpgrade();
    // The button is no helper: the description comes from the selection, while the hovered kind
    // stays -1.
    EXPECT_EQ(dialog.GetHovered(), -1);
    EXPECT_EQ(Section(description), "Show");
    EXPECT_EQ(Section(*description.GetChild("Helper", true)), "Darter");
    EXPECT_EQ(Section(*description.GetChild("Position", true)), "Position2");
    EXPECT_TRUE(cost.IsVisible());
    EXPECT_EQ(price(), "x 50");
    // A press there buys; the price goes on to the next upgrade, and a click there keeps the helper.
    Press(dialog, "BtnUpgrade");
    dialog.Update(0);
    EXPECT_EQ(price(), "x 120");
    // The press lands on no slot, so it neither selects nor toggles the swimmer off.
    dialog.OnInput(Qel::InputEvent(Qel::ButtonPressed, "VIRTUAL", 0, "BUTTON_A"));
    EXPECT_EQ(dialog.GetSelected(), HelperState::Swimmer);
    Press(dialog, "BtnUpgrade");
    Press(dialog, "BtnUpgrade");
    dialog.Update(0);
    EXPECT_EQ(dialog.GetLevel(HelperState::Swimmer), 2) << "the third upgrade costs more than is left";
    EXPECT_EQ(price(), "x 250");

    // Off the button nothing is described; nothing selected, neither on it.
    PointAt(dialog, -1);
    EXPECT_EQ(Section(description), "Hide");
    // The first click moves the selection from the swimmer to the seahorse, the second drops it.
    Click(dialog, HelperState::Seahorse);
    Click(dialog, HelperState::Seahorse);
    ASSERT_EQ(dialog.GetSelected(), -1);
    // Hovering the seahorse had brought the description back, so it is hidden again before the
    // button is tried without a selection.
    PointAt(dialog, -1);
    pointAtUpgrade();
    EXPECT_EQ(Section(description), "Hide");
}

TEST_F(ChooseHelperDialogTest, ClickingSelectsAndClickingAgainGoesWithout)
{
    const HelperState record = Record(75, HelperState::Seahorse);
    ChooseHelperDialog dialog(record);
    Click(dialog, HelperState::Swimmer);
    EXPECT_EQ(dialog.GetSelected(), HelperState::Swimmer);
    EXPECT_EQ(Section(Slot(dialog, HelperState::Swimmer)), "Click");
    EXPECT_EQ(Section(Slot(dialog, HelperState::Seahorse)), "Unlocked");
    Click(dialog, HelperState::Swimmer);
    EXPECT_EQ(dialog.GetSelected(), -1);
    // No longer selected but still under the pointer, so it shows the hover look and not
    // "Unlocked".
    EXPECT_EQ(Section(Slot(dialog, HelperState::Swimmer)), "Direct");
    // Other actions and presses off any helper change nothing.
    dialog.OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "SPACE"));
    Click(dialog, HelperState::Fighter);
    EXPECT_EQ(dialog.GetSelected(), -1);
    EXPECT_EQ(dialog.GetHelperState(), record) << "nothing written before play";

    Press(dialog, "BtnPlay");
    // Done means the choice is made and written; finished comes only once the "Hide" animation has
    // run out.
    EXPECT_TRUE(dialog.IsDone());
    EXPECT_EQ(Section(dialog), "Hide");
    EXPECT_FALSE(dialog.IsFinished());
    HelperState expected = record;
    expected[HelperState::CurrentHelper] = -1;
    EXPECT_EQ(dialog.GetHelperState(), expected);
    // At most 40 steps of 40 ms, so an animation that never stops fails the check below and does
    // not hang the test.
    for (int i = 0; i < 40 && dialog.IsPlaying(); ++i)
        dialog.Update(40);
    EXPECT_TRUE(dialog.IsFinished());
}

TEST_F(ChooseHelperDialogTest, UpgradesSpendTheWorkingCoinsAndAreWrittenOnPlay)
{
    // The seahorse's step from level 2 to 3 costs 200, all the coins held.
    const HelperState record = Record(200, HelperState::Seahorse);
    ChooseHelperDialog dialog(record);
    EXPECT_EQ(UpgradePress(dialog), "Press");
    Press(dialog, "BtnUpgrade");
    EXPECT_EQ(dialog.GetCoins(), 0) << "exactly enough";
    EXPECT_EQ(dialog.GetLevel(HelperState::Seahorse), 3);
    EXPECT_EQ(Stars(dialog, HelperState::Seahorse), "Three");
    // At the top: the press fails without the coins warning.
    EXPECT_EQ(UpgradePress(dialog), "PressFailed");
    // The warning rests on "Show1" without having been started, so the section alone proves
    // nothing; that it isn't playing does.
    EXPECT_EQ(Section(*dialog.GetChild("NotEnoughCoins", true)), "Show1");
    EXPECT_FALSE(dialog.GetChild("NotEnoughCoins", true)->IsPlaying());
    // The click handler has to refuse by itself, since it can be called whatever marker the press
    // played.
    Press(dialog, "BtnUpgrade");
    EXPECT_EQ(dialog.GetLevel(HelperState::Seahorse), 3);
    EXPECT_EQ(dialog.GetHelperState(), record);

    Press(dialog, "BtnPlay");
    HelperState expected = record;
    expected[HelperState::CoinsHeld] = 0;
    expected.SetHelperLevel(HelperState::Seahorse, 3);
    EXPECT_EQ(dialog.GetHelperState(), expected);
    // Once done it takes nothing more.
    Click(dialog, HelperState::Swimmer);
    Press(dialog, "BtnUpgrade");
    EXPECT_EQ(dialog.GetHelperState(), expected);
}

TEST_F(ChooseHelperDialogTest, APressWithoutEnoughCoinsWarnsAndFails)
{
    // One coin short of the swimmer's first price, 50.
    ChooseHelperDialog dialog(Record(49, HelperState::Swimmer));
    Qel::Actor& warning = *dialog.GetChild("NotEnoughCoins", true);
    EXPECT_EQ(UpgradePress(dialog), "PressFailed");
    EXPECT_EQ(Section(warning), "Show1");
    EXPECT_TRUE(warning.IsPlaying());
    // A second failed press during the warning switches to the other section, so that the repeat
    // can be seen; once the warning has ended, it starts from "Show1" again.
    EXPECT_EQ(UpgradePress(dialog), "PressFailed");
    EXPECT_EQ(Section(warning), "Show2") << "while the first still plays";
    for (int i = 0; i < 40 && warning.IsPlaying(); ++i)
        dialog.Update(40);
    EXPECT_EQ(UpgradePress(dialog), "PressFailed");
    EXPECT_EQ(Section(warning), "Show1");
    Press(dialog, "BtnUpgrade");
    EXPECT_EQ(dialog.GetCoins(), 49);
    EXPECT_EQ(dialog.GetLevel(HelperState::Swimmer), 0);

    // Nothing selected: a failed press without the warning.
    Click(dialog, HelperState::Swimmer);
    ASSERT_EQ(dialog.GetSelected(), -1);
    // The warning from the last failed press must run out first, or the check that none plays
    // would fail for the old one.
    for (int i = 0; i < 40 && warning.IsPlaying(); ++i)
        dialog.Update(40);
    EXPECT_EQ(UpgradePress(dialog), "PressFailed");
    EXPECT_FALSE(warning.IsPlaying());
    // Another button's press is left alone.
    std::string name = "Press";
    dialog.OnControlNotify(Qel::DynamicCast<Qel::Control>(dialog.GetChild("BtnPlay", true)), Qel::Button::StatePress,
                           name);
    EXPECT_EQ(name, "Press");
}

TEST_F(ChooseHelperDialogTest, TheScoutAtThreeAndEveryHelperAtThreeAreAchievements)
{
    HelperState record = Record(1000, HelperState::Scout);
    record.SetHelperLevel(HelperState::Scout, 2);
    {
        ChooseHelperDialog dialog(record);
        Press(dialog, "BtnUpgrade");
        // Unlocked by the purchase itself, without waiting for "BtnPlay". The seahorse is still at
        // level 2, so the achievement for all helpers stays locked.
        EXPECT_TRUE(IsAchievementUnlocked(AchievementScoutMaster));
        EXPECT_FALSE(IsAchievementUnlocked(AchievementPersonalTrainer));
    }
    for (int kind = 0; kind < HelperState::kHelperKindCount; ++kind)
        record.SetHelperLevel(kind, 3);
    // Leaves the fighter's last upgrade as the only one missing.
    record.SetHelperLevel(HelperState::Fighter, 2);
    // A list with one price still prices the step from level 2: 5000 is more than the 1000 coins
    // held, so the press is refused.
    g_vars.FighterUpgradeCost = {5000};
    record[HelperState::CurrentHelper] = HelperState::Fighter;
    ChooseHelperDialog dialog(record);
    Press(dialog, "BtnUpgrade");
    EXPECT_FALSE(IsAchievementUnlocked(AchievementPersonalTrainer)) << "not bought";
    // The price is read at the press, so the open dialog picks up the change: 1000 - 500 leaves
    // 500.
    g_vars.FighterUpgradeCost = {500};
    Press(dialog, "BtnUpgrade");
    EXPECT_TRUE(IsAchievementUnlocked(AchievementPersonalTrainer));
    EXPECT_EQ(dialog.GetCoins(), 500);
}

TEST_F(ChooseHelperDialogTest, WithCheatKeysShiftUnlocksAndUpgradesForNothing)
{
    Qel::InputDevice* keyboard = Qel::InputSystem::Instance().FindDevice("KEYBOARD", 0);
    if (!keyboard || !keyboard->FindButton("SHIFT"))
        GTEST_SKIP() << "no keyboard with SHIFT";
    // The keyboard is shared by the whole process, so SHIFT is released by a destructor, however
    // the test is left.
    struct ShiftHeld {
        explicit ShiftHeld(Qel::InputDevice& device) : keyboard(device) { keyboard.SetButtonState("SHIFT", true); }
        ~ShiftHeld() { keyboard.SetButtonState("SHIFT", false); }
        Qel::InputDevice& keyboard;
    } shift(*keyboard);

    ChooseHelperDialog dialog(Record(0, HelperState::kNoHelper));
    Click(dialog, HelperState::Sonar);
    EXPECT_EQ(dialog.GetSelected(), -1) << "not without cheat keys";
    SetCheatKeysEnabled(true);
    // One click both unlocks the locked helper, from -1 to level 0, and selects it.
    Click(dialog, HelperState::Sonar);
    EXPECT_EQ(dialog.GetSelected(), HelperState::Sonar);
    EXPECT_EQ(dialog.GetLevel(HelperState::Sonar), 0);
    EXPECT_EQ(UpgradePress(dialog), "Press");
    Press(dialog, "BtnUpgrade");
    EXPECT_EQ(dialog.GetLevel(HelperState::Sonar), 1);
    // The upgrade was free: with no coins to begin with, a charge would have left a negative
    // count.
    EXPECT_EQ(dialog.GetCoins(), 0);
}

// Needs no fixture, as the name lookup is static. An invalid index ends the process with code 1,
// so EXPECT_EXIT runs that call in a child process and matches its error output.
TEST(ChooseHelperDialogDeathTest, AnUnknownHelperHasNoName)
{
    EXPECT_STREQ(ChooseHelperDialog::GetHelperAnimationName(5), "Leatherbacks");
    EXPECT_EXIT(ChooseHelperDialog::GetHelperAnimationName(8), testing::ExitedWithCode(1),
                "GetHelperAnimationName: invalid helper index 8");
}
