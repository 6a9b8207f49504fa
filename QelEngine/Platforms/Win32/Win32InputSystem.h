#pragma once
// The input system fed by the host's event pump: the keyboard, the mouse and the joystick, the
// application-active flag and confining the pointer when several pointers share the window.

#include "QelEngine/Common/InputSystem.h"

#include "Host/Os/Events.h"

namespace Qel::Win32 {

class InputSystem : public Qel::InputSystem {
public:
    void Update(bool dispatch) override;

    // Offers a host event to the devices; true when one consumed it. Activation changes set the
    // active flag and are never consumed.
    bool HandleMessage(const Host::Os::Event& event);

    bool IsActive() const { return m_active; }

protected:
    InputSystem();
    ~InputSystem() override = default;

private:
    // Adds a mouse and a keyboard when they are missing.
    void CreateDefaultDevices();

    bool m_active = true;
};

} // namespace Qel::Win32
