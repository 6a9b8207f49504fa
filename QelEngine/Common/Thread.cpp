/*
 * Connects the platform-neutral thread interface to the Win32 current-thread lookup, the stop
 * signal and the host's sleep.
 */
#include "QelEngine/Common/Thread.h"

#include "QelEngine/Platforms/Win32/Win32Thread.h"

#include "Host/Os/Time.h"

namespace Qel {

Thread* Thread::GetCurrent()
{
    return Win32::Thread::Current();
}

void Thread::RequestStop()
{
    m_stopRequested.Set();
}

void Sleep(int ms)
{
    Host::Os::SleepMs(ms);
}

} // namespace Qel
