/*
 * Two locks share the owner and count bookkeeping of their base class. Mutex wraps a system lock,
 * local or named, and sends the result of each attempt through Take, which records the ownership.
 * FastMutex spins on an atomic word of its own and records the ownership once it has won the word.
 * In both, Unlock first checks that the caller is the owner and updates the bookkeeping before the
 * lock itself is let go.
 */
#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include "QelEngine/Common/Log.h"

#include "Host/Os/Time.h"

namespace Qel::Win32 {

using Host::Os::LockResult;

Mutex::Mutex(const char* name)
{
    if (name && name[0]) {
        m_named = Host::Os::NamedMutex::Open(name);
        if (!m_named)
            QEL_PANIC("Failed to create mutex");
    } else {
        m_local = std::make_unique<Host::Os::RecursiveMutex>(true);
        if (!m_local->IsValid())
            QEL_PANIC("Failed to create mutex");
    }
}

Mutex::~Mutex()
{
    ReleaseBeforeDestruction();
}

bool Mutex::Take(LockResult result)
{
    switch (result) {
    case LockResult::Busy:
        return false;
    case LockResult::Abandoned:
        Warning("previous thread that owned mutex was terminated but did not release the mutex\n");
        m_count = 0; // the dead owner's count goes with it
        break;
    case LockResult::Failed:
        QEL_PANIC("Failed to acquire a mutex");
    case LockResult::Acquired:
        break;
    }
    Acquired();
    return true;
}

void Mutex::Lock()
{
    Take(m_named ? m_named->Lock() : m_local->Lock());
}

bool Mutex::TryLock()
{
    return Take(m_named ? m_named->TryLock() : m_local->TryLock());
}

bool Mutex::Unlock()
{
    if (!OwnedByCaller())
        QEL_PANIC("Mutex is not owned by current thread");
    // Must come before the real unlock: after that another thread may get the lock and write the
    // same fields.
    bool held = Released();
    if (!(m_named ? m_named->Unlock() : m_local->Unlock()))
        QEL_PANIC("Failed to release mutex");
    return held;
}

FastMutex::~FastMutex()
{
    ReleaseBeforeDestruction();
}

bool FastMutex::TryTake()
{
    int expected = 0;
    // Acquire pairs with the release store in Unlock, so the new owner sees what the previous one
    // wrote under the lock.
    return m_word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void FastMutex::Lock()
{
    // A nested lock leaves the word at 1; spinning for it here would wait on the caller itself for
    // good.
    if (OwnedByCaller()) {
        ++m_count;
        return;
    }
    if (!TryTake()) {
        Host::Os::CpuPause();
        if (!TryTake()) {
            Host::Os::SleepMs(0);
            while (!TryTake())
                Host::Os::SleepMs(1);
        }
    }
    Acquired();
}

bool FastMutex::TryLock()
{
    if (OwnedByCaller()) {
        ++m_count;
        return true;
    }
    if (!TryTake())
        return false;
    Acquired();
    return true;
}

bool FastMutex::Unlock()
{
    if (!OwnedByCaller())
        QEL_PANIC("Mutex is not owned by this thread");
    if (Released())
        return true;
    m_word.store(0, std::memory_order_release);
    return false;
}

} // namespace Qel::Win32
