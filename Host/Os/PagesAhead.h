#pragma once
// A helper thread that brings ranges of committed memory into memory before they are first written,
// so that the writer does not take their page faults itself. Ask is made for a heap's commits,
// which happen under the heap's lock: it neither allocates nor takes a lock nor waits, and when the
// helper is behind by more than a handful of ranges it declines (the writer then faults the pages
// in as it would without helper). Pages are brought in by the system (BringInPagesPiecewise):
// nothing of them is read or written from this process, so the asker may write into a range while
// it comes in, and a range no longer mapped is an answer, not a fault.

#include "Host/Os/VirtualMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace Host::Os {

class PagesAhead {
public:
    PagesAhead() = default;
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;
    // Stops the helper once it has handled what was asked.
    ~PagesAhead();

    // Starts the helper thread (allocates: not under a lock an allocation takes). False when no
    // thread could be had or the system cannot bring pages in; true when running already.
    bool Start();
    // Hands [address, address + size) to the helper; false when it is not running, cannot bring
    // pages in or is still busy with every range it can hold.
    bool Ask(const void* address, size_t size);
    // Waits until the helper has handled every range asked so far; bytes brought in so far.
    size_t Settle();
    bool Running() const { return m_running; }
    // False once the system has said it cannot bring pages in: asks are then declined.
    bool Able() const { return !m_unable.load(std::memory_order_relaxed); }

private:
    static void* Helper(void* self);
    void Run();

    static constexpr uint32_t Slots = 16;
    struct Range {
        uintptr_t begin;
        uintptr_t end;
    };
    Range m_ranges[Slots] = {};
    std::atomic<uint32_t> m_asked{0};   // ranges handed over, written by askers only
    std::atomic<uint32_t> m_handled{0}; // ranges done, written by the helper only
    std::atomic<uint32_t> m_wake{0};    // moved by every ask and by the stop: what the helper waits on
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unable{false};
    std::atomic<size_t> m_broughtIn{0};
    // A thread of the system's own: its start allocates nothing through the program's operator new,
    // which would leave a block of the engine's heap out for as long as the helper lives.
    pthread_t m_helper{};
    bool m_running = false;
};

} // namespace Host::Os
