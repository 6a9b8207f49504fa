// The checkpoints of a long generated level as a player meets them: the level started by the
// in-game screen as the program starts it, the avatar steered by key events through the host's
// input (Support/GoalRun.h), a death met as a player meets one, and the level the screen restores
// after it.

#include "Support/GoalRun.h"

#include "src/Game/GameData.h"
#include "src/Game/HelperState.h"
#include "src/Game/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GameTest;

// Level25, the fighter's, whose friends wait far apart on a long swim, with its enemies: the
// avatar gathers three friends, each of which saves a checkpoint as it joins, then swims without
// its ring, which leaves it no stronger than any enemy, at the nearest enemy until the bites have
// taken its friends and it dies. The level the screen restores holds the avatar with the friends
// and the score it had at its last checkpoint, not the level's start.
TEST(CheckpointRunGlTest, ADeathAfterFriendsAreGatheredKeepsThemAndTheScore)
{
    constexpr int kFriends = 3;
    constexpr float kCoinReach = 4.0f;
    constexpr int kMs = 240000;
    GoalRun run("Data/Levels/Level25.vql", false);
    LevelPilot& pilot = run.Pilot();
    ASSERT_NE(pilot.avatar, nullptr);
    const Profile* player = GetGameData().GetCurrentProfile();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->GetSavedGame(), nullptr) << "a fresh player has no checkpoint";
    const auto saved = [&] {
        Qel::MemoryStream* game = player->GetSavedGame();
        return game ? std::string(reinterpret_cast<const char*>(game->GetData()), size_t(game->GetSize()))
                    : std::string();
    };
    // The friends and the score as the last checkpoint saved them.
    std::string last;
    int friendsSaved = 0;
    int32_t scoreSaved = 0;
    run.afterFrame = [&] {
        if (!pilot.avatar || saved() == last)
            return;
        last = saved();
        friendsSaved = pilot.Friends();
        scoreSaved = pilot.level->GetHelperState()[HelperState::Score];
    };

    // The friends, each the nearest still lost, and the coins within a few units on the way; on
    // until a checkpoint saves the last of them.
    ASSERT_TRUE(pilot.Drive([&] { return friendsSaved >= kFriends; },
                            [&] {
                                const Qel::Vector2 at = pilot.avatar->GetPosition();
                                const Creature* next = pilot.LooseFriend(6.0f);
                                PilotAim aim{next ? next->GetPosition() : at};
                                for (const Coin* coin : pilot.Objects<Coin>())
                                    if (!coin->IsTaken() && (coin->GetPosition() - at).GetLength() <
                                                                std::min(kCoinReach, (aim.point - at).GetLength()))
                                        aim.point = coin->GetPosition();
                                return aim;
                            },
                            kMs))
        << "no checkpoint saved " << kFriends << " friends gathered, " << pilot.deaths << " deaths";
    ASSERT_EQ(pilot.deaths, 0);

    // At the nearest enemy that bites, the ring off, until the avatar dies.
    pilot.dangers = [](const GameObject&, std::vector<LevelPilot::Danger>&) {};
    ASSERT_TRUE(pilot.Drive([&] { return pilot.level->IsFailed(); },
                            [&] {
                                const Qel::Vector2 at = pilot.avatar->GetPosition();
                                const GameObject* nearest = nullptr;
                                for (const Creature* enemy : pilot.Objects<Creature>())
                                    if (GoalRun::IsEnemy(*enemy) && !enemy->IsFriend() && !enemy->IsHarmless() &&
                                        (!nearest || (enemy->GetPosition() - at).GetLength() <
                                                         (nearest->GetPosition() - at).GetLength()))
                                        nearest = enemy;
                                PilotAim aim{nearest ? nearest->GetPosition() : at};
                                aim.direct = nearest && (nearest->GetPosition() - at).GetLength() < 3.0f;
                                return aim;
                            },
                            kMs))
        << "the enemies killed no one";
    ASSERT_GE(friendsSaved, kFriends) << "a checkpoint saved after the friends were lost";
    pilot.dangers = [&](const GameObject& object, std::vector<LevelPilot::Danger>& out) {
        pilot.DefaultDangers(object, out);
    };

    // The level the screen restores after the death.
    ASSERT_TRUE(pilot.Drive([&] { return pilot.deaths == 1 && pilot.avatar && !pilot.level->IsFinished(); },
                            [&] { return PilotAim{pilot.avatar->GetPosition(), false, false, true}; }, 10000))
        << "the level was not restored";
    EXPECT_EQ(pilot.Friends(), friendsSaved) << "the friends gathered were lost with the death";
    EXPECT_EQ(pilot.level->GetHelperState()[HelperState::Score], scoreSaved) << "the score was lost with the death";
    EXPECT_GT(scoreSaved, 0);
    pilot.Release();
}
