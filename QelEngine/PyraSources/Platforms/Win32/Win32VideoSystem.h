#pragma once
// The video system over the host's displays.

#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"

#include <string>

namespace Qel {

class Win32VideoMode : public VideoMode {
public:
    Win32VideoMode(int display, int width, int height, int bitsPerPixel, int refreshRate, float pixelAspect)
        : VideoMode(width, height, bitsPerPixel, refreshRate, pixelAspect), m_display(display)
    {
    }
    // Records the mode for the display; false when the host refuses it.
    bool Apply() override;

private:
    int m_display;
};

class Win32VideoDevice : public VideoDevice {
public:
    // Lists the display's modes deeper than 14 bits per pixel and recognises the one in force.
    Win32VideoDevice(std::string name, int display, float physicalAspect);

    void RestoreDesktopMode() override;

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
    int m_display;
};

class Win32VideoSystem : public PlatformVideoSystem {
public:
    void EnumerateDevices() override;
    void Shutdown() override {}
};

} // namespace Qel
