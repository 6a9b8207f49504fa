/*
 * Checks that an unlocked achievement is recorded on the current profile of the shared game data
 * and survives a round trip through a memory stream. UnlockAchievement returns true only when it
 * records something new, and that also marks the data dirty until a payload is read back. The
 * fixture's tests add profiles, unlock, and then query through the same global object, so the
 * profile that is current decides every answer.
 */
#include "src/Game/Achievements.h"

#include "src/Game/GameData.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The achievements work on the game's one game data: it starts and ends each test empty.
class AchievementsTest : public testing::Test {
protected:
    // A profile left over from elsewhere fails the test before its body runs; TearDown still
    // clears the data for the next one.
    void SetUp() override { ASSERT_EQ(GetGameData().GetProfileCount(), 0); }
    void TearDown() override { GetGameData().Clear(); }
};

} // namespace

TEST_F(AchievementsTest, NamesAreTheMarkersOfTheTrophies)
{
    EXPECT_STREQ(GetAchievementName(AchievementGlowPower), "GlowPower");
    EXPECT_STREQ(GetAchievementName(AchievementOohShiny), "OohShiny");
    EXPECT_STREQ(GetAchievementName(AchievementWallsOfJericho), "WallsOfJericho");
    EXPECT_STREQ(GetAchievementName(AchievementMrPopular), "MrPopular");
    std::set<std::string> names;
    // The set drops duplicates, so its size reaches AchievementCount only if no two indices share
    // a name.
    for (int i = 0; i < AchievementCount; ++i)
        names.insert(GetAchievementName(i));
    EXPECT_EQ(names.size(), static_cast<size_t>(AchievementCount));
}

TEST_F(AchievementsTest, UnlockOnceForTheCurrentPlayerAndKeepIt)
{
    GameData& data = GetGameData();
    // Without a player nothing is recorded.
    for (int i = 0; i < AchievementCount; ++i) {
        EXPECT_FALSE(UnlockAchievement(i));
        EXPECT_FALSE(IsAchievementUnlocked(i));
    }
    EXPECT_FALSE(data.IsDirty());

    data.AddProfile("first", true);
    data.AddProfile("second", false);
    EXPECT_TRUE(UnlockAchievement(AchievementStar));
    EXPECT_TRUE(data.IsDirty());
    EXPECT_TRUE(IsAchievementUnlocked(AchievementStar));
    EXPECT_FALSE(IsAchievementUnlocked(AchievementSuperStar));

    // Once saved (here: written and read back, which leaves nothing to save), a second unlock
    // changes nothing and asks for no save.
    Qel::MemoryStream saved(0, Qel::MemoryStream::AutoResize);
    data.WritePayload(saved, {});
    // Writing leaves the position at the end, so reading has to start from a rewind.
    saved.Seek(0, Qel::MemoryStream::FromStart);
    GameSettings settings;
    std::string error;
    ASSERT_TRUE(data.ReadPayload(saved, "test", settings, error)) << error;
    EXPECT_FALSE(data.IsDirty());
    EXPECT_FALSE(UnlockAchievement(AchievementStar));
    EXPECT_FALSE(data.IsDirty());
    EXPECT_TRUE(IsAchievementUnlocked(AchievementStar));

    // Each player has their own.
    data.SetCurrentProfile(1);
    EXPECT_FALSE(IsAchievementUnlocked(AchievementStar));
    EXPECT_TRUE(UnlockAchievement(AchievementStar));
}

TEST_F(AchievementsTest, UnlockedAchievementsComeBackWithTheProfiles)
{
    GameData& data = GetGameData();
    data.AddProfile("first", true);
    UnlockAchievement(AchievementLoveTap);
    UnlockAchievement(AchievementMrPopular);
    Qel::MemoryStream payload(0, Qel::MemoryStream::AutoResize);
    data.WritePayload(payload, {});

    data.Clear();
    // The current player now has no achievements, so the ones found after the read can only come
    // from the payload.
    data.AddProfile("someone else", true);
    EXPECT_FALSE(IsAchievementUnlocked(AchievementLoveTap));
    GameSettings settings;
    std::string error;
    payload.Seek(0, Qel::MemoryStream::FromStart);
    ASSERT_TRUE(data.ReadPayload(payload, "test", settings, error)) << error;
    // Every index is checked, so an achievement restored under a neighbouring index fails too.
    for (int i = 0; i < AchievementCount; ++i)
        EXPECT_EQ(IsAchievementUnlocked(i), i == AchievementLoveTap || i == AchievementMrPopular) << i;
}

TEST(AchievementsDeathTest, IndicesOutsideTheTableAreAssertions)
{
    EXPECT_DEATH(GetAchievementName(AchievementCount), "Assertion failed in file \"src/Game/Achievements.cpp\"");
    EXPECT_DEATH(UnlockAchievement(-1), "Assertion failed");
    // The literal 25 has to lie past the table: with 26 or more achievements it would be a valid
    // index and nothing would assert.
    EXPECT_DEATH(IsAchievementUnlocked(25), "Assertion failed");
}
