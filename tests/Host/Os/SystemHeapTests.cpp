// The C library's heap kept steady for the GL driver: a block of the sizes the driver takes and
// gives back every frame comes from the heap, not from a mapping of its own, and giving it back
// leaves the heap as large as it was, so that the next frame's block finds its pages in place
// rather than faulting them in anew.

#include "Host/Os/SystemHeap.h"

#include "Support/AddressSanitizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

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

} // namespace SystemHeapTests
