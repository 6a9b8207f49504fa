#pragma once
// The pages the C library's main heap grows by, brought into memory off the drawing thread. Kept
// steady (SystemHeap.h), the heap grows seldom and by SteadyHeapGrowth more than asked, but each
// page of what it grows by comes into memory only at its first write, which is most often the GL
// driver's in the middle of a frame: on a virtual machine about as costly as the writing, and a few
// hundred of them make a frame a millisecond longer. Follow, called once a frame, sees whether the
// heap's end has moved past what it followed and hands the new range to a helper thread of its own
// (PagesAhead: nothing read or written from this process, so a heap that shrinks meanwhile is an
// answer, not a fault). A heap that shrinks is followed again from its lower end.

#include "Host/Os/PagesAhead.h"

#include <cstddef>
#include <cstdint>

namespace Host::Os {

// Where the main heap ends now; null when the system cannot say.
const void* SystemHeapEnd();

class SystemHeapGrowth {
public:
    // Follows the heap from the given end (its end now unless told).
    explicit SystemHeapGrowth(const void* followedFrom = SystemHeapEnd());
    SystemHeapGrowth(const SystemHeapGrowth&) = delete;
    SystemHeapGrowth& operator=(const SystemHeapGrowth&) = delete;
    // The helper finishes what it was handed before it stops.
    ~SystemHeapGrowth() = default;

    // Hands the helper what the heap grew by since the last range it took, starting the helper at
    // the first growth, unless it is behind with every range it can hold or no thread can be had
    // (the next call hands that growth over with what comes after), or the system cannot bring
    // pages in. Otherwise only a look at the heap's end.
    void Follow();
    // Waits for the helper's work; bytes it has brought in so far.
    size_t Settle() { return m_helper.Settle(); }
    // False once the system has said it cannot bring pages in: Follow then does nothing.
    bool Able() const { return m_helper.Able(); }

private:
    uintptr_t m_followedTo = 0;
    PagesAhead m_helper;
};

} // namespace Host::Os
