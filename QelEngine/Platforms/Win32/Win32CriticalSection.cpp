/*
 * A recursive lock made of a host mutex and the base class's ownership record, which is updated
 * only while the mutex is held.
 */
#include "QelEngine/Platforms/Win32/Win32CriticalSection.h"

#include "QelEngine/Common/Log.h"

namespace Qel::Win32 {

CriticalSection::~CriticalSection()
{
    ReleaseBeforeDestruction();
}

void CriticalSection::Lock()
{
    QEL_ASSERT(m_mutex.Lock() == Host::Os::LockResult::Acquired);
    Acquired();
}

bool CriticalSection::TryLock()
{
    Host::Os::LockResult result = m_mutex.TryLock();
    if (result == Host::Os::LockResult::Busy)
        return false;
    QEL_ASSERT(result == Host::Os::LockResult::Acquired);
    Acquired();
    return true;
}

bool CriticalSection::Unlock()
{
    if (!OwnedByCaller())
        QEL_PANIC("This thread has not entered into critical section");
    // Must come before the mutex is released, or another thread could enter while the record still
    // changes.
    bool held = Released();
    m_mutex.Unlock();
    return held;
}

} // namespace Qel::Win32
