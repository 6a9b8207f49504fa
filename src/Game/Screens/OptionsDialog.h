#pragma once
// The options: the music and sound-effect volumes, full screen or window, and the credits. Every
// change takes effect at once; "BtnOk" also saves the game data, ESCAPE closes without saving.
// After the effects slider is let go, the alert sounds at the new volume.

#include "src/Game/Screens/Window.h"

class OptionsDialog : public Qel::RTTIClass<OptionsDialog, Window> {
public:
    static constexpr std::string_view ClassName = "OptionsDialog";
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "Options.scene";
    static constexpr const char* kAlertSound = "Data\\Sound\\alert.ogg";

    OptionsDialog();

    bool IsSoundChanged() const { return m_soundChanged; }

    // Shows the full-screen button of the mode the game is not in.
    void Update(int32_t timeMs) override;
    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;
    void OnSliderChanged(Qel::Slider* slider) override;

private:
    bool m_soundChanged = false;
    bool m_opening = false;
};
