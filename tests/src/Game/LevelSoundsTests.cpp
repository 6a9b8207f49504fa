// A level's sounds are ready before it plays them: when the in-game screen makes its level, the
// sound manager's groups, presets and sound folder, the ambient loop and the level's music are
// loaded or opened on the sound system's threads, so the frames that first play them decode and
// open nothing on the main thread.

#include "Support/DemoScreen.h"
#include "Support/StartedSoundManager.h"
#include "Support/TestLevel.h"

#include "src/Common/GameUtils.h"
#include "src/Common/SoundManager.h"

#include "QelEngine/Common/SoundSystem.h"

#include "Host/Audio/Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace LevelSoundsTests {

using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::StartedSoundManager;
using GameTest::TestLevel;

TEST(LevelSoundsGlTest, TheFirstPlaysOfALevelsSoundsDecodeNothingOnTheMainThread)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    StartedSoundManager manager;
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    DemoScreen screen(demo);
    ASSERT_NE(screen.screen->GetLevel(), nullptr);
    sound.WaitUntilPrepared();

    const int64_t opened = Host::Audio::DecodersOpenedOnThisThread();
    screen.Frame(10); // the ambient loop and the level's music start
    EXPECT_NE(sound.FindChannelOfSound(GameScreen::kAmbientSound, 0), 0u);
    EXPECT_NE(sound.FindChannelOfSound("Data\\Music\\VQ ingame1.ogg", 0), 0u);
    // What objects of the level play: a preset's cue, a creature group's sample, an effect the
    // game's code names, the boss's music.
    EXPECT_NE(g_soundManager.PlayPreset("Geyser", "eruption", 1.0f, 0.0f, false), 0u);
    EXPECT_NE(g_soundManager.PlayPreset("Crusher", "stopf", 1.0f, 0.0f, false), 0u);
    auto channelsHeld = [&] {
        int held = 0;
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            held += sound.GetChannel(i).GetHandle() != 0;
        return held;
    };
    const int held = channelsHeld();
    g_soundManager.PlayGroup(SoundManager::MonsterAttack, 1.0f, 0.0f);
    EXPECT_EQ(channelsHeld(), held + 1) << "the creature group played nothing";
    EXPECT_NE(PlaySoundFile("Data\\Sound\\CoinTake.ogg"), 0u);
    EXPECT_NE(PlaySoundFile("Data\\Sound\\Indahouse\\Indahouse3.ogg"), 0u);
    PlayMusic("Data\\Music\\VQ Boss fight new.ogg", false, true);
    screen.Frame(10);
    EXPECT_NE(sound.FindChannelOfSound("Data\\Music\\VQ Boss fight new.ogg", 0), 0u);
    EXPECT_EQ(Host::Audio::DecodersOpenedOnThisThread(), opened) << "a first play decoded or opened a file on the main thread";
}

} // namespace LevelSoundsTests
