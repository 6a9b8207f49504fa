// The checkpoints of the generated levels as a player meets them: the level started by the
// in-game screen as the program starts it, the avatar steered by key events through the host's
// input (Support/GoalRun.h), a death met as a player meets one, and the level the screen restores
// after it. A checkpoint is taken only with no enemy within the avatar's reach, none latched on and
// none set on it (CheckpointMoment.h); the level restored after a death leaves the avatar alone
// long enough to move.

#include "Support/GoalRun.h"

#include "src/Game/CheckpointMoment.h"
#include "src/Game/GameData.h"
#include "src/Game/HelperState.h"
#include "src/Game/Profile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace GameTest;

namespace DemoLevelCheckpointRunTests {

constexpr int kMs = 240000;
constexpr int kLatchFreeMs = 3500;
constexpr int kAliveMs = 4000;

// The distance from the avatar to the nearest enemy of the level.
float NearestEnemy(const LevelPilot& pilot)
{
    float nearest = 1e9f;
    for (const auto& entry : pilot.level->GetObjects())
        if (CheckpointMoment::IsEnemy(*entry.item) && entry.item->GetState() == GameObject::Active)
            nearest = std::min(nearest, (entry.item->GetPosition() - pilot.avatar->GetPosition()).GetLength());
    return nearest;
}

// Swims at the nearest enemy that bites, the ring off, which leaves the avatar no stronger than
// any, until the avatar dies; then waits for the level the screen restores. False when it did
// not die or no level came back.
bool DieAndComeBack(LevelPilot& pilot)
{
    const int deaths = pilot.deaths;
    const auto dangers = pilot.dangers;
    pilot.dangers = [](const GameObject&, std::vector<LevelPilot::Danger>&) {};
    const bool died = pilot.Drive([&] { return pilot.level->IsFailed(); },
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
                                  kMs);
    pilot.dangers = dangers;
    return died && pilot.Drive([&] { return pilot.deaths > deaths && pilot.avatar && !pilot.level->IsFinished(); },
                               [&] { return PilotAim{pilot.avatar->GetPosition(), false, false, true}; }, 10000);
}

// What befell the avatar left idle: the milliseconds until a creature latched on, a friend was
// lost and it died; -1 for never.
struct Idle {
    int latchedMs = -1;
    int lostMs = -1;
    int deadMs = -1;
};

Idle LeaveIdle(GoalRun& run, int ms)
{
    LevelPilot& pilot = run.Pilot();
    Idle idle;
    const int64_t from = pilot.ms;
    const int deaths = pilot.deaths;
    const int friends = pilot.Friends();
    run.afterFrame = [&] {
        const int now = int(pilot.ms - from);
        if (idle.latchedMs < 0 && pilot.avatar && !pilot.avatar->GetLatchedEnemies().empty())
            idle.latchedMs = now;
        if (idle.lostMs < 0 && pilot.avatar && pilot.Friends() < friends)
            idle.lostMs = now;
        if (idle.deadMs < 0 &&
            (pilot.deaths > deaths || (pilot.avatar && pilot.avatar->IsDead()) || pilot.level->IsFailed()))
            idle.deadMs = now;
    };
    pilot.Drive([&] { return idle.deadMs >= 0; },
                [&] { return PilotAim{pilot.avatar->GetPosition(), false, false, true}; }, ms);
    run.afterFrame = nullptr;
    return idle;
}

} // namespace DemoLevelCheckpointRunTests

using namespace DemoLevelCheckpointRunTests;

// Level25, the fighter's, whose friends wait far apart on a long swim, with its enemies: the
// avatar gathers three friends, each of which saves a checkpoint as it joins, then swims without
// its ring, which leaves it no stronger than any enemy, at the nearest enemy until the bites have
// taken its friends and it dies. The level the screen restores holds the avatar with the friends
// and the score it had at its last checkpoint, not the level's start.
TEST(CheckpointRunGlTest, ADeathAfterFriendsAreGatheredKeepsThemAndTheScore)
{
    constexpr int kFriends = 3;
    constexpr float kCoinReach = 4.0f;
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

    // At the enemies until the avatar dies, and the level the screen restores after the death.
    ASSERT_TRUE(DieAndComeBack(pilot)) << "the enemies killed no one, or the level was not restored";
    ASSERT_GE(friendsSaved, kFriends) << "a checkpoint saved after the friends were lost";
    EXPECT_EQ(pilot.Friends(), friendsSaved) << "the friends gathered were lost with the death";
    EXPECT_EQ(pilot.level->GetHelperState()[HelperState::Score], scoreSaved) << "the score was lost with the death";
    EXPECT_GT(scoreSaved, 0);
    pilot.Release();
}

// Level02, whose red fish waits by the way into the house: the avatar gathers the friends and takes
// them home by key events, its ring never formed, so that the fish stays an enemy and follows it.
// The full house asks for a checkpoint, which is taken only with no enemy within the avatar's
// reach; the avatar swims back the way it came until it is. Then it swims at the fish until it
// dies, and the level the screen restores holds the full house: left idle there, nothing latches
// on within 3.5 s and the avatar is alive 4 s on.
TEST(CheckpointRunGlTest, Level02sFullHouseIsSavedOutOfTheRedFishsReachAndADeathComesBackInPeace)
{
    GoalRun run("Data/Levels/Level02.vql", false);
    LevelPilot& pilot = run.Pilot();
    ASSERT_NE(pilot.avatar, nullptr);
    const Qel::Vector2 start = pilot.avatar->GetPosition();
    std::string last = GoalRun::SavedGame();
    float enemyAtTheSave = -1.0f;
    run.afterFrame = [&] {
        if (pilot.avatar && pilot.HouseFilled() && enemyAtTheSave < 0.0f && GoalRun::SavedGame() != last)
            enemyAtTheSave = NearestEnemy(pilot);
        last = GoalRun::SavedGame();
    };
    ASSERT_TRUE(pilot.Drive([&] { return enemyAtTheSave >= 0.0f; },
                            [&] {
                                PilotAim aim = pilot.HouseFilled() ? PilotAim{start} : pilot.GatherAndFillHouse();
                                aim.ring = false;
                                return aim;
                            },
                            kMs))
        << "the full house saved no checkpoint, " << pilot.deaths << " deaths";
    run.afterFrame = nullptr;
    EXPECT_GE(enemyAtTheSave, CheckpointMoment::kReach) << "saved with an enemy within the avatar's reach";

    ASSERT_TRUE(DieAndComeBack(pilot)) << "the avatar did not die and come back";
    EXPECT_TRUE(pilot.HouseFilled()) << "the level came back from before the full house";
    const Idle idle = LeaveIdle(run, kAliveMs);
    EXPECT_TRUE(idle.latchedMs < 0 || idle.latchedMs >= kLatchFreeMs) << "latched on after " << idle.latchedMs << " ms";
    EXPECT_TRUE(idle.deadMs < 0 || idle.deadMs >= kAliveMs) << "died " << idle.deadMs << " ms after the restore";
    pilot.Release();
}

// Level25, whose catcher waits on the way past its fourth friend: the avatar meets the friends in
// turn by key events, keeping clear of those after the fourth, its ring never formed. The fourth
// friend asks for a checkpoint, which is taken only with no enemy within the avatar's reach, none
// hunting its train; the avatar swims back the way it came until it is. Then it swims at the
// enemies until it dies, and the level the screen restores holds the four friends: left idle
// there, the avatar loses none of them, nothing latches on and it lives, for 4 s.
TEST(CheckpointRunGlTest, Level25sFourthFriendIsSavedOutOfTheCatchersReachAndADeathComesBackInPeace)
{
    constexpr int kFriends = 4;
    GoalRun run("Data/Levels/Level25.vql", false);
    LevelPilot& pilot = run.Pilot();
    Level& level = run.TheLevel();
    ASSERT_NE(pilot.avatar, nullptr);
    const Qel::Vector2 start = pilot.avatar->GetPosition();
    std::set<std::string> later;
    for (int k = kFriends + 1; level.FindObject(Qel::Sprintf("LostFriend%d", k)); ++k)
        later.insert(Qel::Sprintf("LostFriend%d", k));
    pilot.lastingDangers = [&](std::vector<LevelPilot::Danger>& out) {
        for (const auto& entry : pilot.level->GetObjects())
            if (later.count(entry.item->GetName()))
                out.push_back({entry.item->GetPosition(), 1.2f});
    };
    const auto joined = [&](int k) {
        const auto* stem = Qel::DynamicCast<Creature>(pilot.level->FindObject(Qel::Sprintf("LostFriend%d", k)));
        return stem && stem->IsAttached();
    };
    for (int k = 1; k < kFriends; ++k)
        ASSERT_TRUE(pilot.Drive([&] { return joined(k); },
                                [&] {
                                    PilotAim aim{pilot.level->FindObject(Qel::Sprintf("LostFriend%d", k))->GetPosition()};
                                    aim.ring = false;
                                    return aim;
                                },
                                kMs))
            << "LostFriend" << k << " was not met";

    std::string last = GoalRun::SavedGame();
    float enemyAtTheSave = -1.0f;
    run.afterFrame = [&] {
        if (pilot.avatar && joined(kFriends) && enemyAtTheSave < 0.0f && GoalRun::SavedGame() != last)
            enemyAtTheSave = NearestEnemy(pilot);
        last = GoalRun::SavedGame();
    };
    ASSERT_TRUE(pilot.Drive([&] { return enemyAtTheSave >= 0.0f; },
                            [&] {
                                PilotAim aim{joined(kFriends) ? start
                                                              : pilot.level->FindObject(Qel::Sprintf("LostFriend%d", kFriends))
                                                                    ->GetPosition()};
                                aim.ring = false;
                                return aim;
                            },
                            kMs))
        << "the fourth friend saved no checkpoint, " << pilot.deaths << " deaths";
    run.afterFrame = nullptr;
    EXPECT_GE(enemyAtTheSave, CheckpointMoment::kReach) << "saved with an enemy within the avatar's reach";
    const int friendsSaved = pilot.Friends();

    ASSERT_TRUE(DieAndComeBack(pilot)) << "the avatar did not die and come back";
    EXPECT_TRUE(joined(kFriends)) << "the level came back from before the fourth friend";
    EXPECT_EQ(pilot.Friends(), friendsSaved);
    const Idle idle = LeaveIdle(run, kAliveMs);
    EXPECT_EQ(idle.lostMs, -1) << "a friend was lost " << idle.lostMs << " ms after the restore";
    EXPECT_EQ(idle.latchedMs, -1) << "latched on after " << idle.latchedMs << " ms";
    EXPECT_EQ(idle.deadMs, -1) << "died " << idle.deadMs << " ms after the restore";
    pilot.Release();
}
