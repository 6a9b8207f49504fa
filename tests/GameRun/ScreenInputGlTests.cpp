// Clicks, typed names and purchases as a player makes them on the game's screens (GameDriver):
// a click lands on the button under a pointer that rests where a screen has just come in, a name
// typed straight after "New" reaches the name field whole, every key typed then arrives in the
// order typed, and a helper bought before a level is in the profile file however the game ends
// afterwards.

#include "GameRun/GameRuns.h"

#include "src/Game/GameScreenHooks.h"
#include "src/Game/HelperState.h"
#include "src/Game/Screens/ChooseHelperDialog.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Control.h"
#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include "Host/Os/SdlEvents.h"
#include "Host/Os/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

using namespace GameTest::GameRuns;

namespace ScreenInputTests {

// The middle of a node of the front screen.
struct Spot {
    float x = 0.0f;
    float y = 0.0f;
};

std::string NameInField(const NewPlayerDialog& dialog)
{
    const auto* field = Qel::DynamicCast<Qel::Edit>(dialog.FindChild(NewPlayerDialog::kNameEdit, true));
    return field ? field->GetText() : "<no name field>";
}

// From the splash to the menu, skipped by a key.
void ToTheMenu(GameDriver& game)
{
    ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
    game.Key(kSpace);
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
}

// A screen that comes in under a pointer at rest is clicked where the pointer rests: the list that
// a cancelled name dialog brings back, and the menu in the first frame it shows after the splash.
TEST(ScreenInputGlTest, AClickLandsOnTheButtonUnderAPointerAtRestWhereAScreenCameIn)
{
    Spot profiles, newPlayer;
    GameDriver::Options options;
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        game.draw = false;
        ToTheMenu(game);
        ASSERT_TRUE(game.Locate("btnProfiles", profiles.x, profiles.y)) << game.LastError();
        ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(game.Locate("btnNew", newPlayer.x, newPlayer.y)) << game.LastError();
        ASSERT_TRUE(game.Press("btnNew")) << game.LastError();
        ASSERT_NE(game.WaitFor<NewPlayerDialog>(), nullptr) << game.LastError();

        // Cancelled; the hand goes to "New" while the name dialog hides, before the list is back,
        // and rests there.
        ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
        ASSERT_NE(game.Find<NewPlayerDialog>(), nullptr);
        game.MovePointer(newPlayer.x, newPlayer.y);
        ASSERT_EQ(game.LastError(), "");
        game.Frame();
        ASSERT_EQ(game.Find<ChoosePlayerDialog>(), nullptr) << "the list came back before the pointer moved";
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        game.Frames(30);
        game.Click();
        EXPECT_TRUE(game.RunUntil([&] { return game.Find<NewPlayerDialog>() != nullptr; }, 2000))
            << "one click on New with the pointer resting on it did not open the name dialog";
    });
    EXPECT_EQ(code, 0);

    // A second start: the pointer rests on the spot of the menu's "Players" while the splash
    // goes, and the click comes in the menu's first frame.
    const int secondCode = GameDriver::Run(options, [&](GameDriver& game) {
        game.draw = false;
        ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
        game.MovePointer(profiles.x, profiles.y);
        game.Frame();
        game.Key(kSpace);
        // The first frame that draws the menu: a screen is drawn from its first update on.
        ASSERT_TRUE(game.RunUntil([&] {
            const MenuScreen* menu = game.Find<MenuScreen>();
            return menu && menu->IsVisible();
        })) << "no menu came";
        game.Click();
        EXPECT_TRUE(game.RunUntil([&] { return game.Find<ChoosePlayerDialog>() != nullptr; }, 2000))
            << "the click in the menu's first frame did not open the profile list";
    });
    EXPECT_EQ(secondCode, 0);
}

// A name typed straight after the click on "New" of the profile list, while the click's press
// still plays and before the name dialog shows, arrives whole in the name field.
TEST(ScreenInputGlTest, ANameTypedRightAfterNewArrivesWhole)
{
    struct Case {
        const char* when;
        // Frames between the click's end and the first key; -1: once the name dialog shows.
        int frames;
        const char* name;
    };
    const Case cases[] = {
        {"in the first frame after the click", 0, "Yul"},
        {"0.3 s after the click", 28, "Bob"},
        {"in the first frame that shows the name dialog", -1, "Ann"},
    };
    const int code = GameDriver::Run(GameDriver::Options(), [&](GameDriver& game) {
        game.draw = false;
        ToTheMenu(game);
        ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.when);
            ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
            ASSERT_TRUE(game.Press("btnNew")) << game.LastError();
            if (c.frames >= 0)
                game.Frames(c.frames);
            else
                ASSERT_TRUE(game.RunUntil([&] {
                    const NewPlayerDialog* dialog = game.Find<NewPlayerDialog>();
                    return dialog && dialog->IsVisible();
                }));
            game.Type(c.name);
            auto* dialog = game.WaitFor<NewPlayerDialog>();
            ASSERT_NE(dialog, nullptr) << game.LastError();
            EXPECT_EQ(NameInField(*dialog), c.name);
            ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
        }
    });
    EXPECT_EQ(code, 0);
}

// A key as SDL reports it to the host: down, with the text it types (none for the editing keys),
// then up a frame later; the next key comes 20 ms after this one.
struct Stroke {
    SDL_Keycode key;
    const char* text;
};

Stroke Letter(char letter)
{
    static const char* const kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                           "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    return {SDL_Keycode(SDLK_a + (letter - 'a')), kLetters[letter - 'a']};
}

constexpr Stroke kBackspace{SDLK_BACKSPACE, nullptr};
constexpr Stroke kDelete{SDLK_DELETE, nullptr};
constexpr Stroke kHome{SDLK_HOME, nullptr};
constexpr Stroke kEnd{SDLK_END, nullptr};
constexpr Stroke kLeft{SDLK_LEFT, nullptr};
constexpr Stroke kRight{SDLK_RIGHT, nullptr};
constexpr Stroke kUp{SDLK_UP, nullptr};
constexpr Stroke kDown{SDLK_DOWN, nullptr};
constexpr Stroke kReturn{SDLK_RETURN, nullptr};
constexpr Stroke kEscapeKey{SDLK_ESCAPE, nullptr};

void Strike(GameDriver& game, const std::vector<Stroke>& strokes)
{
    const uint32_t window = Qel::GameRenderWindowSubsystem::Get().GetHandle()->Id();
    for (const Stroke& stroke : strokes) {
        TestSdl::Key(window, stroke.key, true);
        if (stroke.text)
            TestSdl::Text(window, stroke.text);
        game.Frame();
        TestSdl::Key(window, stroke.key, false);
        game.Frame();
    }
}

std::vector<Stroke> Letters(const char* letters)
{
    std::vector<Stroke> strokes;
    for (const char* c = letters; *c; ++c)
        strokes.push_back(Letter(*c));
    return strokes;
}

std::vector<Stroke> Joined(std::initializer_list<std::vector<Stroke>> parts)
{
    std::vector<Stroke> strokes;
    for (const std::vector<Stroke>& part : parts)
        strokes.insert(strokes.end(), part.begin(), part.end());
    return strokes;
}

// "New" pressed on the list in front; true once its press plays and the name dialog is not there
// yet, as a player's keys meet it when typed at once.
bool NewIsPressing(GameDriver& game)
{
    if (!game.Press("btnNew"))
        return false;
    return Qel::Application::Instance().focusNavigator->GetInputSuspension() > 0 &&
           game.Find<NewPlayerDialog>() == nullptr;
}

// Letters and the editing keys typed at once after "New" (while its press plays, before the name
// dialog shows) arrive in the order typed, as they do once the dialog shows: the name is the same.
// The name field appends and takes back its last character; Delete, Home, End and the arrows
// change nothing in it, and the letters and Backspaces about them keep their order.
TEST(ScreenInputGlTest, EveryKeyTypedRightAfterNewArrivesInTheOrderTyped)
{
    struct Case {
        const char* what;
        std::vector<Stroke> strokes;
        const char* name;
    };
    const Case cases[] = {
        {"a letter taken back", Joined({Letters("abcx"), {kBackspace}, Letters("d")}), "abcd"},
        {"two taken back", Joined({Letters("ab"), {kBackspace, kBackspace}, Letters("cd")}), "cd"},
        {"Home and End between the letters", Joined({Letters("ab"), {kHome}, Letters("c"), {kEnd}, Letters("d")}),
         "abcd"},
        {"Delete and the side arrows about a Backspace",
         Joined({Letters("ab"), {kLeft}, Letters("c"), {kDelete, kRight, kBackspace}, Letters("d")}), "abd"},
        {"the up and down arrows about a Backspace", Joined({Letters("x"), {kUp, kBackspace, kDown}, Letters("yz")}),
         "yz"},
    };
    const int code = GameDriver::Run(GameDriver::Options(), [&](GameDriver& game) {
        game.draw = false;
        ToTheMenu(game);
        ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
        for (const Case& c : cases) {
            for (const bool atOnce : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + (atOnce ? ", typed at once after New" : ", typed in the dialog"));
                ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
                if (atOnce) {
                    ASSERT_TRUE(NewIsPressing(game)) << game.LastError();
                } else {
                    ASSERT_TRUE(game.Press("btnNew")) << game.LastError();
                    ASSERT_NE(game.WaitFor<NewPlayerDialog>(), nullptr) << game.LastError();
                }
                Strike(game, c.strokes);
                auto* dialog = game.WaitFor<NewPlayerDialog>();
                ASSERT_NE(dialog, nullptr) << game.LastError();
                EXPECT_EQ(NameInField(*dialog), c.name);
                ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
            }
        }
    });
    EXPECT_EQ(code, 0);
}

// Return and Escape typed at once after "New", behind a name, arrive after it too, as they would a
// moment later: Return makes the player of that name, Escape cancels the name.
TEST(ScreenInputGlTest, ReturnOrEscapeTypedRightAfterNewActsOnTheNameTypedBeforeIt)
{
    const int code = GameDriver::Run(GameDriver::Options(), [&](GameDriver& game) {
        game.draw = false;
        ToTheMenu(game);
        ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        ASSERT_TRUE(NewIsPressing(game)) << game.LastError();
        Strike(game, Joined({Letters("ann"), {kReturn}}));
        // The name dialog came, took the name and went; the list is back with the new player.
        ASSERT_TRUE(game.RunUntil([&] { return GetGameData().GetProfileCount() == 1; }, 3000))
            << "Return did not make the player";
        EXPECT_EQ(GetGameData().GetProfile(0).name, "ann");
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();

        ASSERT_TRUE(NewIsPressing(game)) << game.LastError();
        Strike(game, Joined({Letters("bob"), {kEscapeKey}}));
        ASSERT_TRUE(game.RunUntil([&] { return game.Find<NewPlayerDialog>() != nullptr; }, 3000));
        ASSERT_TRUE(game.RunUntil([&] { return game.Find<NewPlayerDialog>() == nullptr; }, 3000))
            << "Escape did not close the name dialog";
        ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        EXPECT_EQ(GetGameData().GetProfileCount(), 1);
    });
    EXPECT_EQ(code, 0);
}

// A control that writes down every event of the keyboard that reaches the screen it is put in
// (the screen's controls are handed it up to the first modal screen), as "down A", "char 61",
// "up A", into a log that outlives the screen.
class KeyProbe : public Qel::RTTIClass<KeyProbe, Qel::Control> {
public:
    static constexpr std::string_view ClassName = "ScreenInputTests::KeyProbe";

    void OnInput(const Qel::InputEvent& event) override
    {
        if (!log || event.deviceType != "KEYBOARD")
            return;
        char text[40];
        if (event.type == Qel::Character)
            std::snprintf(text, sizeof text, "char %02X", unsigned(event.GetCharacter()));
        else
            std::snprintf(text, sizeof text, "%s %s", event.type == Qel::ButtonReleased ? "up" : "down",
                          event.component.c_str());
        log->push_back(text);
    }

    std::vector<std::string>* log = nullptr;
};

void PutProbe(Qel::Actor& screen, std::vector<std::string>& log)
{
    auto* probe = new KeyProbe;
    probe->SetName("KeyProbe");
    probe->log = &log;
    screen.GetChildren().Add(probe);
}

// What a screen's controls are handed for a stroke: the key down, the character it types (the
// letter's, or the control character of Backspace, Return and Escape), the key up.
std::vector<std::string> Arrivals(const Stroke& stroke)
{
    struct Named {
        SDL_Keycode key;
        const char* name;
        unsigned character;
    };
    static const Named kNamed[] = {
        {SDLK_BACKSPACE, "BACKSPACE", 0x08}, {SDLK_DELETE, "DELETE", 0},    {SDLK_HOME, "HOME", 0},
        {SDLK_END, "END", 0},               {SDLK_LEFT, "LEFT_ARROW", 0}, {SDLK_RIGHT, "RIGHT_ARROW", 0},
        {SDLK_RETURN, "RETURN", 0x0D},      {SDLK_ESCAPE, "ESCAPE", 0x1B},
    };
    std::string name;
    unsigned character = 0;
    if (stroke.text) {
        name = std::string(1, char(stroke.text[0] - 'a' + 'A'));
        character = unsigned(stroke.text[0]);
    }
    for (const Named& named : kNamed)
        if (named.key == stroke.key) {
            name = named.name;
            character = named.character;
        }
    std::vector<std::string> arrivals{"down " + name};
    if (character) {
        char text[16];
        std::snprintf(text, sizeof text, "char %02X", character);
        arrivals.push_back(text);
    }
    arrivals.push_back("up " + name);
    return arrivals;
}

// A button of a menu screen clicked by a player who types at once: the dialog it opens, the keys
// typed, what they do there and how the dialog is closed after.
struct Opening {
    const char* name;
    // The menu's button, or the profile list's "New" (the list opened first).
    const char* button;
    bool onTheList;
    std::function<Qel::Actor*(GameDriver&)> dialog;
    std::vector<Stroke> strokes;
    // Once the keys have arrived: checks what they did to the dialog, and closes it when they
    // did not.
    std::function<void(GameDriver&, Qel::Actor&)> after;
};

// Letters, the editing keys, Return and Escape. In the name dialog Return comes first, while the
// name is empty, and does nothing; the name is then "acd" and Escape cancels it.
const std::vector<Stroke> kNameStrokes = Joined({{kReturn}, Letters("ab"), {kBackspace, kHome, kDelete, kLeft},
                                                 Letters("c"), {kEnd, kRight}, Letters("d"), {kEscapeKey}});
const std::vector<Stroke> kMenuDialogStrokes =
    Joined({Letters("a"), {kBackspace, kHome, kDelete, kLeft, kEnd, kRight}, Letters("b"), {kReturn, kEscapeKey}});

template <class T>
std::function<Qel::Actor*(GameDriver&)> FindDialog()
{
    return [](GameDriver& game) -> Qel::Actor* { return game.Find<T>(); };
}

const Opening kOpenings[] = {
    {"NewOnTheList", "btnNew", true, FindDialog<NewPlayerDialog>(), kNameStrokes,
     [](GameDriver&, Qel::Actor& dialog) {
         auto& name = static_cast<NewPlayerDialog&>(dialog);
         EXPECT_EQ(NameInField(name), "acd");
         EXPECT_TRUE(name.IsClosing()) << "Escape did not cancel the name";
         EXPECT_EQ(GetGameData().GetProfileCount(), 0);
     }},
    // Return closes the list; the Escape after it finds it closing.
    {"Players", "btnProfiles", false, FindDialog<ChoosePlayerDialog>(), kMenuDialogStrokes,
     [](GameDriver&, Qel::Actor& dialog) {
         EXPECT_TRUE(static_cast<ChoosePlayerDialog&>(dialog).IsClosing()) << "Return did not close the list";
     }},
    {"Options", "btnOptions", false, FindDialog<OptionsDialog>(), kMenuDialogStrokes,
     [](GameDriver&, Qel::Actor& dialog) {
         EXPECT_TRUE(static_cast<OptionsDialog&>(dialog).IsClosing()) << "Escape did not close the options";
     }},
    // The quit's question takes no key: it is answered by its buttons.
    {"Quit", "btnClose", false, FindDialog<ConfirmDialog>(), kMenuDialogStrokes,
     [](GameDriver& game, Qel::Actor& dialog) {
         EXPECT_FALSE(static_cast<ConfirmDialog&>(dialog).IsClosing());
         ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
     }},
};

// The frame steps a player's machine runs at; 0: a jittery one.
constexpr int kFrameSteps[] = {7, 10, 16, 33, 0};
constexpr int kJitteryFrames[] = {7, 33, 12, 16, 9, 27, 10, 21};

class KeysFromAClickGlTest : public testing::TestWithParam<std::tuple<int, int>> {};

// The keys typed from the click on a menu's button on, starting in every frame from the click's own
// (after the button went down) until the frame after the dialog the click opens has come: every
// key, letters, the editing keys, Return and Escape, reaches that dialog in the order typed, and
// none reaches the screen the click leaves.
TEST_P(KeysFromAClickGlTest, EveryKeyReachesTheDialogTheClickOpensInTheOrderTyped)
{
    const Opening& opening = kOpenings[std::get<0>(GetParam())];
    const int step = kFrameSteps[std::get<1>(GetParam())];
    GameDriver::Options options;
    options.frameMs = step > 0 ? step : 10;
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        game.draw = false;
        size_t frameCount = 0;
        const auto frame = [&] {
            game.Frame(step > 0 ? step : kJitteryFrames[frameCount++ % std::size(kJitteryFrames)]);
        };
        const uint32_t window = Qel::GameRenderWindowSubsystem::Get().GetHandle()->Id();
        ToTheMenu(game);
        if (opening.onTheList) {
            ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
            ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
        }
        std::vector<std::string> expected;
        for (const Stroke& stroke : opening.strokes)
            for (const std::string& arrival : Arrivals(stroke))
                expected.push_back(arrival);

        // The probes' logs: a probe lives as long as its screen.
        std::deque<std::vector<std::string>> logs;
        // The frame after the click's in which the dialog first stands under the root: the keys
        // start in every frame up to two after it.
        int comesIn = -1;
        for (int start = 0; comesIn < 0 || start <= comesIn + 2; ++start) {
            SCOPED_TRACE(std::string(opening.name) + ", keys from frame " + std::to_string(start) + " after the click" +
                         (step > 0 ? " at " + std::to_string(step) + " ms frames" : " at jittery frames"));
            ASSERT_EQ(opening.dialog(game), nullptr);
            Qel::Actor* origin = game.Front();
            ASSERT_NE(origin, nullptr);
            std::vector<std::string>& left = logs.emplace_back();
            std::vector<std::string>& reached = logs.emplace_back();
            PutProbe(*origin, left);
            float x = 0.0f, y = 0.0f;
            ASSERT_TRUE(game.Locate(opening.button, x, y)) << game.LastError();
            game.MovePointer(x, y);
            ASSERT_EQ(game.LastError(), "");
            frame();
            int px = 0, py = 0;
            Qel::GameRenderWindowSubsystem::Get().GetHandle()->PointerPosition(px, py);

            Qel::Actor* dialog = nullptr;
            // The keys' frames, and on until the dialog has come (2 s at most).
            const int end = start + 2 * int(opening.strokes.size());
            for (int f = 0; f < end || (!dialog && f < end + 2000 / options.frameMs); ++f) {
                if (f < 2)
                    TestSdl::Button(window, SDL_BUTTON_LEFT, f == 0, px, py);
                const int k = f - start;
                if (k >= 0 && f < end) {
                    const Stroke& stroke = opening.strokes[size_t(k / 2)];
                    TestSdl::Key(window, stroke.key, k % 2 == 0);
                    if (k % 2 == 0 && stroke.text)
                        TestSdl::Text(window, stroke.text);
                }
                frame();
                if (!dialog && (dialog = opening.dialog(game)) != nullptr) {
                    PutProbe(*dialog, reached);
                    if (comesIn < 0)
                        comesIn = f;
                }
            }
            ASSERT_NE(dialog, nullptr) << "the click opened no dialog";
            // Keys still held back go to the dialog in the frames after.
            for (int f = 0; f < 100 && reached.size() < expected.size(); ++f)
                frame();
            EXPECT_EQ(reached, expected);
            EXPECT_EQ(left, std::vector<std::string>{}) << "keys typed after the click reached the screen it left";
            ASSERT_EQ(opening.dialog(game), dialog);
            opening.after(game, *dialog);
            ASSERT_TRUE(game.RunUntil([&] { return opening.dialog(game) == nullptr; }, 3000)) << "the dialog stayed";
            if (opening.onTheList)
                ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
            else
                ASSERT_TRUE(game.RunUntil([&] { return game.Front() == origin; }, 3000)) << "the menu did not come back";
        }
    });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Openings, KeysFromAClickGlTest,
                         testing::Combine(testing::Range(0, int(std::size(kOpenings))),
                                          testing::Range(0, int(std::size(kFrameSteps)))),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             const int step = kFrameSteps[std::get<1>(info.param)];
                             return std::string(kOpenings[std::get<0>(info.param)].name) + "_" +
                                    (step > 0 ? std::to_string(step) + "ms" : std::string("jittery"));
                         });

// The player who buys a helper upgrade: the seahorse at one star, 150 coins, at the story's second
// level. An upgrade costs 100 coins.
constexpr int32_t kCoinsBefore = 150;
constexpr int32_t kCoinsAfter = 50;

void WriteBuyer()
{
    GameData& data = GetGameData();
    data.Clear();
    Profile* player = data.AddProfile("Buyer", true);
    player->storyPosition = 1;
    player->furthestStoryPosition = 1;
    player->helperState[HelperState::CoinsHeld] = kCoinsBefore;
    player->helperState[HelperState::CurrentHelper] = HelperState::Seahorse;
    player->helperState.SetHelperLevel(HelperState::Seahorse, 1);
    ASSERT_TRUE(data.Save());
    data.Clear();
}

// In the helper dialog in front: the selected seahorse upgraded once, then play.
void BuyAnUpgradeAndPlay(GameDriver& game)
{
    auto* dialog = game.WaitFor<ChooseHelperDialog>();
    ASSERT_NE(dialog, nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("BtnUpgrade")) << game.LastError();
    game.Frames(30);
    ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
    // Checked while it hides; the in-game screen deletes it after.
    ASSERT_TRUE(game.RunUntil([&] { return dialog->IsDone(); }, 1000));
    EXPECT_EQ(dialog->GetHelperState()[HelperState::CoinsHeld], kCoinsAfter);
    EXPECT_EQ(dialog->GetHelperState().GetHelperLevel(HelperState::Seahorse), 2);
}

// What the profile file holds now, read as the next start reads it: the current player.
Profile StoredPlayer()
{
    GameData stored;
    GameSettings settings;
    Profile player;
    if (stored.Load(settings) && stored.GetCurrentProfile())
        player = std::move(*stored.GetCurrentProfile());
    return player;
}

// A helper upgrade bought is in the profile file once the player has left the level or the game:
// bought before the level and left through the in-game menu's "Main menu" or by closing the
// window, or bought in the level (where the level's own record holds it, which the level's
// checkpoint keeps); and when its save failed, leaving writes it.
TEST(ScreenInputGlTest, AHelperUpgradeBoughtIsInTheProfileFileOnceThePlayerLeaves)
{
    struct Case {
        const char* what;
        bool inTheLevel;
        // Otherwise "Main menu" in the in-game menu, and then the menu's Quit.
        bool closeTheWindow;
        // The profile folder cannot be written while the purchase is saved, and can again by the
        // time the player leaves.
        bool folderGoneAtPurchase;
    };
    const Case cases[] = {
        {"bought before the level, left through Main menu and Quit", false, false, false},
        {"bought before the level, the window closed in the level", false, true, false},
        {"bought in the level, left through Main menu and Quit", true, false, false},
        {"bought before the level while its save failed, left through Main menu", false, false, true},
        {"bought before the level while its save failed, the window closed", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDriver::Options options;
        options.beforeProfilesLoad = &WriteBuyer;
        const int code = GameDriver::Run(options, [&](GameDriver& game) {
            game.draw = false;
            ToTheMenu(game);
            ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
            ASSERT_NE(game.WaitFor<MapScreen>(), nullptr) << game.LastError();
            ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
            if (c.inTheLevel) {
                // Played on without buying; in the level the helper place offers the dialog.
                ASSERT_NE(game.WaitFor<ChooseHelperDialog>(), nullptr) << game.LastError();
                ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
                ASSERT_NE(game.WaitFor<GameScreen>(), nullptr) << game.LastError();
                game.Frames(50);
                ASSERT_TRUE(GameScreenHooks::GetRunning()->ShowChooseHelperDialog());
            }
            const std::filesystem::path folder = std::filesystem::path(GetGameData().GetStoragePath()).parent_path();
            const std::filesystem::path away = folder.string() + ".away";
            if (c.folderGoneAtPurchase) {
                std::filesystem::rename(folder, away);
                std::ofstream(folder) << "not a folder";
            }
            BuyAnUpgradeAndPlay(game);
            auto* screen = game.WaitFor<GameScreen>();
            ASSERT_NE(screen, nullptr) << game.LastError();
            ASSERT_NE(screen->GetLevel(), nullptr);
            game.Frames(50);
            if (c.folderGoneAtPurchase) {
                EXPECT_TRUE(GetGameData().DidLastSaveFail());
                std::filesystem::remove(folder);
                std::filesystem::rename(away, folder);
            }
            if (c.closeTheWindow) {
                game.CloseWindow();
                EXPECT_TRUE(game.RunUntil([&] { return game.QuitRequested(); })) << "the game did not end";
                return;
            }
            game.Key(kEscape);
            ASSERT_NE(game.WaitFor<InGameMenuDialog>(), nullptr) << game.LastError();
            ASSERT_TRUE(game.Press("BtnClose")) << game.LastError();
            ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
            // Out of the level, the file holds the purchase: in the profile's record, or in the
            // checkpoint of the level in progress.
            const Profile stored = StoredPlayer();
            if (c.inTheLevel) {
                EXPECT_NE(stored.GetSavedGame(), nullptr);
            } else {
                EXPECT_EQ(stored.helperState[HelperState::CoinsHeld], kCoinsAfter);
                EXPECT_EQ(stored.helperState.GetHelperLevel(HelperState::Seahorse), 2);
            }
            ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
            ASSERT_NE(game.WaitFor<ConfirmDialog>(), nullptr) << game.LastError();
            ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
            EXPECT_TRUE(game.RunUntil([&] { return game.QuitRequested(); })) << "the game did not quit";
        });
        EXPECT_EQ(code, 0);

        // The next start finds the purchase: in the profile's record, or in the level it resumes.
        GameDriver::Options again;
        again.freshProfiles = false;
        const int againCode = GameDriver::Run(again, [&](GameDriver& game) {
            game.draw = false;
            ToTheMenu(game);
            const Profile* player = GetGameData().GetCurrentProfile();
            ASSERT_NE(player, nullptr);
            const HelperState* kept = &player->helperState;
            if (c.inTheLevel) {
                ASSERT_NE(player->GetSavedGame(), nullptr) << "no checkpoint holds the level";
                ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
                auto* screen = game.WaitFor<GameScreen>();
                ASSERT_NE(screen, nullptr) << game.LastError();
                ASSERT_NE(screen->GetLevel(), nullptr);
                kept = &screen->GetLevel()->GetHelperState();
            }
            EXPECT_EQ((*kept)[HelperState::CoinsHeld], kCoinsAfter);
            EXPECT_EQ(kept->GetHelperLevel(HelperState::Seahorse), 2);
        });
        EXPECT_EQ(againCode, 0);
    }
}

// The level a player chooses on the stage map is the profile's from its "Play" on: the game ended
// in that level, before anything else was saved, starts the next time at the chosen level.
TEST(ScreenInputGlTest, ALevelChosenOnTheMapIsInTheProfileFileWhenTheGameEndsInIt)
{
    GameDriver::Options options;
    options.beforeProfilesLoad = [] {
        GameData& data = GetGameData();
        data.Clear();
        Profile* player = data.AddProfile("Chooser", true);
        player->storyPosition = 5;
        player->furthestStoryPosition = 5;
        ASSERT_TRUE(data.Save());
        data.Clear();
    };
    const int code = GameDriver::Run(options, [&](GameDriver& game) {
        game.draw = false;
        ToTheMenu(game);
        ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
        auto* map = game.WaitFor<MapScreen>();
        ASSERT_NE(map, nullptr) << game.LastError();
        ASSERT_TRUE(game.Press("Level03")) << game.LastError();
        ASSERT_EQ(map->GetSelectedLevel(), 2);
        ASSERT_TRUE(game.Press("BtnPlay")) << game.LastError();
        auto* screen = game.WaitFor<GameScreen>();
        ASSERT_NE(screen, nullptr) << game.LastError();
        ASSERT_NE(screen->GetLevel(), nullptr);
        EXPECT_EQ(screen->GetLevel()->GetLevelFile(), GetLevelName(StoryIndexToLevelIndex(2)));
        game.CloseWindow();
        EXPECT_TRUE(game.RunUntil([&] { return game.QuitRequested(); })) << "the game did not end";
    });
    EXPECT_EQ(code, 0);

    GameDriver::Options again;
    again.freshProfiles = false;
    const int againCode = GameDriver::Run(again, [&](GameDriver& game) {
        game.draw = false;
        ToTheMenu(game);
        const Profile* player = GetGameData().GetCurrentProfile();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->storyPosition, 2);
        EXPECT_EQ(player->furthestStoryPosition, 5);
    });
    EXPECT_EQ(againCode, 0);
}

} // namespace ScreenInputTests

QEL_REGISTER_CLASS(ScreenInputTests::KeyProbe);
