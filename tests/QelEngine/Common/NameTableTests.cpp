#include "QelEngine/Common/NameTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names of every length from empty to past the slot's own room, many alike in their first and
// last bytes (the hash's bytes), found exactly and only themselves.
TEST(NameTableTest, FindsEveryNameExactly)
{
    std::vector<std::string> names;
    for (size_t length = 0; length <= 40; ++length) {
        names.push_back(std::string(length, 'a'));
        if (length >= 2) {
            std::string middle(length, 'a');
            middle[length / 2] = 'b';
            names.push_back(middle);
        }
    }
    names.push_back("Position");
    names.push_back("PositionX");
    names.push_back("Qel::AnimatedSprite");
    names.push_back("Qel::AnimatedSpritf");

    Qel::NameTable<int> table;
    table.Reset(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        table.Insert(names[i], static_cast<int>(i));
    for (size_t i = 0; i < names.size(); ++i) {
        const int* found = table.Find(names[i]);
        ASSERT_NE(found, nullptr) << names[i];
        EXPECT_EQ(*found, static_cast<int>(i)) << names[i];
    }
    for (const char* missing : {"Positio", "Positiom", "b", "Qel::AnimatedSpritg", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_EQ(table.Find(missing), nullptr) << missing;
}

TEST(NameTableTest, TheFirstValueOfANameStays)
{
    Qel::NameTable<int> table;
    EXPECT_EQ(table.Find("x"), nullptr); // before any Reset
    table.Reset(2);
    table.Insert("Children", 1);
    table.Insert("Children", 2);
    ASSERT_NE(table.Find("Children"), nullptr);
    EXPECT_EQ(*table.Find("Children"), 1);
    table.Reset(1);
    EXPECT_EQ(table.Find("Children"), nullptr);
}

} // namespace
