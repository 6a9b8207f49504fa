#pragma once
// Which control has the keyboard and pad focus, which control each of the four pointers hovers,
// and where the input events of a frame go: to the focused control first, then to every enabled
// control up to the first modal one. The application owns one; it holds no ownership of the
// controls, and a control's destructor makes it forget the control.
//
// The candidates are the visible, non-transparent controls below the root whose ancestors up to
// the root are such controls too, listed children before their parent; the first modal control
// in that list is the last one that counts.

#include "QelEngine/Common/InputEvent.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qel {

class Actor;
class Control;
struct Vector2;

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
    // Clears the focus and every pointer slot that holds the control; a routing walk under way
    // passes over it.
    void ForgetControl(const Control* control);

    void SetRoot(Actor* root) { m_root = root; }
    Actor* GetRoot() const { return m_root; }
    bool GetFocusFollowsPointer() const { return m_focusFollowsPointer; }
    void SetFocusFollowsPointer(bool follows) { m_focusFollowsPointer = follows; }
    // While above 0 no input event is routed (a button's press animation). What is typed on the
    // keyboard from the press on is held back, through the update in which the press ends (where
    // the button's click opens its screen) and the frame after it, until a whole update has gone
    // by without the suspension; then it is routed in the order typed.
    int32_t GetInputSuspension() const { return m_inputSuspension; }
    void SetInputSuspension(int32_t milliseconds);

    // Once a frame before the root scene advances: counts the input suspension down, lets held
    // keys go at the next routing once an update has begun without suspension, and drops a focus
    // that is no longer a focusable candidate.
    void Update(int32_t milliseconds);
    // Once a frame after the input system gathered its events: routes the keys held back by an
    // input suspension and then the frame's events, in the order they arrived (a key typed just
    // after a click in the same frame comes after the click, whatever device the input system
    // gathered first).
    void ProcessEvents();

    // The process-wide counter that numbers focus changes.
    static int32_t GetFocusStampCounter() { return s_focusStampCounter; }

private:
    using Candidates = std::vector<Control*>;
    class WalkGuard;

    // Handles the event, or holds it back (the keyboard's) or drops it (any other) while input is
    // suspended.
    void Route(const InputEvent& event);
    void HandleEvent(const InputEvent& event);
    void HandleNavigation(Candidates& candidates, const InputEvent& event);
    void CollectControls(Candidates& candidates) const;
    static void CollectControl(Candidates& candidates, Actor* actor);

    // The end of the counted part: just past the first modal control, or the whole list.
    static size_t CountedEnd(const Candidates& candidates);
    static int IndexOf(const Candidates& candidates, const Control* control);
    static Control* FindDefaultFocus(const Candidates& candidates);
    static Control* FindNextFocus(const Candidates& candidates, const Control* current, bool forward);
    // The index of the first counted candidate that can take the focus and is hit, or -1.
    static int FindControlAt(const Candidates& candidates, const Vector2& point);
    static bool ContainsFocusable(const Candidates& candidates, const Control* control);

    Actor* m_root = nullptr;
    std::array<Control*, PointerCount> m_pointerControls{};
    Control* m_focus = nullptr;
    bool m_focusFollowsPointer = true;
    int32_t m_inputSuspension = 0;
    // The keyboard's events (keys pressed, repeated and let go, characters typed) while input was
    // suspended, at most MaxHeldKeys of them (a press animation lasts a moment; a skin whose press
    // lasts long does not make the list grow without end).
    static constexpr size_t MaxHeldKeys = 256;
    std::vector<InputEvent> m_heldKeys;
    // From a suspension's start until the held keys go: the keyboard's events are held back.
    bool m_holdingKeys = false;
    bool m_heldKeysDue = false;
    // The candidate lists being walked: the controls' callbacks may delete controls, which then
    // leave these lists as null entries.
    std::vector<Candidates*> m_walks;

    static int32_t s_focusStampCounter;
};

} // namespace Qel
