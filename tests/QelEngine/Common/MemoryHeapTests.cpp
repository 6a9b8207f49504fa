/*
 * Exercises the MemoryHeap allocator through its calls and the pool structures it exposes, from
 * block sizes and placement to merging, alignment, in-place resizing, runs and committing of
 * memory. Nearly all tests build a TestHeap, which owns one address-space reservation, so no state
 * passes from one heap to the next. The usual course is to allocate, free or resize in a chosen
 * order, compare counters and addresses with values worked out beforehand, and expect null from
 * Check, its answer for a consistent heap. Two random tests hold the heap against a map of live
 * blocks, and the closing tests pin the messages for damaged or undersized heaps.
 */
#include "QelEngine/Common/MemoryHeap.h"

#include "Host/Os/PagesAhead.h"
#include "Host/Os/VirtualMemory.h"

#include "Support/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>


using namespace Qel;
using namespace Qel::HeapLayout;

namespace {

// A heap of its own inside a fresh reservation.
class TestHeap {
public:
    // The defaults give a best-fit heap with a small-block pool. A share of 0 or HeapFlagFirstFit
    // leaves that pool out, which tests use to send small and large requests through the common
    // pool alone.
    explicit TestHeap(size_t size, uint32_t flags = HeapFlagBestFit, uint32_t share = 50, uint32_t alignment = 4)
        : m_size(size)
    {
        m_base = Host::Os::ReserveAddressSpace(size);
        // Only the header is committed here, because reserved addresses cannot be written and the
        // heap's header is set up in place. The pools commit their own memory as they grow.
        Host::Os::CommitMemory(m_base, MemoryHeap::HeaderSize());
        heap = MemoryHeap::Place(m_base, size);
        heap->Initialise("Test", alignment, flags, share);
    }
    // Releases the whole reservation without asking the heap to free anything, so a test may end
    // with live blocks or a deliberately damaged heap.
    ~TestHeap() { Host::Os::ReleaseAddressSpace(m_base, m_size); }
    // A copy would release the same reservation a second time.
    TestHeap(const TestHeap&) = delete;
    TestHeap& operator=(const TestHeap&) = delete;

    MemoryHeap* heap;

private:
    void* m_base;
    size_t m_size;
};

// Reads the word at the start of the block's header, BlockHeader bytes below the pointer handed
// out, and masks off the flag bits. The result is the whole block, header included: a request of
// 40 bytes gives 48.
size_t BlockOf(const void* p)
{
    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(p) - BlockHeader) & SizeMask;
}

// A freed block whose header still reads as used would pass the manager's check on a second free.
bool ReadsAsUsed(const void* p)
{
    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(p) - BlockHeader) & UsedBit;
}

// Allocated bytes, free bytes and every overhead add up to the heap's size.
void ExpectAccountsBalance(const MemoryHeap* heap)
{
    size_t overhead = MemoryHeap::HeaderSize();
    // Each pool adds the room for its end marker, one header per used block and the bytes of its
    // fillers. Free blocks add no overhead, as their whole size counts as free.
    for (const HeapPool* pool : {&heap->SmallPool(), &heap->CommonPool()}) {
        // A pool the heap was set up without has a null origin and takes no room, not even for a
        // marker.
        if (pool->origin)
            overhead += MarkerRoom + size_t(pool->usedCount) * BlockHeader + pool->fillerSize;
    }
    EXPECT_EQ(heap->AllocatedBytes() + heap->FreeBytes() + overhead, heap->Size());
}

} // namespace

// A block is the request plus the 8-byte header, rounded up to a multiple of 16, with 32 as the
// smallest. 24 + 8 = 32 fits exactly, 25 + 8 = 33 goes up to 48, and 20000 + 8 = 20008 goes up to
// 20016. Several cases sit on either side of a step, so that a change in rounding shows.
TEST(MemoryHeap, BlockSizesFollowRequests)
{
    TestHeap t(1 << 20);
    struct Case {
        size_t request;
        size_t block;
    };
    const Case cases[] = {{1, 32}, {8, 32}, {24, 32}, {25, 48}, {40, 48}, {41, 64}, {1000, 1008}, {20000, 20016}};
    for (const Case& c : cases) {
        void* p = t.heap->Allocate(c.request);
        ASSERT_NE(p, nullptr);
        // The data is 16-byte aligned although the header takes 8 bytes, so the headers themselves
        // lie 8 bytes past a multiple of 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.request;
        EXPECT_EQ(BlockOf(p), c.block) << c.request;
        EXPECT_EQ(MemoryHeap::UsableSize(p), c.block - BlockHeader) << c.request;
        EXPECT_EQ(MemoryHeap::HeapOfBlock(p), t.heap);
    }
    EXPECT_EQ(t.heap->Check(), nullptr);
}

// The pools are told apart by address: 100 bytes must land between the two origins, and a request
// of exactly SmallLimit, which already counts as large, above the second one.
TEST(MemoryHeap, SmallRequestsComeFromTheSmallPoolAndLargeOnesFromTheCommonPool)
{
    TestHeap t(1 << 20);
    const HeapPool& small = t.heap->SmallPool();
    const HeapPool& common = t.heap->CommonPool();
    ASSERT_NE(small.origin, nullptr);
    auto* a = static_cast<uint8_t*>(t.heap->Allocate(100));
    auto* b = static_cast<uint8_t*>(t.heap->Allocate(SmallLimit));
    EXPECT_TRUE(a >= small.origin && a < common.origin);
    EXPECT_TRUE(b >= common.origin);
    EXPECT_EQ(t.heap->Check(), nullptr);
}

// Both ways of leaving out the small pool are tried: first fit with a share of 50 and best fit
// with a share of 0. 64 bytes make an 80-byte block, filed in list 80 / 16 = 5 of the common pool.
// Freeing a must put it at the head of that list, and the next request of that size must take it
// back.
TEST(MemoryHeap, WithoutSmallPoolSmallRequestsUseTheCommonExactLists)
{
    for (uint32_t flags : {uint32_t(HeapFlagFirstFit), uint32_t(HeapFlagBestFit)}) {
        TestHeap t(1 << 20, flags, flags == HeapFlagFirstFit ? 50 : 0);
        EXPECT_EQ(t.heap->SmallPool().origin, nullptr);
        void* a = t.heap->Allocate(64);
        void* b = t.heap->Allocate(64);
        void* guard = t.heap->Allocate(64);
        t.heap->Free(a);
        // The size is read from b, which came from the same request, because a is a free block by
        // now and its header no longer describes a used one.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(t.heap->CommonPool().smallBlocks[BlockOf(b) / Granularity]),
                  static_cast<uint8_t*>(a) - BlockHeader);
        EXPECT_EQ(t.heap->Allocate(64), a) << "exact list";
        EXPECT_EQ(t.heap->Check(), nullptr);
        t.heap->Free(b);
        t.heap->Free(guard);
    }
}

// The blocks take 48, 112 and 208 bytes from the pool's origin on. All six freeing orders are
// tried, since a block may find a free neighbour before it, behind it, on both sides or on
// neither. With a guard behind them one free block of 368 bytes remains; without it the last merge
// gives everything back to the top.
TEST(MemoryHeap, FreeingThreeNeighboursInAnyOrderLeavesOneBlockOrTheTop)
{
    // Has to start sorted: next_permutation goes from the current order to the last one, so any
    // other start would skip some orders.
    std::vector<int> order{0, 1, 2};
    do {
        for (bool guarded : {true, false}) {
            TestHeap t(1 << 20);
            const HeapPool& pool = t.heap->SmallPool();
            uint8_t* const origin = pool.origin;
            void* blocks[3] = {t.heap->Allocate(40), t.heap->Allocate(100), t.heap->Allocate(200)};
            void* guard = guarded ? t.heap->Allocate(16) : nullptr;
            for (int i : order) {
                t.heap->Free(blocks[i]);
                ASSERT_EQ(t.heap->Check(), nullptr);
            }
            for (void* p : blocks)
                EXPECT_FALSE(ReadsAsUsed(p)) << "a freed block merged with its neighbours";
            if (guarded) {
                EXPECT_EQ(pool.smallCount + pool.bigCount, 1u);
                EXPECT_EQ(pool.freeSize, 48u + 112u + 208u);
                // 368 / 16 = 23 is the exact-size list that must hold the merged block. Its
                // address is the origin because the pool's first block starts there.
                EXPECT_EQ(pool.smallBlocks[(48 + 112 + 208) / Granularity], reinterpret_cast<FreeBlock*>(origin));
                // The guard joins the free block before it and the top behind it, so the checks
                // below hold with and without a guard.
                t.heap->Free(guard);
            }
            EXPECT_EQ(pool.hugePiece.position, origin) << "everything returned to the top";
            EXPECT_EQ(pool.smallCount, 0u);
            EXPECT_EQ(pool.usedCount, 0u);
            ExpectAccountsBalance(t.heap);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// An aligned request gets a filler block in front that fills the gap up to its boundary and goes
// away when the aligned block is freed. The boundary applies to p plus the offset: with alignment
// 4096 and offset 32, p lies 4064 bytes past a multiple of 4096.
TEST(MemoryHeap, AlignedBlocksCarryFillers)
{
    struct Case {
        uint32_t alignment;
        uint32_t offset;
        size_t size;
    };
    const Case cases[] = {{32, 0, 10}, {64, 0, 100}, {64, 16, 100}, {256, 0, 3000}, {4096, 0, 20000}, {4096, 32, 8}};
    for (const Case& c : cases) {
        TestHeap t(4 << 20);
        void* before = t.heap->Allocate(8); // moves the top off any alignment
        void* p = t.heap->Allocate(c.size, c.alignment, c.offset);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((reinterpret_cast<uintptr_t>(p) + c.offset) % c.alignment, 0u) << c.alignment;
        uint32_t alignment = 0, offset = 0;
        MemoryHeap::BlockAlignment(p, alignment, offset);
        EXPECT_EQ(alignment, c.alignment);
        EXPECT_EQ(offset, c.offset);
        EXPECT_GE(MemoryHeap::UsableSize(p), c.size);
        EXPECT_EQ(t.heap->SmallPool().fillerCount + t.heap->CommonPool().fillerCount, 1u);
        EXPECT_EQ(t.heap->Check(), nullptr) << c.alignment;
        // Where it shares p's pool, this block keeps p away from the top, so that freeing p has to
        // leave a free block behind.
        void* after = t.heap->Allocate(8);
        t.heap->Free(p);
        EXPECT_FALSE(ReadsAsUsed(p)) << "a freed block behind its filler, " << c.alignment;
        EXPECT_EQ(t.heap->SmallPool().fillerCount + t.heap->CommonPool().fillerCount, 0u) << "filler freed with it";
        EXPECT_EQ(t.heap->Check(), nullptr) << c.alignment;
        t.heap->Free(before);
        t.heap->Free(after);
        // With all three blocks gone, used and free sizes are both zero: the merged memory belongs
        // to the top, which freeSize does not count.
        EXPECT_EQ(t.heap->SmallPool().usedSize + t.heap->CommonPool().usedSize, 0u);
        EXPECT_EQ(t.heap->SmallPool().freeSize + t.heap->CommonPool().freeSize, 0u);
        ExpectAccountsBalance(t.heap);
    }
    {
        // The alignment given to Initialise applies to requests that name none. The sizes run from
        // 1 to 134 in steps of 7, so the alignment cannot come from the sizes themselves.
        TestHeap t(1 << 20, HeapFlagBestFit, 50, 64);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(t.heap->Allocate(i * 7 + 1)) % 64, 0u) << "the heap's alignment";
        EXPECT_EQ(t.heap->Check(), nullptr);
    }
}

// Refusals come back as null and leave the heap consistent. 8192 is above the 4096 that the test
// of aligned blocks uses with success, and 48 is not a power of two.
TEST(MemoryHeap, UnsupportedAlignmentsAndHugeRequestsFail)
{
    TestHeap t(1 << 20);
    EXPECT_EQ(t.heap->Allocate(8, 8192), nullptr);
    EXPECT_EQ(t.heap->Allocate(8, 48), nullptr);
    EXPECT_EQ(t.heap->Allocate(8, 64, 8), nullptr) << "offsets are multiples of 16";
    EXPECT_EQ(t.heap->Allocate(MaxRequest + 1), nullptr);
    EXPECT_EQ(t.heap->Allocate(2 << 20), nullptr) << "more than the heap holds";
    EXPECT_EQ(t.heap->Check(), nullptr);
}

// Resize works on the block where it lies and can only answer yes or no, so a stays the same
// pointer throughout. The sizes below follow from the request plus 8, rounded up to 16.
TEST(MemoryHeap, ResizeInPlace)
{
    TestHeap t(1 << 20);
    const HeapPool& pool = t.heap->SmallPool();

    // Followed by the top: grows and shrinks there.
    void* a = t.heap->Allocate(100);
    EXPECT_TRUE(t.heap->Resize(a, 1000));
    EXPECT_EQ(BlockOf(a), 1008u);
    // The top begins right behind the block, whose header starts 8 bytes below a.
    EXPECT_EQ(pool.hugePiece.position, static_cast<uint8_t*>(a) - 8 + 1008);
    EXPECT_TRUE(t.heap->Resize(a, 200));
    EXPECT_EQ(pool.hugePiece.position, static_cast<uint8_t*>(a) - 8 + 208);
    EXPECT_EQ(t.heap->Check(), nullptr);

    // Followed by a used block: cannot grow; a small tail is kept, a larger one is freed.
    void* b = t.heap->Allocate(100);
    EXPECT_FALSE(t.heap->Resize(a, 300));
    EXPECT_TRUE(t.heap->Resize(a, 190));
    EXPECT_EQ(BlockOf(a), 208u) << "a 16-byte tail stays in the block";
    // 100 bytes need a block of 112, which cuts 208 - 112 = 96 bytes off the end. That is enough
    // for a block of its own, so it becomes a free block between a and b.
    EXPECT_TRUE(t.heap->Resize(a, 100));
    EXPECT_EQ(BlockOf(a), 112u);
    EXPECT_EQ(pool.freeSize, 96u);
    EXPECT_EQ(t.heap->Check(), nullptr);

    // Followed by a free block: grows into it, splitting or absorbing it; shrinking merges.
    EXPECT_TRUE(t.heap->Resize(a, 150));
    EXPECT_EQ(BlockOf(a), 160u);
    EXPECT_EQ(pool.freeSize, 48u);
    EXPECT_EQ(t.heap->Check(), nullptr);
    // 180 + 8 rounds up to 192, which would leave 16 of the 48 free bytes. No free block can be
    // that small, so a takes them all and ends at 208.
    EXPECT_TRUE(t.heap->Resize(a, 180));
    EXPECT_EQ(BlockOf(a), 208u) << "a rest below the smallest block is absorbed";
    EXPECT_EQ(pool.freeSize, 0u);
    EXPECT_EQ(t.heap->Check(), nullptr);
    // 50 bytes need a block of 64, which frees 208 - 64 = 144.
    EXPECT_TRUE(t.heap->Resize(a, 50));
    EXPECT_EQ(pool.freeSize, 144u);
    // The block goes from 64 to 48 bytes. The 16 left over could not stand alone, but the follower
    // is free, so they join its 144 bytes to make 160.
    EXPECT_TRUE(t.heap->Resize(a, 40));
    EXPECT_EQ(pool.freeSize, 160u) << "the tail merged with the free follower";
    EXPECT_EQ(pool.smallCount, 1u);
    EXPECT_EQ(t.heap->Check(), nullptr);

    // A small-pool block cannot grow into the large sizes.
    t.heap->Free(b);
    // With b gone, the space behind a runs into the top, so room is not what stops this request.
    // The size alone does, as 100 bytes less succeeds on the next line.
    EXPECT_FALSE(t.heap->Resize(a, SmallLimit));
    EXPECT_TRUE(t.heap->Resize(a, SmallLimit - 100));
    EXPECT_EQ(t.heap->Check(), nullptr);
    ExpectAccountsBalance(t.heap);
}

TEST(MemoryHeap, LargeBlocksBestFitOrFirstFit)
{
    // Two free blocks of the request's size bin, the one more than an eighth too large found first.
    for (uint32_t flags : {uint32_t(HeapFlagBestFit), uint32_t(HeapFlagFirstFit)}) {
        TestHeap t(4 << 20, flags, 0);
        // The request of 29000 needs 29008 bytes. fit has 29520, which is 512 over; big has 32688,
        // which is 3680 over and just beyond the eighth, 3626. Best fit therefore passes big by
        // although it heads the bin, while first fit takes it.
        void* fit = t.heap->Allocate(29500);
        // The 16-byte blocks stay in use so that fit and big merge neither with each other nor
        // with the top.
        void* g1 = t.heap->Allocate(16);
        void* big = t.heap->Allocate(32680);
        void* g2 = t.heap->Allocate(16);
        t.heap->Free(fit);
        t.heap->Free(big); // the head of the bin now
        void* p = t.heap->Allocate(29000);
        EXPECT_EQ(p, flags == HeapFlagBestFit ? fit : big);
        EXPECT_EQ(t.heap->Check(), nullptr);
        t.heap->Free(p);
        t.heap->Free(g1);
        t.heap->Free(g2);
        EXPECT_EQ(t.heap->Check(), nullptr);
    }
}

TEST(MemoryHeap, ManyLargeFreeBlocksAreFoundByTheirSizeBins)
{
    // Free blocks of many sizes, each between used ones: a request takes the smallest that fits,
    // or one within an eighth of it, wherever the list holds it, and a block whose rest would be
    // too small to stand alone only when no other fits (its rest would stay in the used block).
    TestHeap t(64 << 20, HeapFlagBestFit, 0);
    // The fixed seed brings up the same sizes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<void*> guards, freed;
    for (int i = 0; i < 150; ++i) {
        freed.push_back(t.heap->Allocate(16384 + random() % 200000));
        guards.push_back(t.heap->Allocate(16));
    }
    std::vector<uint32_t> sizes;
    for (void* p : freed) {
        // The size is read while the header still describes a used block, before the free below.
        sizes.push_back(static_cast<uint32_t>(MemoryHeap::UsableSize(p) + BlockHeader));
        t.heap->Free(p);
    }
    ASSERT_EQ(t.heap->Check(), nullptr);
    std::sort(sizes.begin(), sizes.end());
    for (uint32_t request : {16400u, 20000u, 47000u, 100000u, 180000u}) {
        SCOPED_TRACE(testing::Message() << request << " bytes");
        const uint32_t wanted = BlockSizeFor(request);
        // A candidate either matches the wanted size or leaves at least MinBlock over. A request
        // of 16400 wants a block of 16416, so a free block of 16432 does not count, while one of
        // 16448 does.
        const auto smallest = std::find_if(sizes.begin(), sizes.end(),
                                           [wanted](uint32_t s) { return s == wanted || (s > wanted && s - wanted >= MinBlock); });
        ASSERT_NE(smallest, sizes.end());
        void* p = t.heap->Allocate(request);
        ASSERT_NE(p, nullptr);
        const uint32_t taken = static_cast<uint32_t>(MemoryHeap::UsableSize(p) + BlockHeader);
        EXPECT_EQ(taken, wanted) << "the rest stays free";
        // The block it came from: p's block and the free rest behind it, if any.
        const uint8_t* behind = static_cast<uint8_t*>(p) - BlockHeader + taken;
        // Behind p lies either the guard, marked as used, or the free rest of the split. A free
        // block's size field carries no flag bits, so it is read without a mask.
        const uint32_t restSize = (Word(behind) & (UsedBit | FillerBit)) ? 0 : reinterpret_cast<const FreeBlock*>(behind)->size;
        const uint32_t from = taken + restSize;
        // Best fit need not find the very smallest. For 100000 bytes the wanted block is 100016,
        // and a source of up to 100016 + 12502 = 112518 bytes is accepted.
        EXPECT_TRUE(from == *smallest || from <= uint64_t(wanted) + wanted / 8) << from << " against " << *smallest;
        const auto source = std::find(sizes.begin(), sizes.end(), from);
        ASSERT_NE(source, sizes.end()) << "taken from a free block of " << from << " bytes";
        // The list of sizes follows the heap: the block used goes out and its rest goes in at its
        // sorted place, since a later request may be served from it and the search for the
        // smallest relies on the order.
        sizes.erase(source);
        if (restSize)
            sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), restSize), restSize);
        ASSERT_EQ(t.heap->Check(), nullptr);
    }

    TestHeap u(4 << 20, HeapFlagBestFit, 0);
    // A request of 30000 needs 30016 bytes. awkward has 30032, and the 16 left over cannot be a
    // free block; clean has 31008, and the 992 left over can. So clean must win although awkward
    // heads the bin and is nearer in size.
    void* awkward = u.heap->Allocate(30000 + 16);
    void* g1 = u.heap->Allocate(16);
    void* clean = u.heap->Allocate(31000);
    void* g2 = u.heap->Allocate(16);
    u.heap->Free(clean);
    u.heap->Free(awkward); // the head of the bin, close enough in size
    void* p = u.heap->Allocate(30000);
    EXPECT_EQ(p, clean) << "split with a free rest";
    // The 992 bytes left of clean are too few now, so awkward is taken whole, in preference to the
    // top, which still has room. Its usable size is 30032 - 8 = 30024.
    void* q = u.heap->Allocate(30000);
    EXPECT_EQ(q, awkward) << "the only block left below the top";
    EXPECT_EQ(MemoryHeap::UsableSize(q), BlockSizeFor(30016) - BlockHeader) << "with the rest";
    for (void* b : {p, q, g1, g2})
        u.heap->Free(b);
    EXPECT_EQ(u.heap->Check(), nullptr);
}

TEST(MemoryHeap, AFreeBlockThatFitsIsFoundBehindManySmallerOnesOfItsBin)
{
    // One free block that holds the request, then more smaller blocks of the same size bin than a
    // search looks at in a bin, freed after it and so listed in front of it. The request takes
    // that block, in both fit modes, whether the top is used up or still has room.
    constexpr uint32_t Fitting = 24560, Smaller = 20480, Request = 24000;
    // The scene works only if the three sizes share a bin. 24000 needs a block of 24016, so a
    // block of 24560 holds it with 544 to spare and one of 20480 does not.
    static_assert(BigBinOf(Fitting) == BigBinOf(Smaller) && BigBinOf(BlockSizeFor(Request)) == BigBinOf(Smaller));
    struct Case {
        uint32_t flags;
        bool topUsedUp;
    };
    const Case cases[] = {
        {HeapFlagBestFit, true}, {HeapFlagFirstFit, true}, {HeapFlagBestFit, false}, {HeapFlagFirstFit, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.flags == HeapFlagBestFit ? "best fit" : "first fit")
                                        << (c.topUsedUp ? ", top used up" : ", top with room"));
        TestHeap t(2 << 20, c.flags, 0);
        const HeapPool& pool = t.heap->CommonPool();
        // BlockHeader is taken off so that the block, header included, comes out at exactly 24560
        // bytes.
        auto* fitting = static_cast<uint8_t*>(t.heap->Allocate(Fitting - BlockHeader));
        ASSERT_NE(t.heap->Allocate(16), nullptr);
        std::vector<void*> smaller;
        for (int i = 0; i < 40; ++i) {
            smaller.push_back(t.heap->Allocate(Smaller - BlockHeader));
            ASSERT_NE(t.heap->Allocate(16), nullptr); // keeps the freed blocks apart
        }
        if (c.topUsedUp) {
            // This runs before anything is freed, so these requests eat up the top and not the
            // blocks under test. The steps get smaller until what remains is less than the
            // smallest block.
            for (size_t size : {size_t(65536), size_t(1024), size_t(16)}) {
                while (t.heap->Allocate(size)) {
                }
            }
            ASSERT_LT(pool.hugePiece.committed + pool.hugePiece.reserved, MinBlock);
        }
        // Freed first, because a freed block goes to the head of its bin: the 40 smaller ones then
        // stand in front of it. The check after the loop confirms that fitting is not the head.
        t.heap->Free(fitting);
        for (void* p : smaller)
            t.heap->Free(p);
        ASSERT_NE(pool.bigBins[BigBinOf(Smaller)], reinterpret_cast<FreeBlock*>(fitting - BlockHeader));
        const uint8_t* const top = pool.hugePiece.position;
        EXPECT_EQ(t.heap->Allocate(Request), fitting);
        EXPECT_EQ(pool.hugePiece.position, top) << "the top stays where it was";
        // None of the others holds the request: it takes the top where it has room, else it fails,
        // and a bin searched to its end is passed over by such requests from then on.
        for (int i = 0; i < 2; ++i) {
            void* p = t.heap->Allocate(Request);
            EXPECT_EQ(p != nullptr, !c.topUsedUp);
            EXPECT_TRUE(!p || static_cast<uint8_t*>(p) >= top);
        }
        // The bound must now lie below 24016, so that such a request skips the bin, but not below
        // 20480, the size of the blocks still listed, which Check would report.
        EXPECT_LT(pool.bigBinLargest[BigBinOf(Smaller)], BlockSizeFor(Request));
        EXPECT_EQ(t.heap->Check(), nullptr);
        // A bound below a block of its bin would hide the block from every search.
        const_cast<HeapPool&>(pool).bigBinLargest[BigBinOf(Smaller)] = Smaller - Granularity;
        EXPECT_STREQ(t.heap->Check(), "CommonPool is corrupted: bigBins[] array does not correspond to bigBlocks list");
    }
}

// The heap reserves 4 MB but starts with less than 300000 bytes committed above the top. A request
// of 50000 takes 50016 bytes, so at most 83 fit, and 70 is a lower bound with some slack. Once a
// request fails, nothing may be left that is reserved but not committed.
TEST(MemoryHeap, PoolsCommitAsTheyGrowAndFailWhenFull)
{
    TestHeap t(4 << 20, HeapFlagBestFit, 0);
    const HugePiece& top = t.heap->CommonPool().hugePiece;
    EXPECT_LT(top.committed, 300000u);
    std::vector<void*> blocks;
    while (void* p = t.heap->Allocate(50000)) {
        std::memset(p, 0xAB, 50000); // committed and writable
        blocks.push_back(p);
    }
    EXPECT_GT(blocks.size(), 70u);
    EXPECT_EQ(top.reserved, 0u);
    EXPECT_EQ(t.heap->Check(), nullptr);
    for (void* p : blocks)
        t.heap->Free(p);
    EXPECT_EQ(t.heap->AllocatedBytes(), 0u);
    EXPECT_EQ(t.heap->Check(), nullptr);
}

// With a helper, a pool commits its next step while half a step is still committed above its top
// and the helper brings it in, so that a block carved from the top finds its pages in memory when
// its taker writes it, and no more than a step and a half lies in memory above the
// top. Blocks of both pools, small ones many to a page and large ones over pages each.
TEST(MemoryHeap, WithAHelperTheTopsPagesComeInAheadOfTheBlocks)
{
    struct Case {
        const char* name;
        size_t blockSize;
        uint32_t blocks;
    };
    const Case cases[] = {
        {"small blocks, of the small-block pool", 200, 24000},
        {"large blocks, of the common pool", 40000, 150},
    };
    const size_t page = Host::Os::PageSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the heap so that it is destroyed after it: the heap is given its
        // address.
        Host::Os::PagesAhead helper;
        ASSERT_TRUE(helper.Start());
        TestHeap t(32 << 20);
        t.heap->SetPagesAhead(&helper);
        const HeapPool& pool = c.blockSize < SmallLimit ? t.heap->SmallPool() : t.heap->CommonPool();
        ASSERT_NE(pool.origin, nullptr);
        size_t pagesOut = 0; // of the blocks when handed out
        size_t mostAhead = 0;
        for (uint32_t i = 0; i < c.blocks; ++i) {
            auto* p = static_cast<char*>(t.heap->Allocate(c.blockSize));
            ASSERT_NE(p, nullptr);
            // Together with the next line this shows that the block came from the pool whose top
            // is measured; otherwise the figures below would say nothing.
            ASSERT_GT(reinterpret_cast<uint8_t*>(p), pool.origin);
            ASSERT_LE(reinterpret_cast<uint8_t*>(p) + c.blockSize, pool.hugePiece.position);
            // The writer here stands for the rest of the frame: the helper has had its time.
            (void)helper.Settle();
            // Counted by the system rather than by faults taken, which a sanitizer's shadow adds to.
            pagesOut += GameTest::PagesOut(p, c.blockSize);
            // Written only after the count, since writing brings the pages in and would hide that
            // a block was handed out without them.
            std::memset(p, 0x3C, c.blockSize);
            const HugePiece& top = pool.hugePiece;
            ASSERT_GE(top.committed, CommitSlack / 2) << "block " << i;
            mostAhead = std::max(mostAhead, size_t(top.committed));
        }
        const size_t written = c.blockSize * c.blocks;
        EXPECT_GT(written, 4 * size_t(CommitSlack)) << "the pool grew by a few steps";
        // Under 2 percent of the pages may have been missing. With 4096-byte pages the small
        // blocks write 4,800,000 bytes, or 1171 pages, so the count must stay below 23.
        EXPECT_LT(pagesOut, written / page / 50) << "of " << written / page << " pages written";
        const HugePiece& top = pool.hugePiece;
        EXPECT_EQ(GameTest::PagesOut(top.position, top.committed), 0u);
        // Half a step still in place plus one new step gives the bound, with one block's size as
        // allowance.
        EXPECT_LE(mostAhead, size_t(CommitSlack) * 3 / 2 + c.blockSize);
        EXPECT_EQ(t.heap->Check(), nullptr);
    }
}

// Random allocations, resizes and frees with random sizes and alignments, checked step by step
// against a model of what every live block must hold.
TEST(MemoryHeap, RandomTraceMatchesShadowModel)
{
    struct Setup {
        uint32_t flags;
        uint32_t share;
        size_t size;
    };
    // The setups cover a small pool with a large share, one with a lesser share, and no small pool
    // at all.
    const Setup setups[] = {{HeapFlagBestFit, 50, 1 << 20}, {HeapFlagBestFit, 20, 4 << 20}, {HeapFlagFirstFit, 0, 1 << 20}};
    for (const Setup& setup : setups) {
        TestHeap t(setup.size, setup.flags, setup.share);
        // Seeded from the setup, so a failing step number leads to the same trace on the next run.
        std::mt19937 random(1234 + setup.share);
        struct Live {
            size_t size;
            uint8_t fill;
            uint32_t alignment;
        };
        // The pointer handed out can serve as the key for a block's whole life because Resize does
        // not move blocks.
        std::map<uint8_t*, Live> shadow;
        auto fill = [](uint8_t* p, size_t size, uint8_t value) { std::memset(p, value, size); };
        auto intact = [](const uint8_t* p, size_t size, uint8_t value) {
            return std::all_of(p, p + size, [value](uint8_t b) { return b == value; });
        };
        auto randomSize = [&random]() -> size_t {
            switch (random() % 4) {
            case 0: return 1 + random() % 64;
            case 1: return 1 + random() % 1024;
            case 2: return 1 + random() % 20000;
            default: return 1 + random() % 120000;
            }
        };
        for (int step = 0; step < 3000; ++step) {
            // Half of the steps allocate, three in ten free and two in ten resize. With nothing
            // live, a step allocates whatever was drawn.
            const unsigned op = random() % 10;
            if (op < 5 || shadow.empty()) {
                const size_t size = randomSize();
                // One request in five names an alignment, a power of two from 1 << 5 = 32 to 1 <<
                // 12 = 4096.
                const uint32_t alignment = random() % 5 == 0 ? 1u << (5 + random() % 8) : 0;
                auto* p = static_cast<uint8_t*>(t.heap->Allocate(size, alignment));
                // Null is a legal answer, as a full or fragmented heap may refuse. The Check at
                // the end of the step then shows that the refusal left the heap consistent.
                if (p) {
                    ASSERT_FALSE(shadow.count(p)) << "handed out twice";
                    ASSERT_GE(MemoryHeap::UsableSize(p), size);
                    if (alignment) {
                        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
                    }
                    // The step number cut to 8 bits: step 300 fills with 44.
                    const uint8_t value = static_cast<uint8_t>(step);
                    fill(p, size, value);
                    shadow[p] = {size, value, alignment};
                }
            } else {
                auto it = shadow.begin();
                std::advance(it, random() % shadow.size());
                uint8_t* p = it->first;
                Live& live = it->second;
                // Tested before the block is freed or resized. This is where a write by the heap,
                // or by the fill of an overlapping block, comes to light.
                ASSERT_TRUE(intact(p, live.size, live.fill)) << "step " << step;
                if (op < 8) {
                    t.heap->Free(p);
                    shadow.erase(it);
                } else {
                    const size_t newSize = randomSize();
                    if (t.heap->Resize(p, newSize)) {
                        ASSERT_GE(MemoryHeap::UsableSize(p), newSize);
                        // Only the added bytes are filled, so the next test of this block also
                        // proves that growing kept the old ones. After a refusal the model stays
                        // as it is, since the block must be unchanged.
                        if (newSize > live.size)
                            fill(p + live.size, newSize - live.size, live.fill);
                        live.size = newSize;
                    }
                }
            }
            const char* error = t.heap->Check();
            ASSERT_EQ(error, nullptr) << "step " << step << ": " << error;
        }
        for (auto& [p, live] : shadow) {
            ASSERT_TRUE(intact(p, live.size, live.fill));
            t.heap->Free(p);
        }
        EXPECT_EQ(t.heap->Check(), nullptr);
        EXPECT_EQ(t.heap->AllocatedBytes(), 0u);
        ExpectAccountsBalance(t.heap);
    }
}

TEST(MemoryHeap, RunsOfBlocksTakeFreeBlocksLikeSingleAllocationsAndSplitTheRest)
{
    // Each case frees some blocks first, then asks for a run of 48-byte blocks; every block is
    // expected where single allocations would have put it, with the sizes listed.
    struct Case {
        const char* name;
        std::vector<size_t> holes; // requests allocated and freed again, each behind a guard
        uint32_t count;
        std::vector<int> fromHole;  // for each block of the run: the hole it lies in, -1 the top
        std::vector<uint32_t> blockSizes;
    };
    // Requests of 40 make blocks of 48. Two holes of that size are taken last freed first, hence
    // {1, 0}. The hole of 248 is a 256-byte block: five times 48 is 240, and the 16 left over go
    // to the fifth block, which becomes 64. The hole of 400 is 416 bytes, of which 96 are used and
    // 320 stay free.
    const Case cases[] = {
        {"from the top, side by side", {}, 4, {-1, -1, -1, -1}, {48, 48, 48, 48}},
        {"exact-size free blocks first", {40, 40}, 3, {1, 0, -1}, {48, 48, 48}},
        {"a larger free block split, its last bytes too few to stay free", {248}, 6, {0, 0, 0, 0, 0, -1},
         {48, 48, 48, 48, 64, 48}},
        {"a larger free block split, the rest left free", {400}, 2, {0, 0}, {48, 48}},
    };
    for (const Case& c : cases) {
        for (const bool headersLater : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(headersLater ? "headers written after the run" : "headers written by the run");
            TestHeap t(1 << 20);
            std::vector<uint8_t*> holes, guards;
            std::vector<size_t> holeSizes;
            for (size_t request : c.holes) {
                holes.push_back(static_cast<uint8_t*>(t.heap->Allocate(request)));
                // Read before the hole is freed, since the run may split it and its header then
                // gives another size.
                holeSizes.push_back(BlockOf(holes.back()));
                guards.push_back(static_cast<uint8_t*>(t.heap->Allocate(16)));
            }
            for (uint8_t* hole : holes)
                t.heap->Free(hole);
            // Noted after the holes are freed and before the run, so blocks expected from the top
            // must lie at or above it.
            const uint8_t* top = t.heap->SmallPool().hugePiece.position;
            std::vector<void*> run(c.count);
            ASSERT_EQ(t.heap->AllocateRun(40, c.count, run.data(), headersLater), c.count);
            // FinishRun takes the request size given to AllocateRun, not the block size. It has to
            // come before Check, which waits for missing headers and would here wait on the very
            // thread that must write them.
            if (headersLater)
                t.heap->FinishRun(run.data(), c.count, 40);
            ASSERT_EQ(t.heap->Check(), nullptr);
            for (uint32_t i = 0; i < c.count; ++i) {
                auto* p = static_cast<uint8_t*>(run[i]);
                EXPECT_EQ(BlockOf(p), c.blockSizes[i]) << i;
                EXPECT_EQ(MemoryHeap::HeapOfBlock(p), t.heap);
                // Writes up to the last usable byte, so that the Check after the loop finds a
                // damaged header if a block reports more room than it has.
                std::memset(p, 0xA5, MemoryHeap::UsableSize(p));
                const int hole = c.fromHole[i];
                if (hole < 0)
                    EXPECT_GE(p, top) << i;
                else
                    EXPECT_TRUE(p >= holes[hole] && p < holes[hole] + holeSizes[hole]) << i;
            }
            EXPECT_EQ(t.heap->Check(), nullptr);
            for (void* p : run)
                t.heap->Free(p);
            for (uint8_t* guard : guards)
                t.heap->Free(guard);
            EXPECT_EQ(t.heap->Check(), nullptr);
            EXPECT_EQ(t.heap->AllocatedBytes(), 0u);
            ExpectAccountsBalance(t.heap);
        }
    }
}

TEST(MemoryHeap, WalksOfTheHeapWaitForRunsWhoseHeadersAreNotWrittenYet)
{
    // A run of fresh blocks on memory that held other blocks (their headers are stale), some of
    // them in the middle of a free block. A check of the heap on another thread, under way while
    // the run's headers are still missing, waits for them and then finds the heap consistent.
    TestHeap t(1 << 20);
    std::vector<void*> old(40);
    // 40 requests of 24 bytes make blocks of 32, 1280 bytes side by side. Freed together behind
    // the guard they become one free block, of which the later run of 20 blocks of 48 takes 960
    // bytes and leaves 320.
    ASSERT_EQ(t.heap->AllocateRun(24, 40, old.data()), 40u);
    void* guard = t.heap->Allocate(16);
    for (size_t i = 0; i < old.size(); ++i)
        std::memset(old[i], 0x5C, 24);
    t.heap->FreeRun(old.data(), 40);
    std::vector<void*> run(20);
    ASSERT_EQ(t.heap->AllocateRun(40, 20, run.data(), true), 20u);
    // Covers the 18 headers between the first and the last, so a walk that did not wait would read
    // nonsense.
    for (size_t i = 1; i + 1 < run.size(); ++i)
        std::memset(static_cast<uint8_t*>(run[i]) - 8, 0x77, 8); // stale bytes where the headers go
    std::atomic<bool> checked{false};
    // A plain pointer is enough: the checker thread writes it, and this thread reads it only after
    // join.
    const char* error = "not checked";
    std::thread checker([&] {
        error = t.heap->Check();
        checked = true;
    });
    // Gives the checker time to reach the missing headers. If the thread starts late, checked is
    // still false, so bad timing can hide an error but not invent one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This must not be an ASSERT: returning while the thread is still joinable would terminate the
    // program.
    EXPECT_FALSE(checked) << "the check did not wait for the run";
    t.heap->FinishRun(run.data(), 20, 40);
    checker.join();
    EXPECT_EQ(error, nullptr) << error;
    uint32_t tracked = t.heap->ForEachTrackedBlock(100, [](void*, size_t) { return true; });
    // The 20 blocks of the run and the guard; the free rest is not counted.
    EXPECT_EQ(tracked, 21u);
    for (void* p : run)
        EXPECT_EQ(BlockOf(p), 48u);
    t.heap->FreeRun(run.data(), 20);
    t.heap->Free(guard);
    EXPECT_EQ(t.heap->Check(), nullptr);
    EXPECT_EQ(t.heap->AllocatedBytes(), 0u);
}

TEST(MemoryHeap, FreeingARunJoinsNeighboursInEitherOrder)
{
    // Blocks 0-5 side by side; the list names them in the order given (7: an aligned block with
    // a filler, which is freed on its own).
    struct Case {
        const char* name;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"ascending", {0, 1, 2, 3, 4, 5}},
        {"descending", {5, 4, 3, 2, 1, 0}},
        {"growing at both ends", {2, 3, 1, 4, 0, 5}},
        {"broken by a stranger", {0, 1, 4, 5, 2, 3}},
        {"with an aligned block between", {0, 1, 7, 2, 3, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHeap t(1 << 20);
        std::vector<void*> blocks(8);
        // In a new heap the six blocks of 48 bytes come straight from the top and so lie side by
        // side, which is what lets the run join them.
        ASSERT_EQ(t.heap->AllocateRun(40, 6, blocks.data()), 6u);
        blocks[6] = t.heap->Allocate(100); // a guard behind them
        blocks[7] = t.heap->Allocate(100, 256);
        for (int i = 0; i < 7; ++i)
            std::memset(blocks[i], i, 40);
        std::vector<void*> list;
        for (int i : c.order)
            list.push_back(blocks[i]);
        t.heap->FreeRun(list.data(), static_cast<uint32_t>(list.size()));
        const char* error = t.heap->Check();
        ASSERT_EQ(error, nullptr) << error;
        for (void* p : list)
            EXPECT_FALSE(ReadsAsUsed(p)) << "a block joined into its run";
        EXPECT_EQ(*static_cast<uint8_t*>(blocks[6]), 6) << "the guard is untouched";
        // When the list names block 7, only the guard is left in use; otherwise the guard and
        // block 7 remain.
        EXPECT_EQ(t.heap->UsedBlocks(), c.order.size() == 7 ? 1u : 2u);
        t.heap->Free(blocks[6]);
        if (c.order.size() == 6)
            t.heap->Free(blocks[7]);
        EXPECT_EQ(t.heap->Check(), nullptr);
        EXPECT_EQ(t.heap->AllocatedBytes(), 0u);
        ExpectAccountsBalance(t.heap);
    }
}

TEST(MemoryHeap, RandomRunsAndSingleBlocksKeepTheHeapConsistent)
{
    struct Setup {
        uint32_t flags;
        uint32_t share;
        uint32_t alignment; // above 16: the blocks of a run are allocated one by one
    };
    const Setup setups[] = {{HeapFlagBestFit, 50, 4}, {HeapFlagFirstFit, 0, 4}, {HeapFlagBestFit, 50, 64}};
    for (const Setup& setup : setups) {
        TestHeap t(8 << 20, setup.flags, setup.share, setup.alignment);
        std::mt19937 random(99 + setup.alignment);
        std::map<uint8_t*, uint8_t> live; // block and its fill
        std::vector<void*> run(64);
        for (int step = 0; step < 2000; ++step) {
            // Two steps in three allocate, the others free. An empty map forces an allocation, as
            // the modulo by live.size() below would otherwise divide by zero.
            if (random() % 3 != 0 || live.empty()) {
                // Now and then large blocks, which pieces of large free blocks or the top serve.
                const size_t size = random() % 8 ? 1 + random() % 600 : 16000 + random() % 70000;
                const uint32_t count = random() % 2 ? 1 : 1 + random() % 64;
                const bool headersLater = random() % 2;
                // A heap that runs full may give fewer blocks than asked. Only the first got
                // entries of run belong to this call, so FinishRun and the loop below go by got
                // and not by count.
                const uint32_t got = t.heap->AllocateRun(size, count, run.data(), headersLater);
                if (headersLater)
                    t.heap->FinishRun(run.data(), got, size);
                for (uint32_t i = 0; i < got; ++i) {
                    auto* p = static_cast<uint8_t*>(run[i]);
                    ASSERT_FALSE(live.count(p)) << "handed out twice";
                    ASSERT_GE(MemoryHeap::UsableSize(p), size);
                    // A heap alignment of 4 still gives 16, and one of 64 gives 64.
                    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % std::max(setup.alignment, 16u), 0u);
                    // The whole request is written although only the first byte is compared later:
                    // a block that overlaps its neighbour would overwrite that one's header and
                    // upset Check.
                    std::memset(p, static_cast<uint8_t>(step), size);
                    live[p] = static_cast<uint8_t>(step);
                }
            } else {
                // Neighbours in address order, in reverse, or at random; one by one or as a run.
                std::vector<void*> freed;
                const unsigned order = random() % 3;
                auto it = live.begin();
                std::advance(it, random() % live.size());
                // erase returns the next block in address order, so with order 0 or 1 the walk
                // picks neighbours until it reaches the end of the map and jumps to a random
                // block. With order 2 each pick is random. The test for an empty map also keeps
                // the modulo away from zero.
                for (int n = 1 + random() % 40; n > 0 && !live.empty(); --n) {
                    if (order == 2 || it == live.end()) {
                        it = live.begin();
                        std::advance(it, random() % live.size());
                    }
                    ASSERT_EQ(*it->first, it->second) << "step " << step;
                    freed.push_back(it->first);
                    it = live.erase(it);
                }
                if (order == 1)
                    std::reverse(freed.begin(), freed.end());
                if (random() % 2) {
                    t.heap->FreeRun(freed.data(), static_cast<uint32_t>(freed.size()));
                } else {
                    for (void* p : freed)
                        t.heap->Free(p);
                }
            }
            const char* error = t.heap->Check();
            ASSERT_EQ(error, nullptr) << "step " << step << ": " << error;
        }
        for (auto& [p, fill] : live) {
            ASSERT_EQ(*p, fill);
            t.heap->Free(p);
        }
        EXPECT_EQ(t.heap->Check(), nullptr);
        EXPECT_EQ(t.heap->AllocatedBytes(), 0u);
        ExpectAccountsBalance(t.heap);
    }
}

TEST(MemoryHeap, CheckNamesTheFirstInconsistency)
{
    struct Case {
        const char* expected;
        // The function gets the data of a used block, the start of a free block with its header,
        // and the data of an aligned block, hence the different offsets in the cases.
        void (*corrupt)(MemoryHeap*, uint8_t* used, uint8_t* freeBlock, uint8_t* aligned);
    };
    // The order in which Check looks matters where one change breaks two rules: a stray bit in
    // smallMap[31] also puts smallMapMap out of step, and the message expected is the one about
    // smallMap. The next case sets the bit in smallMapMap alone.
    const Case cases[] = {
        {"Memory heap header is corrupted",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { *reinterpret_cast<uint32_t*>(h) = 0; }},
        {"UsedBlock is corrupted: heap field is wrong",
         [](MemoryHeap*, uint8_t* used, uint8_t*, uint8_t*) { *reinterpret_cast<uint32_t*>(used - 4) += 16; }},
        {"UsedBlock is corrupted: wrong block type before the block",
         [](MemoryHeap*, uint8_t* used, uint8_t*, uint8_t*) { *reinterpret_cast<uint32_t*>(used - 8) |= PrevFreeBit; }},
        {"FreeBlock is corrupted: sizeFlags field repetition mismatch",
         [](MemoryHeap*, uint8_t*, uint8_t* f, uint8_t*) {
             *reinterpret_cast<uint32_t*>(f + reinterpret_cast<FreeBlock*>(f)->size - 4) = 16;
         }},
        {"Heap is corrupted: FreeBlock.prev field is not NULL for first block in list",
         [](MemoryHeap* h, uint8_t*, uint8_t* f, uint8_t*) {
             // The list is picked by the block's size in units of Granularity, as the pool files
             // it. Linking its head to itself gives the head a predecessor, which the first block
             // of a list may not have.
             FreeBlock* head = h->SmallPool().smallBlocks[reinterpret_cast<FreeBlock*>(f)->size / Granularity];
             head->prev = head;
         }},
        {"Heap is corrupted: one of free blocks contains wrong flags",
         [](MemoryHeap*, uint8_t*, uint8_t* f, uint8_t*) { reinterpret_cast<FreeBlock*>(f)->size |= 1; }},
        {"SmallPool is corrupted: smallMap[] array does not correspond to smallBlocks[] array",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { const_cast<HeapPool&>(h->SmallPool()).smallMap[31] |= 1u << 30; }},
        {"SmallPool is corrupted: smallMapMap field does not correspond to smallMap[] array",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { const_cast<HeapPool&>(h->SmallPool()).smallMapMap |= 1u << 31; }},
        {"SmallPool is corrupted: bigBins[] array does not correspond to bigBlocks list",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { const_cast<HeapPool&>(h->SmallPool()).bigBinMap |= 1u << 5; }},
        {"SmallPool is corrupted: smallCount field is wrong (amount of free blocks in smallBlocks[] array differs)",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { ++const_cast<HeapPool&>(h->SmallPool()).smallCount; }},
        {"SmallPool is corrupted: usedSize field does not correspond to real amount of used blocks in the pool",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { const_cast<HeapPool&>(h->SmallPool()).usedSize += 16; }},
        {"SmallPool is corrupted: *count fields don't correspond to real amount of blocks in the pool",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { ++const_cast<HeapPool&>(h->SmallPool()).usedCount; }},
        {"SmallPool is corrupted: hugePiece structure is wrong",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { const_cast<HeapPool&>(h->SmallPool()).hugePiece.committed += 16; }},
        {"SmallPool is corrupted: POOL_END_MARKER is missing",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { *reinterpret_cast<uint32_t*>(h->SmallPool().hugePiece.position) = 0; }},
        {"CommonPool is corrupted: origin field is wrong",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { const_cast<HeapPool&>(h->CommonPool()).origin += 16; }},
        {"FillerBlock is corrupted: align field is wrong",
         [](MemoryHeap*, uint8_t*, uint8_t*, uint8_t* a) {
             // The filler is 16 bytes long, ends at the aligned block's header and repeats its
             // first word in its last. Both copies are changed alike, so the field itself fails
             // and not the repetition. The next case changes only the last copy.
             uint32_t& filler = *reinterpret_cast<uint32_t*>(a - 8 - 16);
             filler = (filler & ~(0xFu << FillerLogShift)) | (13u << FillerLogShift);
             *reinterpret_cast<uint32_t*>(a - 8 - 4) = filler;
         }},
        {"FillerBlock is corrupted: sizeFlags field repetition mismatch",
         [](MemoryHeap*, uint8_t*, uint8_t*, uint8_t* a) { *reinterpret_cast<uint32_t*>(a - 8 - 4) ^= 1u << 20; }},
        {"Heap is corrupted: align or offset fields of FillerBlock don't correspond to real data alignment of UsedBlock",
         [](MemoryHeap*, uint8_t*, uint8_t*, uint8_t* a) {
             *reinterpret_cast<uint32_t*>(a - 8 - 16) += 1u << FillerLogShift;
             *reinterpret_cast<uint32_t*>(a - 8 - 4) += 1u << FillerLogShift;
         }},
        {"Heap handle is wrong or heap is corrupted",
         [](MemoryHeap* h, uint8_t*, uint8_t*, uint8_t*) { *reinterpret_cast<uintptr_t*>(reinterpret_cast<uint8_t*>(h) + 8) += 1; }},
    };
    for (const Case& c : cases) {
        // Each case needs a new heap, as the damage is not undone and Check reports only one
        // inconsistency.
        TestHeap t(1 << 20);
        auto* used = static_cast<uint8_t*>(t.heap->Allocate(40));
        auto* gone = static_cast<uint8_t*>(t.heap->Allocate(100));
        // Keeps the block freed next from merging with the top, so that there is a free block to
        // damage.
        t.heap->Allocate(40);
        t.heap->Free(gone);
        auto* aligned = static_cast<uint8_t*>(t.heap->Allocate(40, 128));
        // The 16-byte filler sits in front of the aligned block's header.
        ASSERT_EQ(*reinterpret_cast<uint32_t*>(aligned - 8 - 16) & FillerBit, FillerBit);
        // Shows that the message below comes from the damage and not from the setup.
        ASSERT_EQ(t.heap->Check(), nullptr);
        c.corrupt(t.heap, used, gone - 8, aligned);
        const char* error = t.heap->Check();
        EXPECT_STREQ(error, c.expected);
    }
}

TEST(MemoryHeapDeathTest, TooSmallHeapAndWrongHandlePanic)
{
    // EXPECT_DEATH runs the statement in a child process and matches its error output, so the
    // panic does not end the test program. The memory is committed beforehand so that the child
    // dies of the size check and not of a write to reserved addresses.
    EXPECT_DEATH(
        {
            void* base = Host::Os::ReserveAddressSpace(1 << 20);
            Host::Os::CommitMemory(base, 1 << 16);
            MemoryHeap::Place(base, MemoryHeap::MinimumSize())->Initialise("Tiny", 4, 0, 0);
        },
        "Heap size is insufficient");
    // This clears the same word, 8 bytes into the heap, that the last case of the Check test
    // changes. Here Free itself has to notice it before touching the block.
    EXPECT_DEATH(
        {
            TestHeap t(1 << 20);
            void* p = t.heap->Allocate(10);
            *reinterpret_cast<uintptr_t*>(reinterpret_cast<uint8_t*>(t.heap) + 8) = 0;
            t.heap->Free(p);
        },
        "Heap handle is wrong or heap is corrupted");
}
