/*
 * Exercises an allocator that hands out adjacent addresses from blocks it keeps, counts
 * allocations against releases, and returns to its first block when the two balance. A request
 * larger than a block, or a release with nothing allocated, ends in an assertion.
 */
#include "QelEngine/Common/ScrapMemory.h"

#include <gtest/gtest.h>

using namespace Qel;

TEST(ScrapMemory, BumpsThroughBlocksAndRewindsOnLastRelease)
{
    ScrapMemory scrap;
    char* first = static_cast<char*>(scrap.Allocate(1000));
    EXPECT_EQ(static_cast<char*>(scrap.Allocate(3)), first + 1000);
    EXPECT_EQ(static_cast<char*>(scrap.Allocate(1)), first + 1004) << "sizes round up to 4";
    // Three releases match the three allocations above; only then does the next allocation return
    // the first address again.
    scrap.Release();
    scrap.Release();
    scrap.Release();
    EXPECT_EQ(scrap.Allocate(1000), first);
    // Starts at 1 because the allocation just checked is the first of the twenty.
    for (int i = 1; i < 20; ++i)
        scrap.Allocate(1000);
    EXPECT_EQ(scrap.BlockCount(), 2u) << "20 x 1000 bytes use two blocks";
    EXPECT_EQ(scrap.CurrentBlock(), 1u);
    for (int i = 0; i < 20; ++i)
        scrap.Release();
    EXPECT_EQ(scrap.Allocate(1000), first) << "the next allocation starts at the first block again";
    EXPECT_EQ(scrap.BlockCount(), 2u) << "blocks are kept";
    scrap.Release();
    EXPECT_NE(scrap.Allocate(ScrapMemory::BlockSize), nullptr) << "a whole block fits";
    EXPECT_EQ(scrap.Offset(), ScrapMemory::BlockSize);
    scrap.Release();
}

TEST(ScrapMemoryDeathTest, OversizeAndUnbalancedReleaseAreAssertions)
{
    EXPECT_DEATH(ScrapMemory().Allocate(ScrapMemory::BlockSize + 1), "Assertion failed in file \".*ScrapMemory");
    EXPECT_DEATH(ScrapMemory().Release(), "Assertion failed in file \".*ScrapMemory");
    EXPECT_EQ(&ScrapMemory::Global(), &ScrapMemory::Global());
}
