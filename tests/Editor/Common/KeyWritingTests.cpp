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
    EXPECT_EQ(WriteText(untouched), "CATCHER_EMPTY");

    Catcher moved;
    moved.SetPosition({2.5f, -1.0f});
    moved.SetRadius(0.5f);
    moved.SetRadius(0.33f);
    EXPECT_EQ(WriteText(moved), "CATCHER_MOVED");

    // Within 0.001 of the default on both axes counts as the default.
    Catcher nearOrigin;
    nearOrigin.SetPosition({0.0009f, -0.0009f});
    EXPECT_EQ(WriteText(nearOrigin), "CATCHER_EMPTY");
}

TEST(EditorKeyWritingTest, AFriendsHouseWritesSaveOnTriggerOnlyWhenSwitchedOff)
{
    FriendsHouse house;
    EXPECT_EQ(WriteText(house), "HOUSE_EMPTY");
    house.SetSaveOnTrigger(false);
    house.SetOrder(1);
    EXPECT_EQ(WriteText(house), "HOUSE_OFF");
}

TEST(EditorKeyWritingTest, ANewlyPlacedCrusherIsAHammerFish)
{
    Crusher placed;
    placed.InitNewObject();
    EXPECT_EQ(WriteText(placed), "CRUSHER_2");
    placed.SetVisualKind(CrusherVisual{0});
    EXPECT_EQ(WriteText(placed), "CRUSHER_EMPTY");
}

TEST(EditorKeyWritingTest, EnumerationsAreWrittenAsIntegers)
{
    Coin coin;
    coin.SetSize(CoinSize{2});
    coin.SetIgnoredBySwimmer(true);
    EXPECT_EQ(WriteText(coin), "COIN");
}

TEST(EditorKeyWritingTest, ASerpentsPartsCountIsWhole)
{
    SeaSerpent serpent;
    serpent.SetPartsCount(14);
    EXPECT_EQ(serpent.GetPartsCount(), 14);
    EXPECT_EQ(WriteText(serpent), "SERPENT");
}

// The game's bosses carry their bases' keys; a level that holds them opens in the editor and
// keeps them when written again. Left at their defaults they are not written.
TEST(EditorKeyWritingTest, BossesKeepTheirBasesKeys)
{
    const char* levels[] = {
        "URCHIN_RADIUS",
        "DEFENDERS_RADIUS",
        "FREEZER_KEYS",
        "SEAHORSE_KEYS",
        "SONAR_KEYS",
        "STEALTH_KEYS",
    };
    for (const char* level : levels) {
        SCOPED_TRACE(level);
        const std::unique_ptr<Qel::Object> boss = ReadText(level);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(WriteText(*boss), level);
    }
    BossDrUrchin urchin;
    EXPECT_EQ(WriteText(urchin), "URCHIN_EMPTY");
    BossFreezer freezer;
    EXPECT_EQ(WriteText(freezer), "FREEZER_EMPTY");
}

} // namespace
