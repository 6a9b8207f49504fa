#pragma once
// Which control has the keyboard and pad focus, and which control each of the four pointers
// hovers. The application owns one; it holds no ownership of the controls, and a control's
// destructor makes it forget the control.

#include <array>
#include <cstdint>

namespace Qel {

class Actor;
class Control;

class FocusNavigator {
public:
    static constexpr int PointerCount = 4;

    FocusNavigator() = default;
    FocusNavigator(const FocusNavigator&) = delete;
    FocusNavigator& operator=(const FocusNavigator&) = delete;

    // Moves the focus: the old focus is blurred, the new one stamped and focused. A control that
    // cannot take the focus, or has it already, changes nothing; null drops the focus.
    void SetFocus(Control* control);
    Control* GetFocus() const { return m_focus; }
    // The focusable control under the pointer (0-3), or null.
    Control* GetPointerControl(int pointer) const;
    // Puts the control in the pointer's slot (a pointer outside 0-3 is ignored).
    void SetPointerControl(int pointer, Control* control);
    // Clears the focus and every pointer slot that holds the control.
    void ForgetControl(const Control* control);

    void SetRoot(Actor* root) { m_root = root; }
    Actor* GetRoot() const { return m_root; }
    bool GetFocusFollowsPointer() const { return m_focusFollowsPointer; }
    void SetFocusFollowsPointer(bool follows) { m_focusFollowsPointer = follows; }
    int32_t GetInputSuspension() const { return m_inputSuspension; }
    void SetInputSuspension(int32_t milliseconds) { m_inputSuspension = milliseconds; }

    // Frame steps of the application: Update before the root scene advances (it counts the input
    // suspension down), ProcessEvents after the input system gathered the frame's events. Routing
    // the events to controls is not done yet.
    void Update(int32_t milliseconds);
    void ProcessEvents();

    // The process-wide counter that numbers focus changes.
    static int32_t GetFocusStampCounter() { return s_focusStampCounter; }

private:
    Actor* m_root = nullptr;
    std::array<Control*, PointerCount> m_pointerControls{};
    Control* m_focus = nullptr;
    bool m_focusFollowsPointer = true;
    int32_t m_inputSuspension = 0;

    static int32_t s_focusStampCounter;
};

} // namespace Qel
