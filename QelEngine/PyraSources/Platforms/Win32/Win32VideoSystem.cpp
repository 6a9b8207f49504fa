/*
 * Lists the host's displays and their modes, and applies or restores modes on them.
 * EnumerateDevices makes a device for each display, and the device's constructor fills in its
 * modes. The display's index in the host's list ties them together and is what the host is given
 * later.
 */
#include "QelEngine/PyraSources/Platforms/Win32/Win32VideoSystem.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include "Host/Os/Displays.h"

namespace Qel {

bool Win32VideoMode::Apply()
{
    return Host::Os::ApplyDisplayMode(m_display, {width, height, bitsPerPixel, refreshRate});
}

Win32VideoDevice::Win32VideoDevice(std::string name, int display, float physicalAspect)
    : m_name(std::move(name)), m_display(display)
{
    const std::vector<Host::Os::Display> displays = Host::Os::Displays();
    if (display < 0 || display >= static_cast<int>(displays.size()))
        return;
    const Host::Os::DisplayMode current = Host::Os::CurrentDisplayMode(display);
    for (const Host::Os::DisplayMode& m : displays[display].modes) {
        if (m.bitsPerPixel <= 14)
            continue; // 8-bit and 4-bit modes are not offered
        // The shape of one pixel: 1280 x 1024 (1.25) on a 1.6 wide display gives 1.28. An unknown
        // physical size arrives as 0 and counts as square pixels.
        const float aspect = physicalAspect > 0.0f ? physicalAspect / (float(m.width) / float(m.height)) : 1.0f;
        AddMode(std::make_unique<Win32VideoMode>(display, m.width, m.height, m.bitsPerPixel, m.refreshRate, aspect));
        // Skipped modes shift the numbering, so the index is that of the mode just added.
        if (m == current)
            SetCurrentIndexQuietly(static_cast<int>(GetModes().size()) - 1);
    }
}

void Win32VideoDevice::RestoreDesktopMode()
{
    // Restored first, so that the mode read back is the desktop's.
    Host::Os::RestoreDisplayMode(m_display);
    const Host::Os::DisplayMode m = Host::Os::CurrentDisplayMode(m_display);
    if (GetModes().empty())
        return;
    SetCurrentMode(FindBestMode(m.width, m.height, m.bitsPerPixel, m.refreshRate), false);
}

void Win32VideoSystem::EnumerateDevices()
{
    const std::vector<Host::Os::Display> displays = Host::Os::Displays();
    for (size_t i = 0; i < displays.size(); ++i) {
        const Host::Os::Display& d = displays[i];
        const float aspect = (d.widthMm > 0 && d.heightMm > 0) ? float(d.widthMm) / float(d.heightMm) : 0.0f;
        AddDevice(std::make_unique<Win32VideoDevice>(d.name, static_cast<int>(i), aspect));
        Trace(Sprintf("Found video device %s\n", d.name.c_str()));
    }
}

} // namespace Qel
