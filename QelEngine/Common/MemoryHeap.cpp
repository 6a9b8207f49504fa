#include "QelEngine/Common/MemoryHeap.h"

#include "QelEngine/Common/Log.h"

#include "Host/Os/PagesAhead.h"
#include "Host/Os/Time.h"
#include "Host/Os/VirtualMemory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace Qel {

using namespace HeapLayout;

namespace {

inline uint8_t* BlockOf(const void* pointer)
{
    return static_cast<uint8_t*>(const_cast<void*>(pointer)) - BlockHeader;
}

inline uint32_t ListIndex(uint32_t size)
{
    return size / Granularity;
}

// Tells the used block or filler at block whether the block in front of it is free. Its owner
// reads its header without the manager's lock (the thread caches' checks, which ignore this bit),
// so the word changes in one store that such a read sees whole.
inline void SetPrevFree(uint8_t* block, bool prevFree)
{
    std::atomic_ref<uint32_t> word(Word(block));
    const uint32_t w = word.load(std::memory_order_relaxed);
    word.store(prevFree ? w | PrevFreeBit : w & ~PrevFreeBit, std::memory_order_relaxed);
}

} // namespace

size_t MemoryHeap::HeaderSize()
{
    return ((sizeof(MemoryHeap) + Granularity - 1) & ~size_t(Granularity - 1)) + 8;
}

MemoryHeap* MemoryHeap::Place(void* base, size_t heapSize)
{
    auto* heap = static_cast<MemoryHeap*>(base);
    std::memset(base, 0, sizeof(MemoryHeap));
    heap->m_heapSize = static_cast<uint32_t>(heapSize & ~size_t(Granularity - 1));
    heap->m_self = heap;
    return heap;
}

void MemoryHeap::Initialise(const char* name, uint32_t alignment, uint32_t flags, uint32_t smallPoolShare)
{
    if (const char* error = TryInitialise(name, alignment, flags, smallPoolShare))
        QEL_PANIC(error);
}

const char* MemoryHeap::TryInitialise(const char* name, uint32_t alignment, uint32_t flags, uint32_t smallPoolShare)
{
    if (m_heapSize <= MinimumSize())
        return "Heap size is insufficient";
    m_firstMagic = FirstMagic;
    m_secondMagic = SecondMagic;
    std::strncpy(m_nameStorage, name ? name : "Heap", sizeof(m_nameStorage) - 1);
    m_name = m_nameStorage;
    m_alignment = std::max(alignment, MinAlignment);
    if (!(flags & (HeapFlagBestFit | HeapFlagFirstFit)))
        flags |= HeapFlagBestFit;
    m_flags = flags;
    m_marker = 0;
    m_smallPool = HeapPool{};
    m_commonPool = HeapPool{};
    m_commitMirror[0] = m_commitMirror[1] = nullptr;
    m_pagesAhead = nullptr;
    m_cacheOwners = nullptr;

    uint8_t* const start = Base() + HeaderSize();
    const uint32_t behind = static_cast<uint32_t>(End() - start);
    uint32_t smallSpan = 0;
    if ((flags & HeapFlagBestFit) && smallPoolShare > 0) {
        smallSpan = m_heapSize / 1024 * std::min(smallPoolShare, 50u) / 100 * 1024;
        if (smallSpan < 1024 || smallSpan + MarkerRoom + MinBlock > behind)
            smallSpan = 0;
    }
    auto setUp = [](HeapPool& pool, uint8_t* origin, uint32_t span) {
        pool.origin = origin;
        pool.hugePiece.position = origin;
        pool.hugePiece.committed = 0;
        pool.hugePiece.committedEnd = origin;
        pool.hugePiece.reserved = span - MarkerRoom;
    };
    if (smallSpan) {
        setUp(m_smallPool, start, smallSpan);
        if (!Commit(m_smallPool, SmallPoolFirstCommit))
            return CommitFailed;
        Word(start) = PoolEndMarker;
    }
    uint8_t* const commonOrigin = start + smallSpan;
    setUp(m_commonPool, commonOrigin, behind - smallSpan);
    if (!Commit(m_commonPool, CommonPoolFirstCommit))
        return CommitFailed;
    Word(commonOrigin) = PoolEndMarker;
    return nullptr;
}

void MemoryHeap::SetCommitMirrors(std::atomic<uint8_t*>* small, std::atomic<uint8_t*>* common)
{
    m_commitMirror[0] = small;
    m_commitMirror[1] = common;
    if (small)
        small->store(m_smallPool.hugePiece.committedEnd, std::memory_order_release);
    if (common)
        common->store(m_commonPool.hugePiece.committedEnd, std::memory_order_release);
}

void MemoryHeap::SetPagesAhead(Host::Os::PagesAhead* helper)
{
    m_pagesAhead = helper;
    if (!helper)
        return;
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool}) {
        const HugePiece& top = pool->hugePiece;
        if (pool->origin && top.committed > 0)
            (void)helper->Ask(top.position, top.committed);
    }
}

void MemoryHeap::Verify() const
{
    if (m_self != this)
        QEL_PANIC("Heap handle is wrong or heap is corrupted");
}

MemoryHeap* MemoryHeap::HeapOfBlock(const void* pointer)
{
    uint8_t* b = BlockOf(pointer);
    return reinterpret_cast<MemoryHeap*>(b - HeapField(b));
}

bool MemoryHeap::ContainsBlockPointer(const void* pointer) const
{
    if (reinterpret_cast<uintptr_t>(pointer) % MinAlignment != 0)
        return false;
    const uint8_t* b = static_cast<const uint8_t*>(pointer) - BlockHeader;
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool}) {
        if (pool->origin && b >= pool->origin && b < pool->hugePiece.position)
            return true;
    }
    return false;
}

HeapPool& MemoryHeap::PoolOf(const uint8_t* block)
{
    if (m_smallPool.origin && block < m_commonPool.origin)
        return m_smallPool;
    return m_commonPool;
}

// --- the top ---

bool MemoryHeap::Commit(HeapPool& pool, uint32_t bytes, uint32_t carved)
{
    HugePiece& top = pool.hugePiece;
    bytes = std::min(bytes, top.reserved);
    if (!Host::Os::CommitMemory(top.committedEnd, size_t(bytes) + MarkerRoom))
        return false;
    if (m_pagesAhead) {
        // The block about to be carved is written at once by its taker, who faults its pages in
        // sooner than a helper could; what lies beyond it comes in meanwhile.
        uint8_t* const from = std::max(top.committedEnd, top.position + carved);
        uint8_t* const to = top.committedEnd + bytes + MarkerRoom;
        if (from < to)
            (void)m_pagesAhead->Ask(from, size_t(to - from));
    }
    top.committed += bytes;
    top.committedEnd += bytes;
    if (std::atomic<uint8_t*>* mirror = m_commitMirror[&pool == &m_smallPool ? 0 : 1])
        mirror->store(top.committedEnd, std::memory_order_release);
    top.reserved -= bytes;
    return true;
}

bool MemoryHeap::TopProvide(HeapPool& pool, uint32_t size, uint32_t touched)
{
    const HugePiece& top = pool.hugePiece;
    touched = std::min(touched, size);
    if (top.committed >= size) {
        // With a helper, the next step is committed (and brought in) ahead of its need.
        if (m_pagesAhead && top.reserved > 0 && top.committed - size < CommitSlack / 2)
            (void)Commit(pool, CommitSlack, touched);
        return true;
    }
    if (uint64_t(top.committed) + top.reserved < size)
        return false;
    return Commit(pool, size + CommitSlack, touched);
}

uint8_t* MemoryHeap::CarveTop(HeapPool& pool, uint32_t size)
{
    HugePiece& top = pool.hugePiece;
    uint8_t* block = top.position;
    top.position += size;
    top.committed -= size;
    Word(top.position) = PoolEndMarker;
    return block;
}

void MemoryHeap::ReturnToTop(HeapPool& pool, uint8_t* start)
{
    HugePiece& top = pool.hugePiece;
    top.committed += static_cast<uint32_t>(top.position - start);
    top.position = start;
    Word(start) = PoolEndMarker;
}

// --- free lists ---

void MemoryHeap::InsertFree(HeapPool& pool, uint8_t* block, uint32_t size)
{
    auto* f = reinterpret_cast<FreeBlock*>(block);
    f->prev = nullptr;
    f->size = size;
    Word(block + size - 4) = size;
    if (size < SmallLimit) {
        const uint32_t i = ListIndex(size);
        f->next = pool.smallBlocks[i];
        if (f->next) {
            f->next->prev = f;
        } else {
            pool.smallMap[i >> 5] |= 1u << (i & 31);
            pool.smallMapMap |= 1u << (i >> 5);
        }
        pool.smallBlocks[i] = f;
        ++pool.smallCount;
    } else {
        // At the head of its bin; an empty bin's block goes in front of the next larger bin's,
        // or at the end.
        const uint32_t bin = BigBinOf(size);
        const uint64_t above = pool.bigBinMap & (~uint64_t(0) << bin);
        FreeBlock* const before = above ? pool.bigBins[std::countr_zero(above)] : nullptr;
        f->next = before;
        f->prev = before ? before->prev : pool.bigTail;
        if (f->prev)
            f->prev->next = f;
        else
            pool.bigBlocks = f;
        if (before)
            before->prev = f;
        else
            pool.bigTail = f;
        pool.bigBins[bin] = f;
        pool.bigBinLargest[bin] = std::max(pool.bigBinLargest[bin], size);
        pool.bigBinMap |= uint64_t(1) << bin;
        ++pool.bigCount;
    }
    pool.freeSize += size;
}

void MemoryHeap::UnlinkFree(HeapPool& pool, FreeBlock* f)
{
    const uint32_t size = f->size;
    if (f->next)
        f->next->prev = f->prev;
    if (size < SmallLimit) {
        if (f->prev) {
            f->prev->next = f->next;
        } else {
            const uint32_t i = ListIndex(size);
            pool.smallBlocks[i] = f->next;
            if (!f->next) {
                pool.smallMap[i >> 5] &= ~(1u << (i & 31));
                if (!pool.smallMap[i >> 5])
                    pool.smallMapMap &= ~(1u << (i >> 5));
            }
        }
        --pool.smallCount;
    } else {
        if (f->prev)
            f->prev->next = f->next;
        else
            pool.bigBlocks = f->next;
        if (!f->next)
            pool.bigTail = f->prev;
        const uint32_t bin = BigBinOf(size);
        if (pool.bigBins[bin] == f) {
            FreeBlock* const next = f->next && BigBinOf(f->next->size) == bin ? f->next : nullptr;
            pool.bigBins[bin] = next;
            if (!next) {
                pool.bigBinMap &= ~(uint64_t(1) << bin);
                pool.bigBinLargest[bin] = 0;
            }
        }
        --pool.bigCount;
    }
    pool.freeSize -= size;
}

// The first non-empty exact list above the one of request, through the two bitmaps.
FreeBlock* MemoryHeap::FindLarger(const HeapPool& pool, uint32_t request) const
{
    const uint32_t i = ListIndex(request) + 1;
    const uint32_t w = i >> 5;
    const uint32_t inWord = pool.smallMap[w] & (~0u << (i & 31));
    if (inWord)
        return pool.smallBlocks[(w << 5) + std::countr_zero(inWord)];
    const uint32_t above = w + 1 < 32 ? pool.smallMapMap & (~0u << (w + 1)) : 0;
    if (!above)
        return nullptr;
    const uint32_t w2 = std::countr_zero(above);
    return pool.smallBlocks[(w2 << 5) + std::countr_zero(pool.smallMap[w2])];
}

// A large free block for request: best fit with the best-fit flag, else the first that fits. Only
// the request's bin holds blocks both smaller and larger than it; every block of the bins above
// is large enough. Best fit takes the first block found that exceeds the request by an eighth at
// most, else the smallest block that fits among those looked at: the request's bin, then the next
// bins that are not empty, each walked up to a bound, so that a bin of many blocks of one size
// costs no more than a few. Where that bound left blocks of the request's bin unseen and no other
// bin serves, the rest of the bin is walked: a request is refused, or served from the top, only
// when no free block holds it. The request's bin is passed over when no block of it is large
// enough, which its largest size tells; a walk of the whole bin records that size exactly, so
// that the requests it cannot serve pass it over until a larger block joins it. A block that would
// leave a rest too small to be a free block of its own is taken only when no other is found: the
// rest would stay in the used block, which is then larger than was asked for. (Two neighbours
// freed by one size coalesce into such a block for the size of twice as much, which blocks of a
// power of two and a header ask for.)
FreeBlock* MemoryHeap::FindBig(HeapPool& pool, uint32_t request)
{
    constexpr uint32_t WalkedPerBin = 32;
    const uint32_t bin = BigBinOf(request);
    const bool bestFit = m_flags & HeapFlagBestFit;
    const uint64_t goodEnough = uint64_t(request) + request / 8;
    FreeBlock* smallest = nullptr;
    FreeBlock* awkward = nullptr;
    // Looks at a block that fits or not; true when it is the one to take at once.
    auto take = [&](FreeBlock* f) {
        if (f->size < request)
            return false;
        if (f->size - request - 1 < MinBlock - 1) {
            awkward = awkward ? awkward : f;
            return false;
        }
        if (!bestFit || f->size <= goodEnough)
            return true;
        if (!smallest || f->size < smallest->size)
            smallest = f;
        return false;
    };
    auto inBin = [](const FreeBlock* f, uint32_t b) { return f && BigBinOf(f->size) == b; };

    // The request's bin, up to the bound.
    FreeBlock* unseen = nullptr; // the first block of the bin past the bound
    uint32_t largest = 0;        // of the blocks of the bin seen
    if (((pool.bigBinMap >> bin) & 1) && pool.bigBinLargest[bin] >= request) {
        uint32_t walked = 0;
        for (FreeBlock* f = pool.bigBins[bin]; inBin(f, bin); f = f->next) {
            if (walked++ == WalkedPerBin) {
                unseen = f;
                break;
            }
            largest = std::max(largest, f->size);
            if (take(f))
                return f;
        }
        if (smallest)
            return smallest;
        if (!unseen)
            pool.bigBinLargest[bin] = largest;
    }
    // The bins above: any of their blocks is large enough.
    uint64_t bins = bin + 1 < BigBins ? pool.bigBinMap & (~uint64_t(0) << (bin + 1)) : 0;
    while (bins) {
        const uint32_t b = static_cast<uint32_t>(std::countr_zero(bins));
        uint32_t walked = 0;
        for (FreeBlock* f = pool.bigBins[b]; inBin(f, b) && walked < WalkedPerBin; f = f->next, ++walked) {
            if (take(f))
                return f;
        }
        if (smallest)
            return smallest;
        bins &= bins - 1;
    }
    // The rest of the request's bin.
    if (unseen) {
        for (FreeBlock* f = unseen; inBin(f, bin); f = f->next) {
            largest = std::max(largest, f->size);
            if (take(f))
                return f;
        }
        if (smallest)
            return smallest;
        pool.bigBinLargest[bin] = largest;
    }
    return awkward;
}

uint8_t* MemoryHeap::TakeSmall(uint32_t request, HeapPool*& from, uint32_t& blockSize, uint32_t fromTop)
{
    const uint32_t i = ListIndex(request);
    // A run passes over the list one granule above the request: such a block holds one block of
    // the run and a rest too small to stand alone, so that block would be a granule larger than
    // the others (two freed neighbours of half the size coalesce into exactly that).
    const uint32_t below = fromTop ? request + MinBlock - Granularity : request; // larger lists start above
    const bool hasLarger = below < SmallLimit - Granularity;
    auto take = [this, &blockSize](HeapPool& pool, FreeBlock* f) {
        blockSize = f->size;
        UnlinkFree(pool, f);
        return reinterpret_cast<uint8_t*>(f);
    };
    blockSize = request;
    if (HeapPool& sp = m_smallPool; sp.origin) {
        from = &sp;
        if (FreeBlock* f = sp.smallBlocks[i])
            return take(sp, f);
        if (hasLarger) {
            if (FreeBlock* f = FindLarger(sp, below))
                return take(sp, f);
        }
        if (sp.bigBlocks)
            return take(sp, sp.bigBlocks);
        if (fromTop > request && TopProvide(sp, fromTop)) {
            blockSize = fromTop;
            return CarveTop(sp, fromTop);
        }
        if (TopProvide(sp, request))
            return CarveTop(sp, request);
    }
    HeapPool& cp = m_commonPool;
    from = &cp;
    if (FreeBlock* f = cp.smallBlocks[i])
        return take(cp, f);
    if (hasLarger) {
        if (FreeBlock* f = FindLarger(cp, below))
            return take(cp, f);
    }
    if (cp.bigBlocks)
        return take(cp, cp.bigBlocks);
    if (fromTop > request && TopProvide(cp, fromTop)) {
        blockSize = fromTop;
        return CarveTop(cp, fromTop);
    }
    if (TopProvide(cp, request))
        return CarveTop(cp, request);
    return nullptr;
}

uint8_t* MemoryHeap::TakeBig(uint32_t request, HeapPool*& from, uint32_t& blockSize, uint32_t fromTop)
{
    blockSize = request;
    for (HeapPool* pool : {&m_commonPool, &m_smallPool}) {
        if (!pool->origin)
            continue;
        from = pool;
        if (FreeBlock* f = FindBig(*pool, request)) {
            blockSize = f->size;
            UnlinkFree(*pool, f);
            return reinterpret_cast<uint8_t*>(f);
        }
        // Of a run's large blocks, only the first is written at once: the helper brings in the
        // others' pages (their headers are written right after, their insides when used).
        if (fromTop > request && TopProvide(*pool, fromTop, request)) {
            blockSize = fromTop;
            return CarveTop(*pool, fromTop);
        }
        if (TopProvide(*pool, request))
            return CarveTop(*pool, request);
    }
    return nullptr;
}

// --- allocation ---

void* MemoryHeap::Allocate(size_t size, uint32_t alignment, uint32_t offset, uint32_t marker)
{
    Verify();
    if (size > MaxRequest)
        return nullptr;
    if (alignment == 0)
        alignment = m_alignment;
    alignment = std::max(alignment, MinAlignment);
    if (alignment > MaxAlignment || (alignment & (alignment - 1)) != 0 || offset > MaxOffset || offset % Granularity)
        return nullptr;
    const uint32_t dataSize = BlockSizeFor(size);
    const uint32_t request = alignment == MinAlignment ? dataSize : dataSize + alignment;
    HeapPool* pool = nullptr;
    uint32_t blockSize = 0;
    uint8_t* block = request < SmallLimit ? TakeSmall(request, pool, blockSize) : TakeBig(request, pool, blockSize);
    if (!block)
        return nullptr;
    return Place(*pool, block, blockSize, dataSize, alignment, offset, marker == ~0u ? m_marker : marker & UntrackedBit);
}

uint32_t MemoryHeap::AllocateRun(size_t size, uint32_t count, void** out, bool headersLater)
{
    Verify();
    if (size > MaxRequest || std::max(m_alignment, MinAlignment) != MinAlignment) {
        uint32_t n = 0;
        for (; n < count; ++n) {
            out[n] = Allocate(size);
            if (!out[n])
                break;
        }
        if (headersLater && n > 0)
            m_unfinishedRuns.fetch_add(1, std::memory_order_relaxed); // for FinishRun, which has nothing to do
        return n;
    }
    const uint32_t dataSize = BlockSizeFor(size);
    const bool small = dataSize < SmallLimit;
    // What one piece from the top holds at most: as much as a small block, or a few large ones.
    const uint32_t pieceLimit = small ? SmallLimit - Granularity : std::max(RunPieceLimit, dataSize);
    uint32_t n = 0;
    while (n < count) {
        // The same choice of free block as single allocations make (exact size first), but a
        // larger block found, or the top, serves as many of the blocks as it holds in one go.
        const uint32_t wanted = count - n;
        const uint32_t fromTop = std::min(wanted, pieceLimit / dataSize) * dataSize;
        HeapPool* pool = nullptr;
        uint32_t blockSize = 0;
        uint8_t* const block =
            small ? TakeSmall(dataSize, pool, blockSize, fromTop) : TakeBig(dataSize, pool, blockSize, fromTop);
        if (!block)
            break;
        const uint32_t k = std::min(wanted, blockSize / dataSize);
        if (k < wanted && small) {
            // The next piece is likely the next free block of the size, found scattered: the lines
            // its unlinking and laying out will touch are asked for ahead.
            if (const FreeBlock* next = pool->smallBlocks[ListIndex(dataSize)]) {
                __builtin_prefetch(next->next, 1);
                __builtin_prefetch(reinterpret_cast<const uint8_t*>(next) + dataSize, 1);
            }
        }
        uint8_t* const first = BlockOf(Place(*pool, block, blockSize, k * dataSize, MinAlignment, 0, m_marker));
        // Place made one used block of the k; its header, size aside, is every one's, and the
        // last one keeps the few bytes too small to be left free behind them.
        const uint32_t flags = Word(first) & ~SizeMask;
        const uint32_t lastSize = (Word(first) & SizeMask) - (k - 1) * dataSize;
        if (headersLater) {
            // The headers inside the piece, on memory seldom in the cache, are written by
            // FinishRun outside the lock; the last one may carry more than dataSize.
            for (uint32_t i = 0; i < k; ++i)
                out[n++] = first + size_t(i) * dataSize + BlockHeader;
            Word(first) = (k > 1 ? dataSize : lastSize) | flags;
            uint8_t* const last = first + size_t(k - 1) * dataSize;
            Word(last) = lastSize | flags;
            Word(last + 4) = static_cast<uint32_t>(last - Base());
        } else {
            for (uint32_t i = 0; i < k; ++i) {
                uint8_t* const b = first + size_t(i) * dataSize;
                // A long run writes memory that is seldom in the cache: it asks for the lines ahead.
                __builtin_prefetch(b + 256, 1);
                Word(b) = (i + 1 < k ? dataSize : lastSize) | flags;
                Word(b + 4) = static_cast<uint32_t>(b - Base());
                out[n++] = b + BlockHeader;
            }
        }
        pool->usedCount += k - 1;
    }
    if (headersLater && n > 0)
        m_unfinishedRuns.fetch_add(1, std::memory_order_relaxed);
    return n;
}

void MemoryHeap::FinishRun(void* const* blocks, uint32_t count, size_t size)
{
    if (count == 0)
        return;
    const uint32_t dataSize = BlockSizeFor(size);
    const uint32_t flags = UsedBit | m_marker;
    // A block between two of the run that lie right next to it sits inside a piece (or is the
    // first or last of one, whose header is known already and written again as it is).
    for (uint32_t i = 1; i + 1 < count; ++i) {
        auto* const p = static_cast<uint8_t*>(blocks[i]);
        if (static_cast<uint8_t*>(blocks[i - 1]) + dataSize != p || p + dataSize != blocks[i + 1])
            continue;
        uint8_t* const b = p - BlockHeader;
        __builtin_prefetch(b + 256, 1);
        Word(b) = dataSize | flags;
        Word(b + 4) = static_cast<uint32_t>(b - Base());
    }
    m_unfinishedRuns.fetch_sub(1, std::memory_order_release);
}

void MemoryHeap::AwaitFinishedRuns() const
{
    while (m_unfinishedRuns.load(std::memory_order_acquire) != 0)
        Host::Os::YieldThread();
}

// Lays out a found block of blockSize bytes: the alignment filler (and a free block in front of it
// when the padding is large), the used block of dataSize bytes, and what remains behind it.
void* MemoryHeap::Place(HeapPool& pool, uint8_t* block, uint32_t blockSize, uint32_t dataSize, uint32_t alignment,
                        uint32_t offset, uint32_t marker)
{
    uint8_t* const end = block + blockSize;
    uint8_t* used = block;
    uint32_t fillerSize = 0;
    if (alignment > MinAlignment) {
        const uint32_t misalign =
            static_cast<uint32_t>((reinterpret_cast<uintptr_t>(block) + offset + BlockHeader) & (alignment - 1));
        const uint32_t padding = alignment - misalign;
        uint32_t prevFree = 0;
        uint8_t* filler = block;
        if (padding - Granularity >= MinBlock) {
            InsertFree(pool, block, padding - Granularity);
            filler = block + padding - Granularity;
            fillerSize = Granularity;
            prevFree = PrevFreeBit;
        } else {
            fillerSize = padding;
        }
        const uint32_t fillerWord = fillerSize | FillerBit | (uint32_t(std::countr_zero(alignment)) << FillerLogShift) |
                                    (offset << FillerOffsetShift) | prevFree;
        Word(filler) = fillerWord;
        Word(filler + fillerSize - 4) = fillerWord;
        used = filler + fillerSize;
        ++pool.fillerCount;
        pool.fillerSize += fillerSize;
    }
    uint32_t usedSize = static_cast<uint32_t>(end - used);
    const uint32_t rest = usedSize - dataSize;
    HugePiece& top = pool.hugePiece;
    if (rest < MinBlock) {
        if (end != top.position)
            SetPrevFree(end, false);
    } else if (end == top.position) {
        usedSize = dataSize;
        ReturnToTop(pool, used + dataSize);
    } else {
        usedSize = dataSize;
        InsertFree(pool, used + dataSize, rest); // its follower already records a free predecessor
    }
    ++pool.usedCount;
    pool.usedSize += usedSize + fillerSize;
    Word(used) = usedSize | UsedBit | (fillerSize ? FillerBit : 0) | marker;
    Word(used + 4) = static_cast<uint32_t>(used - Base());
    return used + BlockHeader;
}

void MemoryHeap::Free(void* pointer)
{
    Verify();
    uint8_t* const b = BlockOf(pointer);
    const uint32_t w = Word(b);
    // A free block writes its own fields only where it starts: a header left behind inside it,
    // where the block merges with a free neighbour in front or sits behind its filler, would
    // still read as used and let a second free of the pointer through.
    Word(b) = 0;
    HeapPool& pool = PoolOf(b);
    uint8_t* start = b;
    uint32_t total = w & SizeMask;
    uint32_t first = w;
    if (w & FillerBit) {
        const uint32_t fillerSize = Word(b - 4) & FillerSizeMask;
        start = b - fillerSize;
        first = Word(start);
        total += fillerSize;
        --pool.fillerCount;
        pool.fillerSize -= fillerSize;
    }
    --pool.usedCount;
    pool.usedSize -= total;
    uint8_t* const end = start + total;
    if (first & PrevFreeBit) {
        const uint32_t prevSize = Word(start - 4);
        start -= prevSize;
        total += prevSize;
        UnlinkFree(pool, reinterpret_cast<FreeBlock*>(start));
    }
    if (end == pool.hugePiece.position) {
        ReturnToTop(pool, start);
        return;
    }
    if (Word(end) & (UsedBit | FillerBit)) {
        SetPrevFree(end, true);
    } else {
        auto* follower = reinterpret_cast<FreeBlock*>(end);
        total += follower->size;
        UnlinkFree(pool, follower);
    }
    InsertFree(pool, start, total);
}

void MemoryHeap::FreeRun(void* const* pointers, uint32_t count)
{
    Verify();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* start = BlockOf(pointers[i]);
        const uint32_t first = Word(start);
        if (!(first & FillerBit)) {
            // Neighbours next in the list join the block while they lie right behind or in front
            // of it: one used block that Free gives back (and coalesces) at once.
            uint8_t* end = start + (first & SizeMask);
            uint32_t joined = 0;
            for (; i + 1 < count; ++i, ++joined) {
                uint8_t* const b = BlockOf(pointers[i + 1]);
                const uint32_t w = Word(b);
                if (w & FillerBit)
                    break;
                if (b == end) {
                    end += w & SizeMask;
                    Word(b) = 0; // inside the joined block now: no longer a block of its own
                } else if (b + (w & SizeMask) == start) {
                    Word(start) = 0;
                    start = b;
                } else {
                    break;
                }
            }
            if (joined) {
                Word(start) = static_cast<uint32_t>(end - start) | (Word(start) & ~SizeMask);
                PoolOf(start).usedCount -= joined;
            }
        }
        Free(start + BlockHeader);
    }
}

bool MemoryHeap::Resize(void* pointer, size_t newSize)
{
    Verify();
    if (newSize > MaxRequest)
        return false;
    uint8_t* const b = BlockOf(pointer);
    const uint32_t w = Word(b);
    const uint32_t size = w & SizeMask;
    const uint32_t wanted = BlockSizeFor(newSize);
    HeapPool& pool = PoolOf(b);
    uint8_t* const end = b + size;
    auto setSize = [b](uint32_t s) { Word(b) = (Word(b) & ~SizeMask) | s; };

    if (wanted > size) {
        if (&pool == &m_smallPool && wanted >= SmallLimit)
            return false;
        const uint32_t need = wanted - size;
        if (end == pool.hugePiece.position) {
            if (!TopProvide(pool, need))
                return false;
            CarveTop(pool, need);
            setSize(wanted);
            pool.usedSize += need;
            return true;
        }
        if (Word(end) & (UsedBit | FillerBit))
            return false;
        auto* follower = reinterpret_cast<FreeBlock*>(end);
        const uint32_t followerSize = follower->size;
        if (size + followerSize < wanted)
            return false;
        UnlinkFree(pool, follower);
        const uint32_t rest = size + followerSize - wanted;
        uint32_t newBlock = wanted;
        if (rest < MinBlock) {
            newBlock = size + followerSize;
            SetPrevFree(b + newBlock, false); // a free block is always followed by a used one or a filler
        } else {
            InsertFree(pool, b + wanted, rest);
        }
        setSize(newBlock);
        pool.usedSize += newBlock - size;
        return true;
    }

    const uint32_t tail = size - wanted;
    if (tail == 0)
        return true;
    if (end == pool.hugePiece.position) {
        ReturnToTop(pool, b + wanted);
    } else if (Word(end) & (UsedBit | FillerBit)) {
        if (tail < MinBlock)
            return true;
        InsertFree(pool, b + wanted, tail);
        SetPrevFree(end, true);
    } else {
        auto* follower = reinterpret_cast<FreeBlock*>(end);
        const uint32_t merged = tail + follower->size;
        UnlinkFree(pool, follower);
        InsertFree(pool, b + wanted, merged);
    }
    setSize(wanted);
    pool.usedSize -= tail;
    return true;
}

// --- queries ---

size_t MemoryHeap::UsableSize(const void* pointer)
{
    return (Word(BlockOf(pointer)) & SizeMask) - BlockHeader;
}

uint32_t MemoryHeap::BlockMarker(const void* pointer)
{
    return Word(BlockOf(pointer)) & UntrackedBit;
}

void MemoryHeap::BlockAlignment(const void* pointer, uint32_t& alignment, uint32_t& offset)
{
    const uint8_t* b = BlockOf(pointer);
    if (!(Word(b) & FillerBit)) {
        alignment = MinAlignment;
        offset = 0;
        return;
    }
    const uint32_t filler = Word(b - 4);
    alignment = 1u << ((filler >> FillerLogShift) & 0xF);
    offset = (filler >> FillerOffsetShift) & 0x3FF;
}

size_t MemoryHeap::AllocatedBytes() const
{
    size_t bytes = 0;
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool})
        bytes += size_t(pool->usedSize) - size_t(pool->usedCount) * BlockHeader - pool->fillerSize;
    return bytes;
}

size_t MemoryHeap::FreeBytes() const
{
    size_t bytes = 0;
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool})
        bytes += size_t(pool->freeSize) + pool->hugePiece.committed + pool->hugePiece.reserved;
    return bytes;
}

HeapStatistics MemoryHeap::Statistics() const
{
    HeapStatistics s{};
    s.heapSize = m_heapSize;
    s.allocatedBytes = AllocatedBytes();
    s.freeBytes = FreeBytes();
    int i = 0;
    for (const HeapPool* pool : {&m_smallPool, &m_commonPool}) {
        s.usedBlocks += pool->usedCount;
        const uint32_t freeBlocks = pool->bigCount + pool->smallCount;
        s.freeBlocks += freeBlocks;
        double fragmentation = 0.0;
        if (pool->origin && pool->usedCount > 0) {
            const double topSpace = double(pool->hugePiece.committed) + pool->hugePiece.reserved;
            const double span = topSpace + double(pool->hugePiece.position - pool->origin);
            fragmentation = (1.0 - topSpace / span) * (double(freeBlocks) / pool->usedCount);
        }
        s.fragmentation[i++] = fragmentation;
    }
    return s;
}

} // namespace Qel
