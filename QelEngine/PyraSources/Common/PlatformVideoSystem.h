#pragma once
// The video system: the display devices and their modes.

#include "QelEngine/PyraSources/Common/PyraCommon.h"
#include "QelEngine/PyraSources/Common/VideoDevice.h"

#include <memory>
#include <vector>

namespace Qel {

class PlatformVideoSystem {
public:
    PlatformVideoSystem() = default;
    virtual ~PlatformVideoSystem() = default;
    PlatformVideoSystem(const PlatformVideoSystem&) = delete;
    PlatformVideoSystem& operator=(const PlatformVideoSystem&) = delete;

    // Lists the display devices (once, at start).
    virtual void EnumerateDevices() = 0;
    virtual void Shutdown() = 0;

    // The current mode of a device; null for a device that does not exist.
    VideoMode* GetCurrentMode(int deviceIndex) const;
    // RestoreDesktopMode on every device.
    void RestoreDesktopModes();

    VideoDevice* GetDevice(int index) const;
    int GetDeviceCount() const { return static_cast<int>(m_devices.size()); }
    void AddDevice(std::unique_ptr<VideoDevice> device) { m_devices.push_back(std::move(device)); }

private:
    std::vector<std::unique_ptr<VideoDevice>> m_devices;
};

// Holds the video system; makes the platform's one.
class VideoSubsystem : public SubsystemBase<PlatformVideoSystem> {
public:
    PlatformVideoSystem* CreateInstance() override;
};

} // namespace Qel
