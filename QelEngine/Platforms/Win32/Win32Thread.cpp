/*
 * Runs engine threads over host thread handles and gives each thread that asks for itself an
 * object, kept in a thread-local slot. The first use of the engine adopts the calling thread as
 * the main one, which allocates the slot key and starts a CPU-usage sampler. A started thread goes
 * from Create through StartRoutine and Run to Exit, where Retire moves its handle to m_previous so
 * that late waiters can still use it. Stopping is cooperative: a stop is requested and the body is
 * waited for. m_lock guards these changes of state, but Wait blocks outside it, since the ending
 * thread needs the lock in Exit.
 */
#include "QelEngine/Platforms/Win32/Win32Thread.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/ThreadList.h"
#include "QelEngine/Common/ThreadVar.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"

#include "Host/Os/Cpu.h"
#include "Host/Os/Mutex.h"
#include "Host/Os/Time.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace Qel::Win32 {

namespace {

using Detail::ThreadList;
using Detail::TLSManager;

// Main-thread state: the key that holds each thread's object, the main object, the timer period
// and the CPU-usage sampler.
Host::Os::TlsKey g_currentKey;
bool g_mainDestroyed = false;
std::atomic<int> g_timerPeriod{0};

// Measures the process's CPU time about every 250 ms and keeps the last four samples, roughly one
// second, with their running sum for GetProcessCpuUsage.
struct Sampler {
    static constexpr int IntervalMs = 250;
    static constexpr size_t StackSize = 0x10000;
    static constexpr uint64_t One = 131072; // a sample is the busy fraction in units of 1/131072

    Host::Os::ThreadHandle* handle = nullptr;
    Host::Os::Signal stop;
    uint32_t samples[4] = {};
    std::atomic<uint32_t> sum{0};

    static void Body(void* self)
    {
        auto& s = *static_cast<Sampler*>(self);
        double lastCpu = Host::Os::ProcessCpuSeconds();
        uint32_t lastMs = Host::Os::Milliseconds();
        int next = 0;
        while (!s.stop.WaitMs(IntervalMs)) {
            double cpu = Host::Os::ProcessCpuSeconds();
            uint32_t ms = Host::Os::Milliseconds();
            // Unsigned subtraction stays right when the millisecond counter wraps around.
            uint32_t elapsed = ms - lastMs;
            // Avoids a division by zero; lastCpu and lastMs stay as they are, so the time used so
            // far counts in the next sample.
            if (elapsed == 0)
                continue;
            uint64_t busyNs = cpu > lastCpu ? static_cast<uint64_t>((cpu - lastCpu) * 1e9) : 0;
            // With 125 ms of CPU time in 250 ms this is 125000000 * 131072 / 250000000 = 65536,
            // half of One. Several busy processors together can exceed One.
            auto sample = static_cast<uint32_t>(busyNs * One / (uint64_t(elapsed) * 1000000u));
            // The oldest sample leaves the sum as the new one enters. Only this thread writes the
            // sum, so a separate load and store lose nothing, and readers see the old total or the
            // new one.
            s.sum.store(s.sum.load() - s.samples[next] + sample);
            s.samples[next] = sample;
            next = (next + 1) % 4;
            lastCpu = cpu;
            lastMs = ms;
        }
    }
};

Sampler* g_sampler = nullptr;

} // namespace

// --- bringing the thread system up -------------------------------------------------------------

EmptyThread& Thread::MainThread()
{
    // The static below is built once; after its destruction this function would hand out a dead
    // object.
    if (g_mainDestroyed)
        QEL_ASSERT_MSG(false, "Trying to initialize main thread singleton but it was already destructed");
    static EmptyThread main(Role::Main);
    return main;
}

Thread::Thread()
{
    // Makes sure the slot key exists before Create can start a thread that writes to it.
    MainThread();
}

Thread::Thread(Role role) : m_role(role)
{
    // The main object allocates the key for all threads. Its callback cleans up after threads that
    // end with their slot still set, which are the adopted ones, because Exit clears the slot of a
    // started thread.
    if (role == Role::Main && !g_currentKey.Allocate(&OnForeignThreadEnd))
        QEL_PANIC("Failed to allocate Win32 TLS index");
    m_created = true;
    m_running = true;
    m_handle = Host::Os::ThreadHandle::OpenCurrent();
    if (!m_handle)
        QEL_PANIC("Failed to get main thread's handle");
    m_id = m_handle->Id();
    g_currentKey.Set(this);
    ThreadList::Instance().AddToList(GetId(), this);
    if (role != Role::Main)
        return;

    g_sampler = new Sampler;
    // Uses a bare host handle: a Thread object would call MainThread() again while its static is
    // still being built.
    g_sampler->handle = Host::Os::ThreadHandle::CreateSuspended(&Sampler::Body, g_sampler, Sampler::StackSize);
    if (!g_sampler->handle) {
        ProgramStart::EndIfStarting("Failed to create thread");
        QEL_PANIC("Failed to create thread");
    }
    g_sampler->handle->SetPriority(3);
    g_sampler->handle->Resume();
}

Qel::Thread* Thread::Current()
{
    MainThread();
    if (auto* thread = static_cast<Qel::Thread*>(g_currentKey.Get()))
        return thread;
    // A thread the engine did not start: it gets an object of its own, released when it ends.
    return new EmptyThread(Role::Foreign);
}

void Thread::OnForeignThreadEnd(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    thread->m_handle->MarkFinished();
    g_currentKey.Set(thread); // slot destructors may still ask for the current thread
    if (thread->m_role == Role::Main) {
        // The first thread to use the engine ended before the process: its object lives on until
        // the exit, but its id (which the system may give to a new thread) leaves the list.
        TLSManager::ReleaseThreadData(*thread);
        ThreadList::Instance().DeleteFromList(thread->GetId());
        thread->m_created = false;
        thread->m_running = false;
    } else {
        delete thread;
    }
    // A foreign thread's object has just been deleted, so the slot must not keep pointing to it.
    g_currentKey.Set(nullptr);
}

// --- destruction -------------------------------------------------------------------------------

Thread::~Thread()
{
    switch (m_role) {
    case Role::Main:
        TearDownMain();
        break;
    case Role::Foreign:
        if (!ThreadList::IsDestroyed())
            ThreadList::Instance().DeleteFromList(GetId());
        m_created = false;
        m_running = false;
        m_handle->Release();
        break;
    case Role::Started:
        // Never kill it: a killed thread could keep the memory manager's or a file lock for good.
        if (IsCreated()) {
            Warning("thread and its object are destroyed but thread was still alive\n");
            // Waits without a time limit: a body that ignores the stop request holds up the
            // destructor.
            StopAndWait();
        } else {
            Wait(); // it may still be unwinding after Exit
        }
        if (m_previous)
            m_previous->Release();
        break;
    }
    TLSManager::ReleaseThreadData(*this);
}

void Thread::TearDownMain()
{
    g_timerPeriod = 0;
    // When the main thread ended before the process, OnForeignThreadEnd has already cleared
    // m_created and taken the id off the list, so it is not removed twice.
    if (IsCreated() && !ThreadList::IsDestroyed())
        ThreadList::Instance().DeleteFromList(GetId());
    m_created = false;
    m_running = false;
    m_handle->Release();
    m_handle = nullptr;
    g_mainDestroyed = true;
    // The sampler thread works on the fields of g_sampler, so it must have finished before the
    // object is deleted.
    g_sampler->stop.Set();
    g_sampler->handle->WaitFinished();
    g_sampler->handle->Release();
    delete g_sampler;
    g_sampler = nullptr;
    g_currentKey.Free();
}

// --- life of a started thread ------------------------------------------------------------------

size_t Thread::EffectiveStackSize(size_t requested)
{
    // Zero is passed on as it is. Other sizes become at least 0x10000 and whole multiples of
    // 0x1000: 5000 gives 0x10000, and 0x10001 gives 0x11000.
    if (requested == 0)
        return 0;
    if (requested <= 0xFFFF)
        return 0x10000;
    return (requested + 0xFFF) & ~size_t(0xFFF);
}

int Thread::ClampPriority(int priority)
{
    return std::clamp(priority, -3, 3);
}

void Thread::Create(size_t stackSize, bool startSuspended, int priority)
{
    LockGuard guard(m_lock);
    // The object can be started again after a run has ended, but the old thread may still be
    // unwinding, so it is waited for first. When the caller is that very thread, waiting would
    // never end and is left out.
    if (m_previous) {
        if (m_previous->Id() != Host::Os::CurrentThreadId())
            m_previous->WaitFinished();
        m_previous->Release();
        m_previous = nullptr;
    }
    if (IsCreated())
        QEL_PANIC("Qel::Win32::Thread.Create(): thread is already created");

    m_stopRequested.Reset();
    m_exitCode = 0;
    // Created suspended so that the handle, id, list entry and flags are in place before
    // StartRoutine uses them.
    Host::Os::ThreadHandle* handle =
        Host::Os::ThreadHandle::CreateSuspended(&StartRoutine, this, EffectiveStackSize(stackSize));
    if (!handle) {
        ProgramStart::EndIfStarting("Failed to create thread");
        QEL_PANIC("Failed to create thread");
    }
    m_handle = handle;
    m_id = handle->Id();
    ThreadList::Instance().AddToList(GetId(), this);
    m_created = true;
    // Said for the process's first thread only: every movie and every loader starts one, and the
    // line would fill the log.
    static std::atomic<bool> s_creationLogged{false};
    if (!s_creationLogged.exchange(true))
        Trace(Sprintf("New thread is created, Id == 0x%04x, handle == 0x%04x\n", GetId(), handle->Number()));

    m_priority = ClampPriority(priority);
    handle->SetPriority(m_priority); // never fails: a refused change is left out

    if (!startSuspended) {
        // Set before the thread can run, because a short body may reach Exit at once, and Exit
        // asserts IsRunning().
        m_running = true;
        if (!handle->Resume()) {
            m_running = false;
            QEL_PANIC("Failed to resume thread");
        }
    }
}

void Thread::StartRoutine(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    g_currentKey.Set(thread);
    int exitCode;
    try {
        exitCode = thread->Run();
    } catch (...) {
        // Exit may be called inside Run, and its unwinding passes through this handler. It has to
        // travel on, or it would be taken for an unhandled exception.
        Host::Os::RethrowIfThreadUnwinding();
        ProgramStart::EndIfStarting(std::current_exception());
        Error(Sprintf("unhandled exception were thrown in thread (Id == 0x%08X, handle == 0x%08X). Thread "
                      "execution will be terminated now\n",
                      thread->GetId(), thread->m_handle->Number()));
        exitCode = UnhandledExceptionExitCode;
    }
    thread->Exit(exitCode);
}

// Takes the object out of use after a run; both callers hold m_lock. The list entry goes before
// m_id is cleared because it is found by that id. Create has emptied m_previous before the run, so
// no older handle is lost here.
void Thread::Retire()
{
    TLSManager::ReleaseThreadData(*this);
    m_created = false;
    m_running = false;
    ThreadList::Instance().DeleteFromList(GetId());
    m_id = 0;
    m_previous = m_handle;
    m_handle = nullptr;
}

void Thread::Exit(int exitCode)
{
    if (Host::Os::CurrentThreadId() != GetId())
        QEL_PANIC("Qel::Win32::Thread.Exit(): function can not be called from other context");
    {
        LockGuard guard(m_lock);
        QEL_ASSERT(IsCreated() && IsRunning());
        m_exitCode = exitCode;
        // An exception from OnExit is dropped so that Retire still runs; otherwise the object
        // would count as created after its thread is gone.
        try {
            OnExit();
        } catch (...) {
            Host::Os::RethrowIfThreadUnwinding();
        }
        Retire();
    }
    // Without this the key's callback would treat the thread as a foreign one and delete an object
    // that belongs to its creator.
    g_currentKey.Set(nullptr);
    Host::Os::ExitCurrentThread();
}

int Thread::Wait()
{
    Host::Os::ThreadHandle* handle;
    {
        LockGuard guard(m_lock);
        const bool self = GetId() == Host::Os::CurrentThreadId();
        if (IsCreated() && self)
            QEL_PANIC("Qel::Win32::Thread.Wait(): function can only be called from other context");
        handle = IsCreated() ? m_handle : m_previous;
        // The extra reference keeps the handle alive while this call waits outside the lock, even
        // if Create releases m_previous meanwhile.
        if (handle)
            handle->AddRef();
    }
    if (handle) {
        // Also after Exit: the thread may still be unwinding through the body's frames.
        if (handle->Id() != Host::Os::CurrentThreadId())
            handle->WaitFinished();
        handle->Release();
    }
    // For an object that was never started there is no handle, and this returns at once.
    return m_exitCode;
}

void Thread::Terminate()
{
    if (!IsCreated())
        return;
    if (GetId() == Host::Os::CurrentThreadId())
        QEL_PANIC("Qel::Win32::Thread.Terminate(): function can only be called from other context");
    if (m_role == Role::Main)
        QEL_PANIC("Qel::Win32::Thread.Terminate(): main thread can not be terminated");
    if (m_role == Role::Foreign) {
        RequestStop(); // not ours to wait for
        return;
    }
    StopAndWait();
}

void Thread::StopAndWait()
{
    {
        // Holding the lock keeps Resume from starting the body between the check and the cancel.
        // It is released before Wait, which takes it itself and then finds the handle in
        // m_previous.
        LockGuard guard(m_lock);
        RequestStop();
        if (IsCreated() && !IsRunning()) {
            // Still suspended: the body never ran, so the thread ends without running it.
            m_handle->Cancel();
            m_exitCode = 0;
            Retire();
        }
    }
    Wait();
}

void Thread::Resume()
{
    LockGuard guard(m_lock);
    if (!IsCreated())
        QEL_PANIC("Qel::Win32::Thread.Resume(): thread was not created, was terminated or has finished");
    if (IsRunning())
        return;
    // Set before the host call for the same reason as in Create, and taken back if the call fails.
    m_running = true;
    if (!m_handle->Resume()) {
        m_running = false;
        QEL_PANIC("Failed to resume thread");
    }
}

// --- properties --------------------------------------------------------------------------------

int Thread::GetPriority()
{
    return m_priority;
}

int Thread::SetPriority(int priority)
{
    LockGuard guard(m_lock);
    const int previous = m_priority;
    if (priority != previous) {
        // Out-of-range values are stored clamped: 5 on a thread at 0 stores 3 and returns 0. A
        // value set before Create does not last, since Create stores its own argument.
        m_priority = ClampPriority(priority);
        if (IsCreated() && m_handle)
            m_handle->SetPriority(m_priority); // never fails: a refused change is left out
    }
    return previous;
}

double Thread::GetTimes()
{
    LockGuard guard(m_lock);
    // After the end of a run the kept handle still answers for it; an object never started gives
    // 0.
    Host::Os::ThreadHandle* handle = m_handle ? m_handle : m_previous;
    return handle ? handle->CpuSeconds() : 0.0;
}

void Thread::SetTimerPeriod(int ms)
{
    // The host's sleeps and timers are always fine-grained; the period is only remembered.
    LockGuard guard(m_lock);
    g_timerPeriod = ms > 0 ? ms : 0;
}

int Thread::GetTimerPeriod()
{
    return g_timerPeriod;
}

int Thread::GetProcessorCount()
{
    static const int count = Host::Os::ProcessorCount();
    return count;
}

float Thread::GetProcessCpuUsage()
{
    MainThread();
    const uint32_t sum = g_sampler ? g_sampler->sum.load() : 0;
    // 524288 is four samples of 131072, so 1.0 means that all processors were busy. One of four
    // processors fully busy gives 524288 / (4 * 524288) = 0.25. Until four samples have been taken
    // the empty slots count as idle and the result is too low.
    return static_cast<float>(sum) / (static_cast<float>(GetProcessorCount()) * 524288.0f);
}

} // namespace Qel::Win32
