// The profile list, the new player's name and the quit question on the demo data. Every change
// of the players reaches the profile file at once: the tests read the file back after each step.
// Names are typed through the edit, which measures them in the name font: the fonts load on the
// headless device.

#include "src/Game/Screens/ChoosePlayerDialog.h"
#include "src/Game/Screens/ConfirmDialog.h"
#include "src/Game/Screens/MenuScreen.h"
#include "src/Game/Screens/NewPlayerDialog.h"

#include "Support/ShellRun.h"

#include "src/Game/Profile.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GameTest::ShellRun;

namespace {

// Runs the profile dialogs through clicks, typed characters and key events, then compares three
// places: the dialog itself, the global GameData and the stored profile file. A ProfileRun fills
// the global data with players before a dialog is made, since the dialogs read it. Open puts a
// dialog at the front of the root, and Next runs frames until the following dialog has taken its
// place. The tests call StoredNames before they look at storedCurrent. Slots and markers are
// numbered from 1, players from 0, so player 2 belongs to "Player03" and marker "03".
struct ProfileRun : ShellRun {
    explicit ProfileRun(const std::vector<const char*>& players = {}, int current = 0) : ShellRun(WithDevice)
    {
        for (const char* name : players)
            GetGameData().AddProfile(name, false);
        // An empty list has no index to select, so the default of 0 is not passed on.
        if (!players.empty())
            GetGameData().SetCurrentProfile(current);
    }
    template <class T>
    T* Open()
    {
        auto* dialog = new T;
        // Index 0 is the front, where Next looks; a menu already in the root moves behind the
        // dialog.
        Root().GetChildren().InsertAt(0, dialog);
        Frames(10);
        return dialog;
    }
    // Frames until the front dialog is of that class (the one before it has gone).
    template <class T>
    T* Next()
    {
        // Set again on each poll. If the frames run out, the EXPECT fails but the test goes on,
        // and the result may be null, so callers that use the pointer assert it first.
        T* found = nullptr;
        EXPECT_TRUE(RunUntil([&] {
            found = Root().GetChildren().GetCount() ? dynamic_cast<T*>(Root().GetChildren().Get(0)) : nullptr;
            // Being in front is not enough: while the previous dialog plays its closing there are
            // two windows, and a click could come too early.
            return found != nullptr && Count<Window>() == 1;
        }));
        Frames(10);
        return found;
    }
};

// Types each UTF-16 unit of the UTF-8 text into the edit, as the keyboard does.
void Type(Qel::Edit& edit, const std::string& text)
{
    // A character beyond 16 bits arrives as two calls: U+1F41F is typed as D83D and then DC1F, and
    // the edit has to refuse both halves.
    for (char16_t unit : Qel::Utf8ToUtf16(text))
        edit.AppendChar(uint16_t(unit));
}

Qel::Edit& NameEdit(NewPlayerDialog& dialog)
{
    return *Qel::DynamicCast<Qel::Edit>(dialog.GetChild(NewPlayerDialog::kNameEdit, true));
}

bool OkEnabled(Qel::Actor& dialog)
{
    return Qel::DynamicCast<Qel::Button>(dialog.GetChild("btnOk", true))->IsEnabled();
}

// What the list shows: the visible slots' texts, and the marker "Selection" stopped at.
struct ListView {
    // In slot order, hidden slots left out, so a list without players gives an empty vector.
    std::vector<std::string> slots;
    // Stays empty when no marker lies on the frame "Selection" is at, which matches none of the
    // expected names.
    std::string selection;
};

ListView Shown(ChoosePlayerDialog& list)
{
    ListView view;
    for (int i = 1; i <= ChoosePlayerDialog::kSlotCount; ++i) {
        auto* slot = Qel::DynamicCast<Qel::Button>(list.GetChild(Qel::Sprintf("Player0%d", i), true));
        if (slot->IsVisible())
            view.slots.push_back(slot->GetText());
    }
    Qel::Actor* selection = list.GetChild("Selection", true);
    // The node shows its state by the frame it stands on, so the marker with that same frame names
    // the state. Should two markers share the frame, the later one wins.
    for (const auto& entry : selection->GetMarkers())
        if (entry.item->frame == selection->GetFrame())
            view.selection = entry.item->name;
    return view;
}

// The event goes straight to a dialog's OnInput, so the test decides who gets the key, whatever
// else is in the root.
Qel::InputEvent Pressed(const char* device, const char* key)
{
    return Qel::InputEvent(Qel::ButtonPressed, device, 0, key);
}

} // namespace

TEST(ProfileDialogsGlTest, TheListShowsEachPlayerAndMarksTheCurrentOne)
{
    struct Case {
        std::vector<const char*> players;
        int current;
        std::vector<std::string> slots;
        const char* selection;
        bool offersNew;
    };
    // No player, one player and all slots taken. In the last case current is 2, so the marker is
    // "03", and "btnNew" must do nothing.
    const Case cases[] = {
        {{}, 0, {}, "Hidden", true},
        {{"Ada"}, 0, {"Ada"}, "01", true},
        {{"Ada", "Bo", "Cy", "Di"}, 2, {"Ada", "Bo", "Cy", "Di"}, "03", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players.size());
        // Each case needs a run of its own, because the expected slots hold this case's players
        // only.
        ProfileRun run(c.players, c.current);
        auto* list = run.Open<ChoosePlayerDialog>();
        const ListView view = Shown(*list);
        EXPECT_EQ(view.slots, c.slots);
        EXPECT_EQ(view.selection, c.selection);
        // Without players the selected slot is -1, although the case's current is 0.
        EXPECT_EQ(list->GetSelectedSlot(), c.players.empty() ? -1 : c.current);
        ShellRun::Click(*list, "btnNew");
        EXPECT_EQ(list->IsClosing(), c.offersNew);
        if (c.offersNew) {
            EXPECT_NE(run.Next<NewPlayerDialog>(), nullptr) << "the list closes to ask for the name";
            EXPECT_EQ(run.Count<ChoosePlayerDialog>(), 0);
        } else {
            // A refused click leaves nothing to wait for, so a fixed number of frames gives a
            // wrongly opened dialog time to appear.
            run.Frames(20);
            EXPECT_EQ(run.Find<NewPlayerDialog>(), nullptr) << "a fifth player is not offered";
        }
    }
}

TEST(ProfileDialogsGlTest, ChoosingAndDeletingReachTheProfileFileAtOnce)
{
    ProfileRun run({"Ada", "Bo", "Cy"}, 0);
    auto* list = run.Open<ChoosePlayerDialog>();
    struct Step {
        const char* click;
        std::vector<std::string> file;
        int fileCurrent;
        const char* selection;
    };
    // The steps build on each other and cannot be reordered. Deleting index 2 of three moves the
    // current player back to 1; deleting index 0 of two leaves it at 0, which is now "Bo".
    const Step steps[] = {
        {"Player03", {"Ada", "Bo", "Cy"}, 2, "03"},
        // A slot without a player is hidden; if a click still reaches it, nothing changes.
        {"Player04", {"Ada", "Bo", "Cy"}, 2, "03"},
        // The current player is the last: the one before becomes current.
        {"btnDelete", {"Ada", "Bo"}, 1, "02"},
        {"Player01", {"Ada", "Bo"}, 0, "01"},
        {"btnDelete", {"Bo"}, 0, "01"},
        // The only player goes: nobody is current.
        {"btnDelete", {}, -1, "Hidden"},
        {"btnDelete", {}, -1, "Hidden"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click);
        ShellRun::Click(*list, step.click);
        run.Frame(20);
        EXPECT_EQ(run.StoredNames(), step.file);
        EXPECT_EQ(run.storedCurrent, step.fileCurrent);
        EXPECT_EQ(GetGameData().GetCurrentIndex(), step.fileCurrent);
        EXPECT_EQ(Shown(*list).selection, step.selection);
    }
    // Neither an index past the slots nor a negative one may create or select anything, here with
    // the list already empty.
    list->SelectSlot(5);
    list->SelectSlot(-1);
    EXPECT_EQ(GetGameData().GetProfileCount(), 0);
}

// Only what the name font draws can be typed, and only while the name stays narrower than 180
// units at size 29; the name is trimmed, and another player's name cannot be confirmed.
TEST(ProfileDialogsGlTest, TheNameIsFilteredTrimmedAndMustBeNew)
{
    struct Case {
        const char* typed;
        const char* inEdit;
        const char* name;
    };
    // The edit keeps the spaces; only GetName trims. "Ada " therefore becomes "Ada", which is
    // taken, and gives an empty name, while "ada" differs in case and counts as new.
    const Case cases[] = {
        {"  Bo  ", "  Bo  ", "Bo"},
        {"Ada", "Ada", ""},
        {"Ada ", "Ada ", ""},
        {"ada", "ada", "ada"},
        {"   ", "   ", ""},
        {"Bo\xE8\xAA\x9E!", "Bo!", "Bo!"},       // a letter the font lacks
        {"B\xF0\x9F\x90\x9F", "B", "B"},         // a character beyond 16 bits
        {"Zo\xC3\xAB", "Zo\xC3\xAB", "Zo\xC3\xAB"}, // one it has
    };
    ProfileRun run({"Ada"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* dialog = run.Open<NewPlayerDialog>();
        Type(NameEdit(*dialog), c.typed);
        EXPECT_EQ(NameEdit(*dialog).GetText(), c.inEdit);
        EXPECT_EQ(dialog->GetName(), c.name);
        // An empty name stands for "cannot be confirmed", whether nothing is left after trimming
        // or the name is taken.
        EXPECT_EQ(OkEnabled(*dialog), !std::string(c.name).empty());
        // Takes the dialog away before the next case opens its own; the pointer is not used after
        // this.
        run.Root().GetChildren().Clear();
    }

    auto* dialog = run.Open<NewPlayerDialog>();
    // Far more than fits, so what the edit keeps is the longest run of W it accepts.
    Type(NameEdit(*dialog), std::string(40, 'W'));
    const std::string kept = NameEdit(*dialog).GetText();
    Qel::FontSystem& fonts = Qel::FontSubsystem::Get();
    const Qel::Font& font = fonts.GetFont(NewPlayerDialog::kNameFont);
    EXPECT_LT(fonts.MeasureText(Qel::Utf8ToUtf16(kept), &font, NewPlayerDialog::kNameFontSize).x,
              NewPlayerDialog::kMaxNameWidth);
    // Together with the check above this pins the limit from both sides: the kept text is below
    // it, and one more W would reach it.
    EXPECT_GE(fonts.MeasureText(Qel::Utf8ToUtf16(kept + "W"), &font, NewPlayerDialog::kNameFontSize).x,
              NewPlayerDialog::kMaxNameWidth);
    // Guards the scale of the measuring: four W below 180 units means less than 45 units each.
    EXPECT_GT(kept.size(), 3u);
}

TEST(ProfileDialogsGlTest, TheNameKeysConfirmOnlyANameAndCancelAlways)
{
    ProfileRun run({"Ada"});
    auto* dialog = run.Open<NewPlayerDialog>();
    dialog->OnInput(Pressed("KEYBOARD", "RETURN"));
    dialog->OnInput(Pressed("JOYSTICK", "START"));
    EXPECT_FALSE(dialog->IsClosing()) << "no name to confirm";
    Type(NameEdit(*dialog), "Bo");
    dialog->OnInput(Pressed("JOYSTICK", "START"));
    EXPECT_TRUE(dialog->IsClosing());
    // No frame has run since the dialog began to close, so it still exists and can be given a late
    // key.
    dialog->OnInput(Pressed("KEYBOARD", "ESCAPE"));
    EXPECT_EQ(dialog->GetName(), "Bo") << "a dialog that is closing keeps the name it closed with";
    auto* list = run.Next<ChoosePlayerDialog>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Shown(*list).slots, (std::vector<std::string>{"Ada", "Bo"}));
    EXPECT_EQ(run.StoredNames(), (std::vector<std::string>{"Ada", "Bo"}));
    // The new player becomes the current one: "Ada" was 0, "Bo" is 1.
    EXPECT_EQ(run.storedCurrent, 1);

    ShellRun::Click(*list, "btnNew");
    dialog = run.Next<NewPlayerDialog>();
    ASSERT_NE(dialog, nullptr);
    // A name that could be confirmed, so only the cancel key explains why it is not added.
    Type(NameEdit(*dialog), "Cy");
    dialog->OnInput(Pressed("KEYBOARD", "ESCAPE"));
    list = run.Next<ChoosePlayerDialog>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Shown(*list).slots, (std::vector<std::string>{"Ada", "Bo"})) << "cancelled: nobody new";
    EXPECT_EQ(run.StoredNames(), (std::vector<std::string>{"Ada", "Bo"}));
}

// Quotes, a backslash and a letter beyond ASCII are no trouble to the profile file or the screens.
TEST(ProfileDialogsGlTest, ANameWithQuotesABackslashAndAnAccentComesBackUnchanged)
{
    const std::string name = "Zo\xC3\xAB \"Q\" \\ \xC3\x85";
    ProfileRun run;
    auto* menu = new MenuScreen;
    run.Root().GetChildren().Add(menu);
    ShellRun::Click(*menu, "btnProfiles");
    auto* list = run.Next<ChoosePlayerDialog>();
    ASSERT_NE(list, nullptr);
    ShellRun::Click(*list, "btnNew");
    auto* dialog = run.Next<NewPlayerDialog>();
    ASSERT_NE(dialog, nullptr);
    Type(NameEdit(*dialog), name);
    // Checked before confirming, so a difference found later comes from storing or showing the
    // name, not from typing it.
    ASSERT_EQ(dialog->GetName(), name);
    ShellRun::Click(*dialog, "btnOk");
    list = run.Next<ChoosePlayerDialog>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(run.StoredNames(), std::vector<std::string>{name});
    EXPECT_EQ(Shown(*list).slots, std::vector<std::string>{name});
    EXPECT_EQ(Shown(*list).selection, "01");

    // A fresh start reads the file back.
    GameData& data = GetGameData();
    // Empties the players in memory, so what is found after Load can only have come from the file.
    data.Clear();
    bool fullscreen = false;
    ASSERT_TRUE(data.Load(fullscreen));
    ASSERT_EQ(data.GetProfileCount(), 1);
    EXPECT_EQ(data.GetProfile(0).name, name);
    EXPECT_EQ(data.GetCurrentIndex(), 0);

    list->OnInput(Pressed("KEYBOARD", "RETURN"));
    // The menu's greeting is read only once the list is gone.
    ASSERT_TRUE(run.RunUntil([&] { return run.Count<ChoosePlayerDialog>() == 0; }));
    std::vector<Qel::Text*> texts;
    FindTextsByName(*menu, "PlayerName", texts, true, false);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front()->GetText(), name + "!");
    EXPECT_EQ(run.Count<MenuScreen>(), 1);
}

TEST(ProfileDialogsGlTest, TheQuitQuestionEndsTheGameOrClosesItself)
{
    ShellRun run(ShellRun::WithDevice);
    auto* confirm = new ConfirmDialog;
    run.Root().GetChildren().Add(confirm);
    EXPECT_TRUE(confirm->IsModal());
    run.Frames(10);
    ShellRun::Click(*confirm, "btnCancel");
    EXPECT_TRUE(confirm->IsClosing());
    ASSERT_TRUE(run.RunUntil([&] { return run.Root().GetChildren().GetCount() == 0; }));
    // This half must come first: the quit flag belongs to the application, and the OK button below
    // sets it.
    EXPECT_FALSE(Qel::Application::Instance().quit);

    confirm = new ConfirmDialog;
    run.Root().GetChildren().Add(confirm);
    run.Frames(10);
    // Taken before the click, because a confirmed quit must leave the dialog standing on the same
    // frame.
    const int32_t frame = confirm->GetFrame();
    ShellRun::Click(*confirm, "BtnOk");
    EXPECT_TRUE(Qel::Application::Instance().quit);
    EXPECT_EQ(confirm->GetFrame(), frame) << "no \"Hide\" animation";
    EXPECT_FALSE(confirm->IsClosing());
}

TEST(ProfileDialogsGlTest, TheListsCloseKeysSaveAndShowTheChoiceOnTheMenu)
{
    const Qel::InputEvent keys[] = {Pressed("KEYBOARD", "RETURN"), Pressed("KEYBOARD", "ESCAPE"),
                                    Pressed("JOYSTICK", "START"), Pressed("JOYSTICK", "BACK")};
    for (const Qel::InputEvent& key : keys) {
        SCOPED_TRACE(key.component);
        ProfileRun run({"Ada", "Bo"}, 0);
        auto* menu = new MenuScreen;
        run.Root().GetChildren().Add(menu);
        auto* list = run.Open<ChoosePlayerDialog>();
        ShellRun::Click(*list, "Player02");
        // The click has already saved the choice, so the flag is reset between click and key to
        // look at the save the key makes.
        run.storage.stored = false;
        list->OnInput(key);
        EXPECT_TRUE(list->IsClosing());
        // All four keys give the same result: ESCAPE and BACK do not undo the choice of "Bo".
        EXPECT_EQ(list->GetResult(), ChoosePlayerDialog::Closed);
        EXPECT_EQ(run.StoredNames(), (std::vector<std::string>{"Ada", "Bo"}));
        EXPECT_EQ(run.storedCurrent, 1);
        ASSERT_TRUE(run.RunUntil([&] { return run.Count<ChoosePlayerDialog>() == 0; }));
        // A few more frames, so that a name dialog opened by mistake would be counted below.
        run.Frames(5);
        EXPECT_EQ(run.Count<NewPlayerDialog>(), 0);
        std::vector<Qel::Text*> texts;
        FindTextsByName(*menu, "PlayerName", texts, true, false);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front()->GetText(), "Bo!");
    }
}
