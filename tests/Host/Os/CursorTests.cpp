/*
 * Builds cursors from ARGB pixels and checks that size and pixels are kept, and that null pixels,
 * a zero width or a negative height give no cursor.
 */
#include "Host/Os/Cursor.h"

#include <gtest/gtest.h>

using Host::Os::Cursor;

TEST(HostCursor, ImagesKeepTheirPixelsAndClampTheClickPoint)
{
    const uint32_t pixels[6] = {0xFF000000, 0xFFFFFFFF, 0x80FF0000, 0, 0x12345678, 0xFF00FF00};
    // Each click coordinate is clamped to its axis: 5 becomes 2, the last column of width 3, and
    // -1 becomes 0.
    auto cursor = Cursor::FromArgb(pixels, 3, 2, 5, -1);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->Width(), 3);
    EXPECT_EQ(cursor->Height(), 2);
    EXPECT_EQ(cursor->HotX(), 2);
    EXPECT_EQ(cursor->HotY(), 0);
    EXPECT_EQ(cursor->Pixels(), std::vector<uint32_t>(pixels, pixels + 6));
    cursor->Use(); // no pointer images without a display: kept, not shown

    EXPECT_FALSE(Cursor::FromArgb(nullptr, 3, 2, 0, 0));
    EXPECT_FALSE(Cursor::FromArgb(pixels, 0, 2, 0, 0));
    EXPECT_FALSE(Cursor::FromArgb(pixels, 3, -2, 0, 0));

    auto blank = Cursor::Blank();
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->Width(), 16);
    EXPECT_EQ(blank->Height(), 16);
    for (uint32_t p : blank->Pixels())
        EXPECT_EQ(p >> 24, 0u);
}
