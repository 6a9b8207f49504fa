// The in-game menu (and its escaped-swimmer variant), the level results and the achievement
// pop-up: what they show, the result each button and key gives, and the keys they ignore.
//
// The dialogs read their scenes from tests/data/screens: every node they name, each marker a
// section of five frames that ends with a stop marker ("<name> end").

#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/LevelCompleteDialog.h"

#include "src/Common/GameUtils.h"
#include "src/Game/Achievements.h"
#include "src/Game/LevelProgress.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Text.h"

#include "Support/ActorMarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using GameTest::Section;

// Call this before a dialog is constructed, since the dialogs read their scenes from this bundle.
void MountScreens()
{
    // A function-local static is initialised once per process, so the bundle is mounted a single
    // time although the fixture calls this for each test.
    static const bool mounted = [] {
        Qel::BundleSystem::Instance().MountPlainBundle(QEL_TEST_DATA_DIR "/screens");
        return true;
    }();
    (void)mounted;
}

// The name must belong to a Text node of the scene: the cast's result is used without a check.
std::string TextOfChild(const Qel::Actor& root, const char* name)
{
    return Qel::DynamicCast<const Qel::Text>(root.GetChild(name, true))->GetText();
}

// The reference points into the dialog's own tree, so it is valid only while that dialog lives.
// Tests hand it straight to OnButtonClicked, with no pointer or focus involved.
Qel::Button& ButtonOf(const Qel::Actor& root, const char* name)
{
    return *Qel::DynamicCast<Qel::Button>(root.GetChild(name, true));
}

Qel::InputEvent Press(const char* device, const char* button)
{
    return Qel::InputEvent(Qel::ButtonPressed, device, 0, button);
}

// Runs the dialog's timeline until its animation has stopped.
void RunAnimation(Qel::Scene& dialog)
{
    // At most 40 steps of 40, 1600 in all, so an animation that never stops fails the test instead
    // of hanging it. A dialog that has already stopped gets no update.
    for (int i = 0; i < 40 && dialog.IsPlaying(); ++i)
        dialog.Update(40);
    // A fatal assertion leaves only this helper; the calling test records the failure and carries
    // on.
    ASSERT_FALSE(dialog.IsPlaying());
}

class InGameDialogsTest : public ::testing::Test {
protected:
    InGameDialogsTest() { MountScreens(); }
};

} // namespace

TEST_F(InGameDialogsTest, TheMenuShowsTheStageAndLevelOfTheStoryPosition)
{
    // Position 23 splits into stage 23 / 10 = 2 and level 23 % 10 = 3. Both count from zero, so
    // the labels show 3 and 4.
    InGameMenuDialog menu(23 / 10, 23 % 10, false);
    EXPECT_EQ(TextOfChild(menu, "StageNumber"), "Stage 3:");
    EXPECT_EQ(TextOfChild(menu, "LevelNumber"), "Level 4");
    EXPECT_EQ(Section(*menu.GetChild("StageName", true)), "Stage3");
    EXPECT_EQ(Section(menu), "Show");
    EXPECT_TRUE(menu.IsModal());
    EXPECT_EQ(menu.GetResult(), InGameMenuDialog::Open);
    EXPECT_FALSE(menu.IsClosed());
}

TEST_F(InGameDialogsTest, EachMenuButtonGivesItsResult)
{
    struct Case {
        const char* button;
        int32_t result;
    };
    // The results are plain numbers, not the enum's names, so renumbering the enum fails here.
    const Case cases[] = {{"BtnResume", 1}, {"BtnReplay", 2}, {"BtnOptions", 3}, {"BtnHelp", 4}, {"BtnClose", 5}};
    for (const Case& c : cases) {
        InGameMenuDialog menu(0, 0, false);
        RunAnimation(menu);
        menu.OnButtonClicked(&ButtonOf(menu, c.button));
        // The result is there as soon as the button is clicked, while IsClosed turns true only
        // after the hide animation has run out.
        EXPECT_EQ(menu.GetResult(), c.result) << c.button;
        EXPECT_EQ(Section(menu), "Hide") << c.button;
        EXPECT_FALSE(menu.IsClosed()) << "closed once hidden";
        RunAnimation(menu);
        EXPECT_TRUE(menu.IsClosed()) << c.button;
    }
    // A button the menu does not know (one of another dialog's) changes nothing.
    InGameMenuDialog menu(0, 0, false);
    // A real button from another scene, whose name the menu lacks. The dialog owning it has to
    // outlive the click.
    LevelCompleteDialog other{LevelResults{}};
    menu.OnButtonClicked(&ButtonOf(other, "BtnContinue"));
    EXPECT_EQ(menu.GetResult(), InGameMenuDialog::Open);
}

TEST_F(InGameDialogsTest, EscapeStartAndBackResumeOnceAndOtherKeysDoNothing)
{
    for (const auto& [device, button] : {std::pair{"KEYBOARD", "ESCAPE"}, std::pair{"JOYSTICK", "START"},
                                         std::pair{"JOYSTICK", "BACK"}}) {
        InGameMenuDialog menu(0, 0, false);
        // The show animation has not been run, so the presses below also prove that this menu
        // takes its keys while still sliding in, unlike the escaped-swimmer variant.
        menu.OnInput(Press("KEYBOARD", "SPACE"));
        menu.OnInput(Qel::InputEvent(Qel::ButtonReleased, device, 0, button));
        EXPECT_EQ(menu.GetResult(), InGameMenuDialog::Open) << button;
        menu.OnInput(Press(device, button));
        EXPECT_EQ(menu.GetResult(), InGameMenuDialog::Resume) << button;
        // The second press finds a result and does not start the hide animation again.
        menu.Update(40);
        // Taken one step into the hide: a restart would throw the timeline back to an earlier
        // frame, which the comparison after the second press would catch.
        const int32_t frame = menu.GetFrame();
        menu.OnInput(Press(device, button));
        EXPECT_EQ(menu.GetFrame(), frame) << button;
        RunAnimation(menu);
        EXPECT_TRUE(menu.IsClosed());
    }
}

TEST_F(InGameDialogsTest, TheEscapedSwimmerReplaysAtTheFirstKeyAfterSlidingIn)
{
    InGameMenuDialog dialog(2, 5, true);
    EXPECT_TRUE(dialog.IsSwimmerEscaped());
    EXPECT_EQ(dialog.FindChild("StageName", true), nullptr) << "its own scene";
    dialog.OnInput(Press("KEYBOARD", "SPACE"));
    EXPECT_EQ(dialog.GetResult(), InGameMenuDialog::Open) << "still sliding in";
    RunAnimation(dialog);
    dialog.OnInput(Qel::InputEvent(Qel::ButtonReleased, "KEYBOARD", 0, "SPACE"));
    EXPECT_EQ(dialog.GetResult(), InGameMenuDialog::Open) << "a release is no key";
    // A mouse button counts as a key here.
    dialog.OnInput(Press("MOUSE", "BUTTON1"));
    EXPECT_EQ(dialog.GetResult(), InGameMenuDialog::Replay);
    EXPECT_EQ(Section(dialog), "Hide");
}

TEST_F(InGameDialogsTest, TheResultsShowTheRunBesideTheBestAndGiveTheChoice)
{
    // In order: level number, score and stars of the run, best score and best stars, coins. Each
    // value differs, so a swapped field shows up.
    const LevelResults results{12, 1234567, 3, 2345678, 4, 89};
    LevelCompleteDialog dialog(results);
    // The level number is shown as given, without the one the in-game menu adds.
    EXPECT_EQ(TextOfChild(dialog, "NumberLevel"), "12");
    // Comparing with FormatThousands checks which number is shown and leaves its format aside.
    EXPECT_EQ(TextOfChild(dialog, "NumbersScore"), FormatThousands(1234567));
    EXPECT_EQ(TextOfChild(dialog, "HighScoreNumbers"), FormatThousands(2345678));
    EXPECT_EQ(TextOfChild(dialog, "Coins"), "89");
    EXPECT_EQ(Section(*dialog.GetChild("Stars", true)), "Star3");
    EXPECT_EQ(Section(*dialog.GetChild("HighScoreStars", true)), "Star4");
    EXPECT_EQ(Section(dialog), "Show");
    EXPECT_TRUE(dialog.IsModal());

    struct Case {
        const char* button;
        int32_t result;
    };
    for (const Case& c : {Case{"BtnContinue", 1}, Case{"BtnReplay", 2}, Case{"BtnSelect", 3}}) {
        LevelCompleteDialog choice(results);
        RunAnimation(choice);
        choice.OnInput(Press("KEYBOARD", "ESCAPE"));
        EXPECT_EQ(choice.GetResult(), LevelCompleteDialog::Open) << "no keys of its own";
        choice.OnButtonClicked(&ButtonOf(choice, c.button));
        EXPECT_EQ(choice.GetResult(), c.result) << c.button;
        EXPECT_EQ(Section(choice), "Hide");
        RunAnimation(choice);
        EXPECT_TRUE(choice.IsClosed());
        // Back from the stage select without a choice: open again.
        choice.Reshow();
        // Reshow works on the same closed dialog: it clears the result and the closed state and
        // plays the show again.
        EXPECT_EQ(choice.GetResult(), LevelCompleteDialog::Open);
        EXPECT_EQ(Section(choice), "Show");
        EXPECT_FALSE(choice.IsClosed());
    }
}

TEST_F(InGameDialogsTest, APopUpInPlayClosesOnAnyKeyAndOneWithOkOnlyOnItsButton)
{
    GetAchievementDialog inPlay(AchievementPacifist, false);
    EXPECT_EQ(Section(*inPlay.GetChild("Description", true)), "Pacifist");
    // Both hints exist in the scene whichever way the dialog is made; the constructor's flag
    // decides which is visible.
    EXPECT_FALSE(Qel::DynamicCast<Qel::Graphic>(inPlay.GetChild("Ok", true))->IsVisible());
    EXPECT_TRUE(Qel::DynamicCast<Qel::Graphic>(inPlay.GetChild("AnyKey", true))->IsVisible());
    inPlay.OnInput(Press("KEYBOARD", "SPACE"));
    EXPECT_EQ(Section(inPlay), "Show") << "not while it shows itself";
    RunAnimation(inPlay);
    inPlay.OnInput(Press("JOYSTICK", "BUTTON1"));
    EXPECT_EQ(Section(inPlay), "Hide");
    EXPECT_FALSE(inPlay.IsClosed());
    RunAnimation(inPlay);
    EXPECT_TRUE(inPlay.IsClosed());
    EXPECT_FALSE(inPlay.IsWithOkButton());

    GetAchievementDialog atResults(0, true);
    EXPECT_EQ(Section(*atResults.GetChild("Description", true)), "GlowPower");
    EXPECT_TRUE(Qel::DynamicCast<Qel::Graphic>(atResults.GetChild("Ok", true))->IsVisible());
    EXPECT_FALSE(Qel::DynamicCast<Qel::Graphic>(atResults.GetChild("AnyKey", true))->IsVisible());
    // The show has to finish first, or the key below could be ignored merely because the dialog
    // was still appearing.
    RunAnimation(atResults);
    atResults.OnInput(Press("KEYBOARD", "SPACE"));
    RunAnimation(atResults);
    // Had the key started the hide, the run just before would have carried it through to closed.
    EXPECT_FALSE(atResults.IsClosed()) << "keys do nothing";
    atResults.OnButtonClicked(&ButtonOf(atResults, "Ok"));
    RunAnimation(atResults);
    EXPECT_TRUE(atResults.IsClosed());
    EXPECT_TRUE(atResults.IsWithOkButton());
}
