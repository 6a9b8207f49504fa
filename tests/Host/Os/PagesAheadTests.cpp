// Ranges handed to the helper come into memory without the asker touching them: what they hold is
// kept, also where the asker writes into them while they come in, and a range no longer mapped is
// answered, never faulted, with the helper serving on.

#include "Host/Os/PagesAhead.h"
#include "Host/Os/VirtualMemory.h"

#include "Support/ResidentPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sys/mman.h>

namespace PagesAheadTests {

using GameTest::PagesOut;

struct Mapping {
    explicit Mapping(size_t size)
        : bytes(size),
          memory(static_cast<unsigned char*>(
              mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
    {
    }
    ~Mapping()
    {
        if (memory != MAP_FAILED)
            munmap(memory, bytes);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    size_t bytes;
    unsigned char* memory;
};

TEST(PagesAhead, RangesAskedComeInAndAGoneOneIsAnswered)
{
    const size_t page = Host::Os::PageSize();
    Host::Os::PagesAhead helper;
    Mapping first(96 * page), gone(32 * page), last(Host::Os::BroughtInAtOnce * 3 + 5 * page);
    ASSERT_NE(first.memory, MAP_FAILED);
    ASSERT_NE(gone.memory, MAP_FAILED);
    ASSERT_NE(last.memory, MAP_FAILED);
    EXPECT_FALSE(helper.Ask(first.memory, first.bytes)) << "asked of a helper not started";
    ASSERT_TRUE(helper.Start());
    first.memory[7 * page] = 0x5A;
    unsigned char* const goneAt = gone.memory;
    ASSERT_EQ(munmap(gone.memory, gone.bytes), 0);
    gone.memory = static_cast<unsigned char*>(MAP_FAILED);
    ASSERT_EQ(PagesOut(first.memory, first.bytes), 95u);
    ASSERT_EQ(PagesOut(last.memory, last.bytes), last.bytes / page);

    EXPECT_TRUE(helper.Ask(first.memory, first.bytes));
    EXPECT_TRUE(helper.Ask(goneAt, 32 * page));
    EXPECT_TRUE(helper.Ask(last.memory, last.bytes));
    EXPECT_EQ(helper.Settle(), first.bytes + last.bytes);
    EXPECT_EQ(PagesOut(first.memory, first.bytes), 0u);
    EXPECT_EQ(PagesOut(last.memory, last.bytes), 0u);
    EXPECT_EQ(first.memory[7 * page], 0x5A);
    EXPECT_EQ(first.memory[8 * page], 0);
}

// The heap writes its blocks into a range while the helper brings it in: each byte written stays.
TEST(PagesAhead, WritesIntoARangeComingInStay)
{
    const size_t page = Host::Os::PageSize();
    Host::Os::PagesAhead helper;
    ASSERT_TRUE(helper.Start());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Mapping range(size_t(16) << 20);
        ASSERT_NE(range.memory, MAP_FAILED);
        const size_t pages = range.bytes / page;
        ASSERT_TRUE(helper.Ask(range.memory, range.bytes));
        // From both ends, so that the writer meets the helper somewhere along the range.
        for (size_t i = 0; i < pages / 2; ++i) {
            range.memory[i * page + i % 61] = static_cast<unsigned char>(i | 1);
            range.memory[(pages - 1 - i) * page + i % 61] = static_cast<unsigned char>(i | 1);
        }
        (void)helper.Settle();
        EXPECT_EQ(PagesOut(range.memory, range.bytes), 0u);
        size_t lost = 0;
        for (size_t i = 0; i < pages / 2; ++i) {
            lost += range.memory[i * page + i % 61] != static_cast<unsigned char>(i | 1);
            lost += range.memory[(pages - 1 - i) * page + i % 61] != static_cast<unsigned char>(i | 1);
            lost += range.memory[i * page + 61] != 0;
        }
        EXPECT_EQ(lost, 0u);
    }
}

} // namespace PagesAheadTests
