/*
 * Takes threads through their life and checks priorities, thread-local keys and processor time
 * along the way. A thread is created suspended, so that a test can look at it before its entry
 * runs; then come Resume or Cancel, WaitFinished and Release, in that order. Entries return
 * nothing, so they report through a Probe or static variables.
 */
#include "Host/Os/Cpu.h"
#include "Host/Os/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>

using namespace Host::Os;

namespace {

// runs is atomic because the test reads it while the thread is still suspended. stackSize and id
// are plain, so they may be read only after WaitFinished.
struct Probe {
    std::atomic<int> runs{0};
    size_t stackSize = 0;
    ThreadId id = 0;
};

void ProbeEntry(void* arg)
{
    auto* p = static_cast<Probe*>(arg);
    pthread_attr_t attr;
    // Asks for the attributes the running thread really has, not those requested; the filled attr
    // must be destroyed afterwards.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &p->stackSize);
    pthread_attr_destroy(&attr);
    p->id = CurrentThreadId();
    ++p->runs;
}

} // namespace

TEST(HostThread, StartsSuspendedWithTheAskedStack)
{
    Probe probe;
    // 0x11000 is 69632 bytes, 17 pages of 4 KiB. The system may give more, so the check below is
    // for at least that.
    ThreadHandle* h = ThreadHandle::CreateSuspended(&ProbeEntry, &probe, 0x11000);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h->Id(), 0u);
    EXPECT_NE(h->Id(), CurrentThreadId());
    EXPECT_FALSE(h->IsFinished());
    EXPECT_EQ(probe.runs, 0);
    EXPECT_TRUE(h->Resume());
    h->WaitFinished();
    // A finished thread cannot be resumed again, and runs stays at 1.
    EXPECT_FALSE(h->Resume());
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(probe.id, h->Id());
    EXPECT_GE(probe.stackSize, 0x11000u);
    EXPECT_GE(h->CpuSeconds(), 0.0);
    h->SetPriority(3); // after the end: nothing, and no failure
    h->Release();
}

TEST(HostThread, CancelledThreadNeverRunsItsEntry)
{
    Probe probe;
    ThreadHandle* h = ThreadHandle::CreateSuspended(&ProbeEntry, &probe, 0);
    h->Cancel();
    // Must return although the thread was never resumed.
    h->WaitFinished();
    EXPECT_TRUE(h->IsFinished());
    EXPECT_EQ(probe.runs, 0);
    h->Release();
}

TEST(HostThread, ExitUnwindsAndCountsAsFinished)
{
    // Static, because neither the local struct nor the captureless lambda can use an automatic
    // variable of the test.
    static std::atomic<int> unwound{0};
    struct Local {
        ~Local() { ++unwound; }
    };
    ThreadHandle* h = ThreadHandle::CreateSuspended(
        [](void*) {
            Local local;
            try {
                ExitCurrentThread();
            } catch (...) {
                // The unwinding lands in catch (...) like an exception and has to be passed on
                // from there; if this call returned, FAIL would record it.
                RethrowIfThreadUnwinding();
                FAIL() << "the unwinding was not passed on";
            }
        },
        nullptr, 0);
    h->Resume();
    h->WaitFinished();
    EXPECT_EQ(unwound, 1);
    h->Release();
}

TEST(HostThread, RethrowIfThreadUnwindingLeavesOtherExceptions)
{
    bool handled = false;
    try {
        throw 5;
    } catch (...) {
        // For an ordinary exception the call must return, or handled would stay false.
        RethrowIfThreadUnwinding();
        handled = true;
    }
    EXPECT_TRUE(handled);
}

TEST(HostThread, EveryPriorityLevelIsAcceptedWithoutPrivileges)
{
    ThreadHandle* self = ThreadHandle::OpenCurrent();
    EXPECT_EQ(self->Id(), CurrentThreadId());
    for (int level : {3, 2, 1, 0, -1, -2, -3, 9, -9})
        self->SetPriority(level); // best effort: must neither fail nor stop the thread
    // A real wait would hang, with the thread waiting for its own end.
    self->WaitFinished();         // returns at once for an opened handle
    EXPECT_GT(self->CpuSeconds(), 0.0);
    self->Release();
}

TEST(HostThread, TlsKeyIsPerThreadAndCallsItsDestructor)
{
    static std::atomic<int> destroyed{0};
    TlsKey key;
    // The destructor adds the value it is given, so the sum tells whose ran: 10 is the other
    // thread's alone, 11 would include this thread's 1.
    ASSERT_TRUE(key.Allocate([](void* p) { destroyed += *static_cast<int*>(p); }));
    int mine = 1;
    key.Set(&mine);
    // Static, so that it outlives the entry: the destructor reads it after the entry has returned.
    static int theirs = 10;
    ThreadHandle* h = ThreadHandle::CreateSuspended(
        [](void* k) {
            auto* key = static_cast<TlsKey*>(k);
            EXPECT_EQ(key->Get(), nullptr);
            key->Set(&theirs);
        },
        &key, 0);
    h->Resume();
    h->WaitFinished();
    h->Release();
    // The thread has left its entry; its key destructors run as it ends just after.
    for (int i = 0; i < 2000 && destroyed == 0; ++i)
        usleep(1000);
    EXPECT_EQ(destroyed, 10);
    EXPECT_EQ(key.Get(), &mine);
    key.Free();
}

TEST(HostCpu, CountsAndTimes)
{
    EXPECT_GE(ProcessorCount(), 1);
    const double before = ProcessCpuSeconds();
    // volatile keeps the loop from being optimised away, so that processor time is really spent.
    volatile double x = 0;
    for (int i = 0; i < 2000000; ++i)
        x = x + i;
    EXPECT_GT(ProcessCpuSeconds(), before);
}
