#pragma once
// Threads of the host: start suspended, resume, wait for the end, CPU time, priority, and
// thread-local keys.

#include <cstddef>
#include <cstdint>

namespace Host::Os {

// Kernel id of a thread: unique among the live threads of the system, never 0.
using ThreadId = uint32_t;

// The calling thread's id.
ThreadId CurrentThreadId();

// A thread started by the host, or the handle of an existing thread opened with OpenCurrent.
// Reference counted: the creator's reference is dropped with Release; a started thread holds
// its own until it has left its entry function, and has dropped it once WaitFinished returns.
class ThreadHandle {
public:
    using Entry = void (*)(void* arg);

    // Starts a thread that waits, before calling entry(arg), until Resume or Cancel. Stack size 0
    // keeps the default. Returns null when the system refuses a thread.
    static ThreadHandle* CreateSuspended(Entry entry, void* arg, size_t stackSize);
    // A handle to the calling thread; it cannot be resumed, cancelled or waited for.
    static ThreadHandle* OpenCurrent();

    ThreadId Id() const { return m_id; }
    // A small number that names the handle in log texts.
    uint32_t Number() const { return m_number; }

    // Lets a suspended thread run its entry. False when it is not (or no longer) suspended.
    bool Resume();
    // A suspended thread ends without calling its entry.
    void Cancel();
    // Blocks until the thread has left its entry (returned, or ended by ExitCurrentThread). Any
    // number of threads may wait at once. Returns at once for a handle of OpenCurrent.
    void WaitFinished();
    bool IsFinished() const;
    // For a handle of OpenCurrent, called on its thread as it ends: keeps its CPU time and
    // stops every later use of the thread.
    void MarkFinished();

    // Seconds of CPU time the thread used so far, or in total once it has finished.
    double CpuSeconds() const;

    // Priority level -3 (idle) .. 3 (time-critical), mapped on scheduling niceness relative to the
    // process's own. Best effort: a change the system refuses (an unprivileged user may not raise
    // priority) is quietly left out, so this never fails.
    void SetPriority(int level);

    void AddRef();
    void Release();

private:
    ThreadHandle() = default;
    ~ThreadHandle();
    static void* Trampoline(void* self);
    struct State;

    State* m_state = nullptr;
    ThreadId m_id = 0;
    uint32_t m_number = 0;
};

// Ends the calling thread now, unwinding its stack (destructors run). The unwinding must not be
// swallowed: a catch-all handler calls RethrowIfThreadUnwinding first.
[[noreturn]] void ExitCurrentThread();

// Call at the start of a catch (...) handler: rethrows when the exception being handled is the
// unwinding of a thread that is ending (ExitCurrentThread or cancellation), returns otherwise.
void RethrowIfThreadUnwinding();

// A thread-local key: one pointer per thread. The destructor, when given, is called at the end
// of every thread (other than the main thread) whose value is not null.
class TlsKey {
public:
    constexpr TlsKey() = default;
    bool Allocate(void (*destructor)(void*));
    void Free();
    bool IsAllocated() const { return m_allocated; }
    void* Get() const;
    void Set(void* value) const;

private:
    unsigned m_key = 0;
    bool m_allocated = false;
};

} // namespace Host::Os
