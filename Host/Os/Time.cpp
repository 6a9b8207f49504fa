/*
 * Reads the system's monotonic clocks as nanosecond counts, sleeps for a full interval despite
 * signals, and wraps the futex calls that wait on and wake a 32-bit word.
 */
#include "Host/Os/Time.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <time.h>

namespace Host::Os {

uint64_t Counter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t CoarseCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t CounterFrequency()
{
    return 1000000000ull;
}

uint32_t Milliseconds()
{
    // The cast keeps the low 32 bits, so the value restarts from 0 after about 49.7 days of clock
    // time.
    return static_cast<uint32_t>(Counter() / 1000000ull);
}

void SleepMs(int ms)
{
    if (ms <= 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns; the split keeps tv_nsec below one second, as nanosleep
    // requires.
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // A signal ends nanosleep early with the remaining time in ts, so the loop sleeps only what is
    // left.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void SleepUs(int microseconds)
{
    if (microseconds <= 0)
        return;
    timespec ts{microseconds / 1000000, static_cast<long>(microseconds % 1000000) * 1000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void YieldThread()
{
    sched_yield();
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the kernel waits on the atomic's own word");

void WaitOnWord(const std::atomic<uint32_t>& word, uint32_t expected)
{
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void WakeOneOnWord(const std::atomic<uint32_t>& word)
{
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace Host::Os
