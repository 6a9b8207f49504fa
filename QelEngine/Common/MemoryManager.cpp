#include "QelEngine/Common/MemoryManager.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManagerDetail.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32MemorySystem.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"

#include "Host/Os/PagesAhead.h"
#include "Host/Os/SystemAllocation.h"
#include "Host/Os/Time.h"
#include "Host/Os/VirtualMemory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Qel {

MemoryHeap* const MemoryManager::CrtHeap = reinterpret_cast<MemoryHeap*>(uintptr_t(1));

namespace {

// Everything here is constant-initialised: the first allocation of the process may come from any
// static constructor.
// The lock has a cache line of its own: it is written constantly, the state around it is mostly read.
// 0: free; 1: held; 2: held, and a thread may sleep on it.
struct alignas(64) LockLine {
    std::atomic<uint32_t> value{0};
};
constinit LockLine g_lockLine;
constinit std::atomic<uint32_t>& g_lock = g_lockLine.value;
constinit std::atomic<bool> g_initialised{false};
constinit MemoryArena g_arena;
constinit MemoryArena* g_arenas[2] = {nullptr, nullptr};
constinit MemoryHeap* g_defaultHeap = nullptr;
constinit MemoryHeap* g_safeHeap = nullptr;
constinit MemoryHeap* g_crtHeap = nullptr;
// Blocks operator new took from the C library's allocator for calls into foreign libraries.
constinit std::atomic<int64_t> g_systemBlocks{0};
// While this thread logs one of the manager's errors, its default heap is "SafeHeap".
constinit thread_local MemoryHeap* t_defaultHeapOverride = nullptr;

// --- Thread caches ---
// Blocks of the program's default heap ("Common") up to 80 KiB are kept per thread after they are
// freed and handed out again without the lock; caches are refilled and flushed in batches under
// the lock. A cached block stays a used block of its heap: its first user word links it to the
// next block of its list and its second to the block in front (for every block but the first), so
// that its thread takes it out of its list wherever it lies; its header's heap field carries its
// cache's tag (HeapLayout::CacheOwnerBit), which tells cached blocks (and double frees) apart and
// their owner without a look at their insides, which only the owner touches. Every block in the
// list of a class is exactly the class's block size, so a list's count tells its bytes. The
// manager subtracts cached blocks from its statistics and leaves them out of leak reports. A block
// is marked before its list counts it and keeps its mark until the heap has it back; only its own
// thread, taking it for use, unmarks it while the list still counts it, for a moment that a report
// on another thread may see.
// The small classes are one per granule up to the largest block below 1024 bytes, which a header
// tells by one mask. The medium classes above them hold a quarter of each power of two more (1024,
// 1280, 1536, 1792, 2048, 2560 bytes and so on up to 80 KiB, so that requests up to 64 KiB are
// cached), and a granule for the header: a request of a power of two fits its class exactly, and
// none gets more than a quarter beyond what it asks for.
constexpr uint32_t CacheMaxSmallBlock = 1008;
constexpr uint32_t CacheSmallClasses = CacheMaxSmallBlock / HeapLayout::Granularity + 1;
constexpr uint32_t CacheMaxBlock = 81920 + HeapLayout::Granularity;
constexpr uint32_t CacheMediumClasses = 26;
constexpr uint32_t CacheClasses = CacheSmallClasses + CacheMediumClasses;
constexpr size_t CacheMaxSmallRequest = CacheMaxSmallBlock - HeapLayout::BlockHeader;
constexpr size_t CacheMaxRequest = CacheMaxBlock - HeapLayout::BlockHeader;

// The medium class of the smallest medium block that holds size bytes (above the small blocks).
constexpr uint32_t MediumClassOf(uint32_t size)
{
    const uint32_t below = size - HeapLayout::Granularity - 1;
    const int log = std::bit_width(below) - 1;      // 2^log <= below, log >= 9
    const auto quarter = int(below >> (log - 2)); // 4 to 7
    return CacheSmallClasses + static_cast<uint32_t>((log - 10) * 4 + quarter - 3);
}

constexpr auto CacheBlockSizes = [] {
    std::array<uint32_t, CacheClasses> sizes{};
    for (uint32_t cls = 0; cls < CacheSmallClasses; ++cls)
        sizes[cls] = cls * HeapLayout::Granularity;
    for (uint32_t size = CacheMaxSmallBlock + HeapLayout::Granularity; size <= CacheMaxBlock; size += HeapLayout::Granularity)
        sizes[MediumClassOf(size)] = size; // the largest size of the class
    return sizes;
}();
static_assert(CacheBlockSizes[CacheSmallClasses] == 1040 && CacheBlockSizes[CacheSmallClasses + 1] == 1296 &&
                  CacheBlockSizes[CacheClasses - 1] == CacheMaxBlock && MediumClassOf(CacheMaxBlock) == CacheClasses - 1,
              "the medium classes step by quarters of powers of two");

struct ThreadCache {
    enum State : uint8_t { Unused, Live, Dead };
    void* heads[CacheClasses];
    // Blocks each list may still take: its limit less what it holds while the cache is live, none
    // before and after, so that a thread's first free and any after its end take the slow path.
    // Written only by the owner; statistics read them on other threads.
    std::atomic<uint16_t> room[CacheClasses];
    uint32_t tag; // mixed into its blocks' heap fields: CacheOwnerBit and a number no other live cache has
    State state;
    ThreadCache* prevLive; // the list of live caches, under the lock
    ThreadCache* nextLive;
};

constinit std::atomic<MemoryHeap*> g_cacheHeap{nullptr}; // set once, when "Common" becomes default

// What the lock-free paths read of the cache heap, apart from anything written under the lock.
struct alignas(64) CacheHeapRange {
    const uint8_t* base;
    const uint8_t* end;
    const uint8_t* smallOrigin; // null without small-block pool
    uintptr_t smallFirst;       // the lowest user pointer of the small-block pool (0 without)
    const uint8_t* commonOrigin;
    std::atomic<uint8_t*> smallCommitted; // the pools' committed ends: they only grow
    std::atomic<uint8_t*> commonCommitted;
};
constinit CacheHeapRange g_cacheRange{};
// The helper that brings the default heap's commits in, made with the heap and kept to the end of
// the process (an allocation in an exit handler may still commit).
alignas(Host::Os::PagesAhead) constinit unsigned char g_pagesAheadRoom[sizeof(Host::Os::PagesAhead)] = {};
constinit Host::Os::PagesAhead* g_pagesAhead = nullptr;
constinit ThreadCache* g_liveCaches = nullptr;
constinit uint32_t g_lastCacheTag = 0; // under the lock
constinit thread_local ThreadCache t_cache{};

// Flushes the thread's cache when the thread ends (for the main thread: before exit handlers).
struct ThreadCacheFlusher {
    bool armed = false;
    ~ThreadCacheFlusher();
};
thread_local ThreadCacheFlusher t_cacheFlusher;

// Blocks a list holds at most: 32 KiB of each small class (what a thread keeps from other sizes'
// use), from 16 to 512 blocks; none for classes below the smallest block; 128 KiB of each medium
// class, at least 16 blocks (threads that make and free blocks of many sizes at once would
// otherwise take the lock for nearly every large one). A refill takes half.
constexpr uint32_t CacheClassBytes = 32768;
constexpr uint32_t CacheMediumClassBytes = 131072;
constexpr uint32_t CacheMaxLimit = 512;
constexpr uint32_t CacheMaxBatch = CacheMaxLimit / 2;
constexpr auto CacheLimits = [] {
    std::array<uint16_t, CacheClasses> limits{};
    for (uint32_t cls = HeapLayout::MinBlock / HeapLayout::Granularity; cls < CacheSmallClasses; ++cls)
        limits[cls] = static_cast<uint16_t>(std::clamp<uint32_t>(CacheClassBytes / CacheBlockSizes[cls], 16, CacheMaxLimit));
    for (uint32_t cls = CacheSmallClasses; cls < CacheClasses; ++cls)
        limits[cls] = static_cast<uint16_t>(std::max<uint32_t>(CacheMediumClassBytes / CacheBlockSizes[cls], 16));
    return limits;
}();

// The small class of a request: its block size (header added, rounded up, at least the smallest
// block) in granules, looked up by the request's size in granules less the header's part.
constexpr size_t CacheClassSteps = (CacheMaxSmallRequest + HeapLayout::BlockHeader - 1) / HeapLayout::Granularity + 1;
constexpr auto CacheClassTable = [] {
    std::array<uint8_t, CacheClassSteps> table{};
    for (size_t step = 0; step < CacheClassSteps; ++step) {
        const size_t largest = step * HeapLayout::Granularity + HeapLayout::Granularity - HeapLayout::BlockHeader;
        table[step] = static_cast<uint8_t>(std::max<size_t>(largest + HeapLayout::BlockHeader, HeapLayout::MinBlock) /
                                           HeapLayout::Granularity);
    }
    return table;
}();

// The class of a request of at most CacheMaxRequest bytes.
inline uint32_t CacheClassOf(size_t size)
{
    if (size <= CacheMaxSmallRequest) [[likely]]
        return CacheClassTable[(size + HeapLayout::BlockHeader - 1) / HeapLayout::Granularity];
    return MediumClassOf(static_cast<uint32_t>(size + HeapLayout::BlockHeader));
}

// The class whose blocks are exactly size bytes, or 0 (a class that holds nothing).
inline uint32_t ExactCacheClass(uint32_t size)
{
    if (size <= CacheMaxSmallBlock)
        return size / HeapLayout::Granularity;
    if (size > CacheMaxBlock)
        return 0;
    const uint32_t cls = MediumClassOf(size);
    return CacheBlockSizes[cls] == size ? cls : 0;
}

static_assert(
    [] {
        for (size_t size = 1; size <= CacheMaxSmallRequest; ++size) {
            const size_t block = std::max<size_t>((size + HeapLayout::BlockHeader + HeapLayout::Granularity - 1) &
                                                      ~size_t(HeapLayout::Granularity - 1),
                                                  HeapLayout::MinBlock);
            if (CacheClassTable[(size + HeapLayout::BlockHeader - 1) / HeapLayout::Granularity] * HeapLayout::Granularity != block)
                return false;
        }
        return true;
    }(),
    "a request's class is the heap's block size for it");

inline uint32_t CacheBlockBytes(uint32_t cls)
{
    return CacheBlockSizes[cls] - HeapLayout::BlockHeader;
}

inline uint32_t BlockSizeOf(const void* p)
{
    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(p) - HeapLayout::BlockHeader) &
           HeapLayout::SizeMask;
}

inline void*& CacheLink(void* p)
{
    return *static_cast<void**>(p);
}

// The block in front of a cached block in its list; stale for the first block.
inline void*& CachePrev(void* p)
{
    return static_cast<void**>(p)[1];
}

// A block's distance back to the cache heap, its heap field when in use.
inline uint32_t CacheDistance(const void* p)
{
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - HeapLayout::BlockHeader - g_cacheRange.base);
}

// Writes the heap field of the block at user pointer p, in one store: other threads read it under
// the lock to tell whose block it is.
inline void SetHeapField(void* p, uint32_t field)
{
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p) - 4)).store(field, std::memory_order_relaxed);
}

// Marks a block as held by cache c, and as in use again.
inline void MarkCached(const ThreadCache& c, void* p)
{
    SetHeapField(p, CacheDistance(p) ^ c.tag);
}

inline void UnmarkCached(void* p)
{
    SetHeapField(p, CacheDistance(p));
}

// Whether the block at user pointer p of the cache heap is held by the cache with that tag.
inline bool CachedBy(uint32_t tag, const void* p)
{
    return MemoryHeap::HeapField(static_cast<const uint8_t*>(p) - HeapLayout::BlockHeader) == (CacheDistance(p) ^ tag);
}

inline uint32_t RoomOf(const ThreadCache& c, uint32_t cls)
{
    return c.room[cls].load(std::memory_order_relaxed);
}

inline void SetRoom(ThreadCache& c, uint32_t cls, uint32_t room)
{
    c.room[cls].store(static_cast<uint16_t>(room), std::memory_order_relaxed);
}

// Blocks in a list of a live cache.
inline uint32_t CountOf(const ThreadCache& c, uint32_t cls)
{
    return CacheLimits[cls] - RoomOf(c, cls);
}

// Into a list with room.
inline void PushCached(ThreadCache& c, uint32_t cls, void* p)
{
    void* const head = c.heads[cls];
    CacheLink(p) = head;
    if (head)
        CachePrev(head) = p;
    MarkCached(c, p);
    c.heads[cls] = p;
    SetRoom(c, cls, RoomOf(c, cls) - 1u);
}

// Out of its list, wherever it lies; it keeps its mark.
inline void UnlinkCached(ThreadCache& c, uint32_t cls, void* p)
{
    void* const next = CacheLink(p);
    if (c.heads[cls] == p) {
        c.heads[cls] = next;
    } else {
        void* const prev = CachePrev(p);
        CacheLink(prev) = next;
        if (next)
            CachePrev(next) = prev;
    }
    SetRoom(c, cls, RoomOf(c, cls) + 1u);
}

constexpr const char* WrongHandle = "Heap handle is wrong or heap is corrupted";
constexpr const char* ForeignDeallocate =
    "Qel::MemoryManager.Deallocate(): pointer != NULL but this block was not allocated by manager (pointer is incorrect)";
constexpr const char* ForeignBlockSize =
    "Qel::MemoryManager.GetBlockSize(): pointer != NULLbut this block was not allocated by manager (pointer is incorrect)";

struct SystemHeap {
    const char* name;
    size_t size;
    const char* failure;
};
constexpr SystemHeap SafeHeapParameters{"SafeHeap", 0x50000, "Failed to create SafeHeap"};
constexpr SystemHeap CrtHeapParameters{"CRTHeap", 0x40000, "Failed to create CRTHeap"};

// A thread that found the lock taken leaves growth in place out for a while (in nanoseconds of
// the coarse counter): those attempts take the lock only to look at a block's follower, which
// under contention costs the other threads more than a move through the cache costs this one.
// While threads contend, their waits keep renewing it; once they stop, the next growth after it
// runs out tries in place again, however few growths came between.
constexpr uint64_t InPlaceGrowthBackOff = 10'000'000;
// When this thread last found the lock taken; 0 once its growths try in place again.
constinit thread_local uint64_t t_lockFoundTakenAt = 0;

inline void NoteLockFoundTaken()
{
    t_lockFoundTakenAt = std::max<uint64_t>(Host::Os::CoarseCounter(), 1);
}

// Whether this thread's growths leave the attempt in place out for now.
inline bool BackingOffFromTheLock()
{
    if (t_lockFoundTakenAt == 0) [[likely]]
        return false;
    if (Host::Os::CoarseCounter() - t_lockFoundTakenAt < InPlaceGrowthBackOff)
        return true;
    t_lockFoundTakenAt = 0;
    return false;
}

// The manager's lock spins a while before its waiter sleeps: operations under it are short, so a
// waiter is usually served within the spin; a sleeper is woken by the release.
void LockSlow()
{
    NoteLockFoundTaken();
    for (int attempt = 0; attempt < 2000; ++attempt) {
        Host::Os::CpuPause();
        uint32_t expected = 0;
        if (g_lock.load(std::memory_order_relaxed) == 0 &&
            g_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Marked as slept on from here: the thread that takes it so keeps the mark, for sleepers may
    // remain.
    while (g_lock.exchange(2, std::memory_order_acquire) != 0)
        Host::Os::WaitOnWord(g_lock, 2);
}

inline void Lock()
{
    uint32_t expected = 0;
    if (!g_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        LockSlow();
}

inline void Unlock()
{
    if (g_lock.exchange(0, std::memory_order_release) == 2)
        Host::Os::WakeOneOnWord(g_lock);
}

struct LockScope {
    LockScope() { Lock(); }
    ~LockScope()
    {
        if (held)
            Unlock();
    }
    void Release()
    {
        Unlock();
        held = false;
    }
    bool held = true;
};

// Joins the thread's cache to the live ones on its first use.
void MakeCacheLive(ThreadCache& c)
{
    t_cacheFlusher.armed = true; // registers the flush at thread end
    LockScope lock;
    // A tag no live cache carries (a cache that ended holds no blocks any more).
    bool taken = true;
    while (taken) {
        c.tag = HeapLayout::CacheOwnerBit | ++g_lastCacheTag;
        taken = false;
        for (const ThreadCache* other = g_liveCaches; other && !taken; other = other->nextLive)
            taken = other->tag == c.tag;
    }
    c.state = ThreadCache::Live;
    for (uint32_t cls = 0; cls < CacheClasses; ++cls)
        SetRoom(c, cls, CacheLimits[cls]);
    c.prevLive = nullptr;
    c.nextLive = g_liveCaches;
    if (g_liveCaches)
        g_liveCaches->prevLive = &c;
    g_liveCaches = &c;
}

// Takes a batch of blocks of class cls from the heap into the cache; returns one of them. Only
// the heap's work is done under the lock: the headers inside the run's pieces are written and the
// blocks linked into the list after it, as any block is used by its thread after the heap handed
// it out.
[[gnu::noinline]] void* RefillCache(ThreadCache& c, uint32_t cls, MemoryHeap* heap)
{
    if (c.state == ThreadCache::Unused)
        MakeCacheLive(c);
    const uint32_t blockSize = CacheBlockSizes[cls];
    void* blocks[CacheMaxBatch];
    uint16_t elsewhere[CacheMaxBatch]; // blocks of the run that went to another list or back
    uint32_t got, others = 0;
    {
        LockScope lock;
        if (!heap->IsValid()) {
            lock.Release();
            QEL_PANIC("Heap handle is wrong or heap is corrupted");
        }
        got = heap->AllocateRun(CacheBlockBytes(cls), CacheLimits[cls] / 2, blocks, true);
        if (got == 0)
            return nullptr;
        // The last block of a piece of the run (the one not followed by the next) may carry a
        // granule more than the others, the first block of the run too when its piece holds no
        // other: such a block goes to the list of its own size, or back to the heap. Only a run
        // without any block of the class hands out one of them.
        for (uint32_t i = 0; i < got; ++i) {
            if (i + 1 < got && static_cast<uint8_t*>(blocks[i]) + blockSize == blocks[i + 1]) [[likely]]
                continue;
            if (BlockSizeOf(blocks[i]) != blockSize) [[unlikely]]
                elsewhere[others++] = static_cast<uint16_t>(i);
        }
        if (others == got)
            --others; // the last of them is handed out
        for (uint32_t i = 0; i < others; ++i) {
            void* const p = blocks[elsewhere[i]];
            const uint32_t own = ExactCacheClass(BlockSizeOf(p));
            if (RoomOf(c, own) > 0)
                PushCached(c, own, p);
            else
                heap->Free(p);
        }
    }
    heap->FinishRun(blocks, got, CacheBlockBytes(cls));
    for (uint32_t i = 0; i < others; ++i)
        blocks[elsewhere[i]] = nullptr;
    uint32_t first = 0; // the block handed out: the first one left
    while (!blocks[first])
        ++first;
    // The list is empty, and a batch is half of what it may hold.
    void* head = c.heads[cls];
    uint32_t pushed = 0;
    for (uint32_t i = got - 1; i > first; --i) {
        void* const p = blocks[i];
        if (!p) [[unlikely]]
            continue;
        CacheLink(p) = head;
        if (head)
            CachePrev(head) = p;
        MarkCached(c, p);
        head = p;
        ++pushed;
    }
    c.heads[cls] = head;
    SetRoom(c, cls, RoomOf(c, cls) - pushed);
    return blocks[first];
}

// Gives count blocks of a cache list back to the heap. They leave the list and its count before
// the lock is taken, and go back in address order, so that neighbours are given back (and
// coalesced) as one. They keep their mark until the heap takes them, under the lock: a report,
// which reads the caches' counts and then the marks under the lock, would otherwise find blocks
// that it had counted as cached unmarked, as blocks in use, whenever it ran while they were on
// their way. (A thread's end flushes its cache this way while the main thread may be reporting
// at exit already.)
[[gnu::noinline]] void FlushCache(ThreadCache& c, uint32_t cls, uint32_t count, MemoryHeap* heap)
{
    void* blocks[CacheMaxBatch];
    const uint32_t n = std::min({count, CacheMaxBatch, CountOf(c, cls)});
    const uint32_t blockSize = CacheBlockSizes[cls];
    void* p = c.heads[cls];
    for (uint32_t i = 0; i < n; ++i) {
        blocks[i] = p;
        void* next = CacheLink(p);
        // The heap reads and marks the header behind each block it is given: the lines are asked
        // for now, so that they arrive together rather than one by one under the lock.
        __builtin_prefetch(static_cast<uint8_t*>(p) + blockSize - HeapLayout::BlockHeader, 1);
        p = next;
    }
    c.heads[cls] = p;
    SetRoom(c, cls, RoomOf(c, cls) + n);
    std::sort(blocks, blocks + n);
    LockScope lock;
    if (!heap->IsValid()) {
        lock.Release();
        QEL_PANIC("Heap handle is wrong or heap is corrupted");
    }
    for (uint32_t i = 0; i < n; ++i)
        UnmarkCached(blocks[i]); // in the header the heap writes next
    heap->FreeRun(blocks, n);
}

enum class CacheFree { Done, NotCached, Foreign };

// A freed block for a list without room: the cache's first use makes it live; a list of a live
// cache gives half its blocks back to the heap first; a cache flushed at its thread's end takes
// nothing.
[[gnu::noinline]] CacheFree FreeToFullCache(ThreadCache& c, uint32_t cls, void* pointer)
{
    if (c.state == ThreadCache::Dead || cls < HeapLayout::MinBlock / HeapLayout::Granularity)
        return CacheFree::NotCached;
    if (c.state == ThreadCache::Unused)
        MakeCacheLive(c);
    else
        FlushCache(c, cls, CacheLimits[cls] / 2, g_cacheHeap.load(std::memory_order_relaxed));
    PushCached(c, cls, pointer);
    return CacheFree::Done;
}

// An allocation the cache list cannot serve: none while this thread logs an error of the manager
// (its blocks come from "SafeHeap" then), none before the program's heap exists or after the
// thread's cache was flushed at its end; else a refill.
[[gnu::noinline]] void* AllocateFromCacheSlow(ThreadCache& c, uint32_t cls)
{
    if (c.state == ThreadCache::Dead || t_defaultHeapOverride)
        return nullptr;
    MemoryHeap* heap = g_cacheHeap.load(std::memory_order_acquire);
    if (!heap)
        return nullptr;
    return RefillCache(c, cls, heap);
}

// The head of this thread's list of class cls, taken off it, or null.
[[gnu::always_inline]] inline void* PopCached(ThreadCache& c, uint32_t cls)
{
    void* p = c.heads[cls];
    if (p && !t_defaultHeapOverride) [[likely]] {
        const uint32_t room = RoomOf(c, cls);
        void* const next = CacheLink(p);
        // The next block of the list is asked for now: its link is read when it is taken, and its
        // header, which may lie in the cache line in front, is written then.
        __builtin_prefetch(next, 1);
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(next) - HeapLayout::BlockHeader), 1);
        c.heads[cls] = next;
        UnmarkCached(p);
        SetRoom(c, cls, room + 1);
        return p;
    }
    return nullptr;
}

// A block of the program's heap for size bytes from this thread's cache, or null.
inline void* AllocateFromCache(size_t size)
{
    if (size > CacheMaxRequest)
        return nullptr;
    ThreadCache& c = t_cache;
    const uint32_t cls = CacheClassOf(size);
    if (void* p = PopCached(c, cls))
        return p;
    return AllocateFromCacheSlow(c, cls);
}

// A block's size word (which the heap may change under its lock: a neighbour's free marks it) and
// its distance back to the heap, at once.
inline uint64_t CacheHeader(const uint8_t* block)
{
    return std::atomic_ref<const uint64_t>(*reinterpret_cast<const uint64_t*>(block)).load(std::memory_order_relaxed);
}

// A used block of the cache heap at block, without alignment filler and below 1024 bytes (blocks
// under the smallest size fall in lists that never have room): a small block, told by one mask.
inline bool IsCacheableHeader(uint64_t header, const uint8_t* block)
{
    constexpr uint64_t Tested = ~uint64_t(0) << 32 | (HeapLayout::SizeMask & ~uint64_t(1023)) | HeapLayout::UsedBit |
                                HeapLayout::FillerBit;
    static_assert(CacheMaxSmallBlock < 1024 && CacheMaxSmallBlock + HeapLayout::Granularity >= 1024);
    return (header & Tested) == (uint64_t(block - g_cacheRange.base) << 32 | HeapLayout::UsedBit);
}

// The class of a used block of the cache heap at block, without alignment filler, of a size the
// caches take; else 0.
inline uint32_t CacheClassOfHeader(uint64_t header, const uint8_t* block)
{
    constexpr uint64_t Tested = ~uint64_t(0) << 32 | HeapLayout::UsedBit | HeapLayout::FillerBit;
    if ((header & Tested) != (uint64_t(block - g_cacheRange.base) << 32 | HeapLayout::UsedBit))
        return 0;
    return ExactCacheClass(static_cast<uint32_t>(header) & HeapLayout::SizeMask);
}

// Keeps a freed block of the cache heap in this thread's cache, once its header and first user
// words are known to lie in committed memory of the heap: its header must show a used block of
// the heap without alignment filler, of a size the cache takes (a block that a cache holds
// already shows no distance back to the heap: the locked path refuses it).
[[gnu::always_inline]] inline CacheFree CacheCheckedBlock(void* pointer)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    const uint8_t* b = p - HeapLayout::BlockHeader;
    // The size word (which the heap may change under its lock: a neighbour's free marks it) and the
    // distance back to the heap, at once.
    const uint64_t header = CacheHeader(b);
    const uint32_t cls = CacheClassOfHeader(header, b);
    if (cls == 0)
        return CacheFree::NotCached; // the locked path decides
    ThreadCache& c = t_cache;
    if (RoomOf(c, cls) == 0)
        return FreeToFullCache(c, cls, pointer);
    PushCached(c, cls, pointer);
    return CacheFree::Done;
}

// Keeps a freed block of the cache heap in this thread's cache: Done, or NotCached for the locked
// path to decide, or Foreign for a pointer that is no block of the heap or a block freed twice.
// Nothing is read before it is known to lie in committed memory of the heap.
enum class CachePlace { Outside, NoBlock, Committed };

// Where pointer lies for the lock-free paths: outside the cache heap, inside it where no block can
// start, or where a block's header and first two user words lie in committed memory of a pool.
inline CachePlace PlaceInCacheHeap(const void* pointer)
{
    const CacheHeapRange& range = g_cacheRange;
    const auto* p = static_cast<const uint8_t*>(pointer);
    if (p < range.base || p >= range.end)
        return CachePlace::Outside;
    const uint8_t* b = p - HeapLayout::BlockHeader;
    const bool inSmall = b < range.commonOrigin;
    const uint8_t* committed = (inSmall ? range.smallCommitted : range.commonCommitted).load(std::memory_order_acquire);
    if ((reinterpret_cast<uintptr_t>(p) & (HeapLayout::MinAlignment - 1)) ||
        b < (inSmall ? range.smallOrigin : range.commonOrigin) || p + 16 > committed)
        return CachePlace::NoBlock; // (a heap without small-block pool has neither origin nor end for it)
    return CachePlace::Committed;
}

[[gnu::noinline]] CacheFree FreeToCache(void* pointer)
{
    switch (PlaceInCacheHeap(pointer)) {
    case CachePlace::Outside:
        return CacheFree::NotCached;
    case CachePlace::NoBlock:
        return CacheFree::Foreign;
    case CachePlace::Committed:
        break;
    }
    return CacheCheckedBlock(pointer);
}

// The header of a used block of the cache heap that no thread cache holds (its heap field shows
// its distance), read without the lock for a reallocation's quick roads, into header; false when
// pointer is no such block (the locked path decides). Its size changes only through its owner; a
// neighbour's free may mark its header under the lock, which the atomic read tolerates.
bool ReadOwnHeader(const void* pointer, uint64_t& header)
{
    if (PlaceInCacheHeap(pointer) != CachePlace::Committed)
        return false;
    const uint8_t* b = static_cast<const uint8_t*>(pointer) - HeapLayout::BlockHeader;
    header = CacheHeader(b);
    return (header & HeapLayout::UsedBit) && (header >> 32) == uint64_t(b - g_cacheRange.base);
}

// What a block keeps beyond a request that it holds, at most: a reallocation that leaves more
// behind gives it back to the heap. A growth's room for its next steps (below) never exceeds it,
// with the cache's sizes rounding up by a quarter at most (their largest block holds 30 KiB more
// than five eighths of it).
constexpr uint32_t KeptSlack = 32768;
static_assert(CacheMaxBlock - CacheMaxBlock / 8 * 5 <= KeptSlack, "a cache size's room is kept");

// Whether a block with that header keeps its place for newSize bytes without the lock: it holds
// them already, and what lies beyond them is too small for a free block of its own, or fills less
// than three eighths of the block and KeptSlack bytes at most; else the block gives its tail back.
// A growth gives a block room for the next steps, a quarter more than asked, and its cache class
// may round that up by a quarter again: the steps that follow keep their place in it, and a block
// shrunk to fit gives back what it no longer needs.
bool KeepsItsPlace(uint64_t header, size_t newSize)
{
    if (newSize > HeapLayout::MaxRequest)
        return false;
    const uint32_t size = static_cast<uint32_t>(header) & HeapLayout::SizeMask;
    const uint32_t wanted = HeapLayout::BlockSizeFor(newSize);
    if (wanted > size)
        return false;
    const uint32_t slack = size - wanted;
    return slack < HeapLayout::MinBlock || (slack <= KeptSlack && uint64_t(wanted) * 8 >= uint64_t(size) * 5);
}

// What a growing reallocation asks for: a block grown by less than half is likely to grow again
// by small steps (a string appended to, a list added to), so it gets a quarter more than asked
// for, at most what a block keeps beyond its request, which the next steps fill in place without
// the lock. Growth by larger factors (a buffer doubling its capacity) gets what it asks for.
size_t GrowthRequest(size_t usable, size_t newSize)
{
    if (newSize <= usable || newSize - usable >= usable / 2)
        return newSize;
    const size_t room = std::min<size_t>(newSize / 4, KeptSlack - HeapLayout::Granularity);
    return std::min(newSize + room, HeapLayout::MaxRequest);
}

// The common case of FreeToCache, without calls: a block of the small-block pool whose list has
// room. Anything else, and anything in doubt, goes to Otherwise, which completes the free.
template <void (*Otherwise)(void*)>
[[gnu::always_inline]] inline void FreeThroughCache(void* pointer)
{
    const CacheHeapRange& range = g_cacheRange;
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    // Aligned, with header and first two words in the small-block pool's committed part.
    if ((address & (HeapLayout::MinAlignment - 1)) == 0 && address >= range.smallFirst &&
        address + 16 <= reinterpret_cast<uintptr_t>(range.smallCommitted.load(std::memory_order_acquire))) [[likely]] {
        const uint8_t* b = static_cast<const uint8_t*>(pointer) - HeapLayout::BlockHeader;
        const uint64_t header = CacheHeader(b);
        if (IsCacheableHeader(header, b)) [[likely]] {
            ThreadCache& c = t_cache;
            const uint32_t size = static_cast<uint32_t>(header) & (1024 - HeapLayout::Granularity); // below 1024
            const uint32_t cls = size / HeapLayout::Granularity;
            const uint32_t room = RoomOf(c, cls);
            if (room != 0) [[likely]] {
                // Blocks of one size are often freed in the order they were made, which is their
                // order in memory: the header of the block behind is asked for ahead of its free.
                __builtin_prefetch(b + size);
                void* const head = c.heads[cls];
                CacheLink(pointer) = head;
                if (head)
                    CachePrev(head) = pointer;
                SetHeapField(pointer, static_cast<uint32_t>(header >> 32) ^ c.tag);
                c.heads[cls] = pointer;
                SetRoom(c, cls, room - 1);
                return;
            }
        }
    }
    Otherwise(pointer);
}

ThreadCacheFlusher::~ThreadCacheFlusher()
{
    ThreadCache& c = t_cache;
    if (c.state != ThreadCache::Live)
        return;
    MemoryHeap* heap = g_cacheHeap.load(std::memory_order_acquire);
    for (uint32_t cls = 0; cls < CacheClasses; ++cls) {
        while (c.heads[cls])
            FlushCache(c, cls, CacheMaxBatch, heap);
    }
    LockScope lock;
    for (uint32_t cls = 0; cls < CacheClasses; ++cls)
        SetRoom(c, cls, 0);
    if (c.prevLive)
        c.prevLive->nextLive = c.nextLive;
    else
        g_liveCaches = c.nextLive;
    if (c.nextLive)
        c.nextLive->prevLive = c.prevLive;
    c.state = ThreadCache::Dead;
}

// Blocks and usable bytes that the thread caches hold of heap; under the lock.
void CachedInHeapLocked(const MemoryHeap* heap, uint64_t& bytes, uint32_t& blocks)
{
    bytes = 0;
    blocks = 0;
    if (heap != g_cacheHeap.load(std::memory_order_relaxed))
        return;
    for (ThreadCache* c = g_liveCaches; c; c = c->nextLive) {
        for (uint32_t cls = 0; cls < CacheClasses; ++cls) {
            const uint32_t count = CountOf(*c, cls);
            blocks += count;
            bytes += uint64_t(count) * CacheBlockBytes(cls);
        }
    }
}

// This thread's lists of heap's blocks, which no other thread changes: each holds as many blocks
// as it counts, every one a used block of the heap of exactly the list's class that carries the
// cache's mark, and every one but the first links back to the block in front of it. Null when
// they do, else what is wrong; under the lock.
const char* CheckOwnCache(const MemoryHeap* heap)
{
    const ThreadCache& c = t_cache;
    if (c.state != ThreadCache::Live || heap != g_cacheHeap.load(std::memory_order_relaxed))
        return nullptr;
    for (uint32_t cls = 0; cls < CacheClasses; ++cls) {
        uint32_t held = 0;
        for (void *p = c.heads[cls], *front = nullptr; p; front = p, p = CacheLink(p)) {
            if (++held > CountOf(c, cls))
                return "A thread cache's list holds more blocks than it counts";
            if (PlaceInCacheHeap(p) != CachePlace::Committed || !heap->ContainsBlockPointer(p))
                return "A thread cache's list holds a pointer that is no block of its heap";
            const auto* b = static_cast<const uint8_t*>(p) - HeapLayout::BlockHeader;
            const uint32_t w = HeapLayout::Word(b);
            if ((w & (HeapLayout::UsedBit | HeapLayout::FillerBit)) != HeapLayout::UsedBit)
                return "A thread cache's list holds a block that is not a used block of its heap";
            if ((w & HeapLayout::SizeMask) != CacheBlockSizes[cls])
                return "A thread cache's list holds a block of another size";
            if (!CachedBy(c.tag, p))
                return "A thread cache's list holds a block without the cache's mark";
            if (front && CachePrev(p) != front)
                return "A thread cache's list holds a block that does not link back to the one in front";
        }
        if (held != CountOf(c, cls))
            return "A thread cache's list holds fewer blocks than it counts";
    }
    return nullptr;
}

// Whether a live cache carries tag; under the lock (the heap's check asks for its cached blocks).
bool IsLiveCacheTag(uint32_t tag)
{
    for (const ThreadCache* c = g_liveCaches; c; c = c->nextLive) {
        if (c->tag == tag)
            return true;
    }
    return false;
}

// Gives the blocks behind the block at pointer that this thread's cache holds back to the heap,
// wherever they lie in its lists, when they and the free blocks between them (or the top behind
// them) make room for newSize bytes, so that the block can grow into them: as many as room for
// request bytes takes, where they are there. Under the lock. Their headers tell them, the owner's
// tag in their heap field: nothing else is read of a block behind (headers are written by the heap
// under the lock, and a cache's tag by its thread in one store). A block that another thread
// caches stays there: its thread takes blocks from its lists without the lock.
bool FreeCachedFollowers(MemoryHeap* heap, void* pointer, size_t request, size_t newSize)
{
    using namespace HeapLayout;
    ThreadCache& c = t_cache;
    if (c.state != ThreadCache::Live || heap != g_cacheHeap.load(std::memory_order_relaxed) ||
        std::max(request, newSize) > MaxRequest)
        return false;
    uint8_t* const b = static_cast<uint8_t*>(pointer) - BlockHeader;
    const uint32_t size = Word(b) & SizeMask;
    const uint32_t needed = BlockSizeFor(newSize);
    uint32_t wanted = BlockSizeFor(std::max(request, newSize));
    if (b < heap->CommonPool().origin) { // a block of the small-block pool stays below the large sizes
        if (needed >= SmallLimit)
            return false;
        wanted = std::min(wanted, SmallLimit - Granularity);
    }
    auto cachedHere = [&c](uint8_t* block, uint32_t w) {
        return (w & (UsedBit | FillerBit)) == UsedBit && ExactCacheClass(w & SizeMask) != 0 &&
               CachedBy(c.tag, block + BlockHeader);
    };
    // What lies behind, up to the size wanted, a block in use or the pool's top.
    uint32_t mine = 0;
    uint64_t reach = size;
    bool top = false;
    while (reach < wanted) {
        uint8_t* const next = b + reach;
        if (!heap->ContainsBlockPointer(next + BlockHeader)) {
            top = true; // which gives the rest if it can
            break;
        }
        const uint32_t w = Word(next);
        if (!(w & (UsedBit | FillerBit))) {
            reach += reinterpret_cast<const FreeBlock*>(next)->size;
        } else if (cachedHere(next, w)) {
            reach += w & SizeMask;
            ++mine;
        } else {
            break;
        }
    }
    if (mine == 0 || (reach < needed && !top))
        return false;
    // Each freed block merges with the free block in front of it, if any, so that the next one
    // lies behind the first free block again.
    for (uint32_t freed = 0; freed < mine; ++freed) {
        uint8_t* next = b + size;
        if (!(Word(next) & (UsedBit | FillerBit)))
            next += reinterpret_cast<const FreeBlock*>(next)->size;
        const uint32_t w = Word(next);
        if (!cachedHere(next, w))
            break;
        void* const p = next + BlockHeader;
        UnlinkCached(c, ExactCacheClass(w & SizeMask), p);
        UnmarkCached(p);
        heap->Free(p);
    }
    return true;
}

// Resizes the block at pointer in place to request bytes, else to newSize; a block that grows
// (beyond usable bytes) may take the blocks behind it from this thread's cache first. Under the
// lock.
bool ResizeInPlace(MemoryHeap* heap, void* pointer, size_t usable, size_t request, size_t newSize)
{
    const auto resize = [&] {
        return (request != newSize && heap->Resize(pointer, request)) || heap->Resize(pointer, newSize);
    };
    return resize() || (newSize > usable && FreeCachedFollowers(heap, pointer, request, newSize) && resize());
}

// The heap a request names; under the lock.
inline MemoryHeap* ResolveHeap(MemoryHeap* heap)
{
    if (heap == MemoryManager::CrtHeap)
        return g_crtHeap;
    if (heap)
        return heap;
    return t_defaultHeapOverride ? t_defaultHeapOverride : g_defaultHeap;
}

// The heap whose used part holds a block at pointer that no thread cache holds; under the lock.
// Checks the range of the arenas and of the heap's pools before the block's header is read. A
// block freed into a thread cache is still a used block to its heap, but no block of the caller's:
// every entry that takes a block refuses it as it refuses any other pointer.
MemoryHeap* HeapOfPointer(const void* pointer)
{
    for (MemoryArena* arena : g_arenas) {
        if (!arena || !arena->Contains(pointer))
            continue;
        MemoryHeap* heap = arena->HeapAt(pointer);
        if (!heap || !heap->ContainsBlockPointer(pointer))
            return nullptr;
        // A cached block's heap field carries its cache's tag: it names no heap.
        const auto* header = static_cast<const uint8_t*>(pointer) - HeapLayout::BlockHeader;
        const uint32_t sizeFlags = *reinterpret_cast<const uint32_t*>(header);
        if (!(sizeFlags & HeapLayout::UsedBit) || MemoryHeap::HeapOfBlock(pointer) != heap)
            return nullptr;
        return heap;
    }
    return nullptr;
}

struct Creation {
    MemoryHeap* heap = nullptr;
    HeapPlacement placement;
    const char* panic = nullptr;
};

// Places, commits and initialises a heap; under the lock. Reports rather than logs or panics.
Creation CreateHeapLocked(int kind, size_t size, const char* name, uint32_t alignment, uint32_t flags,
                          uint32_t share)
{
    Creation c;
    c.placement = PlaceHeap(g_arenas, kind, size, flags);
    if (c.placement.result != HeapPlacement::Result::Ok)
        return c;
    void* base = c.placement.arena->Carve(c.placement.size);
    if (!base) {
        c.panic = "Failed to allocate memory heap";
        return c;
    }
    if (!Host::Os::CommitMemory(base, MemoryHeap::HeaderSize())) {
        c.panic = MemoryHeap::CommitFailed;
        return c;
    }
    MemoryHeap* heap = MemoryHeap::Place(base, c.placement.size);
    if ((c.panic = heap->TryInitialise(name, alignment, flags, share)))
        return c;
    c.placement.arena->AddHeap(heap);
    c.heap = heap;
    return c;
}

size_t NormaliseHeapSize(size_t size)
{
    return size < 0x10000 ? 0x10000 : (size + 4095) & ~size_t(4095);
}

MemoryHeap* CreateSystemHeap(const SystemHeap& p, const char*& panic)
{
    Creation c = CreateHeapLocked(2, p.size, p.name, HeapLayout::MinAlignment, HeapFlagBestFit, 50);
    if (!c.heap) {
        panic = p.failure;
        return nullptr;
    }
    c.heap->SetMarker(HeapLayout::UntrackedBit);
    return c.heap;
}

void StartMemorySystem()
{
    LockScope lock;
    if (g_initialised.load(std::memory_order_relaxed))
        return;
    const char* panic = Win32::StartMemorySystem(g_arena);
    if (!panic) {
        g_arenas[0] = g_arenas[1] = &g_arena;
        g_safeHeap = CreateSystemHeap(SafeHeapParameters, panic);
        if (g_safeHeap)
            g_crtHeap = CreateSystemHeap(CrtHeapParameters, panic);
        g_defaultHeap = g_safeHeap;
        if (!panic)
            g_initialised.store(true, std::memory_order_release);
    }
    lock.Release();
    if (panic) {
        // The process's start, before anything of the program: a limit it runs under may leave
        // too little for the reservation. Nothing here allocates from the heaps that are missing,
        // or the report of the failure would fail again.
        Win32::ProgramStart::EndWithoutMemorySystem(panic);
    }
}

[[noreturn]] void PanicUnlocked(LockScope& lock, const char* text, const char* file, int line)
{
    lock.Release();
    Panic(file, line, text);
}

[[noreturn]] void AssertUnlocked(LockScope& lock, const char* text, const char* file, int line)
{
    lock.Release();
    AssertionFailed(file, line, text);
}

// A heap's allocated and free bytes; blocks parked in thread caches count as free.
struct HeapFigures {
    size_t allocated;
    size_t free;
};

HeapFigures MeasureHeap(MemoryHeap* heap)
{
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    uint64_t cachedBytes;
    uint32_t cachedBlocks;
    CachedInHeapLocked(h, cachedBytes, cachedBlocks);
    return {size_t(h->AllocatedBytes() - cachedBytes),
            size_t(h->FreeBytes() + cachedBytes + uint64_t(cachedBlocks) * HeapLayout::BlockHeader)};
}

// An allocation the thread cache does not serve.
[[gnu::noinline]] void* AllocateLocked(size_t size, MemoryHeap* heap)
{
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    return h->Allocate(size);
}

// An allocation of the default heap that the thread's list of its class could not serve.
[[gnu::noinline]] void* AllocateAfterCacheMiss(size_t size, uint32_t cls)
{
    if (void* p = AllocateFromCacheSlow(t_cache, cls))
        return p;
    return AllocateLocked(size, nullptr);
}

void DeallocateUncached(void* pointer);

// MemoryManager::Deallocate of a block the thread cache's quick path did not take.
[[gnu::noinline]] void DeallocateOtherwise(void* pointer)
{
    switch (FreeToCache(pointer)) {
    case CacheFree::Done:
        return;
    case CacheFree::Foreign:
        QEL_ASSERT_MSG(false, ForeignDeallocate);
    case CacheFree::NotCached:
        break;
    }
    DeallocateUncached(pointer);
}

// A block the thread cache does not take, under the lock; null is ignored.
void DeallocateUncached(void* pointer)
{
    if (!pointer)
        return;
    if (!MemoryManager::IsInitialised())
        QEL_ASSERT_MSG(false, ForeignDeallocate);
    LockScope lock;
    MemoryHeap* h = HeapOfPointer(pointer);
    if (!h)
        AssertUnlocked(lock, ForeignDeallocate, __FILE__, __LINE__);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    h->Free(pointer);
}

// Tries the manager's lock once, without waiting; a lock found taken counts as contention.
inline bool TryLock()
{
    uint32_t expected = 0;
    if (g_lock.load(std::memory_order_relaxed) == 0 &&
        g_lock.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return true;
    NoteLockFoundTaken();
    return false;
}

// A growing plain block of the program's heap within the thread caches' sizes, whose header
// ReadOwnHeader read: it grows in place when its follower has room (the top, a free block, or the
// block this thread cached last), else it moves: a larger block within the heap while the lock is
// in hand, any other to a block of the thread's cache, as new and delete would, without the lock.
// While other threads take the lock often, it moves at once rather than wait to look at its
// follower (for a while after this thread last found the lock taken). Null when it is no such
// block (aligned, untracked, too large: the locked path decides) or no block is found.
void* GrowThroughCache(void* pointer, uint64_t header, size_t newSize)
{
    if (newSize > CacheMaxRequest || t_defaultHeapOverride ||
        (header & (HeapLayout::FillerBit | HeapLayout::UntrackedBit)))
        return nullptr;
    const size_t usable = (static_cast<uint32_t>(header) & HeapLayout::SizeMask) - HeapLayout::BlockHeader;
    if (newSize <= usable)
        return nullptr;
    const size_t request = std::min<size_t>(GrowthRequest(usable, newSize), CacheMaxRequest);
    if (!BackingOffFromTheLock() && TryLock()) {
        MemoryHeap* const h = g_cacheHeap.load(std::memory_order_relaxed);
        if (ResizeInPlace(h, pointer, usable, request, newSize)) {
            Unlock();
            return pointer;
        }
        if (request > CacheMaxSmallRequest) {
            // A larger block, with the lock in hand, moves within the heap: the best fit among
            // its free blocks, and the old block given back to them after the copy, where its
            // neighbours' growth and the next such move find it while it is still in the caches
            // of the processor. Its size is a cache size all the same.
            void* moved = h->Allocate(CacheBlockBytes(CacheClassOf(request)));
            Unlock();
            if (moved) {
                std::memcpy(moved, pointer, usable);
                if (TryLock()) {
                    h->Free(pointer);
                    Unlock();
                } else {
                    DeallocateOtherwise(pointer);
                }
                return moved;
            }
        } else {
            Unlock();
        }
    }
    void* moved = AllocateFromCache(CacheBlockBytes(CacheClassOf(request)));
    if (!moved)
        return nullptr;
    std::memcpy(moved, pointer, usable);
    DeallocateOtherwise(pointer);
    return moved;
}

} // namespace

namespace Detail {

void LockMemory()
{
    Lock();
}

void UnlockMemory()
{
    Unlock();
}

void EnsureMemorySystem()
{
    if (!g_initialised.load(std::memory_order_acquire))
        StartMemorySystem();
}

void SetMemoryArena(int slot, MemoryArena* arena)
{
    EnsureMemorySystem();
    LockScope lock;
    g_arenas[slot] = arena ? arena : &g_arena;
}

int CollectHeaps(MemoryHeap* (&heaps)[2 * MemoryArena::MaxHeaps])
{
    int count = 0;
    for (int a = 0; a < 2; ++a) {
        if (!g_arenas[a] || (a == 1 && g_arenas[1] == g_arenas[0]))
            continue;
        for (int i = 0; i < g_arenas[a]->HeapCount(); ++i)
            heaps[count++] = g_arenas[a]->Heap(i);
    }
    std::sort(heaps, heaps + count);
    return count;
}

void CachedInHeap(const MemoryHeap* heap, uint64_t& bytes, uint32_t& blocks)
{
    CachedInHeapLocked(heap, bytes, blocks);
}

bool IsCachedBlock(const void* pointer, size_t usableSize)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    if (usableSize < 16 || p < g_cacheRange.base || p >= g_cacheRange.end)
        return false;
    return (MemoryHeap::HeapField(p - HeapLayout::BlockHeader) ^ CacheDistance(p)) & HeapLayout::CacheOwnerBit;
}

void* AllocateFromSystem(size_t size, size_t alignment)
{
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size);
    else if (posix_memalign(&p, alignment, size) != 0)
        p = nullptr;
    if (p)
        g_systemBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

// Whether pointer lies in an arena that holds heaps: the process's own, or one that stands in for it.
bool InAnyArena(const void* pointer)
{
    LockScope lock;
    for (const MemoryArena* arena : g_arenas)
        if (arena && arena->Contains(pointer))
            return true;
    return false;
}

// operator delete of a block the thread cache's quick path did not take.
[[gnu::noinline]] void DeleteOtherwise(void* pointer)
{
    const CacheFree verdict = FreeToCache(pointer);
    if (verdict == CacheFree::Done)
        return;
    if (verdict == CacheFree::Foreign)
        QEL_ASSERT_MSG(false, ForeignDeallocate);
    // Arenas are reserved ranges that the C library's allocator never hands out from. Nearly every
    // block lies in the process's arena, which two comparisons tell; only what lies outside it
    // pays for the lock.
    if (pointer && !g_arena.Contains(pointer) && g_systemBlocks.load(std::memory_order_relaxed) > 0 &&
        !InAnyArena(pointer)) {
        g_systemBlocks.fetch_sub(1, std::memory_order_relaxed);
        std::free(pointer);
        return;
    }
    DeallocateUncached(pointer);
}

// operator new's way when the thread cache's list has no block for it.
[[gnu::noinline]] void* AllocateFromOperatorNewSlow(size_t size)
{
    if (size == 0)
        size = 1;
    void* p = Host::Os::InSystemAllocationScope() ? AllocateFromSystem(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__)
                                                 : MemoryManager::TryAllocate(size);
    if (!p)
        FailOperatorNew(size);
    return p;
}

void FailOperatorNew(size_t size)
{
    // Until the program has made a heap of its own, "SafeHeap" serves static initialisation, where
    // nothing catches the exception and the runtime's last words would not name the heap. Not
    // while the manager logs one of its errors: that log's own allocation failed.
    if (MemoryManager::IsInitialised() && !g_cacheHeap.load(std::memory_order_acquire) && !t_defaultHeapOverride &&
        !Host::Os::InSystemAllocationScope()) {
        char text[128];
        std::snprintf(text, sizeof text, "Failed to allocate %zu bytes from heap \"%s\" (0x%.8" PRIxPTR ")\n", size,
                      g_safeHeap->Name(), reinterpret_cast<uintptr_t>(g_safeHeap));
        LogMemoryError(text);
        // What the panic itself allocates comes from "CRTHeap", which nothing else uses by then.
        t_defaultHeapOverride = g_crtHeap;
        QEL_PANIC("Failed to allocate memory: \"SafeHeap\" ran out before the program made its own heap");
    }
    throw std::bad_alloc();
}

void* AllocateFromOperatorNew(size_t size)
{
    if (size - 1 < CacheMaxRequest && !Host::Os::InSystemAllocationScope()) [[likely]] {
        if (void* p = PopCached(t_cache, CacheClassOf(size)))
            return p;
    }
    return AllocateFromOperatorNewSlow(size);
}

void DeallocateFromOperatorDelete(void* pointer) noexcept
{
    // Most blocks go to the thread's cache, which tells them by their place in the program's heap.
    FreeThroughCache<DeleteOtherwise>(pointer);
}

int64_t SystemBlocksOut()
{
    return g_systemBlocks.load(std::memory_order_relaxed);
}

void LogMemoryError(const char* text)
{
    MemoryHeap* saved = t_defaultHeapOverride;
    t_defaultHeapOverride = g_safeHeap;
    Error(text);
    t_defaultHeapOverride = saved;
}

} // namespace Detail

bool MemoryManager::IsInitialised()
{
    return g_initialised.load(std::memory_order_acquire);
}

MemoryHeap* MemoryManager::GetDefaultHeap()
{
    Detail::EnsureMemorySystem();
    LockScope lock;
    return ResolveHeap(nullptr);
}

MemoryHeap* MemoryManager::GetSafeHeap()
{
    Detail::EnsureMemorySystem();
    return g_safeHeap;
}

MemoryHeap* MemoryManager::GetCrtHeap()
{
    Detail::EnsureMemorySystem();
    return g_crtHeap;
}

MemoryHeap* MemoryManager::FindHeapOfBlock(const void* pointer)
{
    if (!pointer || !IsInitialised())
        return nullptr;
    LockScope lock;
    return HeapOfPointer(pointer);
}

void* MemoryManager::TryAllocate(size_t size, MemoryHeap* heap)
{
    if (size == 0)
        return nullptr;
    if (!heap && size <= CacheMaxRequest) {
        const uint32_t cls = CacheClassOf(size);
        if (void* p = PopCached(t_cache, cls))
            return p;
        return AllocateAfterCacheMiss(size, cls);
    }
    return AllocateLocked(size, heap);
}

void* MemoryManager::TryAllocateAligned(size_t size, size_t alignment, MemoryHeap* heap)
{
    if (size == 0)
        return nullptr;
    if (alignment > HeapLayout::MaxAlignment || (alignment & (alignment - 1)) != 0)
        return nullptr;
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    return h->Allocate(size, std::max<uint32_t>(static_cast<uint32_t>(alignment), h->Alignment()));
}

void* MemoryManager::Allocate(size_t size, MemoryHeap* heap)
{
    void* p = TryAllocate(size, heap);
    if (p || size == 0)
        return p;
    MemoryHeap* h;
    {
        LockScope lock;
        h = ResolveHeap(heap);
    }
    Detail::LogMemoryError(Sprintf("Failed to allocate %zu bytes from heap \"%s\" (0x%.8" PRIxPTR ")\n", size,
                                   h->Name(), reinterpret_cast<uintptr_t>(h))
                               .c_str());
    Win32::ProgramStart::EndIfStarting("Failed to allocate memory");
    QEL_PANIC("Failed to allocate memory");
}

void* MemoryManager::TryReallocate(void* pointer, size_t newSize, MemoryHeap* heap)
{
    if (!pointer)
        return TryAllocate(newSize, heap);
    if (newSize == 0) {
        Deallocate(pointer);
        return nullptr;
    }
    if (uint64_t header; ReadOwnHeader(pointer, header)) {
        if (KeepsItsPlace(header, newSize))
            return pointer;
        if (void* moved = GrowThroughCache(pointer, header, newSize))
            return moved;
    }
    if (!IsInitialised())
        QEL_ASSERT_MSG(false, ForeignDeallocate);
    LockScope lock;
    MemoryHeap* h = HeapOfPointer(pointer);
    if (!h)
        AssertUnlocked(lock, ForeignDeallocate, __FILE__, __LINE__);
    if (!h->IsValid())
        PanicUnlocked(lock, WrongHandle, __FILE__, __LINE__);
    const size_t usable = MemoryHeap::UsableSize(pointer);
    const size_t request = GrowthRequest(usable, newSize);
    if (ResizeInPlace(h, pointer, usable, request, newSize))
        return pointer;
    const size_t copy = std::min(usable, newSize);
    if (h == g_cacheHeap.load(std::memory_order_relaxed) && !t_defaultHeapOverride &&
        MemoryHeap::BlockMarker(pointer) == 0 && !MemoryHeap::HasFiller(pointer)) {
        // A plain block of the program's heap moves to a block of the thread caches' sizes, which
        // goes back to a cache when it is freed. A small one moves through the cache like new and
        // delete. A larger one is taken under this lock, which is held already: a growing block
        // seldom finds one of the size it grows to in the cache, which is left to its frees. The
        // old block goes to the cache (or to the heap).
        const size_t moves = request <= CacheMaxRequest ? CacheBlockBytes(CacheClassOf(request)) : request;
        void* moved = moves > CacheMaxSmallRequest ? h->Allocate(moves) : nullptr;
        lock.Release();
        if (!moved && moves <= CacheMaxSmallRequest)
            moved = AllocateFromCache(moves);
        if (!moved) {
            LockScope again;
            moved = h->Allocate(moves);
            if (!moved && moves != newSize)
                moved = h->Allocate(newSize);
        }
        if (!moved)
            return nullptr;
        std::memcpy(moved, pointer, copy);
        DeallocateOtherwise(pointer);
        return moved;
    }
    uint32_t alignment, offset;
    MemoryHeap::BlockAlignment(pointer, alignment, offset);
    const uint32_t marker = MemoryHeap::BlockMarker(pointer);
    void* moved = h->Allocate(request, alignment, offset, marker);
    if (!moved && request != newSize)
        moved = h->Allocate(newSize, alignment, offset, marker);
    if (!moved)
        return nullptr;
    // The old block still belongs to the caller, so it is copied without holding the lock.
    lock.Release();
    std::memcpy(moved, pointer, copy);
    LockScope again;
    h->Free(pointer);
    return moved;
}

void* MemoryManager::Reallocate(void* pointer, size_t newSize, MemoryHeap* heap)
{
    void* p = TryReallocate(pointer, newSize, heap);
    if (p || newSize == 0)
        return p;
    Detail::LogMemoryError(Sprintf("Failed to reallocate memory block, pointer == 0x%.8" PRIxPTR
                                   ", newSize == %zu bytes\n",
                                   reinterpret_cast<uintptr_t>(pointer), newSize)
                               .c_str());
    Win32::ProgramStart::EndIfStarting("Failed to reallocate memory block");
    QEL_PANIC("Failed to reallocate memory block");
}

void MemoryManager::Deallocate(void* pointer)
{
    if (!pointer)
        return;
    FreeThroughCache<DeallocateOtherwise>(pointer);
}

size_t MemoryManager::GetBlockSize(void* pointer)
{
    if (!pointer)
        return 0;
    if (!IsInitialised())
        QEL_ASSERT_MSG(false, ForeignBlockSize);
    LockScope lock;
    if (!HeapOfPointer(pointer))
        AssertUnlocked(lock, ForeignBlockSize, __FILE__, __LINE__);
    return MemoryHeap::UsableSize(pointer);
}

size_t MemoryManager::GetHeapAllocateSize(MemoryHeap* heap)
{
    QEL_ASSERT_MSG(!heap || IsInitialised(), "Qel::MemoryManager.GetHeapAllocateSize(): memory manager was not "
                                             "initialized yet (there are no heaps created)");
    return MeasureHeap(heap).allocated;
}

size_t MemoryManager::GetHeapFreeSize(MemoryHeap* heap)
{
    QEL_ASSERT_MSG(!heap || IsInitialised(), "Qel::MemoryManager.GetHeapFreeSize(): memory manager was not "
                                             "initialized yet (there are no heaps created)");
    return MeasureHeap(heap).free;
}

const char* MemoryManager::CheckHeap(MemoryHeap* heap)
{
    Detail::EnsureMemorySystem();
    LockScope lock;
    MemoryHeap* h = ResolveHeap(heap);
    if (const char* error = h->Check())
        return error;
    return CheckOwnCache(h);
}

size_t MemoryManager::SettlePagesAhead()
{
    Host::Os::PagesAhead* helper;
    {
        LockScope lock;
        helper = g_pagesAhead;
    }
    return helper ? helper->Settle() : 0;
}

MemoryHeap* MemoryManager::CreateHeap(int kind, size_t size, const char* name, size_t alignment, uint32_t flags,
                                      uint32_t smallPoolShare)
{
    QEL_ASSERT_MSG(alignment >= 4 && alignment <= HeapLayout::MaxAlignment && (alignment & (alignment - 1)) == 0,
                   "Qel::MemoryManager.CreateHeap: alignment parameter is wrong");
    Detail::EnsureMemorySystem();
    if (g_safeHeap && g_crtHeap)
        StartTrackingMemoryLeaks();

    size = NormaliseHeapSize(size);
    if (!name)
        name = "Heap";
    LockScope lock;
    const Creation c = CreateHeapLocked(kind, size, name, static_cast<uint32_t>(alignment), flags, smallPoolShare);
    if (c.heap && g_defaultHeap == g_safeHeap) {
        g_defaultHeap = c.heap;
        // The program's default heap is fixed from now on, so threads may cache its blocks (their
        // heap fields then carry a tag above any distance within the heap).
        if (c.heap->Size() < HeapLayout::CacheOwnerBit) {
            CacheHeapRange& range = g_cacheRange;
            range.base = reinterpret_cast<const uint8_t*>(c.heap);
            range.end = range.base + c.heap->Size();
            range.smallOrigin = c.heap->SmallPool().origin;
            range.smallFirst = range.smallOrigin ? reinterpret_cast<uintptr_t>(range.smallOrigin) + HeapLayout::BlockHeader : 0;
            range.commonOrigin = c.heap->CommonPool().origin;
            c.heap->SetCommitMirrors(range.smallOrigin ? &range.smallCommitted : nullptr, &range.commonCommitted);
            c.heap->SetCacheOwners(&IsLiveCacheTag);
            g_cacheHeap.store(c.heap, std::memory_order_release);
        }
    }
    const bool madeDefault = c.heap && g_cacheHeap.load(std::memory_order_relaxed) == c.heap && !g_pagesAhead;
    lock.Release();
    if (madeDefault) {
        // Started outside the lock: the thread's start allocates.
        auto* helper = new (g_pagesAheadRoom) Host::Os::PagesAhead();
        if (helper->Start()) {
            LockScope attach;
            g_pagesAhead = helper;
            c.heap->SetPagesAhead(helper);
        }
    }

    if (c.panic) {
        if (c.panic == MemoryHeap::CommitFailed)
            Win32::ProgramStart::EndIfStarting(c.panic);
        QEL_PANIC(c.panic);
    }
    switch (c.placement.result) {
    case HeapPlacement::Result::NotEnoughSpace:
        Detail::LogMemoryError(Sprintf("Failed to create memory heap \"%s\": not enough free space in Arena, "
                                       "requested heap size == %zu Kb\n",
                                       name, size / 1024)
                                   .c_str());
        return nullptr;
    case HeapPlacement::Result::TooManyHeaps:
        Detail::LogMemoryError(Sprintf("Failed to create memory heap \"%s\": too many heaps created\n", name).c_str());
        return nullptr;
    case HeapPlacement::Result::Ok:
        break;
    }
    if (!(flags & HeapFlagQuiet)) {
        if (c.placement.moved)
            Warning(Sprintf("Heap \"%s\" was created in another Arena due to insufficiency of free space\n", name));
        if (c.placement.reduced)
            Warning(Sprintf("Heap \"%s\" size was been decreased due to insufficiency of free space\n", name));
    }
    return c.heap;
}

} // namespace Qel
