/*
 * Exercises per-thread storage at two levels: the numbered slots of TLSManager and the typed
 * ThreadVar on top of the same idea. Allocate reserves an index, GetData makes the calling
 * thread's block on its first use there, and Free gives the index back and destroys the blocks of
 * live threads. Worker threads show that each thread has its own data and that it also goes away
 * when the thread ends. Tests free the slots they take, because the slot table is shared by the
 * whole process.
 */
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Thread.h"
#include "QelEngine/Common/ThreadVar.h"
#include "QelEngine/Platforms/Win32/Win32Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using Qel::Detail::TLSManager;

namespace {

// Atomic because the constructor callback runs on whichever thread first asks for its data.
struct Counters {
    std::atomic<int> constructed{0};
    std::atomic<int> destroyed{0};
};

// The size must be at least that of an int, since the callback writes one. The counters must live
// as long as the slot, which holds their address for threads still to come.
int AllocateCounted(Counters& counters, size_t size = sizeof(int))
{
    return TLSManager::Allocate(
        size,
        [](void* data, size_t, void* user) {
            // The callback captures nothing, so it reaches the counters through the user pointer.
            ++static_cast<Counters*>(user)->constructed;
            *static_cast<int*>(data) = 77;
        },
        &counters,
        nullptr);
}

} // namespace

TEST(ThreadVar, DataIsMadeOncePerThread)
{
    Counters counters;
    const int slot = AllocateCounted(counters);
    void* first = TLSManager::GetData(slot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*static_cast<int*>(first), 77);
    EXPECT_EQ(TLSManager::GetData(slot), first);
    EXPECT_EQ(counters.constructed, 1);

    void* other = nullptr;
    // The join makes the pointer ready to read. It is only compared, never followed, as the thread
    // that owned the block has ended.
    std::thread([&] { other = TLSManager::GetData(slot); }).join();
    EXPECT_NE(other, first);
    EXPECT_EQ(counters.constructed, 2);
    TLSManager::Free(slot);
}

TEST(ThreadVar, OutOfRangeIndexGivesNullAndFreeIgnoresIt)
{
    // Valid indexes run from 0 to 255, so 256 is the first one past the end.
    for (int index : {-1, 256, 1000})
        EXPECT_EQ(TLSManager::GetData(index), nullptr) << index;
    const int used = TLSManager::UsedSlotCount();
    TLSManager::Free(256);
    TLSManager::Free(-1);
    EXPECT_EQ(TLSManager::UsedSlotCount(), used);
}

TEST(ThreadVar, DataWithoutConstructorStartsZeroed)
{
    const int slot = TLSManager::Allocate(64, nullptr, nullptr, nullptr);
    auto* bytes = static_cast<unsigned char*>(TLSManager::GetData(slot));
    EXPECT_EQ(std::memcmp(bytes, std::vector<unsigned char>(64, 0).data(), 64), 0);
    TLSManager::Free(slot);
}

TEST(ThreadVar, LowestFreeSlotIsReusedAndTheKeptSlotNeverGiven)
{
    std::vector<int> slots;
    // Forty different indexes that leave out 31 must reach 40 or higher, so the search has to pass
    // over the kept slot.
    for (int i = 0; i < 40; ++i)
        slots.push_back(TLSManager::Allocate(4, nullptr, nullptr, nullptr));
    for (int slot : slots)
        EXPECT_NE(slot, 31);
    const int freed = slots[3];
    TLSManager::Free(freed);
    // The freed index is the lowest free one, as those below it are in use. Getting it back also
    // keeps the slots list correct, so the last loop frees each index once.
    EXPECT_EQ(TLSManager::Allocate(4, nullptr, nullptr, nullptr), freed);
    for (int slot : slots)
        TLSManager::Free(slot);
}

TEST(ThreadVar, FreeDestroysTheDataOfEveryLiveThread)
{
    // Static, because the destructor callback takes no user pointer and cannot capture a local.
    // The reset below lets the test run again in one process.
    static std::atomic<int> destroyed{0};
    destroyed = 0;
    const int slot = TLSManager::Allocate(
        sizeof(int), nullptr, nullptr, [](void*, size_t size) {
            EXPECT_EQ(size, sizeof(int));
            ++destroyed;
        });
    TLSManager::GetData(slot);

    struct Worker : Qel::Win32::Thread {
        int slot = 0;
        std::atomic<bool> ready{false};
        int Run() override
        {
            TLSManager::GetData(slot);
            // Set only after the data exists, so the main thread cannot free the slot too early.
            ready = true;
            // Keeps the worker alive while the main thread calls Free, so that its block is that
            // of a live thread.
            WaitForStopRequest(10000);
            return 0;
        }
    } worker;
    worker.slot = slot;
    worker.Create();
    while (!worker.ready)
        Qel::Sleep(1);

    TLSManager::Free(slot);
    EXPECT_EQ(destroyed, 2); // the main thread's and the worker's
    worker.RequestStop();
    worker.Wait();
    // The worker's end must not destroy its block a second time.
    EXPECT_EQ(destroyed, 2);
}

TEST(ThreadVar, ThreadEndDestroysItsData)
{
    Qel::ThreadVar<std::vector<int>> values;
    values.Get().push_back(1);
    struct Worker : Qel::Win32::Thread {
        Qel::ThreadVar<std::vector<int>>* values = nullptr;
        int Run() override
        {
            values->Get().assign(1000, 5); // freed when the thread ends (the sanitizer build checks)
            return static_cast<int>(values->Get().size());
        }
    } worker;
    worker.values = &values;
    worker.Create();
    EXPECT_EQ(worker.Wait(), 1000);
    // The worker's thousand values went into its own vector, so the main thread still has its
    // single one.
    EXPECT_EQ(values.Get(), std::vector<int>{1});

    // Threads the engine did not start have their data released when they end too.
    std::thread([&] { values.Get().assign(100, 3); }).join();
    EXPECT_EQ(values.Get().size(), 1u);
}

TEST(ThreadVarDeathTest, The256thRequestPanics)
{
    EXPECT_EXIT(
        {
            if (TLSManager::UsedSlotCount() != 1)
                std::abort(); // the process starts with only the kept slot in use
            for (int i = 0; i < 255; ++i)
                TLSManager::Allocate(4, nullptr, nullptr, nullptr);
            Qel::Trace("255 allocated\n");
            TLSManager::Allocate(4, nullptr, nullptr, nullptr);
        },
        testing::ExitedWithCode(1),
        "255 allocated\nPanic error in file \"[^\"]*ThreadVar.cpp\", line [0-9]+:\n  Failed to allocate TLS index: no "
        "more indexes available\n$");
}

TEST(ThreadVarDeathTest, GetDataOfAFreeSlotIsAnAssertion)
{
    // Index 200 is in range but was never allocated here: that is an assertion, while an index out
    // of range gives null.
    EXPECT_EXIT(TLSManager::GetData(200), testing::ExitedWithCode(1),
                "Assertion failed in file \"[^\"]*ThreadVar.cpp\", line [0-9]+:\n  Qel::Detail::TLSManager.GetData: "
                "tlsIndex parameter is wrong\n$");
}
