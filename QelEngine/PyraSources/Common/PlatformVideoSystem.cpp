/*
 * Looks up display devices by index and passes mode queries and desktop restoring on to them; the
 * platform's implementation is chosen at the end.
 */
#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"

#include "QelEngine/PyraSources/Platforms/Win32/Win32VideoSystem.h"

namespace Qel {

VideoMode* PlatformVideoSystem::GetCurrentMode(int deviceIndex) const
{
    const VideoDevice* device = GetDevice(deviceIndex);
    return device ? device->GetCurrentMode() : nullptr;
}

void PlatformVideoSystem::RestoreDesktopModes()
{
    for (const auto& device : m_devices)
        device->RestoreDesktopMode();
}

VideoDevice* PlatformVideoSystem::GetDevice(int index) const
{
    // Negative and too large indices give null, which GetCurrentMode checks before using the
    // device.
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return nullptr;
    return m_devices[index].get();
}

PlatformVideoSystem* VideoSubsystem::CreateInstance()
{
    return new Win32VideoSystem;
}

} // namespace Qel
