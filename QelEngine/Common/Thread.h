#pragma once
// A thread with a virtual body. The first thread object (or the first GetCurrent) makes the
// calling thread the main thread and starts the sampler of the process's CPU usage.

#include "QelEngine/Common/ThreadSync.h"
#include "QelEngine/Platforms/Win32/Win32CriticalSection.h"

#include "Host/Os/Mutex.h"

#include <atomic>
#include <cstddef>

namespace Qel {

namespace Detail { class TLSManager; }

class Thread {
public:
    // Thread-local data: 8 groups of 32 slots (see TLSManager).
    static constexpr int TlsGroupCount = 8;
    static constexpr int TlsGroupSize = 32;
    // The exit code of a thread whose body let an exception escape.
    static constexpr int UnhandledExceptionExitCode = 1;

    Thread() = default;
    // A subclass whose body uses the subclass's own members stops the thread in its own
    // destructor (RequestStop and Wait, or Terminate): by the time this one runs they are gone.
    virtual ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread: stack size 0 keeps the default; priority -3..3.
    virtual void Create(size_t stackSize = 0, bool startSuspended = false, int priority = 0) = 0;
    // Ends the thread from another thread: asks the body to stop and waits for it to end.
    virtual void Terminate() = 0;
    // Waits for the end and returns the exit code.
    virtual int Wait() = 0;
    // The system timer resolution in ms, global to the process.
    virtual void SetTimerPeriod(int ms) = 0;
    virtual int GetProcessorCount() = 0;
    // The process's CPU usage over the last second, 0..1 per processor.
    virtual float GetProcessCpuUsage() = 0;
    // Seconds of CPU time this thread used.
    virtual double GetTimes() = 0;
    virtual int GetPriority() = 0;
    // Returns the previous priority.
    virtual int SetPriority(int priority) = 0;
    virtual void Resume() = 0;
    // The body; returns the exit code.
    virtual int Run() = 0;
    // Ends the calling thread, which must be this one.
    [[noreturn]] virtual void Exit(int exitCode) = 0;
    // Called by Exit on the ending thread.
    virtual void OnExit() {}

    // The calling thread's object; brings the thread system up when needed. A thread that the
    // engine did not start gets an object of its own on first use, released when it ends.
    static Thread* GetCurrent();

    ThreadId GetId() const { return m_id.load(std::memory_order_relaxed); }
    bool IsCreated() const { return m_created.load(std::memory_order_relaxed); }
    bool IsRunning() const { return m_running.load(std::memory_order_relaxed); }

    // Cooperative stop: Terminate and the destructor ask the body to end through this flag and
    // wait for it. A body that runs for long polls IsStopRequested or idles in WaitForStopRequest.
    void RequestStop();
    bool IsStopRequested() const { return m_stopRequested.IsSet(); }
    // Waits at most ms milliseconds; true when a stop was requested.
    bool WaitForStopRequest(int ms) { return m_stopRequested.WaitMs(ms); }

protected:
    std::atomic<ThreadId> m_id{0};
    std::atomic<bool> m_created{false};
    std::atomic<bool> m_running{false};
    Win32::CriticalSection m_lock;

private:
    friend class Detail::TLSManager;
    // Written only under the slot manager's lock.
    std::atomic<std::atomic<void*>*> m_tls[TlsGroupCount] = {};

protected:
    Host::Os::Signal m_stopRequested;
};

// Sleeps the calling thread for ms milliseconds; 0 gives up the rest of its time slice.
void Sleep(int ms);

} // namespace Qel
