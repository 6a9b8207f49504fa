// Costs of the lock classes (uncontended, re-entered, contended) and of thread-local slot reads.

#include "QelEngine/Common/Thread.h"
#include "QelEngine/Common/ThreadVar.h"
#include "QelEngine/Platforms/Win32/Win32CriticalSection.h"
#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include <benchmark/benchmark.h>

namespace {

// The lock is static, so building it stays out of the timed loop and repeated runs reuse the same
// one.
template <class Lock>
void LockUnlock(benchmark::State& state)
{
    static Lock lock;
    for (auto _ : state) {
        lock.Lock();
        lock.Unlock();
    }
}

// The outer Lock is held for the whole loop, so each timed Lock finds the lock already owned by
// its own thread. The type must therefore allow nested locking.
template <class Lock>
void ReEnter(benchmark::State& state)
{
    Lock lock;
    lock.Lock();
    for (auto _ : state) {
        lock.Lock();
        lock.Unlock();
    }
    lock.Unlock();
}

// Several threads share one lock, each holding it for a short counted section.
template <class Lock>
void Contended(benchmark::State& state)
{
    // Static, so that all threads running this function meet at one lock; a local would give each
    // its own.
    static Lock lock;
    static long counter = 0;
    for (auto _ : state) {
        Qel::LockGuard guard(lock);
        benchmark::DoNotOptimize(++counter);
    }
}

void SlotRead(benchmark::State& state)
{
    static Qel::ThreadVar<int> value;
    // Touches the slot before timing starts, keeping first use out of the loop.
    value.Get() = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(value.Get());
}

void CurrentThread(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Qel::Thread::GetCurrent());
}

} // namespace

BENCHMARK(LockUnlock<Qel::Win32::FastMutex>);
BENCHMARK(LockUnlock<Qel::Win32::CriticalSection>);
BENCHMARK(LockUnlock<Qel::Win32::Mutex>);
BENCHMARK(ReEnter<Qel::Win32::FastMutex>);
BENCHMARK(ReEnter<Qel::Win32::CriticalSection>);
// Wall time counts here, because a blocked thread uses hardly any processor time.
BENCHMARK(Contended<Qel::Win32::FastMutex>)->Threads(4)->UseRealTime();
BENCHMARK(Contended<Qel::Win32::CriticalSection>)->Threads(4)->UseRealTime();
BENCHMARK(SlotRead);
BENCHMARK(CurrentThread);

BENCHMARK_MAIN();
