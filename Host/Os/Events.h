#pragma once
// The event pump: everything the windows, keyboard, mouse and controllers report, in arrival order.

#include <cstdint>

namespace Host::Os {

enum class EventType {
    None,
    Quit,            // the session asks the program to end
    CloseRequested,  // the user asked to close the window
    Activated,       // the window got the keyboard
    Deactivated,     // the window lost it (every held key and button was released just before)
    Moved,           // x, y: new position of the drawing area
    MoveEnded,       // a move or resize is over
    KeyDown,         // key (virtual-key number), repeat
    KeyUp,           // key
    Character,       // character: one UTF-16 unit of typed text
    MouseDown,       // button, x, y (back-buffer pixels), doubleClick
    MouseUp,         // button, x, y
    MouseMove,       // x, y
    MouseWheel,      // wheel: notches, positive away from the user (never 0)
    JoystickButtons, // joystick, buttons (bits 0..3 held) of a captured joystick
    JoystickAdded,   // joystick
    JoystickRemoved, // joystick
    Minimized,       // the window was minimised (every held key and button was released just before)
    Restored,        // it came back from being minimised
};

enum class MouseButton { None, Left, Middle, Right, X1, X2 };

struct Event {
    EventType type = EventType::None;
    uint32_t window = 0;   // identifier of the window concerned (Window::Id), 0 for none
    int key = 0;
    bool repeat = false;
    char16_t character = 0;
    MouseButton button = MouseButton::None;
    bool doubleClick = false;
    int x = 0;
    int y = 0;
    int wheel = 0;
    int joystick = 0;
    uint32_t buttons = 0;
};

// Takes the next event; false when none is waiting. Never blocks.
bool Poll(Event& event);

// Waits until an event is waiting or timeoutMs milliseconds have passed; true when one is waiting
// (it stays queued for Poll).
bool WaitForEvent(int timeoutMs);

// Drops every waiting event and forgets which keys and buttons are held.
void DiscardEvents();

} // namespace Host::Os
