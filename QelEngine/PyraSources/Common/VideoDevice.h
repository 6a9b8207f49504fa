#pragma once
// A display device (one per monitor) and its display modes.

#include "QelEngine/PyraSources/Common/VideoMode.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel {

class VideoDevice {
public:
    VideoDevice() = default;
    virtual ~VideoDevice() = default;
    VideoDevice(const VideoDevice&) = delete;
    VideoDevice& operator=(const VideoDevice&) = delete;

    // Returns the display to the mode the desktop runs in.
    virtual void RestoreDesktopMode() {}

    // The index of the mode closest to the wish: width dominates height, height dominates colour
    // depth, colour depth dominates refresh rate (0 counts as 60 Hz). 0 when nothing scores.
    int FindBestMode(int width, int height, int bitsPerPixel, int refreshRate) const;

    // Makes a mode current and applies it (unless it is current already and force is false). An
    // index out of range is fatal. When the platform refuses the mode the previous one stays
    // current. Returns the current index.
    int SetCurrentMode(int index, bool force);

    VideoMode* GetCurrentMode() const;
    int GetCurrentModeIndex() const { return m_current; }

    // "%dx%d" of the distinct sizes of at least minWidth x minHeight, by width then height.
    std::vector<std::string> GetResolutionNames(int minWidth, int minHeight) const;

    void AddMode(std::unique_ptr<VideoMode> mode) { m_modes.push_back(std::move(mode)); }
    const std::vector<std::unique_ptr<VideoMode>>& GetModes() const { return m_modes; }

protected:
    // Marks a mode as the one in force without applying it (when the platform reports it).
    void SetCurrentIndexQuietly(int index) { m_current = index; }

private:
    std::vector<std::unique_ptr<VideoMode>> m_modes;
    int m_current = 0;
};

} // namespace Qel
