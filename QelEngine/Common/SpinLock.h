#pragma once
// The byte spin lock of the engine's internals (log, memory manager, thread list, slot manager),
// which cannot use the lock classes because those depend on them.

#include "Host/Os/Time.h"

#include <atomic>
#include <cstdint>

namespace Qel {

using SpinLockByte = std::atomic<uint8_t>;

// Takes the lock: one attempt, a processor pause and a second attempt, a yield and a third
// attempt, then 1 ms sleeps between attempts until it is free. Not recursive.
inline void SpinLockAcquire(SpinLockByte& lock)
{
    auto tryTake = [&lock] {
        uint8_t expected = 0;
        return lock.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    };
    if (tryTake())
        return;
    Host::Os::CpuPause();
    if (tryTake())
        return;
    Host::Os::SleepMs(0);
    while (!tryTake())
        Host::Os::SleepMs(1);
}

inline void SpinLockRelease(SpinLockByte& lock)
{
    lock.store(0, std::memory_order_release);
}

// Holds a byte spin lock for a scope.
class SpinLockGuard {
public:
    explicit SpinLockGuard(SpinLockByte& lock) : m_lock(lock) { SpinLockAcquire(m_lock); }
    ~SpinLockGuard() { SpinLockRelease(m_lock); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    SpinLockByte& m_lock;
};

} // namespace Qel
