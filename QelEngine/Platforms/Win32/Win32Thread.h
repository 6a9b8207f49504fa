#pragma once
// The platform's thread, and EmptyThread, the object of a thread whose body is not ours: the
// main thread, or a thread that some library started and that uses the engine.

#include "QelEngine/Common/Thread.h"

#include "Host/Os/Thread.h"

#include <atomic>
#include <cstddef>

namespace Qel::Win32 {

class Thread : public Qel::Thread {
public:
    Thread();
    ~Thread() override;

    void Create(size_t stackSize = 0, bool startSuspended = false, int priority = 0) override;
    void Terminate() override;
    int Wait() override;
    void SetTimerPeriod(int ms) override;
    int GetProcessorCount() override;
    float GetProcessCpuUsage() override;
    double GetTimes() override;
    int GetPriority() override;
    int SetPriority(int priority) override;
    void Resume() override;
    [[noreturn]] void Exit(int exitCode) override;

    int GetExitCode() const { return m_exitCode.load(); }

    // 0 keeps the system default; up to 0xFFFF becomes 0x10000; more is rounded up to 4 KiB.
    static size_t EffectiveStackSize(size_t requested);
    // Priorities run from -3 (idle) to 3 (time-critical).
    static int ClampPriority(int priority);
    // The calling thread's object (Qel::Thread::GetCurrent).
    static Qel::Thread* Current();
    // The timer period set last, 0 when none.
    static int GetTimerPeriod();

protected:
    enum class Role { Started, Main, Foreign };
    // The object of the calling thread, already running.
    explicit Thread(Role role);

private:
    // The main thread's object, made on first use by the calling thread.
    static class EmptyThread& MainThread();
    static void StartRoutine(void* self);
    static void OnForeignThreadEnd(void* self);
    void StopAndWait();
    // The thread is over: forget its id, keep its handle for time queries.
    void Retire();
    void TearDownMain();

    Role m_role = Role::Started;
    Host::Os::ThreadHandle* m_handle = nullptr;
    Host::Os::ThreadHandle* m_previous = nullptr;
    int m_priority = 0;
    std::atomic<int> m_exitCode{0};
};

class EmptyThread : public Thread {
public:
    int Run() override { return 0; }

private:
    friend class Thread;
    explicit EmptyThread(Role role) : Thread(role) {}
};

} // namespace Qel::Win32
