/*
 * Passes address ranges to one helper thread through a ring of slots, with atomic counters in
 * place of a lock. Ask fills a slot and then raises m_asked; Run handles slots in order and raises
 * m_handled, which frees the slot and wakes Settle. The counters run on and wrap, so their
 * difference counts, not their size. Ask loads and stores m_asked in separate steps, so calls to
 * it must not overlap.
 */
#include "Host/Os/PagesAhead.h"


namespace Host::Os {

PagesAhead::~PagesAhead()
{
    if (!m_running)
        return;
    // Set before the wake count moves, so a helper that sees the new count also sees the stop.
    m_stop.store(true, std::memory_order_release);
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
    ::pthread_join(m_helper, nullptr);
}

bool PagesAhead::Start()
{
    if (m_running)
        return true;
    // Asks the system once whether it can, on a page of its own, before a thread is spent on it.
    if (BringInPages(&m_ranges, sizeof m_ranges) == PagesBroughtIn::Unsupported) {
        m_unable.store(true, std::memory_order_relaxed);
        return false;
    }
    m_running = ::pthread_create(&m_helper, nullptr, &PagesAhead::Helper, this) == 0;
    return m_running;
}

bool PagesAhead::Ask(const void* address, size_t size)
{
    if (!m_running || m_unable.load(std::memory_order_relaxed) || size == 0)
        return false;
    const uint32_t asked = m_asked.load(std::memory_order_relaxed);
    // With 20 asked and 4 handled, all 16 slots are taken; once 5 are handled, slot 20 % 16 = 4 is
    // free again.
    if (asked - m_handled.load(std::memory_order_acquire) >= Slots)
        return false;
    const auto begin = reinterpret_cast<uintptr_t>(address);
    m_ranges[asked % Slots] = {begin, begin + size};
    m_asked.store(asked + 1, std::memory_order_release);
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
    return true;
}

size_t PagesAhead::Settle()
{
    const uint32_t target = m_asked.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t handled = m_handled.load(std::memory_order_acquire);
        // The signed difference survives the wrap: handled 0xFFFFFFFE against target 2 gives -4,
        // so the wait goes on.
        if (static_cast<int32_t>(handled - target) >= 0 || !m_running)
            break;
        m_handled.wait(handled, std::memory_order_acquire);
    }
    return m_broughtIn.load(std::memory_order_relaxed);
}

void* PagesAhead::Helper(void* self)
{
    static_cast<PagesAhead*>(self)->Run();
    return nullptr;
}

void PagesAhead::Run()
{
    uint32_t handled = m_handled.load(std::memory_order_relaxed);
    for (;;) {
        // The wake count is read before the asks: an ask after this read moves it, so the wait
        // below returns at once rather than sleep through it.
        const uint32_t wake = m_wake.load(std::memory_order_acquire);
        if (m_asked.load(std::memory_order_acquire) == handled) {
            // Looked at only when no ask is outstanding, so ranges handed over before the stop are
            // still handled.
            if (m_stop.load(std::memory_order_acquire))
                return;
            m_wake.wait(wake, std::memory_order_acquire);
            continue;
        }
        const Range range = m_ranges[handled % Slots];
        if (!m_unable.load(std::memory_order_relaxed)) {
            const PagesBroughtIn answer =
                BringInPagesPiecewise(reinterpret_cast<void*>(range.begin), range.end - range.begin);
            if (answer == PagesBroughtIn::All)
                m_broughtIn.fetch_add(range.end - range.begin, std::memory_order_relaxed);
            else if (answer == PagesBroughtIn::Unsupported)
                m_unable.store(true, std::memory_order_relaxed);
        }
        // Counts the range whatever the answer was, or Settle would wait on. It follows the update
        // of m_broughtIn, so Settle's total includes this range.
        m_handled.store(++handled, std::memory_order_release);
        m_handled.notify_all();
    }
}

} // namespace Host::Os
