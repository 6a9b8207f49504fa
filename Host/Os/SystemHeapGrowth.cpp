/*
 * Compares the program break with the last address handed over and queues the difference with the
 * helper.
 */
#include "Host/Os/SystemHeapGrowth.h"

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

void SystemHeapGrowth::Follow()
{
    if (!m_helper.Able())
        return;
    const auto end = reinterpret_cast<uintptr_t>(SystemHeapEnd());
    if (!end)
        return;
    if (end <= m_followedTo || !m_followedTo) {
        m_followedTo = end; // shrunk (or not known before): what grows back is followed
        return;
    }
    // With the mark at 0x1000000 and the end at 0x2100000, this asks for 0x1100000 bytes starting
    // at the mark.
    if (!m_helper.Start() || !m_helper.Ask(reinterpret_cast<const void*>(m_followedTo), end - m_followedTo))
        return;
    m_followedTo = end;
}

} // namespace Host::Os
