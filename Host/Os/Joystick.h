#pragma once
// Game controllers read as the classic joystick interface: a word of buttons and six axes with
// their ranges.

#include <cstdint>

namespace Host::Os {

// Controller buttons and axes in the host's numbering.
enum class ControllerButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
enum class ControllerAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

// A controller as the host reports it: one bit per ControllerButton; sticks -32768..32767 (y down),
// triggers 0..32767.
struct ControllerReading {
    uint32_t buttons = 0;
    int16_t axes[int(ControllerAxis::Count)] = {};
};

struct JoystickAxis {
    bool present = false;
    int raw = 0;
    int minimum = 0;
    int maximum = 0;
};

// Buttons word: bit 0 A, 1 B, 2 X, 3 Y, 4 left shoulder, 5 right shoulder, 6 back, 7 start.
// Axes: x, y the left stick; z the triggers (left raises it, right lowers it, 32768 at rest);
// u, r the right stick's x and y; v absent.
struct JoystickState {
    uint32_t buttons = 0;
    JoystickAxis x, y, z, u, v, r;
};

JoystickState MapController(const ControllerReading& reading);

// How many joystick numbers the host has (numbers of absent joysticks fail the query).
int JoystickSlotCount();

// The state of joystick number id; false when no controller is connected under that number.
bool QueryJoystick(int id, JoystickState& state);

// While captured, changes of buttons 0..3 of joystick id arrive as JoystickButtons events.
void CaptureJoystick(int id, bool capture);

} // namespace Host::Os
