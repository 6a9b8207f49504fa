// What the editor's objects write: only the values that differ from a new object of the class.

#include "EditorObjectText.h"

#include "Editor/Common/Bosses.h"
#include "Editor/Common/BossDrUrchin.h"
#include "Editor/Common/Catcher.h"
#include "Editor/Common/Coin.h"
#include "Editor/Common/Crusher.h"
#include "Editor/Common/FriendsHouse.h"
#include "Editor/Common/SeaSerpent.h"

#include <gtest/gtest.h>

namespace {

using EditorTest::ReadText;
using EditorTest::WriteText;

TEST(EditorKeyWritingTest, DefaultsAreNotWritten)
{
    Catcher untouched;
    EXPECT_EQ(WriteText(untouched), "\"Catcher\" {\n}\n");

    Catcher moved;
    moved.SetPosition({2.5f, -1.0f});
    moved.SetRadius(0.5f);
    moved.SetRadius(0.33f);
    EXPECT_EQ(WriteText(moved), "\"Catcher\" {\n\tPosition [ 2.50000 -1.00000 ]\n}\n");

    // Within 0.001 of the default on both axes counts as the default.
    Catcher nearOrigin;
    nearOrigin.SetPosition({0.0009f, -0.0009f});
    EXPECT_EQ(WriteText(nearOrigin), "\"Catcher\" {\n}\n");
}

TEST(EditorKeyWritingTest, AFriendsHouseWritesSaveOnTriggerOnlyWhenSwitchedOff)
{
    FriendsHouse house;
    EXPECT_EQ(WriteText(house), "\"FriendsHouse\" {\n}\n");
    house.SetSaveOnTrigger(false);
    house.SetOrder(1);
    EXPECT_EQ(WriteText(house), "\"FriendsHouse\" {\n\tSaveOnTrigger false\n\tOrder 1\n}\n");
}

TEST(EditorKeyWritingTest, ANewlyPlacedCrusherIsAHammerFish)
{
    Crusher placed;
    placed.InitNewObject();
    EXPECT_EQ(WriteText(placed), "\"Crusher\" {\n\tVisual 2\n}\n");
    placed.SetVisualKind(CrusherVisual{0});
    EXPECT_EQ(WriteText(placed), "\"Crusher\" {\n}\n");
}

TEST(EditorKeyWritingTest, EnumerationsAreWrittenAsIntegers)
{
    Coin coin;
    coin.SetSize(CoinSize{2});
    coin.SetIgnoredBySwimmer(true);
    EXPECT_EQ(WriteText(coin), "\"Coin\" {\n\tSize 2\n\tIgnoredBySwimmer true\n}\n");
}

TEST(EditorKeyWritingTest, ASerpentsPartsCountIsWhole)
{
    SeaSerpent serpent;
    serpent.SetPartsCount(14);
    EXPECT_EQ(serpent.GetPartsCount(), 14);
    EXPECT_EQ(WriteText(serpent), "\"SeaSerpent\" {\n\tPartsCount 14\n}\n");

    // Any count a level file holds comes back as it was, however many parts the visual shows.
    for (const char* count : {"0", "-3", "1000", "16777217", "2147483647", "-2147483648"}) {
        SCOPED_TRACE(count);
        const std::string text = "\"SeaSerpent\" {\n\tPartsCount " + std::string(count) + "\n}\n";
        const std::unique_ptr<Qel::Object> read = ReadText(text);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(WriteText(*read), text);
    }
}

// The game's bosses carry their bases' keys; a level that holds them opens in the editor and
// keeps them when written again. Left at their defaults they are not written.
TEST(EditorKeyWritingTest, BossesKeepTheirBasesKeys)
{
    const char* levels[] = {
        "\"BossDrUrchin\" {\n\tRadius 0.60000\n\tWeakenMessage \"Hit the shell\"\n}\n",
        "\"BossDefenders\" {\n\tPosition [ 4.00000 5.00000 ]\n\tRadius 0.40000\n}\n",
        "\"BossFreezer\" {\n\tRadius 0.90000\n\tSpeed 2.00000\n\tInstantKill true\n}\n",
        "\"BossSeahorse\" {\n\tRadius 0.70000\n}\n",
        "\"BossSonar\" {\n\tSpeed 1.50000\n}\n",
        "\"BossStealth\" {\n\tInstantKill true\n}\n",
    };
    for (const char* level : levels) {
        SCOPED_TRACE(level);
        const std::unique_ptr<Qel::Object> boss = ReadText(level);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(WriteText(*boss), level);
    }
    BossDrUrchin urchin;
    EXPECT_EQ(WriteText(urchin), "\"BossDrUrchin\" {\n}\n");
    BossFreezer freezer;
    EXPECT_EQ(WriteText(freezer), "\"BossFreezer\" {\n}\n");
}

} // namespace
