/*
 * Puts the four kinds of lock through the same checks by way of their common ThreadSync interface:
 * entering repeatedly, excluding other threads, being destroyed while held, and being released by
 * a thread that does not hold them. Abandonment, sharing by name and destruction by the owner are
 * checked on Win32::Mutex alone. Whether a lock is free is asked from a second thread, because its
 * owner could enter again anyway. Misuse ends the process, so those cases run as death tests in a
 * child process.
 */
#include "QelEngine/Platforms/Win32/Win32CriticalSection.h"
#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

using namespace Qel;

namespace {

// Test processes run side by side: each uses names of its own.
std::string UniqueName(const char* name)
{
    return std::string(name) + "-" + std::to_string(getpid());
}

struct LockKind {
    const char* name;
    // A factory and not a lock, so that every test, and each death test's child process, starts
    // with one that nobody holds.
    std::function<std::unique_ptr<Detail::ThreadSync>()> make;
    const char* wrongThreadMessage;
};

const LockKind kLockKinds[] = {
    {"Mutex", [] { return std::make_unique<Win32::Mutex>(); }, "Mutex is not owned by current thread"},
    {"NamedMutex", [] { return std::make_unique<Win32::Mutex>(UniqueName("qel-test-lock-kinds").c_str()); },
     "Mutex is not owned by current thread"},
    {"FastMutex", [] { return std::make_unique<Win32::FastMutex>(); }, "Mutex is not owned by this thread"},
    {"CriticalSection", [] { return std::make_unique<Win32::CriticalSection>(); },
     "This thread has not entered into critical section"},
};

// The helper thread releases what it took, since no other thread may do so. The join makes its
// result visible before it is read.
bool TryLockElsewhere(Detail::ThreadSync& lock)
{
    bool taken = false;
    std::thread([&] {
        taken = lock.TryLock();
        if (taken)
            lock.Unlock();
    }).join();
    return taken;
}

} // namespace

TEST(Locks, RecursiveUntilTheLastUnlock)
{
    for (const LockKind& kind : kLockKinds) {
        SCOPED_TRACE(kind.name);
        auto lock = kind.make();
        lock->Lock();
        lock->Lock();
        EXPECT_TRUE(lock->TryLock()); // the owner may always enter again
        EXPECT_EQ(lock->GetRecursionCount(), 3);
        EXPECT_EQ(lock->GetOwner(), Host::Os::CurrentThreadId());
        EXPECT_FALSE(TryLockElsewhere(*lock));
        // Unlock returns whether the caller still holds the lock, not whether the call succeeded.
        // The count goes 3, 2, 1 with true, then reaches 0 with false.
        EXPECT_TRUE(lock->Unlock());
        EXPECT_TRUE(lock->Unlock());
        EXPECT_FALSE(TryLockElsewhere(*lock));
        EXPECT_FALSE(lock->Unlock()); // the third release frees it
        EXPECT_EQ(lock->GetOwner(), 0u);
        EXPECT_TRUE(TryLockElsewhere(*lock));
    }
}

TEST(Locks, ExcludeEachOtherAcrossThreads)
{
    for (const LockKind& kind : kLockKinds) {
        SCOPED_TRACE(kind.name);
        auto lock = kind.make();
        int counter = 0; // guarded by the lock only
        auto work = [&] {
            for (int i = 0; i < 2000; ++i) {
                LockGuard guard(*lock);
                // The inner guard is released first; if that freed the lock, the other threads
                // could get in before the outer guard ends.
                LockGuard again(*lock);
                counter = counter + 1;
            }
        };
        std::thread a(work), b(work), c(work);
        a.join();
        b.join();
        c.join();
        EXPECT_EQ(counter, 6000);
    }
}

TEST(Locks, DestroyingALockHeldElsewhereWaitsForItsRelease)
{
    for (const LockKind& kind : kLockKinds) {
        SCOPED_TRACE(kind.name);
        auto lock = kind.make();
        // reset() empties the unique_ptr before it destroys the lock, so the holder needs a
        // pointer of its own. The object stays usable for it because the destructor waits.
        Detail::ThreadSync* raw = lock.get();
        std::atomic<bool> held{false}, released{false};
        std::thread holder([&] {
            raw->Lock();
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Set before the release: once the destructor gets through, the flag is certain to be
            // true.
            released = true;
            raw->Unlock();
        });
        // Without this wait the lock could be destroyed before the holder has taken it.
        while (!held)
            std::this_thread::yield();
        lock.reset();
        EXPECT_TRUE(released);
        holder.join();
    }
}

TEST(Locks, DestroyingALockHeldByTheCallerReleasesIt)
{
    const std::string name = UniqueName("qel-test-destroy-held");
    auto lock = std::make_unique<Win32::Mutex>(name.c_str());
    lock->Lock();
    lock->Lock();
    lock.reset();
    // A second mutex of the same name shows whether the destroyed one gave up both of its locks.
    Win32::Mutex again(name.c_str());
    EXPECT_TRUE(TryLockElsewhere(again));
}

TEST(Locks, AbandonedMutexIsTakenOverWithAWarning)
{
    Win32::Mutex mutex;
    std::thread([&] { mutex.Lock(); mutex.Lock(); }).join(); // ends holding it twice

    testing::internal::CaptureStderr();
    mutex.Lock();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Warning: previous thread that owned mutex was terminated but did not release the mutex\n");
    EXPECT_EQ(mutex.GetOwner(), Host::Os::CurrentThreadId());
    // The two locks of the ended thread are not added to the new owner's count, so one release is
    // enough.
    EXPECT_FALSE(mutex.Unlock()); // one lock of ours, one release
    EXPECT_TRUE(TryLockElsewhere(mutex));
}

TEST(Locks, NamedMutexIsSharedByName)
{
    const std::string shared = UniqueName("qel-test-shared");
    Win32::Mutex first(shared.c_str());
    Win32::Mutex second(shared.c_str());
    Win32::Mutex other(UniqueName("qel-test-other").c_str());
    first.Lock();
    EXPECT_FALSE(TryLockElsewhere(second));
    EXPECT_TRUE(TryLockElsewhere(other));
    first.Unlock();
    EXPECT_TRUE(TryLockElsewhere(second));
}

TEST(LocksDeathTest, UnlockByAThreadThatDoesNotHoldItPanics)
{
    for (const LockKind& kind : kLockKinds) {
        SCOPED_TRACE(kind.name);
        // The first case releases a lock that another thread holds, the second one that nobody
        // holds. Both must end with code 1 and with the message of that kind as the last output.
        EXPECT_EXIT(
            {
                auto lock = kind.make();
                lock->Lock();
                std::thread([&] { lock->Unlock(); }).join();
            },
            testing::ExitedWithCode(1), std::string("line [0-9]+:\n  ") + kind.wrongThreadMessage + "\n$");
        EXPECT_EXIT(kind.make()->Unlock(), testing::ExitedWithCode(1),
                    std::string("^Panic error in file \"QelEngine/Platforms/Win32/Win32[A-Za-z]+.cpp\", line [0-9]+:\n  ") +
                        kind.wrongThreadMessage + "\n$");
    }
}
