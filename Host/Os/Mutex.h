#pragma once
// Recursive locks of the host, and an event to wait on with a time-out.

#include <cstdint>

namespace Host::Os {

enum class LockResult {
    Acquired,
    Abandoned, // acquired, but the previous owner thread ended while holding it
    Busy,      // try-lock only: another thread holds it
    Failed,
};

// A recursive mutex of the process. With detectAbandoned, a lock whose owner thread ended without
// releasing it is handed to the next locker with LockResult::Abandoned.
class RecursiveMutex {
public:
    explicit RecursiveMutex(bool detectAbandoned = false);
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // False when the system could not set the mutex up; every operation then fails.
    bool IsValid() const { return m_valid; }
    LockResult Lock();
    LockResult TryLock();
    // False when the calling thread does not hold it.
    bool Unlock();

private:
    void* Native();
    alignas(8) unsigned char m_storage[64];
    bool m_valid = false;
};

// A flag that threads can wait for, with a time-out. Stays set until Reset.
class Signal {
public:
    Signal();
    ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits at most ms milliseconds; true when the signal is set.
    bool WaitMs(int ms);
    // Waits until the signal is set, however long that takes.
    void Wait();

private:
    struct State;
    State* m_state;
};

} // namespace Host::Os
