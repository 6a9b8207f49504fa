// The options and the help on the demo's scenes and skin, opened from the main menu, where they
// delete themselves once closed: volumes that opening never changes, the alert after the effects
// slider, the full-screen buttons, the credits above the options, saving; the help's two pages.

#include "src/Game/Screens/HelpDialog.h"
#include "src/Game/Screens/OptionsDialog.h"

#include "Support/ShellRun.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Slider.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GameTest::ShellRun;

namespace {

// The sound groups' volumes, put back at the end.
class VolumesKept {
public:
    VolumesKept()
        : m_music(Sound().GetGroupVolume(Qel::SoundGroupType::MUSIC)),
          m_effects(Sound().GetGroupVolume(Qel::SoundGroupType::SFX))
    {
    }
    ~VolumesKept()
    {
        Sound().SetGroupVolume(Qel::SoundGroupType::MUSIC, m_music, 0.0f);
        Sound().SetGroupVolume(Qel::SoundGroupType::SFX, m_effects, 0.0f);
    }
    VolumesKept(const VolumesKept&) = delete;
    VolumesKept& operator=(const VolumesKept&) = delete;

    static Qel::SoundSystem& Sound() { return Qel::SoundSystem::Instance(); }

private:
    float m_music;
    float m_effects;
};

struct DialogRun : ShellRun {
    template <class T>
    T& Open()
    {
        T* dialog = new T;
        Root().GetChildren().Add(dialog);
        Frame(0);
        return *dialog;
    }
    template <class T>
    bool Gone()
    {
        return RunUntil([&] { return Find<T>() == nullptr; });
    }
    static void Key(Qel::Scene& dialog, const char* device, const char* key)
    {
        dialog.OnInput(Qel::InputEvent(Qel::ButtonPressed, device, 0, key));
    }
    static void Pointer(Qel::Scene& dialog, int type)
    {
        dialog.OnInput(Qel::InputEvent(type, "VIRTUAL", 0, "BUTTON_A"));
    }
    static Qel::Slider& Slider(Qel::Scene& dialog, const char* name)
    {
        return *Qel::DynamicCast<Qel::Slider>(dialog.GetChild(name, true));
    }
    static bool Visible(Qel::Scene& dialog, const char* name)
    {
        return Qel::DynamicCast<Qel::Graphic>(dialog.GetChild(name, true))->IsVisible();
    }
    VolumesKept volumes;
};

// The channels playing the alert.
int AlertsPlaying()
{
    const Qel::SoundSystem& sound = VolumesKept::Sound();
    int count = 0;
    for (uint32_t channel = sound.FindChannelOfSound(OptionsDialog::kAlertSound, 0); channel != 0 && count < 100;
         channel = sound.FindChannelOfSound(OptionsDialog::kAlertSound, channel))
        ++count;
    return count;
}

} // namespace

// The sliders show the volumes as the nearest percent (cutting the fraction off showed 0.3, as the
// slider's 30 times 0.01 gives it, as 29); opening and closing the dialog a hundred times leaves
// both volumes exactly as they were, even one between two steps.
TEST(OptionsDialogTest, OpeningAndClosingLeavesTheVolumesAsTheyWere)
{
    const struct {
        float music, effects;
        float musicShown, effectsShown;
    } cases[] = {{0.7f, 0.29f, 70, 29},       {1.0f, 0.0f, 100, 0},          {0.35f, 0.57f, 35, 57},
                 {30 * 0.01f, 5 * 0.01f, 30, 5}, {46 * 0.01f, 0.123f, 46, 12}, {0.01f, 0.996f, 1, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Qel::Sprintf("%g %g", c.music, c.effects));
        DialogRun run;
        Qel::SoundSystem& sound = VolumesKept::Sound();
        sound.SetGroupVolume(Qel::SoundGroupType::MUSIC, c.music, 0.0f);
        sound.SetGroupVolume(Qel::SoundGroupType::SFX, c.effects, 0.0f);
        for (int i = 0; i < 100; ++i) {
            OptionsDialog& options = run.Open<OptionsDialog>();
            ASSERT_EQ(DialogRun::Slider(options, "SliderMusic").GetValue(), c.musicShown) << i;
            ASSERT_EQ(DialogRun::Slider(options, "SliderSounds").GetValue(), c.effectsShown) << i;
            DialogRun::Key(options, "KEYBOARD", "ESCAPE");
            ASSERT_TRUE(run.Gone<OptionsDialog>()) << i;
        }
        EXPECT_EQ(sound.GetGroupVolume(Qel::SoundGroupType::MUSIC), c.music);
        EXPECT_EQ(sound.GetGroupVolume(Qel::SoundGroupType::SFX), c.effects);
    }
}

// A slider applies its volume at once; the alert sounds when the press that moved the effects
// slider is let go, and not after the music slider or a press that moved nothing.
TEST(OptionsDialogTest, TheAlertSoundsOnReleaseAfterTheEffectsSliderOnly)
{
    DialogRun run;
    OptionsDialog& options = run.Open<OptionsDialog>();
    Qel::SoundSystem& sound = VolumesKept::Sound();
    struct Step {
        const char* slider; // null: a press and release that move nothing
        float value;
        bool alert;
    };
    const Step steps[] = {{"SliderSounds", 40, true}, {"SliderMusic", 25, false}, {nullptr, 0, false},
                          {"SliderSounds", 65, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.slider ? s.slider : "nothing");
        DialogRun::Pointer(options, Qel::ButtonPressed);
        EXPECT_FALSE(options.IsSoundChanged()) << "a press starts afresh";
        if (s.slider)
            DialogRun::Slider(options, s.slider).SetValue(s.value);
        const int before = AlertsPlaying();
        DialogRun::Pointer(options, Qel::ButtonReleased);
        EXPECT_EQ(options.IsSoundChanged(), s.alert);
        if (sound.IsInitialized()) {
            EXPECT_EQ(AlertsPlaying(), before + (s.alert ? 1 : 0));
        }
        run.Frames(2);
    }
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(Qel::SoundGroupType::SFX), 0.65f);
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(Qel::SoundGroupType::MUSIC), 0.25f);
}

// Each full-screen button switches the mode; the other button shows from the next frame on.
TEST(OptionsDialogTest, TheFullScreenButtonsSwapAtTheNextFrame)
{
    DialogRun run;
    OptionsDialog& options = run.Open<OptionsDialog>();
    const bool start = IsFullscreen();
    for (int i = 0; i < 3; ++i) {
        const bool fullscreen = IsFullscreen();
        EXPECT_EQ(DialogRun::Visible(options, "FullScreenOn"), !fullscreen) << i;
        EXPECT_EQ(DialogRun::Visible(options, "FullScreenOff"), fullscreen) << i;
        ShellRun::Click(options, fullscreen ? "FullScreenOff" : "FullScreenOn");
        EXPECT_EQ(IsFullscreen(), !fullscreen);
        run.Frame(0);
    }
    if (IsFullscreen() != start)
        ToggleFullscreen();
}

// The credits open above the options, which stay open; "BtnOk" saves the game data and the dialog
// goes; ESCAPE closes it without a save.
TEST(OptionsDialogTest, CreditsOpenAboveAndOkSaves)
{
    DialogRun run;
    GetGameData().AddProfile("Ada", true);
    OptionsDialog& options = run.Open<OptionsDialog>();
    ShellRun::Click(options, "BtnCredits");
    run.Frame(0);
    EXPECT_EQ(run.factory.requests, std::vector<std::string>{"Credits"});
    ASSERT_FALSE(run.ScreenNames().empty());
    EXPECT_EQ(run.ScreenNames().front(), "Credits");
    EXPECT_EQ(run.Find<OptionsDialog>(), &options);
    EXPECT_FALSE(options.IsClosing());

    const int saves = run.storage.saves;
    ShellRun::Click(options, "BtnOk");
    EXPECT_EQ(run.storage.saves, saves + 1);
    EXPECT_TRUE(run.Gone<OptionsDialog>());

    OptionsDialog& again = run.Open<OptionsDialog>();
    DialogRun::Key(again, "JOYSTICK", "BACK");
    EXPECT_TRUE(again.IsClosing());
    EXPECT_TRUE(run.Gone<OptionsDialog>());
    EXPECT_EQ(run.storage.saves, saves + 1);
}

// "btnNext" and "btnPrev" turn between the pages, each button shown only where it leads
// somewhere; ESCAPE, START or "btnClose" close the help, which then goes.
TEST(HelpDialogTest, PagesTurnAndTheHelpCloses)
{
    for (const char* close : {"ESCAPE", "START", "btnClose"}) {
        SCOPED_TRACE(close);
        DialogRun run;
        HelpDialog& help = run.Open<HelpDialog>();
        run.Frames(20);
        Qel::Actor& first = *help.GetChild("Page01", true);
        Qel::Actor& second = *help.GetChild("Page02", true);
        EXPECT_TRUE(DialogRun::Visible(help, "btnNext"));
        EXPECT_FALSE(DialogRun::Visible(help, "btnPrev"));
        auto shows = [](Qel::Actor& page) {
            return Qel::DynamicCast<Qel::Graphic>(page.GetChild("Line1", false))->IsVisible();
        };
        EXPECT_TRUE(shows(first));
        EXPECT_FALSE(shows(second)) << "the second page waits hidden";
        for (int turn = 0; turn < 2; ++turn) {
            ShellRun::Click(help, "btnNext");
            EXPECT_FALSE(DialogRun::Visible(help, "btnNext"));
            EXPECT_TRUE(DialogRun::Visible(help, "btnPrev"));
            EXPECT_EQ(first.GetFrame(), first.GetMarkers().Find("Hide")->frame);
            EXPECT_EQ(second.GetFrame(), second.GetMarkers().Find("Show")->frame);
            run.Frames(10);
            EXPECT_FALSE(shows(first));
            EXPECT_TRUE(shows(second));
            ShellRun::Click(help, "btnPrev");
            EXPECT_TRUE(DialogRun::Visible(help, "btnNext"));
            EXPECT_FALSE(DialogRun::Visible(help, "btnPrev"));
            EXPECT_EQ(first.GetFrame(), first.GetMarkers().Find("Show")->frame);
            EXPECT_EQ(second.GetFrame(), second.GetMarkers().Find("Hide")->frame);
            run.Frames(10);
            EXPECT_TRUE(shows(first));
            EXPECT_FALSE(shows(second));
        }
        if (std::string(close) == "btnClose")
            ShellRun::Click(help, close);
        else
            DialogRun::Key(help, std::string(close) == "START" ? "JOYSTICK" : "KEYBOARD", close);
        EXPECT_TRUE(help.IsClosing());
        EXPECT_TRUE(run.Gone<HelpDialog>());
    }
}
