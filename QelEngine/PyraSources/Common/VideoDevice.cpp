/*
 * Holds a display's modes and picks, applies and lists them. FindBestMode turns a wish into an
 * index, which SetCurrentMode applies and records. The index is only meaningful for the current
 * order of m_modes.
 */
#include "QelEngine/PyraSources/Common/VideoDevice.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace Qel {

int VideoDevice::FindBestMode(int width, int height, int bitsPerPixel, int refreshRate) const
{
    if (refreshRate == 0)
        refreshRate = 60;
    int best = 0;
    int64_t bestScore = 0;
    for (size_t i = 0; i < m_modes.size(); ++i) {
        const VideoMode& m = *m_modes[i];
        // One pixel of width costs 10000, one of height 1000, a different depth 500 and one hertz
        // 1. For a wish of 1920 x 1080, a 1920 x 1200 mode loses 120000 and a 1680 x 1080 mode
        // 2400000.
        int64_t score = ((100000 - std::llabs(int64_t(width) - m.width)) * 10 - std::llabs(int64_t(height) - m.height)) * 1000;
        if (bitsPerPixel != m.bitsPerPixel)
            score -= 500;
        score -= std::llabs(int64_t(refreshRate) - m.refreshRate);
        // On a tie the earlier mode stays. An empty list also gives 0.
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int VideoDevice::SetCurrentMode(int index, bool force)
{
    const int count = static_cast<int>(m_modes.size());
    // With no modes every index is out of range, 0 included.
    if (index < 0 || index >= count)
        Panic("PyraSources\\Common\\VideoDevice", __LINE__,
              Sprintf("Video System: vidMode %d out of range [0,%d]!", index, count - 1));
    if (!force && index == m_current)
        return m_current;
    std::string name;
    m_modes[index]->GetName(name);
    Trace(Sprintf("Video System: Setting current display mode #%d: %s\n", index, name.c_str()));
    if (!m_modes[index]->Apply()) {
        Warning(Sprintf("Video System: display mode #%d: %s was refused\n", index, name.c_str()));
        return m_current;
    }
    m_current = index;
    return m_current;
}

VideoMode* VideoDevice::GetCurrentMode() const
{
    // Null when there are no modes, as m_current starts at 0.
    if (m_current < 0 || m_current >= static_cast<int>(m_modes.size()))
        return nullptr;
    return m_modes[m_current].get();
}

std::vector<std::string> VideoDevice::GetResolutionNames(int minWidth, int minHeight) const
{
    std::vector<std::pair<int, int>> sizes;
    for (const auto& m : m_modes) {
        // Compared as unsigned, so a negative minimum becomes huge and excludes ordinary sizes.
        if (static_cast<unsigned>(m->width) >= static_cast<unsigned>(minWidth) &&
            static_cast<unsigned>(m->height) >= static_cast<unsigned>(minHeight))
            sizes.emplace_back(m->width, m->height);
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Modes differing just
    // in depth or refresh rate merge here.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<std::string> names;
    names.reserve(sizes.size());
    for (const auto& [w, h] : sizes)
        names.push_back(Sprintf("%dx%d", w, h));
    return names;
}

} // namespace Qel
