// The C library's heap kept steady for the GL driver: a block of the sizes the driver takes and
// gives back every frame comes from the heap, not from a mapping of its own, and giving it back
// leaves the heap as large as it was, so that the next frame's block finds its pages in place
// rather than faulting them in anew; a heap warmed by a helper thread gives the calling thread
// blocks whose pages are in memory already; and the pages the heap grows by come in on a helper
// thread, with the heap free to shrink under it.

#include "Host/Os/SystemHeap.h"
#include "Host/Os/SystemHeapGrowth.h"
#include "Host/Os/VirtualMemory.h"

#include "Support/AddressSanitizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace SystemHeapTests {

struct HeapFigures {
    size_t mapped; // bytes in blocks mapped on their own
    size_t heap;   // bytes the main heap holds from the system
};

HeapFigures Figures()
{
    const struct mallinfo2 info = mallinfo2();
    return {info.hblkhd, info.arena};
}

// The settings are process-wide and the GL device makes them anyway, so they stay.
TEST(SystemHeap, BlocksOfAFrameStayInTheHeapOnceFreed)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the sanitizer's allocator serves malloc";
    ASSERT_TRUE(Host::Os::KeepSystemHeapSteady());
    for (const size_t bytes : {size_t(256) << 10, size_t(4) << 20, size_t(24) << 20}) {
        SCOPED_TRACE(bytes);
        const HeapFigures before = Figures();
        auto* block = static_cast<char*>(std::malloc(bytes));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, bytes);
        const HeapFigures held = Figures();
        EXPECT_EQ(held.mapped, before.mapped) << "the block was mapped on its own";
        std::free(block);
        const HeapFigures after = Figures();
        EXPECT_EQ(after.heap, held.heap) << "freeing the block gave the heap's top back";
        // And the same block again takes nothing more from the system.
        block = static_cast<char*>(std::malloc(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Figures().heap, held.heap);
        std::free(block);
    }
}

// Pages the calling thread has faulted in so far.
long ThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Pages this thread faults in by writing once to each page of the bytes at memory.
long FaultsOfWriting(volatile char* memory, size_t bytes)
{
    const long before = ThreadFaults();
    for (size_t offset = 0; offset < bytes; offset += Host::Os::PageSize())
        memory[offset] = 1;
    return ThreadFaults() - before;
}

TEST(SystemHeap, AWarmedHeapGivesTheCallerPagesAlreadyInMemory)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the sanitizer's allocator serves malloc";
    ASSERT_TRUE(Host::Os::KeepSystemHeapSteady());
    const size_t bytes = size_t(8) << 20;
    const long pages = long(bytes / Host::Os::PageSize());
    // Fresh memory faults every page in on the thread that writes it first: what warming saves.
    void* fresh = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    EXPECT_GE(FaultsOfWriting(static_cast<volatile char*>(fresh), bytes), pages * 9 / 10);
    munmap(fresh, bytes);

    // The heap's free memory goes back to the system first, so that only the warming brings
    // pages in.
    malloc_trim(0);
    ASSERT_EQ(Host::Os::WarmSystemHeap(bytes).wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto* block = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_LT(FaultsOfWriting(block, bytes), pages / 16);
    std::free(block);
}

TEST(SystemHeap, WarmingNothingIsDoneAtOnce)
{
    EXPECT_EQ(Host::Os::WarmSystemHeap(0).wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

// A block larger than any free one, so that the heap grows for it, but still served by the heap.
constexpr size_t GrowingBlock = size_t(Host::Os::SteadyHeapMappedBlock) - (size_t(1) << 20);

uintptr_t HeapEnd()
{
    return reinterpret_cast<uintptr_t>(Host::Os::SystemHeapEnd());
}

// Holds the heap's free blocks of GrowingBlock or more (other tests' freed blocks held down by
// later ones), so that the next block of that size grows the heap.
class HolesHeld {
public:
    HolesHeld()
    {
        for (int i = 0; i < 64; ++i) {
            const uintptr_t end = HeapEnd();
            void* block = std::malloc(GrowingBlock);
            if (!block)
                return;
            if (HeapEnd() > end) {
                std::free(block);
                malloc_trim(0);
                return;
            }
            m_held.emplace_back(block, &std::free);
        }
    }

private:
    std::vector<std::unique_ptr<void, decltype(&std::free)>> m_held;
};

TEST(SystemHeapGrowth, PagesTheHeapGrowsByComeInOffTheWritingThread)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the sanitizer's allocator serves malloc";
    ASSERT_TRUE(Host::Os::KeepSystemHeapSteady());
    const long pages = long(GrowingBlock / Host::Os::PageSize());
    // Each case's block is held to the end, so that the next case's cannot take its place.
    const HolesHeld holes;
    std::vector<std::unique_ptr<char, decltype(&std::free)>> held;
    for (const bool shrunkFirst : {false, true}) {
        SCOPED_TRACE(shrunkFirst ? "the heap followed higher before and shrunk since" : "the heap's first growth");
        malloc_trim(0);
        // A heap that has shrunk since it was followed to beyond where it grows now: what it grows
        // by again is new memory, to be brought in again.
        const uintptr_t followedTo = HeapEnd() + (shrunkFirst ? uintptr_t(4) * GrowingBlock : 0);
        Host::Os::SystemHeapGrowth growth(reinterpret_cast<const void*>(followedTo));
        growth.Follow();
        const uintptr_t end = HeapEnd();
        auto* block = static_cast<char*>(std::malloc(GrowingBlock));
        ASSERT_NE(block, nullptr);
        ASSERT_GT(reinterpret_cast<uintptr_t>(block) + GrowingBlock, end) << "the heap did not grow";
        ASSERT_LE(reinterpret_cast<uintptr_t>(block) + GrowingBlock, HeapEnd()) << "the block was mapped on its own";
        block[0] = 7;
        growth.Follow();
        EXPECT_GE(growth.Settle(), GrowingBlock - (size_t(1) << 20));
        EXPECT_EQ(block[0], 7);
        EXPECT_LT(FaultsOfWriting(block, GrowingBlock), pages / 16);
        held.emplace_back(block, &std::free);
    }
}

// The heap given back to the system, over and over, while the helper brings in what it had grown
// by: the helper is answered, never faulted, and the heap serves on. With the sanitizer's allocator
// (which keeps no heap of its own there) the test moves the heap's end itself.
TEST(SystemHeapGrowth, AHeapShrinkingUnderTheHelperIsNoFault)
{
    const bool cLibraryHeap = !QEL_TEST_UNDER_ASAN;
    if (cLibraryHeap) {
        ASSERT_TRUE(Host::Os::KeepSystemHeapSteady());
    }
    std::optional<HolesHeld> holes;
    if (cLibraryHeap)
        holes.emplace();
    std::atomic<bool> done = false;
    std::atomic<int> follows = 0;
    std::thread follower([&] {
        Host::Os::SystemHeapGrowth growth;
        while (!done) {
            growth.Follow();
            ++follows;
            std::this_thread::yield();
        }
        (void)growth.Settle();
        EXPECT_TRUE(growth.Able());
    });
    int grown = 0;
    for (int round = 0; round < 300; ++round) {
        const uintptr_t end = HeapEnd();
        if (cLibraryHeap) {
            auto* block = static_cast<char*>(std::malloc(GrowingBlock));
            ASSERT_NE(block, nullptr);
            block[GrowingBlock - 1] = 1;
            grown += HeapEnd() > end;
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 8)));
            std::free(block);
            malloc_trim(0);
        } else {
            void* block = sbrk(intptr_t(GrowingBlock));
            ASSERT_NE(block, reinterpret_cast<void*>(-1));
            grown += HeapEnd() > end;
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 8)));
            ASSERT_NE(sbrk(-intptr_t(GrowingBlock)), reinterpret_cast<void*>(-1));
        }
    }
    done = true;
    follower.join();
    EXPECT_GT(grown, 250) << "the heap seldom grew: the helper had little to do";
    EXPECT_GT(follows.load(), 0);
    // The heap still serves.
    auto* block = static_cast<char*>(std::malloc(GrowingBlock));
    ASSERT_NE(block, nullptr);
    std::memset(block, 3, GrowingBlock);
    EXPECT_EQ(block[GrowingBlock / 2], 3);
    std::free(block);
}

} // namespace SystemHeapTests
