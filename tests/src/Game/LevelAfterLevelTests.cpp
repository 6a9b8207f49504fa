// A level played after another in one process, as a player goes from one level to the next: the
// scripted player (Support/LevelPilot.h) steers the avatar by keys through the in-game screen,
// and the level's play is compared, frame by frame, with the same level played first.
//
// What one level's play leaves for the next by design is the game's random stream and the sound
// manager's picks (each group avoids the samples it played last, and re-draws from that stream
// when a pick repeats one). Started over as at the game's start, nothing else the first level
// leaves behind (counters, caches, timers, the heap's history) may steer the second.

#include "Support/BossLevelPlay.h"
#include "Support/DemoScreen.h"
#include "Support/StartedSoundManager.h"
#include "Support/TestLevel.h"

#include "src/Common/SoundManager.h"
#include "src/Game/Avatar.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LevelAfterLevelTests {

using GameTest::BossLevelPlay;
using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::FrameClock;
using GameTest::LevelPilot;
using GameTest::StartedSoundManager;
using GameTest::TestLevel;

constexpr int kFrameMs = 10;

struct Played {
    // One line every tenth of a second: the time, the avatar's place and the friends in its train.
    std::vector<std::string> track;
    // A draw from the game's random stream after the play: the draws the play made.
    int nextDraw = 0;
    bool won = false;
};

// The level (a path from the data's root) played for that long, or until it is won, by the
// scripted player who gathers its friends; with the random stream and the sound manager's
// picks started over first when asked.
Played Play(const DemoLevelData& demo, const std::string& file, int ms, bool startOver)
{
    if (startOver) {
        Qel::SetRandomSeed(1, 0);
        g_soundManager.Clear();
        g_soundManager.Init();
    }
    Played played;
    DemoScreen screen(demo, file);
    EXPECT_NE(screen.screen->GetLevel(), nullptr) << file;
    if (!screen.screen->GetLevel())
        return played;
    LevelPilot pilot([&] { return screen.screen->GetLevel(); }, [&](int step) { screen.Frame(step); }, &DemoScreen::Key,
                     FrameClock::Fixed(kFrameMs));
    BossLevelPlay play(pilot);
    auto note = [&] {
        if (pilot.ms % 100 == 0 && pilot.avatar)
            played.track.push_back(Qel::Sprintf("%lld ms at %.5f, %.5f with %d friends", static_cast<long long>(pilot.ms),
                                                double(pilot.avatar->GetPosition().x),
                                                double(pilot.avatar->GetPosition().y),
                                                pilot.avatar->GetTrain().GetFriendCount()));
        return false;
    };
    pilot.Drive(note, [&] { return play.Next(); }, ms);
    pilot.Release();
    played.won = pilot.Won();
    played.nextDraw = Qel::RandomInt(1 << 30, 0);
    return played;
}

TEST(LevelAfterLevelGlTest, ALevelPlaysAfterAnotherAsItPlaysFirstOnceTheRandomStreamAndSoundPicksStartOver)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    StartedSoundManager sounds;
    constexpr int kFirstMs = 20000, kNextMs = 15000;
    const Played fresh = Play(demo, "Data/Levels/Level23.vql", kNextMs, true);
    ASSERT_GT(fresh.track.size(), 100u);
    // The first level won, its friends' sounds played on the way.
    ASSERT_TRUE(Play(demo, DemoLevelData::kLevel, kFirstMs, true).won) << "Level01 was not won";
    const Played after = Play(demo, "Data/Levels/Level23.vql", kNextMs, true);
    ASSERT_EQ(after.track.size(), fresh.track.size());
    for (size_t i = 0; i < fresh.track.size(); ++i)
        ASSERT_EQ(after.track[i], fresh.track[i]) << "Level23 after Level01 parts from its first play";
    EXPECT_EQ(after.nextDraw, fresh.nextDraw) << "Level23 after Level01 drew from the random stream differently";
}

} // namespace LevelAfterLevelTests
