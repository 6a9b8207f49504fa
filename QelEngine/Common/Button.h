#pragma once
// The push button: activated by "OK" while it has the focus, or by "BUTTON_A" of the pointer
// that hovers it. Activation plays the skin's "Press" segment, during which the focus navigator
// routes no input; the click is reported to the parent scene once that segment has stopped.

#include "QelEngine/Common/SkinnedControl.h"

#include <string>

namespace Qel {

class Button : public AnimableClass<Button, SkinnedControl> {
public:
    static constexpr std::string_view ClassName = "Qel::Button";
    static void Register();

    // The skin states, each played as the marker of its name.
    enum SkinState : int { StateNormal = 0, StateFocus = 1, StatePress = 2, StateDisable = 3 };
    // "Normal", "Focus", "Press", "Disable"; empty for any other number.
    static std::string GetStateName(int state);

    Button();

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    bool IsPressed() const { return m_pressed; }
    bool IsFocusedThisFrame() const { return m_focusedThisFrame; }

    void Update(int32_t timeMs) override;
    void OnFocusedInput(const InputEvent& event) override;
    void OnFocus() override;
    void OnBlur() override;
    void RefreshSkin() override;
    // Sends the click to the parent scene.
    virtual void NotifyClicked();
    // Tells the parent scene, then plays the state's marker on the skin. "Press" also suspends
    // the navigator's input for the length of its segment.
    virtual void SetSkinState(int state);

    // The length in frames of the skin's segment from the named marker to the marker after it,
    // when that one stops the timeline; 0 otherwise.
    int32_t GetPressDuration(const std::string& markerName) const;

private:
    // The state the skin shows at rest: Focus, Normal or Disable.
    int GetRestingState() const;

    std::string m_text;
    bool m_pressed = false;
    bool m_focusedThisFrame = false;
};

} // namespace Qel
