/*
 * Connects the option controls to the sound system, the window mode and the saved data. Slider
 * changes pass through OnSliderChanged to the group volumes, which are also where the constructor
 * reads the starting positions. OnInput and OnSliderChanged share m_soundChanged to decide whether
 * letting go plays the alert, and m_opening separates the constructor's own slider changes from
 * the player's.
 */
#include "src/Game/Screens/OptionsDialog.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Slider.h"
#include "QelEngine/Common/SoundSystem.h"

#include <cmath>

namespace {

constexpr const char* kMusicSlider = "SliderMusic";
constexpr const char* kSoundsSlider = "SliderSounds";

Qel::Slider& FindSlider(const Qel::Actor& dialog, const char* name)
{
    auto* slider = Qel::DynamicCast<Qel::Slider>(dialog.GetChild(name, true));
    QEL_ASSERT_MSG(slider, std::string("Not a slider: ") + name);
    return *slider;
}

// The slider shows percent, a volume between two steps the nearer one.
float ToSlider(float volume)
{
    // A volume of 0.726 shows as 73, and ToVolume would turn that into 0.73. This is why setting
    // the slider must not write the volume back.
    return std::round(volume * 100.0f);
}

float ToVolume(float sliderValue)
{
    return sliderValue / 100.0f;
}

} // namespace

OptionsDialog::OptionsDialog()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    GetChild("FullScreenOn", true);
    GetChild("FullScreenOff", true);
    GetChild("BtnOk", true);
    GetChild("BtnCredits", true);
    Show();
    const Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    // Each value comes back through OnSliderChanged, which leaves the volumes as they are while
    // the dialog opens: a volume between two steps keeps its value until the player moves it.
    m_opening = true;
    FindSlider(*this, kMusicSlider).SetValue(ToSlider(sound.GetGroupVolume(Qel::SoundGroupType::MUSIC)));
    FindSlider(*this, kSoundsSlider).SetValue(ToSlider(sound.GetGroupVolume(Qel::SoundGroupType::SFX)));
    m_opening = false;
}

void OptionsDialog::OnSliderChanged(Qel::Slider* slider)
{
    if (!slider)
        return;
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    if (slider->GetName() == kMusicSlider) {
        if (!m_opening)
            sound.SetGroupVolume(Qel::SoundGroupType::MUSIC, ToVolume(slider->GetValue()), 0.0f);
        // The music slider clears the flag, so that moving it does not end in the alert.
        m_soundChanged = false;
    } else if (slider->GetName() == kSoundsSlider) {
        if (!m_opening)
            sound.SetGroupVolume(Qel::SoundGroupType::SFX, ToVolume(slider->GetValue()), 0.0f);
        // Set during opening too; the next press of BUTTON_A clears it before it can lead to a
        // sound.
        m_soundChanged = true;
    }
}

void OptionsDialog::OnInput(const Qel::InputEvent& event)
{
    // A press starts afresh and a release plays the alert if the effects slider was the last to
    // change in between. The flag is cleared before the press goes on to Window::OnInput, so a
    // slider change caused by that very press still counts.
    if (event.IsVirtualButtonPressed("BUTTON_A")) {
        m_soundChanged = false;
    } else if (event.IsVirtualButtonReleased("BUTTON_A")) {
        if (m_soundChanged)
            PlaySoundFile(kAlertSound);
    } else if (event.IsButtonPressed("KEYBOARD", "ESCAPE") || event.IsButtonPressed("JOYSTICK", "START") ||
               event.IsButtonPressed("JOYSTICK", "BACK")) {
        Hide();
    }
    Window::OnInput(event);
}

void OptionsDialog::OnButtonClicked(Qel::Button* button)
{
    if (!button)
        return;
    const std::string& name = button->GetName();
    if (name == "BtnOk") {
        // The dialog closes whether or not the save succeeds; a failure is told by a notice.
        ScreenFactory::SaveGameDataOrTell();
        Hide();
    } else if (name == "FullScreenOn" || name == "FullScreenOff") {
        // One toggle serves both buttons, because Update shows just the one that leads to the
        // other mode.
        ToggleFullscreen();
    } else if (name == "BtnCredits") {
        PostScreenCommand(ScreenFactory::CreateCreditsScreen());
    }
}

void OptionsDialog::Update(int32_t timeMs)
{
    // Asked anew on each update, so the buttons also follow a mode change made outside this
    // dialog.
    const bool fullscreen = IsFullscreen();
    if (auto* on = Qel::DynamicCast<Qel::Graphic>(GetChild("FullScreenOn", true)))
        on->SetVisible(!fullscreen);
    if (auto* off = Qel::DynamicCast<Qel::Graphic>(GetChild("FullScreenOff", true)))
        off->SetVisible(fullscreen);
    Window::Update(timeMs);
}

QEL_REGISTER_CLASS(OptionsDialog);
