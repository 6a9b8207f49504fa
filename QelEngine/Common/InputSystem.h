#pragma once
// Owns every input device, updates them once per frame (physical devices first, then the virtual
// devices that translate their events) and gathers their events into one list.

#include "QelEngine/Common/InputDevice.h"
#include "QelEngine/Common/VirtualInputDevice.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {

class InputSystem {
public:
    // The process-wide input system (the platform's), created on first use.
    static InputSystem& Instance();
    static InputSystem* InstanceIfExists();

    virtual void Update(bool dispatch);
    virtual ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Takes ownership; a second device of the same type and index is fatal.
    void AddDevice(InputDevice* device);
    InputDevice* FindDevice(std::string_view typeName, int32_t index) const;
    InputDevice& GetDevice(std::string_view typeName, int32_t index) const;
    bool HasDevice(std::string_view typeName) const;
    const std::vector<std::unique_ptr<InputDevice>>& GetDevices() const { return m_devices; }

    bool IsDeviceTypeEnabled(std::string_view typeName) const;
    void SetDeviceTypeEnabled(std::string_view typeName, bool enabled);

    VirtualInputDevice& GetVirtualDevice(int32_t index) const;
    int GetConnectedVirtualDeviceCount() const;
    // Creates the four virtual devices and enables exactly one: the first connected, else index 0.
    void CreateVirtualDevices();

    // Every physical device's events, then the virtual devices', each numbered by its arrival.
    const std::vector<InputEvent>& GetEvents() const { return m_events; }
    bool GetDevicesChanged() const { return m_devicesChanged; }

protected:
    InputSystem() = default;
    void SetDevicesChanged(bool changed) { m_devicesChanged = changed; }
    // The next arrival number: one for each message the host reports, one for each update.
    uint64_t NumberArrival() { return ++m_arrivals; }
    // Deletes every device (virtual ones first).
    void DeleteDevices();

private:
    std::vector<std::unique_ptr<InputDevice>> m_devices;
    std::array<std::unique_ptr<VirtualInputDevice>, 4> m_virtualDevices;
    std::map<std::string, bool, std::less<>> m_enabledTypes;
    bool m_devicesChanged = false;
    uint64_t m_arrivals = 0;
    std::vector<InputEvent> m_events;
};

} // namespace Qel
