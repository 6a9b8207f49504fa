#pragma once
// The record every key press, click, wheel notch, joystick change and typed character becomes.

#include <cstdint>
#include <string>
#include <string_view>

namespace Qel {

class VirtualInputDevice;

enum InputEventType : int32_t {
    ButtonPressed = 1,
    ButtonReleased = 2,
    ButtonRepeated = 3, // a held key auto-repeats (keyboard only)
    Character = 4,      // a character was typed (keyboard only)
    AxisMoved = 5,      // an axis changed by at least 0.001
};

class InputEvent {
public:
    InputEvent() = default;
    // A ButtonPressed event stores the integer 1 in the value slot.
    InputEvent(int32_t type, std::string deviceType, int32_t deviceIndex, std::string component);

    // The new value of an AxisMoved event.
    void SetValue(float value);
    float GetValue() const;
    // The 16-bit code of a Character event (low half of the value slot).
    void SetCharacter(uint16_t code);
    // The code when this is a Character event, else 0.
    uint16_t GetCharacter() const;

    bool IsCharacter(std::string_view deviceType) const;
    bool IsButtonPressed(std::string_view deviceType, std::string_view button) const;
    bool IsButtonReleased(std::string_view deviceType, std::string_view button) const;
    bool IsButtonPressedOrRepeated(std::string_view deviceType, std::string_view button) const;
    bool IsAxisMoved(std::string_view deviceType, std::string_view axis1, std::string_view axis2) const;
    bool IsVirtualButtonPressed(std::string_view action) const;
    bool IsVirtualButtonReleased(std::string_view action) const;
    bool IsVirtualButtonPressedOrRepeated(std::string_view action) const;
    bool IsVirtualAxisMoved(std::string_view axis1, std::string_view axis2) const;
    // The input system's virtual device of the event's index for a "VIRTUAL" event, else null.
    VirtualInputDevice* GetVirtualDevice() const;

    int32_t type = 0;
    std::string deviceType;
    int32_t deviceIndex = 0;
    std::string component;
    uint32_t value = 0; // raw slot: a float's bits, or a character code in the low half
    // When the input system took the event in: the host's messages are numbered as they come and
    // a frame's update after them, so that the events of several devices in one frame can be put
    // back in the order they happened. A device's event and its virtual copies share the number;
    // 0 until the input system numbers it.
    uint64_t arrival = 0;
};

} // namespace Qel
