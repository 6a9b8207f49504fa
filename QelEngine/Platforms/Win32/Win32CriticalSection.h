#pragma once
// The critical section: a recursive in-process lock.

#include "QelEngine/Common/ThreadSync.h"

#include "Host/Os/Mutex.h"

namespace Qel::Win32 {

class CriticalSection : public Qel::CriticalSection {
public:
    CriticalSection() = default;
    ~CriticalSection() override;

    void Lock() override;
    bool TryLock() override;
    // Panics "This thread has not entered into critical section" when the caller does not hold it.
    bool Unlock() override;

private:
    Host::Os::RecursiveMutex m_mutex;
};

} // namespace Qel::Win32
