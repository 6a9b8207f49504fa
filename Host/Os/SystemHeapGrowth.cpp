#include "Host/Os/SystemHeapGrowth.h"

#include <system_error>
#include <unistd.h>

namespace Host::Os {

const void* SystemHeapEnd()
{
    void* end = ::sbrk(0);
    return end == reinterpret_cast<void*>(-1) ? nullptr : end;
}

SystemHeapGrowth::SystemHeapGrowth(const void* followedFrom)
    : m_followedTo(reinterpret_cast<uintptr_t>(followedFrom))
{
}

SystemHeapGrowth::~SystemHeapGrowth()
{
    (void)Settle();
}

void SystemHeapGrowth::Follow()
{
    if (m_unable)
        return;
    const auto end = reinterpret_cast<uintptr_t>(SystemHeapEnd());
    if (!end)
        return;
    if (end <= m_followedTo || !m_followedTo) {
        m_followedTo = end; // shrunk (or not known before): what grows back is followed
        return;
    }
    if (m_work.valid()) {
        if (m_work.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        (void)Settle();
        if (m_unable)
            return;
    }
    const uintptr_t begin = m_followedTo;
    m_followedTo = end;
    try {
        m_work = std::async(std::launch::async, [begin, end] {
            return BringInPagesPiecewise(reinterpret_cast<void*>(begin), end - begin);
        });
        m_working = end - begin;
    } catch (const std::system_error&) {
        m_followedTo = begin; // no thread to be had now: the next call tries again
    }
}

size_t SystemHeapGrowth::Settle()
{
    if (m_work.valid()) {
        const PagesBroughtIn answer = m_work.get();
        if (answer == PagesBroughtIn::All)
            m_broughtIn += m_working;
        m_unable = answer == PagesBroughtIn::Unsupported;
        m_working = 0;
    }
    return m_broughtIn;
}

} // namespace Host::Os
