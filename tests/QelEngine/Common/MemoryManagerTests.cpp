#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/MemoryArena.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryManagerDetail.h"
#include "QelEngine/Common/StringUtils.h"

#include "Host/Os/SystemAllocation.h"
#include "Host/Os/VirtualMemory.h"

#include "Support/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <spawn.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qel;

namespace {

std::string HeapName(MemoryHeap* heap)
{
    return heap ? heap->Name() : "(none)";
}

// Runs body with the log's debugger output captured.
template <class Body>
std::string CaptureLog(Body&& body)
{
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

struct ProgramRun {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

// Runs a program to its end and collects what it wrote.
ProgramRun RunProgram(std::vector<std::string> args)
{
    ProgramRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// Heaps are never destroyed and an arena holds sixteen, so tests that make heaps make them in an
// arena of their own: it stands in for the first arena (kind 1) while the test runs and is given
// back afterwards. The process's heaps stay reachable through the second arena slot.
class MemoryManagerHeaps : public testing::Test {
protected:
    static constexpr size_t ArenaSize = 0x8000000; // 128 MiB

    void SetUp() override
    {
        m_base = Host::Os::ReserveAddressSpace(ArenaSize);
        ASSERT_NE(m_base, nullptr);
        m_arena.SetUp(m_base, ArenaSize);
        Detail::SetMemoryArena(0, &m_arena);
    }
    void TearDown() override
    {
        Detail::SetMemoryArena(0, nullptr);
        if (m_base)
            Host::Os::ReleaseAddressSpace(m_base, ArenaSize);
    }

    MemoryArena m_arena;
    void* m_base = nullptr;
};

} // namespace

TEST(MemoryManager, SystemHeapsAndTheDefaultHeap)
{
    EXPECT_TRUE(MemoryManager::IsInitialised());
    EXPECT_EQ(HeapName(MemoryManager::GetSafeHeap()), "SafeHeap");
    EXPECT_EQ(HeapName(MemoryManager::GetCrtHeap()), "CRTHeap");
    EXPECT_EQ(HeapName(MemoryManager::GetDefaultHeap()), "Common");
    EXPECT_EQ(MemoryManager::GetSafeHeap()->Size(), 0x50000u);
    EXPECT_EQ(MemoryManager::GetCrtHeap()->Size(), 0x40000u);
    EXPECT_EQ(MemoryManager::GetCrtHeap()->Marker(), HeapLayout::UntrackedBit);
    void* crt = MemoryManager::TryAllocate(10, MemoryManager::CrtHeap);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(crt), MemoryManager::GetCrtHeap());
    EXPECT_EQ(MemoryHeap::BlockMarker(crt), HeapLayout::UntrackedBit);
    MemoryManager::Deallocate(crt);
}

// The program's default heap comes with its helper: blocks it carves from its top, as a level
// loading in a frame takes them, have their pages in memory once the helper has had its time.
// Earlier tests leave free blocks and committed room above the top, in memory already, which
// serve first: blocks are taken and held until they come from beyond what the heap had committed
// when the test began, and only those are measured.
TEST(MemoryManager, TheDefaultHeapsPagesComeInAheadOfItsBlocks)
{
    const size_t page = Host::Os::PageSize();
    const size_t blockSize = 48 << 10, blocks = 160; // large blocks: from the common pool
    MemoryHeap* common = MemoryManager::GetDefaultHeap();
    const HeapPool& pool = common->CommonPool();
    const size_t before = MemoryManager::SettlePagesAhead();
    ASSERT_GT(before, 0u) << "the default heap has no helper, or the system brings no pages in";
    const uint8_t* committedEnd;
    size_t span;
    {
        Detail::LockMemory();
        committedEnd = pool.hugePiece.committedEnd;
        span = size_t(committedEnd - pool.origin);
        Detail::UnlockMemory();
    }
    std::vector<void*> held;
    held.reserve(span / blockSize + blocks + 1);
    size_t measured = 0, pagesOut = 0; // of the measured blocks when handed out
    while (measured < blocks) {
        ASSERT_LE(held.size(), span / blockSize + blocks) << "blocks keep coming from below the top";
        void* block = MemoryManager::TryAllocate(blockSize);
        ASSERT_NE(block, nullptr);
        held.push_back(block);
        if (static_cast<const uint8_t*>(block) < committedEnd)
            continue;
        (void)MemoryManager::SettlePagesAhead();
        pagesOut += GameTest::PagesOut(block, blockSize);
        std::memset(block, 0x6D, blockSize);
        ++measured;
    }
    EXPECT_GT(MemoryManager::SettlePagesAhead(), before);
    EXPECT_LT(pagesOut, blockSize * blocks / page / 50) << "of " << blockSize * blocks / page << " pages written";
    for (void* block : held)
        MemoryManager::Deallocate(block);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST_F(MemoryManagerHeaps, AllocateFreeAndSizes)
{
    EXPECT_EQ(MemoryManager::TryAllocate(0), nullptr);
    EXPECT_EQ(MemoryManager::Allocate(0), nullptr);
    EXPECT_EQ(MemoryManager::GetBlockSize(nullptr), 0u);
    MemoryManager::Deallocate(nullptr);

    MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x20000, "Sizes", 4, HeapFlagBestFit, 50);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(heap), 0u);
    const size_t freeBefore = MemoryManager::GetHeapFreeSize(heap);
    void* p = MemoryManager::Allocate(100, heap);
    EXPECT_EQ(MemoryManager::GetBlockSize(p), 104u);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(heap), 104u);
    EXPECT_EQ(MemoryManager::GetHeapFreeSize(heap), freeBefore - 112);
    MemoryManager::Deallocate(p);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(heap), 0u);
    EXPECT_EQ(MemoryManager::GetHeapFreeSize(heap), freeBefore);
    EXPECT_EQ(MemoryManager::CheckHeap(heap), nullptr);
}

TEST_F(MemoryManagerHeaps, ReallocateLikeRealloc)
{
    MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x40000, "Realloc", 4, HeapFlagBestFit, 50);
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<char*>(MemoryManager::TryReallocate(nullptr, 50, heap));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(p), heap) << "a null pointer allocates from the given heap";
    std::strcpy(p, "kept across moves");

    EXPECT_EQ(MemoryManager::TryReallocate(p, 500), p) << "followed by the top: grows in place";
    EXPECT_EQ(MemoryManager::TryReallocate(p, 20), p) << "shrinks in place";
    auto* next = static_cast<char*>(MemoryManager::Allocate(16, heap));
    auto* moved = static_cast<char*>(MemoryManager::TryReallocate(p, 5000));
    EXPECT_NE(moved, p) << "followed by a used block: moves";
    EXPECT_STREQ(moved, "kept across moves");
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(moved), heap);

    EXPECT_EQ(MemoryManager::TryReallocate(moved, 0), nullptr) << "size 0 frees";
    EXPECT_EQ(MemoryManager::TryReallocate(next, 0x100000), nullptr) << "failure leaves the block";
    EXPECT_EQ(MemoryManager::GetBlockSize(next), 24u);
    MemoryManager::Deallocate(next);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(heap), 0u);
    EXPECT_EQ(MemoryManager::CheckHeap(heap), nullptr);
}

TEST(MemoryManager, ReallocateKeepsAlignmentAndMarker)
{
    void* p = MemoryManager::TryAllocateAligned(40, 256);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
    void* blocker = MemoryManager::Allocate(16);
    void* moved = MemoryManager::Reallocate(p, 3000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 256, 0u);
    MemoryManager::Deallocate(moved);
    MemoryManager::Deallocate(blocker);

    void* crt = MemoryManager::Allocate(16, MemoryManager::CrtHeap);
    void* crtBlocker = MemoryManager::Allocate(16, MemoryManager::CrtHeap);
    void* crtMoved = MemoryManager::Reallocate(crt, 100);
    EXPECT_NE(crtMoved, crt);
    EXPECT_EQ(MemoryHeap::BlockMarker(crtMoved), HeapLayout::UntrackedBit);
    MemoryManager::Deallocate(crtMoved);
    MemoryManager::Deallocate(crtBlocker);
}

namespace {

void FillPattern(unsigned char* p, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
}

// The first index where p differs from its pattern, or size.
size_t PatternEnd(const unsigned char* p, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != static_cast<unsigned char>(seed + i * 7))
            return i;
    }
    return size;
}

} // namespace

namespace {

// Whether the block behind p is free, or held by a thread cache (where this thread's growth takes
// it from).
bool FreeBlockBehind(const void* p)
{
    using namespace HeapLayout;
    const auto* b = static_cast<const uint8_t*>(p) - BlockHeader;
    const uint8_t* behind = b + (Word(b) & SizeMask);
    const uint32_t w = Word(behind); // the pool's end marker reads as a filler
    if (!(w & (UsedBit | FillerBit)))
        return true;
    return (w & UsedBit) && Detail::IsCachedBlock(behind + BlockHeader, (w & SizeMask) - BlockHeader);
}

} // namespace

TEST(MemoryManager, ReallocateInTheDefaultHeapKeepsTheBytesAndTheRoom)
{
    // Each case reallocates a block of the program's heap, filled with a pattern, from one size to
    // another: the bytes both sizes hold survive, the block holds the new size, and a block grown
    // by a little has room for the next steps (a quarter, up to what a block keeps beyond its
    // request), where a doubled one has what it asked for (in the size class that holds it). A
    // block shrunk keeps its size while the new one fills five eighths of it and leaves no more
    // than that bound behind; else the heap has the rest back.
    constexpr size_t KeptBeyond = 32768; // bytes a block keeps beyond its request, at most
    enum class Room { Kept, GivenBack, ForNextSteps, AsAsked };
    struct Case {
        size_t from, to;
        Room room;
    };
    const Case cases[] = {
        {100, 104, Room::Kept},           // within the block's granule
        {104, 105, Room::ForNextSteps},   // one byte past the block
        {100, 150, Room::ForNextSteps},   // an append
        {900, 1100, Room::ForNextSteps},  // past the sizes the thread caches take
        {750, 840, Room::ForNextSteps},   // the room rounded up to a cache class by a quarter more
        {20000, 21000, Room::ForNextSteps},
        {200000, 210000, Room::ForNextSteps}, // a large block: room up to the bound
        {300, 600, Room::AsAsked},        // doubling
        {6000, 12000, Room::AsAsked},
        {1000, 960, Room::Kept},          // a little less
        {1000, 700, Room::Kept},          // still five eighths of the block
        {40000, 36000, Room::Kept},
        {200000, 180000, Room::Kept},     // what it keeps is within the bound
        {1000, 40, Room::GivenBack},      // much less
        {1000, 500, Room::GivenBack},     // half, as a block shrunk to fit
        {40000, 100, Room::GivenBack},
        {300000, 250000, Room::GivenBack},   // five sixths, but more than the bound behind
        {4u << 20, (4u << 20) / 3 * 2, Room::GivenBack}, // a large block shrunk by a third
    };
    {
        SCOPED_TRACE("the test framework's first trace on this thread keeps a list");
        MemoryManager::Deallocate(MemoryManager::Allocate(16)); // and this thread's cache is live
    }
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " bytes");
        // A free or cached block right behind would be taken by a growth in place, whatever room
        // it holds: blocks are made until one of them has none. Where the heap carves them from the
        // front of one large free block, each lies behind the one before and the last has the rest
        // behind; where a refill laid them out side by side, the one behind each stays cached
        // until it is taken, up to the last of the run.
        std::vector<void*> tries;
        unsigned char* p = nullptr;
        while (!p && tries.size() < 1024) {
            tries.push_back(MemoryManager::Allocate(c.from));
            const auto settled = std::find_if(tries.begin(), tries.end(), [](void* t) { return !FreeBlockBehind(t); });
            if (settled != tries.end()) {
                p = static_cast<unsigned char*>(*settled);
                tries.erase(settled);
            }
        }
        if (!p) {
            for (void* t : tries)
                MemoryManager::Deallocate(t);
            FAIL() << "a place without a free neighbour behind";
        }
        void* blocker = MemoryManager::Allocate(16); // no free top right behind, as a rule
        const size_t before = MemoryManager::GetBlockSize(p);
        FillPattern(p, c.from, ++seed);
        const size_t freeBefore = MemoryManager::GetHeapFreeSize();
        auto* q = static_cast<unsigned char*>(MemoryManager::Reallocate(p, c.to));
        const size_t after = MemoryManager::GetBlockSize(q);
        const size_t freeAfter = MemoryManager::GetHeapFreeSize();
        EXPECT_EQ(PatternEnd(q, std::min(c.from, c.to), seed), std::min(c.from, c.to)) << "bytes kept";
        EXPECT_GE(after, c.to);
        switch (c.room) {
        case Room::Kept:
            EXPECT_EQ(q, p);
            EXPECT_EQ(after, before);
            break;
        case Room::GivenBack:
            EXPECT_EQ(q, p) << "shrinks in place";
            EXPECT_LT(after, c.to + 32);
            EXPECT_EQ(freeAfter - freeBefore, before - after) << "the heap has the rest";
            break;
        case Room::ForNextSteps: {
            const size_t room = std::min(c.to / 4, KeptBeyond - 16);
            EXPECT_GE(after, c.to + room);
            EXPECT_LE(after - c.to, std::max(room, c.to * 9 / 16)) << "a cache size rounds up by a quarter at most";
            // The steps that follow fill that room in place.
            FillPattern(q, c.to, seed);
            const size_t next = c.to + room / 2;
            auto* const grown = static_cast<unsigned char*>(MemoryManager::Reallocate(q, next));
            EXPECT_EQ(grown, q);
            q = grown;
            EXPECT_EQ(PatternEnd(q, c.to, seed), c.to);
            EXPECT_EQ(MemoryManager::GetBlockSize(q), after);
            break;
        }
        case Room::AsAsked:
            // At most what its size class holds beyond it, not the quarter more for the next steps.
            EXPECT_LT(after, c.to + c.to / 4);
            break;
        }
        MemoryManager::Deallocate(q);
        MemoryManager::Deallocate(blocker);
        for (void* t : tries)
            MemoryManager::Deallocate(t);
    }
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST(MemoryManager, ThreadsFreeAndReallocateEachOthersBlocks)
{
    // Four threads in a ring: each makes blocks of the sizes the thread caches take and of larger
    // ones, hands them to the next, and checks, reallocates and frees the blocks it is handed,
    // so that every cache gives back blocks of another thread's refills. Nothing is lost or
    // counted twice once the threads have ended.
    constexpr int Threads = 4;
    constexpr int BlocksEach = 6000;
    struct Block {
        unsigned char* p;
        size_t size;
        unsigned seed;
    };
    struct Mailbox {
        std::mutex lock;
        std::vector<Block> blocks;
    };
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    std::atomic<int> damaged{0};
    {
        std::vector<Mailbox> mailboxes(Threads);
        for (Mailbox& m : mailboxes)
            m.blocks.reserve(BlocksEach);
        std::atomic<int> sent{0};
        auto work = [&](int t) {
            std::mt19937 random(100 + t);
            std::vector<Block> handed;
            int made = 0;
            while (made < BlocksEach || sent.load() < Threads * BlocksEach) {
                if (made < BlocksEach) {
                    const size_t size = random() % 8 ? 1 + random() % 1000 : 1001 + random() % 6000;
                    Block b{static_cast<unsigned char*>(MemoryManager::Allocate(size)), size, unsigned(random())};
                    FillPattern(b.p, size, b.seed);
                    std::lock_guard<std::mutex> hold(mailboxes[(t + 1) % Threads].lock);
                    mailboxes[(t + 1) % Threads].blocks.push_back(b);
                    ++made;
                    ++sent;
                }
                {
                    std::lock_guard<std::mutex> hold(mailboxes[t].lock);
                    handed.swap(mailboxes[t].blocks);
                }
                for (Block& b : handed) {
                    if (PatternEnd(b.p, b.size, b.seed) != b.size)
                        ++damaged;
                    if (random() % 3 == 0) {
                        const size_t newSize = 1 + random() % (2 * b.size + 64);
                        b.p = static_cast<unsigned char*>(MemoryManager::Reallocate(b.p, newSize));
                        if (PatternEnd(b.p, std::min(b.size, newSize), b.seed) != std::min(b.size, newSize))
                            ++damaged;
                        b.size = newSize;
                        FillPattern(b.p, b.size, b.seed);
                    }
                    MemoryManager::Deallocate(b.p);
                }
                handed.clear();
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back(work, t);
        for (std::thread& thread : threads)
            thread.join();
        for (Mailbox& m : mailboxes) {
            for (const Block& b : m.blocks) {
                if (PatternEnd(b.p, b.size, b.seed) != b.size)
                    ++damaged;
                MemoryManager::Deallocate(b.p);
            }
        }
    }
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

#if !QEL_SYSTEM_ALLOCATOR
TEST(MemoryManager, GlobalNewAndDeleteUseTheDefaultHeap)
{
    MemoryHeap* common = MemoryManager::GetDefaultHeap();
    const size_t before = MemoryManager::GetHeapAllocateSize();

    auto* value = new int(7);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(value), common);
    auto* array = new char[100];
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(array), common);
    std::string text(200, 'x'); // the library's own allocations too
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(text.data()), common);
    EXPECT_GT(MemoryManager::GetHeapAllocateSize(), before);

    void* zero1 = ::operator new(0);
    void* zero2 = ::operator new(0);
    EXPECT_NE(zero1, nullptr);
    EXPECT_NE(zero1, zero2);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(zero1), common);
    EXPECT_GE(MemoryManager::GetBlockSize(zero1), 1u);

    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(wide), common);
    auto* wideArray = new (std::nothrow) Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wideArray) % 64, 0u);
    EXPECT_EQ(::operator new(size_t(1) << 40, std::nothrow), nullptr);
    EXPECT_THROW((void)::operator new(size_t(1) << 40), std::bad_alloc);
    void* sixteen = ::operator new(16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sixteen) % 16, 0u) << "minimum alignment";

    ::operator delete(sixteen);
    delete value;
    delete[] array;
    ::operator delete(zero1, size_t(0));
    ::operator delete(zero2);
    delete wide;
    delete[] wideArray;
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}
#endif

TEST_F(MemoryManagerHeaps, HeapsUpToTheLimit)
{
    std::vector<MemoryHeap*> created;
    std::string log = CaptureLog([&] {
        while (MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x10000, "Extra", 4, 0, 0))
            created.push_back(heap);
    });
    EXPECT_EQ(created.size(), static_cast<size_t>(MemoryArena::MaxHeaps));
    EXPECT_NE(log.find("Error: Failed to create memory heap \"Extra\": too many heaps created\n"), std::string::npos)
        << log;
    for (MemoryHeap* heap : created) {
        void* p = MemoryManager::Allocate(1000, heap);
        EXPECT_EQ(MemoryManager::FindHeapOfBlock(p), heap);
        MemoryManager::Deallocate(p);
    }
}

TEST_F(MemoryManagerHeaps, SmallHeapSizesAreRaisedAndRounded)
{
    MemoryHeap* tiny = MemoryManager::CreateHeap(1, 100, nullptr, 4, 0, 0);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->Size(), 0x10000u);
    EXPECT_STREQ(tiny->Name(), "Heap");
    MemoryHeap* odd = MemoryManager::CreateHeap(1, 0x10001, "Odd", 4, 0, 0);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->Size(), 0x11000u);
}

TEST_F(MemoryManagerHeaps, ReducedHeapsWarnUnlessQuiet)
{
    const size_t huge = 0x40000000;
    std::string log = CaptureLog([&] {
        EXPECT_EQ(MemoryManager::CreateHeap(1, huge, "Refused", 4, HeapFlagBestFit, 0), nullptr);
    });
    EXPECT_NE(log.find("Error: Failed to create memory heap \"Refused\": not enough free space in Arena, requested "
                       "heap size == 1048576 Kb\n"),
              std::string::npos)
        << log;

    MemoryHeap* quiet = nullptr;
    log = CaptureLog([&] {
        quiet = MemoryManager::CreateHeap(1, 0x4000000, "Quiet", 4, HeapFlagMayReduce | HeapFlagQuiet, 0);
    });
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(log, "");

    MemoryHeap* reduced = nullptr;
    log = CaptureLog([&] { reduced = MemoryManager::CreateHeap(1, huge / 4, "Reduced", 4, HeapFlagMayReduce, 0); });
    ASSERT_NE(reduced, nullptr);
    EXPECT_LT(reduced->Size(), huge / 4);
    EXPECT_EQ(log, "Warning: Heap \"Reduced\" size was been decreased due to insufficiency of free space\n");
    void* p = MemoryManager::Allocate(1 << 20, reduced);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(p), reduced);
    MemoryManager::Deallocate(p);
}

TEST(MemoryManager, HeapsMoveToTheOtherArena)
{
    const size_t second = 0x10000000;
    void* base = Host::Os::ReserveAddressSpace(second);
    static MemoryArena arena; // outlives the test: the heaps in it are never destroyed
    arena.SetUp(base, second);
    Detail::SetMemoryArena(1, &arena);

    MemoryHeap* moved = nullptr;
    const std::string log =
        CaptureLog([&] { moved = MemoryManager::CreateHeap(3, 0xC000000, "Moved", 4, HeapFlagBestFit, 0); });
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(arena.Contains(moved));
    EXPECT_EQ(log, "Warning: Heap \"Moved\" was created in another Arena due to insufficiency of free space\n");
    void* p = MemoryManager::Allocate(5000, moved);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(p), moved);
    MemoryManager::Deallocate(p);

    MemoryHeap* direct = MemoryManager::CreateHeap(2, 0x100000, "Second", 4, HeapFlagQuiet, 0);
    EXPECT_TRUE(arena.Contains(direct));
    Detail::SetMemoryArena(1, nullptr);
}

TEST(MemoryManager, PlacementChoosesArenaAndSize)
{
    static uint8_t dummy[2][1]; // addresses only; nothing is carved
    MemoryArena a, b;
    a.SetUp(dummy[0], 0x100000);
    b.SetUp(dummy[1], 0x400000);
    MemoryArena* arenas[2] = {&a, &b};
    struct Case {
        int kind;
        size_t size;
        uint32_t flags;
        HeapPlacement::Result result;
        MemoryArena* arena;
        size_t placedSize;
        bool moved, reduced;
    };
    using R = HeapPlacement::Result;
    const Case cases[] = {
        {1, 0x80000, 0, R::Ok, &a, 0x80000, false, false},
        {2, 0x80000, 0, R::Ok, &b, 0x80000, false, false},
        {1, 0x200000, 0, R::NotEnoughSpace, &a, 0x200000, false, false},
        {1, 0x200000, HeapFlagMayReduce, R::Ok, &a, 0x100000, false, true},
        {1, 0x1000000, HeapFlagMayReduce, R::NotEnoughSpace, &a, 0x1000000, false, false},
        {3, 0x200000, 0, R::Ok, &b, 0x200000, true, false},
        {3, 0x200000, HeapFlagMayReduce, R::Ok, &a, 0x100000, false, true},
        {3, 0x800000, HeapFlagMayReduce, R::Ok, &a, 0x100000, false, true},
        {3, 0x1000000, HeapFlagMayReduce, R::Ok, &b, 0x400000, true, true},
        {4, 0x80000, 0, R::Ok, &b, 0x80000, false, false},
    };
    for (const Case& c : cases) {
        const HeapPlacement p = PlaceHeap(arenas, c.kind, c.size, c.flags);
        EXPECT_EQ(p.result, c.result) << c.kind << " " << c.size;
        if (p.result != R::Ok)
            continue;
        EXPECT_EQ(p.arena, c.arena) << c.kind << " " << c.size;
        EXPECT_EQ(p.size, c.placedSize) << c.kind << " " << c.size;
        EXPECT_EQ(p.moved, c.moved) << c.kind << " " << c.size;
        EXPECT_EQ(p.reduced, c.reduced) << c.kind << " " << c.size;
    }
}

TEST_F(MemoryManagerHeaps, LeakReportText)
{
    MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x20000, "Leaky", 4, HeapFlagBestFit, 50);
    ASSERT_NE(heap, nullptr);
    auto* block = static_cast<char*>(MemoryManager::Allocate(20, heap));
    std::memcpy(block, "Leak\tme, if you can!\0\1\2\3", 24);
    const std::string log = CaptureLog([&] { MemoryManager::Report(heap, true, false); });
    const std::string expected =
        "Warning: memory leaks detected in heap \"Leaky\": total 24 bytes in 1 block(s)\n" +
        Sprintf("  Block #1: address: 0x%08" PRIXPTR ", size: 24 bytes. First bytes:\n", reinterpret_cast<uintptr_t>(block)) +
        "    4C 65 61 6B 09 6D 65 2C 20 69 66 20 79 6F 75 20   <Leak.me, if you >\n"
        "    63 61 6E 21 00 01 02 03                           <can!....>\n";
    EXPECT_EQ(log, expected);
    MemoryManager::Deallocate(block);
    EXPECT_EQ(CaptureLog([&] { MemoryManager::Report(heap, true, false); }), "") << "no leaks, no report";
}

TEST_F(MemoryManagerHeaps, UsageReportText)
{
    MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x20000, "Used", 4, HeapFlagBestFit, 50);
    ASSERT_NE(heap, nullptr);
    void* a = MemoryManager::Allocate(100, heap);
    void* b = MemoryManager::Allocate(100, heap);
    void* c = MemoryManager::Allocate(100, heap);
    MemoryManager::Deallocate(b);
    const size_t freeBytes = MemoryManager::GetHeapFreeSize(heap);
    const HeapPool& small = heap->SmallPool();
    const double top = double(small.hugePiece.committed) + small.hugePiece.reserved;
    const double fragmentation = (1.0 - top / (top + 3 * 112)) * (1.0 / 2.0);
    const std::string log = CaptureLog([&] { MemoryManager::Report(heap, false, true); });
    EXPECT_EQ(log, "\nUsage report for memory heap \"Used\":\n"
                   "  Overall heap size: 128 Kb\n"
                   "  Currently allocated: 208 bytes in 2 block(s)\n" +
                       Sprintf("  Currently free: %zu bytes in 2 block(s)\n", freeBytes) +
                       Sprintf("  Current fragmentation (small/common pool): %.2f / 0.00\n", fragmentation));
    MemoryManager::Deallocate(a);
    MemoryManager::Deallocate(c);
}

TEST_F(MemoryManagerHeaps, ReportOfACorruptedHeapNamesTheFault)
{
    MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x20000, "Broken", 4, HeapFlagBestFit, 50);
    ASSERT_NE(heap, nullptr);
    void* p = MemoryManager::Allocate(10, heap);
    const_cast<HeapPool&>(heap->SmallPool()).usedCount += 1;
    const std::string log = CaptureLog([&] { MemoryManager::Report(heap, true, true); });
    EXPECT_EQ(log, "Warning: failed to generate report for heap \"Broken\"\n"
                   "Warning: heap check failed: SmallPool is corrupted: *count fields don't correspond to real amount "
                   "of blocks in the pool\n");
    const_cast<HeapPool&>(heap->SmallPool()).usedCount -= 1;
    MemoryManager::Deallocate(p);
}

TEST(MemoryManager, ErrorLoggingUsesSafeHeapOnItsOwnThreadOnly)
{
    struct Listener : ApplicationListener {
        std::string sawHere, sawElsewhere;
        void OnLogMessage(const char* text) override
        {
            if (std::strncmp(text, "Failed to create", 16) != 0)
                return;
            sawHere = HeapName(MemoryManager::GetDefaultHeap());
            std::thread other([this] { sawElsewhere = HeapName(MemoryManager::GetDefaultHeap()); });
            other.join();
        }
    } listener;
    Application::Instance().SetListener(&listener);
    CaptureLog([] { MemoryManager::CreateHeap(1, 0x40000000, "Impossible", 4, 0, 0); });
    Application::Instance().SetListener(nullptr);
    EXPECT_EQ(listener.sawHere, "SafeHeap");
    EXPECT_EQ(listener.sawElsewhere, "Common");
    EXPECT_EQ(HeapName(MemoryManager::GetDefaultHeap()), "Common");
}

TEST(MemoryManager, ThreadsShareTheHeapsSafely)
{
    std::atomic<bool> failed{false};
    auto work = [&failed](unsigned seed) {
        std::mt19937 random(seed);
        std::vector<std::pair<unsigned char*, size_t>> live;
        for (int i = 0; i < 20000; ++i) {
            if (live.size() < 200 && (random() % 2 || live.empty())) {
                const size_t size = 1 + random() % 2000;
                auto* p = static_cast<unsigned char*>(MemoryManager::Allocate(size));
                std::memset(p, static_cast<int>(seed), size);
                live.emplace_back(p, size);
            } else {
                const size_t k = random() % live.size();
                auto [p, size] = live[k];
                if (p[0] != static_cast<unsigned char>(seed) || p[size - 1] != static_cast<unsigned char>(seed))
                    failed = true;
                if (random() % 4 == 0) {
                    const size_t newSize = 1 + random() % 3000;
                    p = static_cast<unsigned char*>(MemoryManager::Reallocate(p, newSize));
                    std::memset(p, static_cast<int>(seed), newSize);
                    live[k] = {p, newSize};
                } else {
                    MemoryManager::Deallocate(p);
                    live[k] = live.back();
                    live.pop_back();
                }
            }
        }
        for (auto [p, size] : live)
            MemoryManager::Deallocate(p);
    };
    // Meanwhile another thread walks the heap again and again, as checks and reports do, and
    // finds it consistent every time, also while blocks are being laid out for a thread cache.
    std::atomic<bool> done{false};
    std::string walkError;
    int walks = 0;
    std::thread walker([&] {
        for (; !done.load() && walkError.empty(); ++walks) {
            if (const char* error = MemoryManager::CheckHeap())
                walkError = error;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back(work, 11 + t);
    for (std::thread& thread : threads)
        thread.join();
    done = true;
    walker.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(walkError, "") << "after " << walks << " walks";
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST(MemoryManagerDeathTest, PointersThatAreNoBlocksAreRefused)
{
    const char* message = "Deallocate\\(\\): pointer != NULL but this block was not allocated by manager";
    int onStack = 0;
    EXPECT_DEATH(MemoryManager::Deallocate(&onStack), message);
    EXPECT_DEATH(MemoryManager::Deallocate(std::malloc(32)), message);
    EXPECT_DEATH(
        {
            auto* p = static_cast<char*>(MemoryManager::Allocate(64));
            MemoryManager::Deallocate(p + 16);
        },
        message);
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Allocate(64, MemoryManager::GetSafeHeap());
            void* keep = MemoryManager::Allocate(64, MemoryManager::GetSafeHeap());
            MemoryManager::Deallocate(p);
            MemoryManager::Deallocate(p);
            MemoryManager::Deallocate(keep);
        },
        message);
    EXPECT_DEATH(
        {
            MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x20000, "Top", 4, 0, 0);
            auto* p = static_cast<char*>(MemoryManager::Allocate(64, heap));
            MemoryManager::Deallocate(p + 4096); // above the pool's top: never read
        },
        message);
    EXPECT_DEATH(MemoryManager::GetBlockSize(&onStack), "GetBlockSize\\(\\): pointer != NULLbut this block");
}

TEST(MemoryManagerDeathTest, ExhaustionLogsAndPanics)
{
    EXPECT_DEATH(MemoryManager::Allocate(size_t(1) << 31),
                 "Error: Failed to allocate 2147483648 bytes from heap \"Common\" \\(0x[0-9a-f]+\\)\n"
                 "Panic error in file \".*\", line [0-9]+:\n  Failed to allocate memory");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Allocate(10);
            MemoryManager::Reallocate(p, size_t(1) << 31);
        },
        "Error: Failed to reallocate memory block, pointer == 0x[0-9a-f]+, newSize == 2147483648 bytes\n"
        "Panic error in file \".*\", line [0-9]+:\n  Failed to reallocate memory block");
    EXPECT_DEATH(MemoryManager::CreateHeap(1, 0x10000, "Odd", 24, 0, 0),
                 "Qel::MemoryManager.CreateHeap: alignment parameter is wrong");
}

TEST(MemoryManagerDeathTest, ExitReportListsLeaksOfTheProgram)
{
    EXPECT_EXIT(
        {
            auto* leak = static_cast<char*>(MemoryManager::Allocate(12));
            std::memcpy(leak, "LEAKED-BYTES", 12);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "Warning: memory leaks detected in heap \"Common\": total [0-9]+ bytes in [0-9]+ block\\(s\\)\n"
        "(.|\n)*4C 45 41 4B 45 44 2D 42 59 54 45 53 (.|\n)*<LEAKED-BYTES");
}

TEST(MemoryManager, StartTrackingMemoryLeaksIsIdempotent)
{
    EXPECT_EQ(MemoryManager::GetSafeHeap()->Marker(), 0u) << "tracking started when \"Common\" was created";
    const std::string log = CaptureLog([] {
        StartTrackingMemoryLeaks();
        StartTrackingMemoryLeaks();
    });
    EXPECT_EQ(log, "");
}

TEST(MemoryManager, ANormalStartLogsNothingAndTracksTheRegistrations)
{
    const ProgramRun plain = RunProgram({QEL_STARTUP_PROBE});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, "") << "no untracked allocations before main, no leaks at exit";
#if !QEL_SYSTEM_ALLOCATOR
    const ProgramRun report = RunProgram({QEL_STARTUP_PROBE, "report"});
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_NE(report.output.find("Warning: memory leaks detected in heap \"SafeHeap\""), std::string::npos)
        << "the blocks of the class registrations are tracked\n"
        << report.output;
#endif
}

TEST(MemoryManager, SafeHeapRunningOutBeforeTheProgramsHeapIsAPanicNamingIt)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    const ProgramRun run = RunProgram({QEL_STARTUP_PROBE, "exhaust"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Error: Failed to allocate 1024 bytes from heap \"SafeHeap\""), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Failed to allocate memory: \"SafeHeap\" ran out before the program made its own heap"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("bad_alloc"), std::string::npos) << run.output;
}

TEST(MemoryManager, TheGlDriversBlocksAreNoLeaksOfTheProgram)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    // The driver keeps blocks it allocated through operator new (its compiler's option names and
    // more) until the process ends; they are not the program's to report.
    const ProgramRun device = RunProgram({QEL_STARTUP_PROBE, "device"});
    EXPECT_EQ(device.exitCode, 0) << device.output;
    EXPECT_EQ(device.output, "") << "a program that used the GL driver exits quietly";
    // A block the program itself leaves is reported, and it alone.
    const ProgramRun leak = RunProgram({QEL_STARTUP_PROBE, "device", "leak"});
    EXPECT_EQ(leak.exitCode, 0);
    EXPECT_NE(leak.output.find("Warning: memory leaks detected in heap \"Common\": total 24 bytes in 1 block(s)"),
              std::string::npos)
        << leak.output;
    EXPECT_NE(leak.output.find("<PROBE-LEAK"), std::string::npos) << leak.output;
}

TEST(MemoryManager, OperatorNewInASystemAllocationScopeServesFromTheCLibrary)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    const int64_t out = Detail::SystemBlocksOut();
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    std::string* inside = nullptr;
    void* aligned = nullptr;
    {
        const Host::Os::SystemAllocationScope scope;
        inside = new std::string(100, 'x'); // the string and its characters
        aligned = ::operator new(64, std::align_val_t(256));
    }
    EXPECT_EQ(Detail::SystemBlocksOut(), out + 3);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(inside), nullptr);
    EXPECT_EQ(MemoryManager::FindHeapOfBlock(inside->data()), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated) << "nothing came from the heap";

    // Outside the scope new serves from the heap again; delete gives every block back where it
    // came from, inside the scope or not.
    auto* outside = new std::string(*inside);
    EXPECT_NE(MemoryManager::FindHeapOfBlock(outside), nullptr);
    delete inside;
    ::operator delete(aligned, std::align_val_t(256));
    {
        const Host::Os::SystemAllocationScope scope;
        delete outside;
    }
    EXPECT_EQ(Detail::SystemBlocksOut(), out);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST_F(MemoryManagerHeaps, OperatorDeleteGivesBlocksOfAStandInArenaToTheirHeap)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator delete is the C library's in this build";
#endif
    // While a block of the C library's allocator is out, a block outside the process's arena is
    // still a heap block when an arena that stands in for it holds it.
    void* system = nullptr;
    {
        const Host::Os::SystemAllocationScope scope;
        system = ::operator new(32);
    }
    ASSERT_GT(Detail::SystemBlocksOut(), 0);
    MemoryHeap* heap = MemoryManager::CreateHeap(1, 0x20000, "StandIn", 4, HeapFlagBestFit, 0);
    ASSERT_NE(heap, nullptr);
    ASSERT_TRUE(m_arena.Contains(heap));
    const int64_t out = Detail::SystemBlocksOut();
    ::operator delete(MemoryManager::Allocate(100, heap));
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(heap), 0u);
    EXPECT_EQ(Detail::SystemBlocksOut(), out);
    ::operator delete(system);
}

TEST(MemoryManagerDeathTest, DeletingANonBlockIsRefusedWhileNoSystemBlocksAreOut)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    // The death test runs in a fresh process, which has not used the driver.
    int onStack = 0;
    int* volatile notABlock = &onStack; // hidden from the compiler's check of such calls
    EXPECT_DEATH(
        {
            if (Detail::SystemBlocksOut() == 0)
                ::operator delete(notABlock);
        },
        "Deallocate\\(\\): pointer != NULL but this block was not allocated by manager");
}

TEST(MemoryManager, ThreadCachesKeepStatisticsAndReportsExact)
{
    MemoryHeap* common = MemoryManager::GetDefaultHeap();
    auto leakSummary = [common] {
        const std::string log = CaptureLog([&] { MemoryManager::Report(common, true, false); });
        return log.substr(0, log.find('\n'));
    };
    const std::string leaksBefore = leakSummary();
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    const size_t available = MemoryManager::GetHeapFreeSize();
    void* a = MemoryManager::Allocate(100);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated + MemoryManager::GetBlockSize(a));
    MemoryManager::Deallocate(a);
    EXPECT_EQ(MemoryManager::Allocate(100), a) << "the last freed block of a size comes back first";
    MemoryManager::Deallocate(a);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::GetHeapFreeSize(), available);

    // Blocks freed on another thread are no leaks and go back to the heap when the thread ends.
    std::thread([] {
        std::vector<void*> blocks;
        for (int i = 0; i < 1000; ++i)
            blocks.push_back(MemoryManager::Allocate(16 + i % 500));
        for (void* p : blocks)
            MemoryManager::Deallocate(p);
    }).join();
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::CheckHeap(common), nullptr);
    std::vector<void*> cachedHere;
    for (int i = 0; i < 100; ++i)
        cachedHere.push_back(MemoryManager::Allocate(24));
    for (void* p : cachedHere)
        MemoryManager::Deallocate(p);
    cachedHere.clear();
    cachedHere.shrink_to_fit();
    EXPECT_EQ(leakSummary(), leaksBefore) << "blocks held by thread caches are no leaks";
}

TEST(MemoryManager, ThreadCachesStayExactThroughRefillsAndFlushes)
{
    // Random churn over every size the caches take, small and medium, and some they do not:
    // refills from a fragmented heap (whose runs may end in a block a granule larger), flushes of
    // full lists and blocks of every class. Each block holds its request, and the cached blocks, counted by class,
    // leave the heap's figures as they were once everything is freed.
    std::vector<std::pair<unsigned char*, size_t>> slots(3000, {nullptr, 0});
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    const size_t available = MemoryManager::GetHeapFreeSize();
    std::mt19937 random(7);
    for (int i = 0; i < 60000; ++i) {
        auto& [p, size] = slots[random() % slots.size()];
        if (p) {
            ASSERT_EQ(p[0], static_cast<unsigned char>(size)) << "block of " << size << " bytes";
            ASSERT_EQ(p[size - 1], static_cast<unsigned char>(size)) << "block of " << size << " bytes";
            MemoryManager::Deallocate(p);
            p = nullptr;
        } else {
            // Mostly small sizes; medium ones up to 80 KiB, and a few larger than the caches take.
            const unsigned kind = random() % 16;
            size = kind < 12 ? 1 + random() % 1016 : kind < 15 ? 1017 + random() % 80896 : 81913 + random() % 20000;
            p = static_cast<unsigned char*>(MemoryManager::Allocate(size));
            ASSERT_GE(MemoryManager::GetBlockSize(p), size);
            std::memset(p, static_cast<int>(size & 0xFF), size);
        }
    }
    for (auto& [p, size] : slots) {
        MemoryManager::Deallocate(p);
        p = nullptr;
    }
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::GetHeapFreeSize(), available);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST(MemoryManager, AThreadThatOnlyFreesCachesTheBlocksAndGivesThemBackAtItsEnd)
{
    std::vector<void*> blocks;
    blocks.reserve(1000);
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    size_t blockBytes = 0;
    for (int i = 0; i < 1000; ++i) {
        blocks.push_back(MemoryManager::Allocate(16 + i % 500));
        blockBytes += MemoryManager::GetBlockSize(blocks.back());
    }
    size_t atStart = 0, whileCached = 0;
    std::thread([&blocks, &atStart, &whileCached] {
        atStart = MemoryManager::GetHeapAllocateSize();
        for (void* p : blocks)
            MemoryManager::Deallocate(p);
        whileCached = MemoryManager::GetHeapAllocateSize();
    }).join();
    EXPECT_EQ(atStart - whileCached, blockBytes) << "blocks in the freeing thread's cache count as free";
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST(MemoryManager, BlocksOneThreadFreesComeBackToTheThreadThatMadeThem)
{
    // One thread makes blocks and another frees them all: the freeing thread's full lists give
    // them back, and the making thread's next refills take them again. Blocks on their way count
    // as free and are no leaks; none is handed out twice.
    constexpr int Count = 2000;
    constexpr size_t Size = 72;
    MemoryHeap* common = MemoryManager::GetDefaultHeap();
    auto leakSummary = [common] {
        const std::string log = CaptureLog([&] { MemoryManager::Report(common, true, false); });
        return log.substr(0, log.find('\n'));
    };
    std::vector<void*> made(Count), again(Count), sorted(Count);
    const std::string leaksBefore = leakSummary();
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    for (void*& p : made)
        p = MemoryManager::Allocate(Size);
    const size_t blockBytes = MemoryManager::GetBlockSize(made[0]);
    std::thread([&made] {
        for (void* p : made)
            MemoryManager::Deallocate(p);
    }).join();
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(leakSummary(), leaksBefore) << "blocks on their way back are no leaks";
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);

    std::sort(made.begin(), made.end());
    int reused = 0;
    for (void*& p : again) {
        p = MemoryManager::Allocate(Size);
        reused += std::binary_search(made.begin(), made.end(), p) ? 1 : 0;
        std::memset(p, 0x3C, Size);
    }
    EXPECT_GT(reused, Count / 2) << "the freed blocks came back to the thread that made them";
    std::copy(again.begin(), again.end(), sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a block handed out twice";
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated + Count * blockBytes);
    for (void* p : again)
        MemoryManager::Deallocate(p);
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST(MemoryManager, ARefillPassesOverAFreeBlockAGranuleLargerAndHandsOutOneOfTheRequestedSize)
{
    // The heap has no free block of a class, and its next larger free block is one granule more,
    // a block the heap cannot split: the run a thread's refill takes passes over it (it would be
    // a block a granule too large for the class), and the thread is handed a block of the class,
    // as from any refill, its lists holding only blocks of their sizes.
    using namespace HeapLayout;
    constexpr size_t Request = 200;
    constexpr uint32_t Block = 208;
    static_assert(BlockSizeFor(Request) == Block);
    MemoryHeap* heap = MemoryManager::GetDefaultHeap();
    ASSERT_NE(heap->SmallPool().origin, nullptr);
    // Room reserved up front: nothing may allocate under the manager's lock.
    constexpr uint32_t Batch = 64;
    std::vector<void*> run(16 * Batch), exact(4096);
    uint32_t made = 0, drained = 0;
    uint8_t* lone = nullptr;
    auto giveBack = [&] {
        Detail::MemoryLockGuard lock;
        for (uint32_t i = 0; i < made; ++i) {
            if (run[i] != lone)
                heap->Free(run[i]);
        }
        for (uint32_t i = 0; i < drained; ++i)
            heap->Free(exact[i]);
    };
    {
        Detail::MemoryLockGuard lock;
        // Runs of blocks a granule larger (the first ones take what the heap has free of that size
        // and above), until one lies between two others: freed, it stays free on its own.
        while (!lone && made < run.size()) {
            void** const out = run.data() + made;
            const uint32_t n = heap->AllocateRun(Block + Granularity - BlockHeader, Batch, out);
            made += n;
            for (uint32_t i = 1; i + 1 < n && !lone; ++i) {
                auto* const b = static_cast<uint8_t*>(out[i]);
                if (static_cast<uint8_t*>(out[i - 1]) + Block + Granularity == b &&
                    b + Block + Granularity == out[i + 1] && b < heap->CommonPool().origin)
                    lone = b;
            }
            if (n < Batch)
                break;
        }
        if (lone)
            heap->Free(lone);
        while (heap->SmallPool().smallBlocks[Block / Granularity] && drained < exact.size())
            exact[drained++] = heap->Allocate(Request);
    }
    if (!lone || drained == exact.size()) {
        giveBack();
        FAIL() << (lone ? "the free blocks of the class were not all taken" : "no block inside a run of the small-block pool");
    }

    size_t handedOut = 0;
    bool loneCached = true;
    const char* check = "not checked";
    std::thread([&] {
        void* p = MemoryManager::Allocate(Request); // this thread's first block of the class: a refill
        handedOut = MemoryManager::GetBlockSize(p);
        // The run did not take the free block a granule larger into this thread's lists (the
        // program's other allocations of that size may take it meanwhile, as any free block).
        loneCached = Detail::IsCachedBlock(lone, Block + Granularity - BlockHeader);
        check = MemoryManager::CheckHeap();
        MemoryManager::Deallocate(p);
    }).join();
    EXPECT_EQ(handedOut, Request);
    EXPECT_FALSE(loneCached) << "the larger block stays out of the thread's lists";
    EXPECT_EQ(check, nullptr) << check;
    giveBack();
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

// A thread whose list is full gives half of it back to the heap. The blocks leave the list's count
// before the lock is taken; a report, which reads the caches' counts and then the blocks' marks
// under the lock, must not find them unmarked meanwhile, as blocks in use: at exit the main thread
// reports while threads that have ended flush their caches.
TEST(MemoryManager, BlocksOnTheirWayBackFromACacheKeepTheirMarkUntilTheHeapHasThem)
{
    MemoryHeap* common = MemoryManager::GetDefaultHeap();
    constexpr int Listed = 32; // what the list of 1008-byte blocks holds
    // Blocks of that size, past the cache (the heap hands out a larger one where a free block
    // would leave too little behind: those are put aside).
    std::vector<void*> blocks, aside;
    while (blocks.size() < Listed + 1) {
        void* p = MemoryManager::Allocate(1000, common);
        (MemoryHeap::UsableSize(p) == 1000 ? blocks : aside).push_back(p);
    }
    std::atomic<bool> full{false}, go{false};
    std::thread freeing([&] {
        for (int i = 0; i < Listed; ++i)
            MemoryManager::Deallocate(blocks[i]);
        full = true;
        while (!go)
            std::this_thread::yield();
        MemoryManager::Deallocate(blocks[Listed]); // half the list goes back first
    });
    while (!full)
        std::this_thread::yield();
    // Nothing below allocates while the lock is held.
    int unmarked = 0;
    bool flushed = false;
    {
        Detail::LockMemory();
        uint64_t bytes;
        uint32_t before, now;
        Detail::CachedInHeap(common, bytes, before);
        go = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::yield();
            Detail::CachedInHeap(common, bytes, now);
            flushed = now + Listed / 2 <= before;
        } while (!flushed && std::chrono::steady_clock::now() < deadline);
        for (int i = 0; i < Listed; ++i)
            unmarked += Detail::IsCachedBlock(blocks[i], 1000) ? 0 : 1;
        Detail::UnlockMemory();
    }
    freeing.join();
    for (void* p : aside)
        MemoryManager::Deallocate(p);
    ASSERT_TRUE(flushed) << "the thread did not give half its list back";
    EXPECT_EQ(unmarked, 0) << "blocks counted out of the cache but not yet in the heap looked in use";
    EXPECT_EQ(MemoryManager::CheckHeap(common), nullptr);
}

// The leak report at exit, while another thread's cache counts blocks that no longer carry its
// mark, as when the thread takes them out of its cache for use meanwhile. The report tells the
// heap's corruption from its walk and the heap's own count, both still under the lock; the
// blocks are listed, as blocks in use, also behind many blocks that the cache holds, which take
// no leak's place.
TEST(MemoryManager, TheExitReportBearsACacheThatCountsBlocksItsThreadIsTaking)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"the thread's blocks first in the heap", {QEL_STARTUP_PROBE, "cached"}},
        {"behind small blocks that the cache holds", {QEL_STARTUP_PROBE, "cached", "ahead"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("Panic"), std::string::npos) << run.output;
        size_t listed = 0;
        for (size_t at = run.output.find("size: 1000 bytes"); at != std::string::npos;
             at = run.output.find("size: 1000 bytes", at + 1))
            ++listed;
        EXPECT_EQ(listed, 20u) << run.output;
    }
}

TEST(MemoryManagerDeathTest, DoubleFreeOfACachedBlockIsRefused)
{
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Allocate(40);
            MemoryManager::Deallocate(p);
            MemoryManager::Deallocate(p);
        },
        "Deallocate\\(\\): pointer != NULL but this block was not allocated by manager");
    EXPECT_DEATH(
        {
            MemoryManager::Deallocate(MemoryManager::Allocate(40)); // the thread's cache is live
            auto* p = static_cast<char*>(MemoryManager::Allocate(40));
            MemoryManager::Deallocate(p + 32);
        },
        "Deallocate\\(\\): pointer != NULL but this block was not allocated by manager");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Allocate(40);
            std::thread([p] { // its first free makes its cache live
                MemoryManager::Deallocate(p);
                MemoryManager::Deallocate(p);
            }).join();
        },
        "Deallocate\\(\\): pointer != NULL but this block was not allocated by manager");
    EXPECT_DEATH(
        {
            // Too large for a thread's cache: the second block merges with the free one in front.
            void* first = MemoryManager::Allocate(4000);
            void* second = MemoryManager::Allocate(4000);
            void* guard = MemoryManager::Allocate(4000);
            MemoryManager::Deallocate(first);
            MemoryManager::Deallocate(second);
            MemoryManager::Deallocate(second);
            MemoryManager::Deallocate(guard);
        },
        "Deallocate\\(\\): pointer != NULL but this block was not allocated by manager");
}

namespace {

// A thread that frees a block into its own cache and keeps it there until the end of its owner,
// which lets the thread end (and its cache go back to the heap).
class BlockCachedByAnotherThread {
public:
    explicit BlockCachedByAnotherThread(void* block)
        : m_thread([this, block] {
              MemoryManager::Deallocate(block);
              std::unique_lock<std::mutex> hold(m_lock);
              m_freed = true;
              m_changed.notify_all();
              m_changed.wait(hold, [this] { return m_done; });
          })
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_freed; });
    }
    ~BlockCachedByAnotherThread()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_freed = false;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

TEST(MemoryManagerDeathTest, EveryEntryRefusesAFreedBlock)
{
    // Each freed block is made anew inside the dying statement: made out here, it could be handed
    // out again by the framework's own allocations before the statement runs.
    struct FreedBlock {
        const char* name;
        void (*use)(void (*entry)(void*));
    };
    const FreedBlock blocks[] = {
        {"in this thread's cache",
         [](void (*entry)(void*)) {
             void* p = MemoryManager::Allocate(40);
             MemoryManager::Deallocate(p);
             entry(p);
         }},
        {"in another thread's cache",
         [](void (*entry)(void*)) {
             void* p = MemoryManager::Allocate(40);
             BlockCachedByAnotherThread cached(p);
             entry(p);
         }},
        {"merged with the free block in front",
         [](void (*entry)(void*)) {
             void* first = MemoryManager::Allocate(4000);
             void* second = MemoryManager::Allocate(4000);
             void* guard = MemoryManager::Allocate(4000);
             MemoryManager::Deallocate(first);
             MemoryManager::Deallocate(second);
             entry(second);
             MemoryManager::Deallocate(guard);
         }},
        {"behind an alignment filler",
         [](void (*entry)(void*)) {
             void* p = MemoryManager::TryAllocateAligned(40, 256);
             void* guard = MemoryManager::Allocate(4000);
             MemoryManager::Deallocate(p);
             entry(p);
             MemoryManager::Deallocate(guard);
         }},
        {"in SafeHeap",
         [](void (*entry)(void*)) {
             void* p = MemoryManager::Allocate(40, MemoryManager::GetSafeHeap());
             void* guard = MemoryManager::Allocate(40, MemoryManager::GetSafeHeap());
             MemoryManager::Deallocate(p);
             entry(p);
             MemoryManager::Deallocate(guard);
         }},
    };
    const char* refusedFree = "Deallocate\\(\\): pointer != NULL but this block was not allocated by manager";
    const char* refusedSize = "GetBlockSize\\(\\): pointer != NULLbut this block was not allocated by manager";
    struct Entry {
        const char* name;
        void (*call)(void*);
        const char* refusal;
    };
    const Entry entries[] = {
        {"Reallocate to grow", [](void* p) { MemoryManager::Reallocate(p, 200); }, refusedFree},
        {"Reallocate to shrink", [](void* p) { MemoryManager::Reallocate(p, 8); }, refusedFree},
        {"GetBlockSize", [](void* p) { MemoryManager::GetBlockSize(p); }, refusedSize},
        {"Deallocate", [](void* p) { MemoryManager::Deallocate(p); }, refusedFree},
    };
    for (const FreedBlock& block : blocks) {
        for (const Entry& entry : entries) {
            SCOPED_TRACE(testing::Message() << entry.name << ", block " << block.name);
            EXPECT_DEATH(block.use(entry.call), entry.refusal);
        }
    }
}

namespace {

// count blocks of size bytes of heap (null: the default heap), each right behind the one before;
// empty when none were found.
std::vector<void*> SideBySide(size_t size, size_t count, MemoryHeap* heap)
{
    // Batches of twice what a thread cache keeps of a size: its list runs dry, the heap's free
    // blocks of the size (scattered where earlier frees left them) are taken, and blocks are laid
    // out anew side by side.
    std::vector<void*> tries, found;
    for (int batch = 0; batch < 16 && found.empty(); ++batch) {
        for (size_t made = 0; made < 65536 + count * size; made += size)
            tries.push_back(MemoryManager::Allocate(size, heap));
        std::vector<void*> sorted = tries;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i + count <= sorted.size() && found.empty(); ++i) {
            size_t n = 1;
            while (n < count && static_cast<char*>(sorted[i + n - 1]) + MemoryManager::GetBlockSize(sorted[i + n - 1]) +
                                        HeapLayout::BlockHeader == sorted[i + n])
                ++n;
            if (n == count)
                found.assign(sorted.begin() + std::ptrdiff_t(i), sorted.begin() + std::ptrdiff_t(i + count));
        }
    }
    for (void* p : tries) {
        if (std::find(found.begin(), found.end(), p) == found.end())
            MemoryManager::Deallocate(p);
    }
    return found;
}

} // namespace

TEST(MemoryManager, AGrowingBlockTakesTheFreeBlocksBehindItWhereverThisThreadFreedThem)
{
    // The blocks behind are freed, into this thread's cache where the heap caches, and more blocks
    // of their size after them, so that they lie deep in the cache's list; the block in front
    // grows into them in place, in the program's heap and in SafeHeap alike.
    struct Case {
        size_t size;
        size_t behind;    // blocks behind that the growth needs
        size_t freedLater; // blocks of the same size freed after them
    };
    const Case cases[] = {
        {40, 1, 0}, {400, 1, 0},          // the last block this thread freed
        {40, 1, 1}, {40, 1, 20},          // one more freed after it, and many
        {400, 1, 7}, {3000, 1, 5},        // a medium size
        {40, 3, 4},                       // several side by side, freed in another order
    };
    MemoryManager::Deallocate(MemoryManager::Allocate(16)); // this thread's cache is live
    for (MemoryHeap* heap : {static_cast<MemoryHeap*>(nullptr), MemoryManager::GetSafeHeap()}) {
        SCOPED_TRACE(HeapName(heap ? heap : MemoryManager::GetDefaultHeap()));
        // The first pass makes what a thread cache makes once for these sizes; the second leaves
        // the heap's figure as it found it.
        size_t allocated = 0;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                allocated = MemoryManager::GetHeapAllocateSize(heap);
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.behind << " behind, " << c.freedLater
                                                << " freed after");
                const std::vector<void*> run = SideBySide(c.size, 1 + c.behind, heap);
                ASSERT_EQ(run.size(), 1 + c.behind) << "blocks side by side";
                std::vector<void*> later;
                for (size_t i = 0; i < c.freedLater; ++i)
                    later.push_back(MemoryManager::Allocate(c.size, heap));
                void* const front = run[0];
                std::memset(front, 0x6B, c.size);
                size_t grown = c.size;
                for (size_t i = c.behind; i >= 1; --i) { // the last first
                    grown += MemoryManager::GetBlockSize(run[i]) + HeapLayout::BlockHeader;
                    MemoryManager::Deallocate(run[i]);
                }
                grown -= HeapLayout::BlockHeader; // reaches into the last block behind
                for (void* p : later)
                    MemoryManager::Deallocate(p);
                void* q = MemoryManager::Reallocate(front, grown);
                EXPECT_EQ(q, front);
                EXPECT_GE(MemoryManager::GetBlockSize(q), grown);
                EXPECT_EQ(std::count(static_cast<char*>(q), static_cast<char*>(q) + c.size, 0x6B), std::ptrdiff_t(c.size));
                EXPECT_EQ(MemoryManager::CheckHeap(heap), nullptr);
                MemoryManager::Deallocate(q);
            }
        }
        EXPECT_EQ(MemoryManager::GetHeapAllocateSize(heap), allocated);
    }
}

TEST(MemoryManager, AGrowingBlockLeavesTheBlockBehindInAnotherThreadsCache)
{
    // That thread takes blocks from its lists without the lock: the block behind stays its own,
    // and the growing block moves with its bytes. Once the thread has ended, its blocks are back.
    {
        SCOPED_TRACE("the test framework's first trace on this thread keeps a list");
        MemoryManager::Deallocate(MemoryManager::Allocate(16)); // and this thread's cache is live
    }
    const size_t allocated = MemoryManager::GetHeapAllocateSize();
    for (size_t size : {size_t(40), size_t(3000)}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const std::vector<void*> run = SideBySide(size, 2, nullptr);
        ASSERT_EQ(run.size(), 2u);
        void* q;
        {
            std::memset(run[0], 0x6B, size);
            BlockCachedByAnotherThread cached(run[1]);
            q = MemoryManager::Reallocate(run[0], MemoryManager::GetBlockSize(run[0]) + 16);
            EXPECT_NE(q, run[0]);
            EXPECT_EQ(std::count(static_cast<char*>(q), static_cast<char*>(q) + size, 0x6B), std::ptrdiff_t(size));
            EXPECT_TRUE(Detail::IsCachedBlock(run[1], size)) << "still that thread's";
            EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
        }
        MemoryManager::Deallocate(q);
    }
    EXPECT_EQ(MemoryManager::GetHeapAllocateSize(), allocated);
    EXPECT_EQ(MemoryManager::CheckHeap(), nullptr);
}

TEST(MemoryManager, AThreadThatWaitedForTheLockLongAgoGrowsBlocksInPlaceAgain)
{
    // A thread waits for the lock while another holds it, which then ends; well after, alone, the
    // thread grows blocks whose neighbour behind is free: every one keeps its place.
    constexpr int Growths = 5;
    int kept = -1;
    std::thread([&kept] {
        MemoryManager::Deallocate(MemoryManager::Allocate(16)); // this thread's cache is live
        std::atomic<bool> held{false};
        std::thread holder([&held] {
            Detail::LockMemory();
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            Detail::UnlockMemory();
        });
        while (!held)
            std::this_thread::yield();
        (void)MemoryManager::GetHeapAllocateSize(); // waits for the lock
        holder.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kept = 0;
        for (int i = 0; i < Growths; ++i) {
            const std::vector<void*> run = SideBySide(40, 2, nullptr);
            if (run.empty())
                continue;
            MemoryManager::Deallocate(run[1]);
            void* q = MemoryManager::Reallocate(run[0], 64);
            kept += q == run[0] ? 1 : 0;
            MemoryManager::Deallocate(q);
        }
    }).join();
    EXPECT_EQ(kept, Growths);
}
