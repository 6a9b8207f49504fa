#pragma once
// Clocks and sleeping.

#include <atomic>
#include <cstdint>

namespace Host::Os {

// Monotonic high-resolution counter and its ticks per second.
uint64_t Counter();
uint64_t CounterFrequency();

// The same counter at the resolution of the system's clock tick (a few milliseconds), for callers
// that look at it often: it costs a fraction of Counter.
uint64_t CoarseCounter();

// Milliseconds since an arbitrary start, wrapping at 2^32 (the multimedia clock).
uint32_t Milliseconds();

// Sleeps the calling thread; 0 gives up the rest of its time slice.
void SleepMs(int ms);

// Sleeps the calling thread for about that many microseconds (at least that long; a busy
// system wakes it later). 0 or less returns at once.
void SleepUs(int microseconds);

// Gives up the rest of the calling thread's time slice.
void YieldThread();

// Sleeps while word holds expected, until a wake on it (or for no reason: callers look again).
void WaitOnWord(const std::atomic<uint32_t>& word, uint32_t expected);

// Wakes one thread that sleeps on word.
void WakeOneOnWord(const std::atomic<uint32_t>& word);

// One processor pause for spin loops.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace Host::Os
