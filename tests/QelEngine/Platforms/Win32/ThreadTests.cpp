/*
 * Exercises engine threads from creation to the end of the process: exit codes, stopping,
 * suspension, priorities, CPU times and the list that maps a thread id to its object. Most tests
 * give a Worker a lambda as its body, start it with Create and collect the result with Wait, after
 * which the locals the body wrote can be read. Stopping is cooperative, so long-running bodies
 * poll for a request or wait for one. Misuse ends the process, so those cases run in death-test
 * children that are matched by exit code and message.
 */
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/ThreadList.h"
#include "QelEngine/Platforms/Win32/Win32Thread.h"

#include "QelEngine/Common/MemoryManager.h"

#include "Host/Os/Process.h"
#include "Host/Os/Thread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace ThreadTests {

using Qel::Win32::Thread;

namespace {

// A thread whose body is a function.
class Worker : public Thread {
public:
    explicit Worker(std::function<int(Worker&)> body) : m_body(std::move(body)) {}
    // Run calls m_body, which is destroyed before the base destructor runs. The thread therefore
    // has to be stopped and waited for here, while the function still exists.
    ~Worker() override
    {
        RequestStop();
        Wait();
    }
    int Run() override { return m_body(*this); }
    using Qel::Thread::m_lock;

private:
    std::function<int(Worker&)> m_body;
};

// A one-way signal between threads, polled with short sleeps. It has to outlive the thread that
// uses it.
struct Flag {
    std::atomic<bool> value{false};
    void Set() { value = true; }
    void WaitSet() const
    {
        while (!value)
            Qel::Sleep(1);
    }
};

} // namespace

TEST(Thread, RunsItsBodyAndWaitGivesTheExitCode)
{
    // The thread writes these locals, and they are read after Wait has returned, when it can no
    // longer touch them.
    Qel::Thread* seen = nullptr;
    Qel::ThreadId idInside = 0;
    Worker worker([&](Worker& self) {
        seen = Qel::Thread::GetCurrent();
        idInside = Host::Os::CurrentThreadId();
        EXPECT_EQ(self.GetId(), idInside);
        return 42;
    });
    worker.Create();
    // The short body may already have ended, and then the id no longer finds the worker. The
    // second condition accepts that case.
    EXPECT_TRUE(Qel::Detail::ThreadList::Instance().Find(worker.GetId()) == &worker || !worker.IsCreated());
    EXPECT_EQ(worker.Wait(), 42);
    EXPECT_EQ(seen, &worker);
    EXPECT_NE(idInside, Host::Os::CurrentThreadId());
    EXPECT_FALSE(worker.IsCreated());
    EXPECT_EQ(worker.GetId(), 0u);
    // The id noted inside the thread is used because the worker's own id is 0 by now.
    EXPECT_EQ(Qel::Detail::ThreadList::Instance().Find(idInside), nullptr);
    EXPECT_EQ(worker.Wait(), 42); // again, after the end

    worker.Create(); // a finished thread object can be created again
    EXPECT_EQ(worker.Wait(), 42);
}

// Every movie and loader starts a thread: their start is logged once in the process, not for each.
TEST(Thread, OnlyTheFirstThreadsStartIsLogged)
{
    struct Lines : Qel::ApplicationListener {
        int created = 0;
        void OnLogMessage(const char* text) override
        {
            // The comparison adds 1 for a matching line and 0 for any other.
            created += std::string(text).starts_with("New thread is created");
        }
    } lines;
    // Nothing may be registered yet, since the test ends by setting the listener back to null.
    ASSERT_EQ(Qel::Application::Instance().GetListener(), nullptr);
    Qel::Application::Instance().SetListener(&lines);
    for (int i = 0; i < 3; ++i) {
        Worker worker([](Worker&) { return 0; });
        worker.Create();
        EXPECT_EQ(worker.Wait(), 0);
    }
    Qel::Application::Instance().SetListener(nullptr);
    // The count is 0 when an earlier test in the same process has already started a thread, and 1
    // when this test is the first to do so.
    EXPECT_LE(lines.created, 1);
}

TEST(Thread, MainThreadObjectIsTheCurrentOfTheFirstThread)
{
    Qel::Thread* main = Qel::Thread::GetCurrent();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, Qel::Thread::GetCurrent());
    EXPECT_TRUE(main->IsCreated());
    EXPECT_TRUE(main->IsRunning());
    EXPECT_EQ(main->GetId(), Host::Os::CurrentThreadId());
    EXPECT_GT(main->GetTimes(), 0.0);
}

TEST(Thread, ThrowingBodyIsLoggedAndEndsWithANonZeroCode)
{
    Worker worker([](Worker&) -> int { throw std::runtime_error("deep trouble"); });
    // Capturing has to begin before Create, as the thread may throw at once.
    testing::internal::CaptureStderr();
    worker.Create();
    const int code = worker.Wait();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, Qel::Thread::UnhandledExceptionExitCode);
    EXPECT_NE(code, 0);
    // The message is matched in two pieces around the thread id, which differs from run to run.
    EXPECT_NE(err.find("Error: unhandled exception were thrown in thread (Id == 0x"), std::string::npos) << err;
    EXPECT_NE(err.find("). Thread execution will be terminated now\n"), std::string::npos) << err;
}

// Exit ends the thread from deep inside its body by unwinding the stack, so destructors run on the
// way. The result must be 7: 98 would mean that Exit had returned, 99 that the handler had
// swallowed the unwinding.
TEST(Thread, ExitUnwindsTheBodyThroughItsCatchAllHandlers)
{
    std::atomic<int> cleanups{0};
    Worker worker([&](Worker& self) -> int {
        struct Cleanup {
            std::atomic<int>& n;
            ~Cleanup() { ++n; }
        } cleanup{cleanups};
        try {
            self.Exit(7);
        } catch (...) {
            Host::Os::RethrowIfThreadUnwinding(); // a body's own catch-all passes the end on as well
            return 99;
        }
        return 98;
    });
    worker.Create();
    EXPECT_EQ(worker.Wait(), 7);
    EXPECT_EQ(cleanups, 1);
}

TEST(Thread, DestroyingALiveThreadStopsItCooperatively)
{
    std::atomic<bool> finished{false};
    Flag started;
    testing::internal::CaptureStderr();
    {
        // A subclass without a destructor of its own: by the time the base destructor stops the
        // thread the subclass is gone, so the body keeps to the base class and its locals.
        struct Polling : Thread {
            std::atomic<bool>* finished;
            Flag* started;
            // Static, with references to the test's own variables, so that nothing in the loop
            // reads a member of Polling after that part of the object is gone.
            static int Body(Qel::Thread& self, std::atomic<bool>& finished, Flag& started)
            {
                started.Set();
                // A false result means that the wait ran out without a request, so the loop waits
                // again.
                while (!self.WaitForStopRequest(1000)) {
                }
                finished = true;
                return 3;
            }
            int Run() override { return Body(*this, *finished, *started); }
        } polling;
        polling.finished = &finished;
        polling.started = &started;
        polling.Create();
        // Without this wait the object could be destroyed before the thread had called Run, a
        // virtual function of the subclass that would no longer exist.
        started.WaitSet();
    }
    // Read after the block, because the warning comes from the destructor at its end.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished);
    EXPECT_NE(err.find("Warning: thread and its object are destroyed but thread was still alive\n"), std::string::npos);
}

TEST(Thread, TerminateAsksForAStopAndWaits)
{
    Worker worker([](Worker& self) {
        while (!self.IsStopRequested())
            Qel::Sleep(1);
        return 5;
    });
    worker.Create();
    // Returns after the body has seen the request and ended, so the exit code 5 is there to read
    // at once.
    worker.Terminate();
    EXPECT_FALSE(worker.IsCreated());
    EXPECT_EQ(worker.GetExitCode(), 5);
    worker.Terminate(); // nothing when not created
}

TEST(Thread, SuspendedThreadRunsOnResumeOrNeverWhenTerminated)
{
    std::atomic<int> runs{0};
    Worker worker([&](Worker&) { return ++runs; });
    // The second argument creates the thread suspended: it counts as created but not as running
    // until Resume.
    worker.Create(0, true);
    EXPECT_TRUE(worker.IsCreated());
    EXPECT_FALSE(worker.IsRunning());
    // Gives a thread that was wrongly started the time to show itself in the counter.
    Qel::Sleep(5);
    EXPECT_EQ(runs, 0);
    worker.Resume();
    EXPECT_EQ(worker.Wait(), 1);

    worker.Create(0, true);
    worker.Terminate();
    EXPECT_FALSE(worker.IsCreated());
    // A thread that ended without running its body reports 0, not the 1 left from the round
    // before, and the counter stays at 1.
    EXPECT_EQ(worker.GetExitCode(), 0);
    EXPECT_EQ(runs, 1);
}

TEST(Thread, AWaiterThatSawTheEndHoldsTheHandleAlone)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "the heap's figures are the C library's in this build";
#endif
    // Once WaitFinished returns, the ended thread no longer holds its handle: the waiter's release
    // frees it at once. (A thread that let go later kept the handle of the engine's sampler
    // thread alive past the exit-time leak report now and then.) The thread runs on the waiter's
    // processor at the lowest priority, so that the waiter, woken by its end, runs before the
    // thread's last steps.
    cpu_set_t saved;
    // The old mask is kept because the pinning applies to the test's own thread and would carry
    // over to later tests.
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // A new thread inherits the affinity of its creator, so the threads made below share this one
    // processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    for (int i = 0; i < 100; ++i) {
        const size_t allocated = Qel::MemoryManager::GetHeapAllocateSize();
        Host::Os::ThreadHandle* handle = nullptr;
        // The thread gets the address of the variable, not the handle, which doesn't exist yet
        // when the call is made. Starting suspended guarantees that the variable is assigned
        // before the body reads it.
        handle = Host::Os::ThreadHandle::CreateSuspended(
            [](void* self) { (*static_cast<Host::Os::ThreadHandle**>(self))->SetPriority(-3); }, &handle, 0);
        ASSERT_NE(handle, nullptr);
        handle->Resume();
        handle->WaitFinished();
        handle->Release();
        // An unchanged heap size shows that this release was the last one and freed the handle.
        // Had the ended thread still held it, the figure would be higher.
        EXPECT_EQ(Qel::MemoryManager::GetHeapAllocateSize(), allocated) << "round " << i;
        // One failing round is enough to report, and leaving the loop still reaches the line that
        // restores the mask.
        if (HasFailure())
            break;
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(Thread, StackSizeRounding)
{
    struct Case {
        size_t requested, used;
    };
    // Zero stays zero. Other sizes are raised to at least 0x10000, and above that rounded up to a
    // multiple of 0x1000, so 0x10001 becomes 0x11000.
    const Case cases[] = {{0, 0},           {1, 0x10000},       {0xFFFF, 0x10000},
                          {0x10000, 0x10000}, {0x10001, 0x11000}, {0x11000, 0x11000}};
    for (const Case& c : cases)
        EXPECT_EQ(Thread::EffectiveStackSize(c.requested), c.used) << c.requested;

    // Asks for a stack of 1 byte and fills 16 KiB of it, which works because the request is raised
    // to 64 KiB.
    Worker small([](Worker&) {
        char buffer[16 * 1024];
        std::fill(std::begin(buffer), std::end(buffer), 1);
        return static_cast<int>(buffer[100]);
    });
    small.Create(1);
    EXPECT_EQ(small.Wait(), 1);
}

TEST(Thread, PrioritiesAreClampedAndNeverFail)
{
    Flag stop;
    // The body blocks on the flag, so the thread is alive during all the priority changes until
    // Set.
    Worker worker([&](Worker&) {
        stop.WaitSet();
        return 0;
    });
    // The range is -3 to 3, so the 7 is stored as 3.
    worker.Create(0, false, 7);
    EXPECT_EQ(worker.GetPriority(), 3);
    // Raising and lowering works or is quietly refused by the system, never a panic.
    for (int p : {-3, 3, -9, 0, 2, 1, -1, -2})
        worker.SetPriority(p);
    // SetPriority returns the previous value: -2 from the end of the loop, then 1 from this call.
    // The -100 is stored as -3.
    EXPECT_EQ(worker.SetPriority(1), -2);
    EXPECT_EQ(worker.SetPriority(-100), 1);
    EXPECT_EQ(worker.GetPriority(), -3);
    stop.Set();
    worker.Wait();
    worker.SetPriority(2); // not created: only stored
    EXPECT_EQ(worker.GetPriority(), 2);
}

TEST(Thread, TimesOfABusyThreadOutliveIt)
{
    Worker worker([](Worker& self) {
        // Volatile keeps the compiler from dropping the loop, which has to use up real processor
        // time.
        volatile double x = 0;
        while (self.GetTimes() < 0.02)
            for (int i = 0; i < 10000; ++i)
                x = x + i;
        return 0;
    });
    worker.Create();
    worker.Wait();
    // The thread is gone by now, so the figure must have been kept in the object when it ended.
    const double t = worker.GetTimes();
    EXPECT_GE(t, 0.02);
    EXPECT_LT(t, 5.0);
}

TEST(Thread, ProcessInformation)
{
    Qel::Thread* main = Qel::Thread::GetCurrent();
    EXPECT_GE(main->GetProcessorCount(), 1);
    // Keep one processor busy for a little over two samples.
    const double start = main->GetTimes();
    volatile double x = 0;
    // The loop is measured by this thread's processor time rather than by the clock, so a loaded
    // machine can't cut the work short.
    while (main->GetTimes() - start < 0.6)
        for (int i = 0; i < 10000; ++i)
            x = x + i;
    const float usage = main->GetProcessCpuUsage();
    EXPECT_GT(usage, 0.0f);
    EXPECT_LE(usage, 1.5f);

    main->SetTimerPeriod(8);
    // Set through one object and read through a static function, so the period is shared and not a
    // property of one thread. It is put back to 0 below.
    EXPECT_EQ(Thread::GetTimerPeriod(), 8);
    main->SetTimerPeriod(0);
    EXPECT_EQ(Thread::GetTimerPeriod(), 0);
}

TEST(Thread, ThreadsTheEngineDidNotStartGetTheirOwnObject)
{
    // Without this call the std::thread below could be the first to ask for its object and would
    // be taken for the main thread.
    Qel::Thread::GetCurrent(); // this thread is the main one
    const int before = Qel::Detail::ThreadList::Instance().GetCount();
    Qel::Thread* inside = nullptr;
    Qel::ThreadId id = 0;
    std::thread([&] {
        inside = Qel::Thread::GetCurrent();
        id = Host::Os::CurrentThreadId();
        EXPECT_EQ(inside, Qel::Thread::GetCurrent());
        EXPECT_EQ(inside->GetId(), id);
        // The object made by GetCurrent is listed while its thread lives. After the join the id
        // must be unknown and the count back where it was.
        EXPECT_EQ(Qel::Detail::ThreadList::Instance().GetCount(), before + 1);
    }).join();
    EXPECT_NE(inside, Qel::Thread::GetCurrent());
    EXPECT_EQ(Qel::Detail::ThreadList::Instance().Find(id), nullptr);
    EXPECT_EQ(Qel::Detail::ThreadList::Instance().GetCount(), before);
}

TEST(ThreadDeathTest, MisuseFromTheWrongThread)
{
    struct Case {
        std::function<void(Worker&)> call;
        const char* message;
    };
    const Case cases[] = {
        {[](Worker& w) { w.Wait(); }, "Qel::Win32::Thread.Wait\\(\\): function can only be called from other context"},
        {[](Worker& w) { w.Terminate(); },
         "Qel::Win32::Thread.Terminate\\(\\): function can only be called from other context"},
    };
    // The worker makes the call on itself from inside its own body, where waiting for its own end
    // could never finish. The child must exit with code 1 and print the message after a line
    // number.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                Worker w([&](Worker& self) {
                    c.call(self);
                    return 0;
                });
                w.Create();
                w.Wait();
            },
            testing::ExitedWithCode(1), std::string("line [0-9]+:\n  ") + c.message + "\n$");
    }
    // The body waits for a stop request, so the thread is still alive when Exit is called from
    // outside. Exit is allowed just for the thread itself.
    EXPECT_EXIT(
        {
            Worker w([](Worker& self) {
                self.WaitForStopRequest(10000);
                return 0;
            });
            w.Create();
            w.Exit(1);
        },
        testing::ExitedWithCode(1), "  Qel::Win32::Thread.Exit\\(\\): function can not be called from other context\n$");
    // Creating it suspended makes sure that it hasn't already finished by the second Create.
    EXPECT_EXIT(
        {
            Worker w([](Worker&) { return 0; });
            w.Create(0, true);
            w.Create();
        },
        testing::ExitedWithCode(1), "  Qel::Win32::Thread.Create\\(\\): thread is already created\n$");
    EXPECT_EXIT(Worker([](Worker&) { return 0; }).Resume(), testing::ExitedWithCode(1),
                "  Qel::Win32::Thread.Resume\\(\\): thread was not created, was terminated or has finished\n$");
    // The main object is fetched first and passed in, because GetCurrent inside the std::thread
    // would return that thread's own object.
    EXPECT_EXIT(
        {
            Qel::Thread* main = Qel::Thread::GetCurrent();
            std::thread([main] { main->Terminate(); }).join();
        },
        testing::ExitedWithCode(1), "  Qel::Win32::Thread.Terminate\\(\\): main thread can not be terminated\n$");
    // The first thread to use the engine may end before the process does.
    EXPECT_EXIT(
        {
            std::thread([] { Qel::Thread::GetCurrent(); }).join();
            if (Qel::Detail::ThreadList::Instance().GetCount() != 0)
                Qel::Trace("the ended thread is still listed\n");
            Qel::Thread::GetCurrent()->GetTimes();
            Qel::Trace("still fine\n");
            Host::Os::ExitNow(1);
        },
        testing::ExitedWithCode(1), "^still fine\n$");
}

// Exit handlers and the destructors of static objects run in reverse order of registration and
// construction. A handler registered before the first GetCurrent therefore runs after the
// singletons are destroyed, and touching them then must end with a clear message and code 1, not
// with the 0 given to exit.
TEST(ThreadDeathTest, UseAfterTheExitDestroyedTheThreadSystem)
{
    // Registered before the thread system exists, so they run after it was destroyed.
    EXPECT_EXIT(
        {
            std::atexit([] { Qel::Thread::GetCurrent(); });
            Qel::Thread::GetCurrent();
            std::exit(0);
        },
        testing::ExitedWithCode(1), "  Trying to initialize main thread singleton but it was already destructed\n$");
    // The same order, but asking for the list directly, which has its own check and message.
    EXPECT_EXIT(
        {
            std::atexit([] { Qel::Detail::ThreadList::Instance(); });
            Qel::Thread::GetCurrent();
            std::exit(0);
        },
        testing::ExitedWithCode(1), "  Trying to access ThreadList singleton but it was already destructed\n$");
}

} // namespace ThreadTests
