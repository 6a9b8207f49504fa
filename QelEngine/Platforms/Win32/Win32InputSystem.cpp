/*
 * Owns the set-up of the input devices and passes host events to them until one consumes the
 * event. Activation events only set m_active, which Update later uses to confine the pointer and
 * to drive the base update.
 */
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"

#include "QelEngine/Platforms/Win32/Win32Joystick.h"
#include "QelEngine/Platforms/Win32/Win32Keyboard.h"
#include "QelEngine/Platforms/Win32/Win32Mouse.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include "Host/Os/Window.h"

namespace Qel::Win32 {

InputSystem::InputSystem()
{
    // The pointer needs no registration on this host: its events come through the pump.
    CreateDefaultDevices();
    CreateVirtualDevices();
    SetDeviceTypeEnabled("KEYBOARD", true);
    SetDeviceTypeEnabled("MOUSE", true);
    AddDevice(new Joystick);
}

void InputSystem::CreateDefaultDevices()
{
    if (!HasDevice("MOUSE")) {
        AddDevice(new Mouse(this));
        SetDevicesChanged(true);
    }
    if (!HasDevice("KEYBOARD")) {
        AddDevice(new Keyboard);
        SetDevicesChanged(true);
    }
}

bool InputSystem::HandleMessage(const Host::Os::Event& event)
{
    using Host::Os::EventType;
    if (event.type == EventType::Activated || event.type == EventType::Deactivated) {
        m_active = event.type == EventType::Activated;
        return false;
    }
    // Taken once per event, so all input events the devices make from it share one arrival number.
    const uint64_t arrival = NumberArrival();
    for (const auto& device : GetDevices()) {
        // Devices not derived from this platform's InputDevice give null and are passed over.
        auto* own = dynamic_cast<InputDevice*>(device.get());
        if (own && own->TakeMessage(event, arrival))
            return true;
    }
    return false;
}

void InputSystem::Update(bool /*dispatch*/)
{
    // Cleared before CreateDefaultDevices, which sets it again when it has to add a mouse or
    // keyboard; the reverse order would lose that change.
    SetDevicesChanged(false);
    GameRenderWindow* window = GameRenderWindowSubsystem::GetIfExists();
    if (window && window->GetHandle())
        window->GetHandle()->ConfineCursor(m_active && GetConnectedVirtualDeviceCount() > 1);
    CreateDefaultDevices();
    Qel::InputSystem::Update(m_active);
}

} // namespace Qel::Win32
