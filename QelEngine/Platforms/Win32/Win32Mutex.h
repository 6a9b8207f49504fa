#pragma once
// The kernel mutex (optionally named, shared with other processes) and the fast spinning mutex.

#include "QelEngine/Common/ThreadSync.h"

#include "Host/Os/Mutex.h"
#include "Host/Os/NamedMutex.h"

#include <atomic>
#include <memory>

namespace Qel::Win32 {

// A mutex of the process, or with a name one that every process of the user opening the same
// name shares. A lock whose owner thread ended without releasing it is taken over with a warning.
class Mutex : public Qel::Mutex {
public:
    explicit Mutex(const char* name = nullptr);
    ~Mutex() override;

    void Lock() override;
    bool TryLock() override;
    // Panics "Mutex is not owned by current thread" when the caller does not hold it.
    bool Unlock() override;

private:
    bool Take(Host::Os::LockResult result);

    std::unique_ptr<Host::Os::RecursiveMutex> m_local;
    std::unique_ptr<Host::Os::NamedMutex> m_named;
};

// A lock word taken by spinning: one try, a processor pause and a second try, a yield and a third
// try, then 1 ms sleeps between tries. Re-entry by the owner only counts up.
class FastMutex : public Qel::Mutex {
public:
    FastMutex() = default;
    ~FastMutex() override;

    void Lock() override;
    bool TryLock() override;
    // Panics "Mutex is not owned by this thread" when the caller does not hold it.
    bool Unlock() override;

private:
    bool TryTake();

    std::atomic<int> m_word{0};
};

} // namespace Qel::Win32
