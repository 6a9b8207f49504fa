/*
 * Checks the checksum against known values, the empty text included, and feeds one result back in
 * as the start value of the next call.
 */
#include "QelEngine/Common/Crc32.h"

#include <gtest/gtest.h>

#include <string>

using Qel::Crc32;

TEST(Crc32Test, PublishedValuesAndChaining)
{
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(1, '\0'), 0xD202EF8Du},
    };
    for (const auto& [text, crc] : cases)
        EXPECT_EQ(Crc32(0, text.data(), text.size()), crc) << text;
    // Splitting the text 5 + 4 must give the one-call value.
    EXPECT_EQ(Crc32(Crc32(0, "12345", 5), "6789", 4), 0xCBF43926u);
}
