/*
 * Owns the physical devices and four virtual slots, and rebuilds one event list from them at each
 * Update. The virtual slots stay null until CreateVirtualDevices runs; the loops here pass over
 * null slots, but GetVirtualDevice asserts. Whether a device is enabled is remembered per type,
 * apart from the devices, so a type can be switched on before its first device is added.
 */
#include "QelEngine/Common/InputSystem.h"

#include "QelEngine/Common/CoreUtils.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"

namespace Qel {

namespace {
using InputSingleton = SubSystemSingleton<InputSystem, Win32::InputSystem>;
}

InputSystem& InputSystem::Instance()
{
    return InputSingleton::Instance();
}

InputSystem* InputSystem::InstanceIfExists()
{
    return InputSingleton::InstanceIfExists();
}

InputSystem::~InputSystem()
{
    // Harmless if a derived class has already deleted the devices: both containers are then empty.
    DeleteDevices();
}

void InputSystem::DeleteDevices()
{
    // The virtual devices translate the physical ones' events, so they go while those still exist.
    for (auto& v : m_virtualDevices)
        v.reset();
    m_devices.clear();
}

void InputSystem::AddDevice(InputDevice* device)
{
    QEL_ASSERT(device);
    std::unique_ptr<InputDevice> owned(device);
    if (FindDevice(owned->GetTypeName(), owned->GetIndex()))
        QEL_PANIC("Qel::InputSystem.AddDevice(): physical device of this type and with this index is already registered");
    // The new device takes the state last set for its type, whatever it was set to before.
    owned->SetEnabled(IsDeviceTypeEnabled(owned->GetTypeName()));
    m_devices.push_back(std::move(owned));
}

InputDevice* InputSystem::FindDevice(std::string_view typeName, int32_t index) const
{
    for (const auto& d : m_devices) {
        if (d->GetIndex() == index && d->GetTypeName() == typeName)
            return d.get();
    }
    return nullptr;
}

InputDevice& InputSystem::GetDevice(std::string_view typeName, int32_t index) const
{
    InputDevice* device = FindDevice(typeName, index);
    QEL_ASSERT(device);
    return *device;
}

bool InputSystem::HasDevice(std::string_view typeName) const
{
    for (const auto& d : m_devices) {
        if (d->GetTypeName() == typeName)
            return true;
    }
    return false;
}

bool InputSystem::IsDeviceTypeEnabled(std::string_view typeName) const
{
    QEL_ASSERT(!typeName.empty());
    auto it = m_enabledTypes.find(typeName);
    // A type that was never set counts as disabled.
    return it != m_enabledTypes.end() && it->second;
}

void InputSystem::SetDeviceTypeEnabled(std::string_view typeName, bool enabled)
{
    QEL_ASSERT(!typeName.empty());
    // Stored as well as applied, so that devices added later pick it up in AddDevice.
    m_enabledTypes[std::string(typeName)] = enabled;
    for (const auto& d : m_devices) {
        if (d->GetTypeName() == typeName)
            d->SetEnabled(enabled);
    }
}

VirtualInputDevice& InputSystem::GetVirtualDevice(int32_t index) const
{
    QEL_ASSERT(index >= 0 && index < 4);
    QEL_ASSERT(m_virtualDevices[index]);
    return *m_virtualDevices[index];
}

int InputSystem::GetConnectedVirtualDeviceCount() const
{
    int count = 0;
    for (const auto& v : m_virtualDevices) {
        // Active means enabled as well as connected, so a connected device that was left disabled
        // is not counted.
        if (v && v->IsActive())
            ++count;
    }
    return count;
}

void InputSystem::CreateVirtualDevices()
{
    for (int i = 0; i < 4; ++i)
        m_virtualDevices[i] = std::make_unique<VirtualInputDevice>(i, this);
    for (auto& v : m_virtualDevices) {
        if (v->IsConnected()) {
            // Stopping at the first match leaves the others at their initial disabled state.
            v->SetEnabled(true);
            return;
        }
    }
    // Reached when none is connected. Device 0 is then enabled but not active until it connects,
    // so the connected count is still 0.
    m_virtualDevices[0]->SetEnabled(true);
}

void InputSystem::Update(bool dispatch)
{
    // The list that GetEvents refers to is emptied here, so callers must copy what they need
    // beyond the next update.
    m_events.clear();
    // What the devices make at their update comes after every message taken in before it.
    const uint64_t arrival = NumberArrival();
    for (const auto& d : m_devices) {
        d->Update(dispatch);
        // Numbering has to come before the copy below, since m_events holds copies. If the last
        // message took number 6, unnumbered events of this update get 7.
        d->NumberEvents(arrival);
        const auto& events = d->GetEvents();
        m_events.insert(m_events.end(), events.begin(), events.end());
    }
    // This loop must follow the physical one, whose events of this frame the virtual devices
    // translate. A virtual copy that brings its source's number keeps it, as NumberEvents only
    // fills zeros.
    for (const auto& v : m_virtualDevices) {
        if (!v)
            continue;
        v->Update(dispatch);
        v->NumberEvents(arrival);
        const auto& events = v->GetEvents();
        m_events.insert(m_events.end(), events.begin(), events.end());
    }
}

} // namespace Qel
