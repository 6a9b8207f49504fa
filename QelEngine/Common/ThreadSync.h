#pragma once
// Recursive locks with an owner check. Every successful Lock or TryLock records the calling
// thread as owner and counts up; Unlock by any other thread is a panic; the lock is free again
// after as many Unlocks as Locks.

#include "Host/Os/Thread.h"

#include <atomic>
#include <cstdint>

namespace Qel {

using ThreadId = Host::Os::ThreadId;

namespace Detail {

class ThreadSync {
public:
    ThreadSync() = default;
    virtual ~ThreadSync() = default;
    ThreadSync(const ThreadSync&) = delete;
    ThreadSync& operator=(const ThreadSync&) = delete;

    virtual void Lock() = 0;
    // True when the caller now holds the lock (also when it held it already).
    virtual bool TryLock() = 0;
    // True while the caller still holds the lock.
    virtual bool Unlock() = 0;

    // The id of the owner thread, 0 when free.
    ThreadId GetOwner() const { return m_owner.load(std::memory_order_relaxed); }
    int GetRecursionCount() const { return m_count; }

protected:
    bool OwnedByCaller() const { return GetOwner() == Host::Os::CurrentThreadId(); }
    void Acquired()
    {
        m_owner.store(Host::Os::CurrentThreadId(), std::memory_order_relaxed);
        ++m_count;
    }
    // Counts one release down; true while the lock is still held. Clears the owner at 0.
    bool Released()
    {
        if (--m_count > 0)
            return true;
        m_owner.store(0, std::memory_order_relaxed);
        return false;
    }
    // Destructors call this first: a lock held by another thread is waited for, one held by the
    // caller is released completely.
    void ReleaseBeforeDestruction()
    {
        if (OwnedByCaller()) {
            while (Unlock()) {
            }
        } else if (GetOwner() != 0) {
            Lock();
            Unlock();
        }
    }

    std::atomic<ThreadId> m_owner{0};
    int m_count = 0;
};

} // namespace Detail

class Mutex : public Detail::ThreadSync {
};

class CriticalSection : public Detail::ThreadSync {
};

// Holds a lock for a scope.
class LockGuard {
public:
    explicit LockGuard(Detail::ThreadSync& lock) : m_lock(lock) { m_lock.Lock(); }
    ~LockGuard() { m_lock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Detail::ThreadSync& m_lock;
};

} // namespace Qel
