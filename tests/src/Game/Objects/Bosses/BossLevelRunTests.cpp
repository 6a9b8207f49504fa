// The story's boss levels played through as a player plays them: each generated level started by
// the in-game screen as the program starts it, the avatar steered only by keys through the host's
// events (Support/LevelPilot.h, Support/BossLevelPlay.h), the level's stems gathered and its house
// filled, the boss's fight won and the level's end reached; at a steady and at a jittering frame
// rate, and once more from the checkpoint the house saves, with the in-game screen started anew on
// the player's saved game. The heads-up display tells how the boss is beaten when the house is
// full, where the fight starts (before the boss joins) and again when the player comes back to the
// house's checkpoint.
// Each run is a test of its own (one process each under CTest).

#include "Support/BossLevelPlay.h"
#include "Support/DemoScreen.h"
#include "Support/ShownGoals.h"
#include "Support/TestLevel.h"

#include "src/Game/GameData.h"
#include "src/Game/HelperState.h"
#include "src/Game/CheckpointMoment.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/Profile.h"
#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/GetAchievementDialog.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32Mouse.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <ostream>
#include <string>

namespace BossLevelRunTests {

using GameTest::BossLevelPlay;
using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::FrameClock;
using GameTest::LevelPilot;
using GameTest::ShownGoals;
using GameTest::TestLevel;

enum class Start { Fresh, FromCheckpoint };

struct BossRun {
    int number;
    const char* boss;
    // The helper kind the boss hands over; none for the urchin.
    int helper;
    bool jittery;
    Start start;
    // The ending of the dictionary's keys that tell how the boss is beaten, the full house's
    // ("GOAL_HOUSE_FULL_...") and the fight's ("GOAL_BOSS_..."); null where the level needs none.
    const char* way = nullptr;
};

std::ostream& operator<<(std::ostream& out, const BossRun& run)
{
    return out << "Level" << run.number << " " << run.boss << (run.jittery ? " jittery" : " steady")
               << (run.start == Start::FromCheckpoint ? " from the house's checkpoint" : "");
}

constexpr int kFillTheHouseMs = 240000;
constexpr int kHouseCheckpointMs = 60000;
constexpr int kHouseFills = 3;

// Whether an enemy or a prop that strikes is near the avatar, or an enemy is on its way at it
// from as far as one wakes: what keeps the level from saving (CheckpointMoment.h), with a unit
// to spare.
bool Threatened(const Level& level)
{
    const Avatar& avatar = *level.GetAvatar();
    for (const auto& entry : level.GetObjects()) {
        const GameObject& object = *entry.item;
        const auto* creature = Qel::DynamicCast<Creature>(&object);
        if (object.GetState() != GameObject::Active ||
            !(CheckpointMoment::IsEnemy(object) || CheckpointMoment::IsStrikingProp(object)) ||
            (creature && creature->KeepsItsDistance(avatar)))
            continue;
        const float distance = (object.GetPosition() - avatar.GetPosition()).GetLength();
        if (distance < CheckpointMoment::kReach + 1.0f ||
            (creature && distance < g_vars.CreatureActivateDistance && creature->IsCharging(avatar)))
            return true;
    }
    return false;
}

// The rectangles of the triggers that start a boss, act on one or point to one, as dangers.
void AvoidTheFight(const Level& level, std::vector<GameTest::LevelPilot::Danger>& out)
{
    constexpr float kClearOfTrigger = 0.6f;
    for (const auto& entry : level.GetObjects()) {
        const auto* trigger = Qel::DynamicCast<AreaTrigger>(entry.item);
        if (!trigger)
            continue;
        std::vector<std::string> names = GameObject::SplitNames(trigger->GetTarget());
        for (const std::string& name : GameObject::SplitNames(trigger->GetGoalTarget()))
            names.push_back(name);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                const GameObject* target = level.FindObject(name);
                return target && target->GetClassInfo()->GetName().starts_with("Boss");
            }))
            continue;
        const Qel::Aabb2 box = trigger->GetBounds();
        for (float y = box.min.y; y <= box.max.y; y += kClearOfTrigger)
            for (float x = box.min.x; x <= box.max.x; x += kClearOfTrigger)
                out.push_back({{x, y}, kClearOfTrigger});
    }
}
constexpr int kFightMs = 300000;

// The run played through: the house filled, the fight won, the level's end reached.
void PlayTheRun(const BossRun& run)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    DemoScreen screen(demo, Qel::Sprintf("Data/Levels/Level%02d.vql", run.number));
    // The screens the game posts (achievement pop-ups) join the root as the application puts
    // them there; a key closes a pop-up, as it closes for a player.
    Qel::Actor& posted = *test.services.rootScene;
    auto frame = [&](int ms) {
        screen.Frame(ms);
        GetAppListener().OnUpdate(ms);
        posted.Update(ms);
        Qel::Actor::DeleteQueuedActors();
        for (const auto& entry : posted.GetChildren())
            if (auto* popup = dynamic_cast<GetAchievementDialog*>(entry.item); popup && !popup->IsPlaying())
                popup->OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "SPACE"));
    };
    LevelPilot pilot([&] { return screen.screen->GetLevel(); }, frame, &DemoScreen::Key,
                     run.jittery ? FrameClock::Jittery(7, 33, uint32_t(run.number)) : FrameClock::Fixed(10));
    BossLevelPlay play(pilot);
    ASSERT_NE(pilot.level, nullptr);
    ShownGoals goals(*screen.screen);
    ASSERT_TRUE(goals.Found());
    const std::string houseWay = run.way ? std::string("GOAL_HOUSE_FULL_") + run.way : std::string();
    const std::string fightWay = run.way ? std::string("GOAL_BOSS_") + run.way : std::string();
    // Whether the fight's text had been shown when the boss joined as a helper.
    std::optional<bool> toldBeforeJoining;
    pilot.afterFrame = [&] {
        goals.Look();
        if (run.helper >= 0 && !toldBeforeJoining && pilot.level &&
            pilot.level->GetHelperState().GetHelperLevel(run.helper) != HelperState::kLocked)
            toldBeforeJoining = !run.way || goals.Showed(fightWay);
    };

    // Checkpoints on the way to the house are saved over by the house's.
    const Profile* player = GetGameData().GetCurrentProfile();
    ASSERT_NE(player, nullptr);
    const auto saved = [&] {
        Qel::MemoryStream* game = player->GetSavedGame();
        return game ? std::string(reinterpret_cast<const char*>(game->GetData()), size_t(game->GetSize())) : std::string();
    };
    const Qel::Vector2 start = pilot.avatar->GetPosition();
    // The house's checkpoint is taken at the first moment after it filled with no enemy within
    // the avatar's reach nor set on it (CheckpointMoment.h): the player keeps still by the house,
    // and swims back towards the start, round the triggers of the fight, while one is; a death
    // before the checkpoint takes the player back to fill the house again.
    bool houseSaved = false;
    for (int fills = 0; fills < kHouseFills && !houseSaved; ++fills) {
        if (!play.FillTheHouse(kFillTheHouseMs))
            FAIL() << "the house was not filled in " << pilot.ms / 1000 << " s";
        const std::string filled = saved();
        pilot.lastingDangers = [&](std::vector<LevelPilot::Danger>& out) { AvoidTheFight(*pilot.level, out); };
        pilot.Drive([&] { return saved() != filled || !pilot.HouseFilled(); },
                    [&] {
                        if (Threatened(*pilot.level))
                            return GameTest::PilotAim{start};
                        GameTest::PilotAim still{pilot.avatar->GetPosition()};
                        still.still = true;
                        return still;
                    },
                    kHouseCheckpointMs);
        pilot.lastingDangers = nullptr;
        houseSaved = saved() != filled && pilot.HouseFilled();
    }
    ASSERT_TRUE(houseSaved) << "filling the house saved no checkpoint";
    if (run.way) {
        EXPECT_TRUE(goals.Showed(houseWay)) << "the full house did not tell how the boss is beaten" << goals.List();
    }
    if (run.start == Start::FromCheckpoint) {
        pilot.Release();
        screen.Restart();
        ASSERT_NE(screen.screen->GetLevel(), nullptr);
        pilot.Restarted();
        ASSERT_TRUE(pilot.HouseFilled()) << "the level went on from elsewhere than the house's checkpoint";
        // Back at the checkpoint, as after a lost fight: the way is told again.
        const size_t before = goals.texts.size();
        goals.Watch(*screen.screen);
        goals.Look();
        if (run.way) {
            EXPECT_TRUE(goals.Showed(houseWay, before)) << "the checkpoint did not tell how the boss is beaten"
                                                        << goals.List();
        }
    }
    const int deathsBefore = pilot.deaths;
    if (!play.PlayToTheEnd(kFightMs))
        FAIL() << "the level was not won in " << pilot.ms / 1000 << " s, " << pilot.deaths << " deaths";
    Level& level = *pilot.level;
    EXPECT_TRUE(level.IsFinished());
    EXPECT_FALSE(level.IsFailed());
    if (run.helper >= 0) {
        EXPECT_NE(level.GetHelperState().GetHelperLevel(run.helper), HelperState::kLocked)
            << run.boss << " joined as a helper";
    }
    // A player who plays the fight as it is meant is not killed over and over.
    EXPECT_LE(pilot.deaths - deathsBefore, 2) << "deaths after the house";
    if (run.way) {
        EXPECT_TRUE(goals.Showed(fightWay)) << "the fight's start did not tell how the boss is beaten" << goals.List();
    }
    // The boss is told of before it acts: before it joins, at the latest.
    if (run.helper >= 0) {
        EXPECT_EQ(toldBeforeJoining, std::optional<bool>(true)) << run.boss << " joined before its text" << goals.List();
    }
    pilot.Release();
}

class BossLevelRunGlTest : public ::testing::TestWithParam<BossRun> {};

TEST_P(BossLevelRunGlTest, GathersFillsTheHouseWinsTheFightAndReachesTheEnd)
{
    PlayTheRun(GetParam());
}

// The engine's mouse made before any window (by an earlier test of the same program) rests at the
// window's corner; the level is played as with one made with the window, the pointer at rest in
// the middle, not held off to the side against the keys.
TEST(BossLevelRunMouseGlTest, TheFightersLevelIsWonWithAMouseMadeBeforeTheWindow)
{
    auto& mouse = dynamic_cast<Qel::Win32::Mouse&>(Qel::InputSystem::Instance().GetDevice("MOUSE", 0));
    const int x = mouse.GetCursorX(), y = mouse.GetCursorY();
    mouse.SetCursorPosition(0, 0);
    PlayTheRun({25, "fighter", HelperState::Fighter, true, Start::Fresh});
    mouse.SetCursorPosition(x, y);
}

constexpr BossRun kRuns[] = {
    {10, "seahorse", HelperState::Seahorse, false, Start::Fresh, "SEAHORSE"},
    {10, "seahorse", HelperState::Seahorse, true, Start::Fresh, "SEAHORSE"},
    {10, "seahorse", HelperState::Seahorse, false, Start::FromCheckpoint, "SEAHORSE"},
    {14, "swimmer", HelperState::Swimmer, false, Start::Fresh},
    {14, "swimmer", HelperState::Swimmer, true, Start::Fresh},
    {14, "swimmer", HelperState::Swimmer, false, Start::FromCheckpoint},
    {20, "squad", HelperState::Defenders, false, Start::Fresh, "SQUAD"},
    {20, "squad", HelperState::Defenders, true, Start::Fresh, "SQUAD"},
    {20, "squad", HelperState::Defenders, false, Start::FromCheckpoint, "SQUAD"},
    {25, "fighter", HelperState::Fighter, false, Start::Fresh, "FIGHTER"},
    {25, "fighter", HelperState::Fighter, true, Start::Fresh, "FIGHTER"},
    {25, "fighter", HelperState::Fighter, false, Start::FromCheckpoint, "FIGHTER"},
    {30, "freezer", HelperState::Freezer, false, Start::Fresh, "FREEZER"},
    {30, "freezer", HelperState::Freezer, true, Start::Fresh, "FREEZER"},
    {30, "freezer", HelperState::Freezer, false, Start::FromCheckpoint, "FREEZER"},
    {35, "sonar", HelperState::Sonar, false, Start::Fresh, "SONAR"},
    {35, "sonar", HelperState::Sonar, true, Start::Fresh, "SONAR"},
    {35, "sonar", HelperState::Sonar, false, Start::FromCheckpoint, "SONAR"},
    {40, "stealth", HelperState::Stealth, false, Start::Fresh, "STEALTH"},
    {40, "stealth", HelperState::Stealth, true, Start::Fresh, "STEALTH"},
    {40, "stealth", HelperState::Stealth, false, Start::FromCheckpoint, "STEALTH"},
    {45, "scout", HelperState::Scout, false, Start::Fresh},
    {45, "scout", HelperState::Scout, true, Start::Fresh},
    {45, "scout", HelperState::Scout, false, Start::FromCheckpoint},
    {50, "urchin", -1, false, Start::Fresh, "URCHIN"},
    {50, "urchin", -1, true, Start::Fresh, "URCHIN"},
    {50, "urchin", -1, false, Start::FromCheckpoint, "URCHIN"},
};

INSTANTIATE_TEST_SUITE_P(Story, BossLevelRunGlTest, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<BossRun>& info) {
                             const BossRun& run = info.param;
                             return Qel::Sprintf("Level%02d%s%s", run.number, run.jittery ? "Jittery" : "Steady",
                                                 run.start == Start::FromCheckpoint ? "FromCheckpoint" : "");
                         });

} // namespace BossLevelRunTests
