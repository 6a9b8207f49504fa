#pragma once
// The joystick: a game controller read as six axes (0..1, centre 0.5) and eight buttons.

#include "QelEngine/Platforms/Win32/Win32InputDevice.h"

namespace Qel::Win32 {

class Joystick : public InputDevice {
public:
    Joystick();

    bool IsConnected() const override { return m_connected; }
    void Update(bool dispatch) override;
    bool HandleMessage(const Host::Os::Event& event) override;

    int GetJoystickId() const { return m_joystickId; }

private:
    // Changes a button and queues its press or release when its state changed.
    void Change(const char* name, bool down);

    int m_joystickId = 0;
    bool m_connected = false;
};

} // namespace Qel::Win32
