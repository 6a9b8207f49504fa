/*
 * Wraps pthread mutexes and a condition variable behind plain result values. The mutex is built in
 * place in the object's raw storage, and Lock and TryLock both pass their pthread code through
 * ResultOf, which also repairs a lock left by an ended owner. Signal tests and changes its flag
 * under a mutex of its own, so a waiter cannot miss a Set that falls between its check and its
 * sleep.
 */
#include "Host/Os/Mutex.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Host::Os {

static_assert(sizeof(pthread_mutex_t) <= 64, "mutex storage too small");

void* RecursiveMutex::Native()
{
    return m_storage;
}

RecursiveMutex::RecursiveMutex(bool detectAbandoned)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0;
    // Only a robust mutex reports EOWNERDEAD, so without this step ResultOf has no Abandoned to
    // give.
    if (ok && detectAbandoned)
        ok = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0;
    if (ok)
        ok = pthread_mutex_init(static_cast<pthread_mutex_t*>(Native()), &attr) == 0;
    // The mutex does not depend on the attributes once it is set up, so they go on success and
    // failure alike.
    pthread_mutexattr_destroy(&attr);
    m_valid = ok;
}

RecursiveMutex::~RecursiveMutex()
{
    if (m_valid)
        pthread_mutex_destroy(static_cast<pthread_mutex_t*>(Native()));
}

static LockResult ResultOf(pthread_mutex_t* mutex, int rc)
{
    switch (rc) {
    case 0:
        return LockResult::Acquired;
    case EBUSY:
        return LockResult::Busy;
    case EOWNERDEAD:
        // The owner ended while holding it: the lock is ours now; make it usable again.
        return pthread_mutex_consistent(mutex) == 0 ? LockResult::Abandoned : LockResult::Failed;
    default:
        return LockResult::Failed;
    }
}

LockResult RecursiveMutex::Lock()
{
    if (!m_valid)
        return LockResult::Failed;
    auto* mutex = static_cast<pthread_mutex_t*>(Native());
    return ResultOf(mutex, pthread_mutex_lock(mutex));
}

LockResult RecursiveMutex::TryLock()
{
    if (!m_valid)
        return LockResult::Failed;
    auto* mutex = static_cast<pthread_mutex_t*>(Native());
    return ResultOf(mutex, pthread_mutex_trylock(mutex));
}

bool RecursiveMutex::Unlock()
{
    return m_valid && pthread_mutex_unlock(static_cast<pthread_mutex_t*>(Native())) == 0;
}

struct Signal::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

Signal::Signal() : m_state(new State) {}

Signal::~Signal()
{
    delete m_state;
}

void Signal::Set()
{
    std::lock_guard lock(m_state->mutex);
    m_state->set = true;
    m_state->changed.notify_all();
}

void Signal::Reset()
{
    std::lock_guard lock(m_state->mutex);
    // A waiter that Set woke but that has not yet retaken the mutex finds false again and sleeps
    // on.
    m_state->set = false;
}

bool Signal::IsSet() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->set;
}

bool Signal::WaitMs(int ms)
{
    std::unique_lock lock(m_state->mutex);
    // A negative time counts as 0, so -5 just reports the flag as it stands. A spurious wake-up
    // does not end the wait, since the flag is tested again.
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                                     [this] { return m_state->set; });
}

void Signal::Wait()
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->set; });
}

} // namespace Host::Os
