#pragma once
// The pages the C library's main heap grows by, brought into memory off the drawing thread. Kept
// steady (SystemHeap.h), the heap grows seldom and by SteadyHeapGrowth more than asked, but each
// page of what it grows by comes into memory only at its first write, which is most often the GL
// driver's in the middle of a frame: on a virtual machine about as costly as the writing, and a few
// hundred of them make a frame a millisecond longer. Follow, called once a frame, sees whether the
// heap's end has moved past what it followed and has a helper thread bring the new range in
// (BringInPages: nothing read or written from this process, so a heap that shrinks meanwhile is an
// answer, not a fault). A heap that shrinks is followed again from its lower end.

#include "Host/Os/VirtualMemory.h"

#include <cstddef>
#include <cstdint>
#include <future>

namespace Host::Os {

// Where the main heap ends now; null when the system cannot say.
const void* SystemHeapEnd();

class SystemHeapGrowth {
public:
    // Follows the heap from the given end (its end now unless told).
    explicit SystemHeapGrowth(const void* followedFrom = SystemHeapEnd());
    SystemHeapGrowth(const SystemHeapGrowth&) = delete;
    SystemHeapGrowth& operator=(const SystemHeapGrowth&) = delete;
    // Waits for the helper's work.
    ~SystemHeapGrowth();

    // Starts the helper on what the heap grew by since the last start, unless it is still at work
    // (the next call takes that growth too) or the system cannot bring pages in. Otherwise only a
    // look at the heap's end.
    void Follow();
    // Waits for the helper's work; bytes it has brought in so far.
    size_t Settle();
    // False once the system has said it cannot bring pages in: Follow then does nothing.
    bool Able() const { return !m_unable; }

private:
    uintptr_t m_followedTo = 0;
    bool m_unable = false;
    size_t m_broughtIn = 0;
    std::future<PagesBroughtIn> m_work;
    size_t m_working = 0; // bytes of the range m_work brings in
};

} // namespace Host::Os
