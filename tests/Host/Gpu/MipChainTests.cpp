// Mip levels made on the processor: their sizes down to 1 x 1, the texels averaged across sides of
// one, the source's row pitch honoured, and each channel rounded on its own.

#include "Host/Gpu/MipChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Host::Gpu {
namespace {

TEST(MipChainTest, LevelsHalveDownToOneTexelAveragingWhatLiesUnderEach)
{
    struct Case {
        const char* name;
        int width, height, pitch;
        std::vector<uint32_t> texels;      // rows `pitch` apart
        std::vector<uint32_t> secondLevel; // rows of the level's width
        int levels;                        // 1 x 1 included
    };
    const Case cases[] = {
        {"square", 2, 2, 2, {0x00000000, 0x00000004, 0x00000008, 0x0000000C}, {0x00000006}, 2},
        {"a row", 4, 1, 4, {0x10000000, 0x30000000, 0x000000FF, 0x00000001}, {0x20000000, 0x00000080}, 3},
        {"a column", 1, 4, 1, {0x00FF0000, 0x00FD0000, 0x00000200, 0x00000400}, {0x00FE0000, 0x00000300}, 3},
        {"a pitch wider than the rows", 2, 2, 3, {0xFF000000, 0xFF000000, 0x12345678, 0x01000000, 0x01000000, 0x12345678},
         {0x80000000}, 2},
        // Each row's pair is rounded to the nearest first, then the two rows': 1 and 0 give 1, 0 and 0
        // give 0, and 1 and 0 give 1 again, where a plain average of four would give 0.
        {"rounding", 2, 2, 2, {0x00000001, 0x00000000, 0x00000000, 0x00000000}, {0x00000001}, 2},
        {"channels apart", 2, 2, 2, {0x01FF00FF, 0x01FF00FF, 0xFF0000FF, 0xFF0000FF}, {0x808000FF}, 2},
        {"a single texel", 1, 1, 1, {0x12345678}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MipChain chain(c.texels.data(), c.width, c.height, c.pitch);
        EXPECT_EQ(chain.Width(), c.width);
        EXPECT_EQ(chain.Texels()[size_t(chain.Width() - 1)], c.texels[size_t(c.width - 1)]);
        int levels = 1;
        int width = c.width, height = c.height;
        while (chain.Next()) {
            ++levels;
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
            ASSERT_EQ(chain.Width(), width);
            ASSERT_EQ(chain.Height(), height);
            if (levels == 2) {
                EXPECT_EQ(std::vector<uint32_t>(chain.Texels(), chain.Texels() + width * height), c.secondLevel);
            }
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(chain.Width() * chain.Height(), 1);
        EXPECT_FALSE(chain.Next());
        // A level 0 handed over whole makes the same chain.
        if (c.pitch == c.width) {
            MipChain taken(c.texels, c.width, c.height);
            int takenLevels = 1;
            while (taken.Next())
                ++takenLevels;
            EXPECT_EQ(takenLevels, c.levels);
            EXPECT_EQ(taken.Texels()[0], chain.Texels()[0]);
        }
    }
}

} // namespace
} // namespace Host::Gpu
