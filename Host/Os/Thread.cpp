#include "Host/Os/Thread.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace Host::Os {

namespace {

thread_local ThreadId t_threadId = 0;

double ClockSeconds(clockid_t clock)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0)
        return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Niceness of each priority level, relative to the process's niceness when threads were first used.
int NicenessOf(int level)
{
    static const int base = [] {
        errno = 0;
        int n = getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? n : 0;
    }();
    static constexpr int offsets[7] = {19, 10, 5, 0, -5, -10, -15};
    level = std::clamp(level, -3, 3);
    return std::clamp(base + offsets[level + 3], -20, 19);
}

std::atomic<uint32_t> g_nextNumber{1};

} // namespace

ThreadId CurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = static_cast<ThreadId>(::syscall(SYS_gettid));
    return t_threadId;
}

enum class Gate { Suspended, Running, Cancelled };

struct ThreadHandle::State {
    std::mutex mutex;
    std::condition_variable changed;
    Gate gate = Gate::Suspended;
    bool started = false;   // the thread knows its id
    bool finished = false;  // the thread has left its entry
    bool owned = true;      // started by us (false: opened on an existing thread)
    double finalCpuSeconds = 0.0;
    pthread_t thread{};
    Entry entry = nullptr;
    void* arg = nullptr;
    std::atomic<int> refs{1};
};

ThreadHandle::~ThreadHandle()
{
    delete m_state;
}

ThreadHandle* ThreadHandle::CreateSuspended(Entry entry, void* arg, size_t stackSize)
{
    auto* handle = new ThreadHandle;
    handle->m_state = new State;
    State& s = *handle->m_state;
    s.entry = entry;
    s.arg = arg;
    s.refs = 2; // the creator's and the thread's
    handle->m_number = g_nextNumber.fetch_add(1);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0)
        pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, &Trampoline, handle);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete handle;
        return nullptr;
    }
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.started; });
    return handle;
}

ThreadHandle* ThreadHandle::OpenCurrent()
{
    auto* handle = new ThreadHandle;
    handle->m_state = new State;
    handle->m_state->owned = false;
    handle->m_state->gate = Gate::Running;
    handle->m_state->started = true;
    handle->m_state->thread = pthread_self();
    handle->m_id = CurrentThreadId();
    handle->m_number = g_nextNumber.fetch_add(1);
    return handle;
}

void* ThreadHandle::Trampoline(void* self)
{
    auto* handle = static_cast<ThreadHandle*>(self);
    State& s = *handle->m_state;
    bool run;
    {
        std::unique_lock lock(s.mutex);
        s.thread = pthread_self();
        handle->m_id = CurrentThreadId();
        s.started = true;
        s.changed.notify_all();
        s.changed.wait(lock, [&s] { return s.gate != Gate::Suspended; });
        run = s.gate == Gate::Running;
    }
    // Runs when the entry returns and when the thread ends by unwinding, after every frame of the
    // entry is gone, so a waiter may free what the entry used. The thread lets go of its reference
    // in the same step as it tells that it has finished, so a waiter that saw the end holds the
    // handle without it: its release frees the handle there and then (unless the thread held the
    // last reference, and frees it itself).
    struct Finish {
        ThreadHandle* handle;
        ~Finish()
        {
            State& s = *handle->m_state;
            std::unique_lock lock(s.mutex);
            s.finalCpuSeconds = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
            s.finished = true;
            if (s.refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                lock.unlock();
                delete handle;
                return;
            }
            s.changed.notify_all();
        }
    } finish{handle};
    if (run)
        s.entry(s.arg);
    return nullptr;
}

bool ThreadHandle::Resume()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->owned || m_state->gate != Gate::Suspended)
        return false;
    m_state->gate = Gate::Running;
    m_state->changed.notify_all();
    return true;
}

void ThreadHandle::Cancel()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->owned || m_state->gate != Gate::Suspended)
        return;
    m_state->gate = Gate::Cancelled;
    m_state->changed.notify_all();
}

void ThreadHandle::WaitFinished()
{
    if (!m_state->owned)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->finished; });
}

bool ThreadHandle::IsFinished() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

void ThreadHandle::MarkFinished()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->owned || m_state->finished || !pthread_equal(m_state->thread, pthread_self()))
        return;
    m_state->finalCpuSeconds = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    m_state->finished = true;
}

double ThreadHandle::CpuSeconds() const
{
    // Under the lock the thread has not passed its end yet, so its clock is still valid.
    std::lock_guard lock(m_state->mutex);
    if (m_state->finished)
        return m_state->finalCpuSeconds;
    clockid_t clock;
    if (pthread_getcpuclockid(m_state->thread, &clock) != 0)
        return 0.0;
    return ClockSeconds(clock);
}

void ThreadHandle::SetPriority(int level)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->finished)
        return;
    // Per-thread niceness; a refusal (EACCES/EPERM for an unprivileged user) is left as is.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(m_id), NicenessOf(level));
}

void ThreadHandle::AddRef()
{
    m_state->refs.fetch_add(1, std::memory_order_relaxed);
}

void ThreadHandle::Release()
{
    // Under the lock: the ending thread drops its reference inside it, and must be done with the
    // state before another release may free it.
    bool last;
    {
        std::lock_guard lock(m_state->mutex);
        last = m_state->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    if (last)
        delete this;
}

void ExitCurrentThread()
{
    pthread_exit(nullptr);
}

// The unwinding of an ending thread carries no exception object, so the handler's reference is
// bound to nothing; it is never used, and the sanitizer's check would stop the unwinding.
__attribute__((no_sanitize("undefined"))) void RethrowIfThreadUnwinding()
{
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

bool TlsKey::Allocate(void (*destructor)(void*))
{
    pthread_key_t key;
    if (pthread_key_create(&key, destructor) != 0)
        return false;
    m_key = key;
    m_allocated = true;
    return true;
}

void TlsKey::Free()
{
    if (m_allocated)
        pthread_key_delete(m_key);
    m_allocated = false;
}

void* TlsKey::Get() const
{
    return m_allocated ? pthread_getspecific(m_key) : nullptr;
}

void TlsKey::Set(void* value) const
{
    if (m_allocated)
        pthread_setspecific(m_key, value);
}

} // namespace Host::Os
