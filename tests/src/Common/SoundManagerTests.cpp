// The sound manager: groups filled from their folders, picks that avoid the last ones, the limits
// per frame and the friend groups' hold, presets read from a file with every line form, and what
// plays, heard through the engine's sound system with its device stopped.

#include "src/Common/SoundManager.h"

#include "Support/AudioFiles.h"
#include "Support/FatalMessage.h"
#include "Support/LogRecorder.h"
#include "QelEngine/Common/TempFolder.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/SoundSystem.h"

#include "Host/Audio/Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(QEL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A constant at the mixer's rate, 10 ms long unless told.
std::string ShortWav(int milliseconds = 10)
{
    const std::vector<uint8_t> bytes =
        TestAudio::WavBytes(48000, 1, std::vector<int16_t>(size_t(48 * milliseconds), 8000));
    return std::string(bytes.begin(), bytes.end());
}

// A folder of sound data mounted in the engine's bundle system, and the engine's sound system
// with its device stopped so nothing plays on by itself. What a test starts is looked at and
// stopped by Started().
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound.GetMixer()->StopDevice();
        StopAll();
        folder.Write("Data/Sound/Presets.txt", ReadFixture("sound/Presets.txt"));
        for (const char* sample : {"Geyser/eruption1.wav", "Geyser/eruption2.wav", "Geyser/eruption3.wav",
                                   "Geyser/hiss.wav", "Crusher/slam.wav"})
            AddSample(std::string("Data/Sound/") + sample);
        AddSample("Data/Sound/Geyser/idle.wav", 500);
        bundles.MountPlainBundle(folder.Path());
    }

    void TearDown() override
    {
        StopAll();
        sound.GetMixer()->StartDevice();
    }

    void AddSample(const std::string& path, int milliseconds = 10)
    {
        folder.Write(path, ShortWav(milliseconds));
        samples.push_back(Qel::FileSystem::NormalizePath(path));
    }

    void StopAll()
    {
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            if (const uint32_t handle = sound.GetChannel(i).GetHandle())
                sound.StopChannel(handle, 0.0f);
        sound.Update(0.0f);
    }

    // The files of the sounds playing, in channel order, as the bundle lists them; then stops them.
    std::vector<std::string> Started()
    {
        std::map<const Qel::SoundInstance*, std::string> names;
        for (const std::string& sample : samples)
            if (const Qel::SoundInstance* instance = sound.GetSound(sample, false))
                names[instance] = sample;
        std::vector<std::string> started;
        for (int i = 0; i < Qel::kSoundChannelCount; ++i) {
            const Qel::SoundChannel& slot = sound.GetChannel(i);
            if (slot.GetHandle() == 0)
                continue;
            EXPECT_FALSE(slot.IsPaused()) << "every sound is resumed";
            started.push_back(names.count(slot.GetSound()) ? names[slot.GetSound()] : "?");
        }
        StopAll();
        return started;
    }

    const Qel::SoundChannel* Slot(uint32_t handle) const
    {
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            if (handle != 0 && sound.GetChannel(i).GetHandle() == handle)
                return &sound.GetChannel(i);
        return nullptr;
    }

    Qel::FileSystem& files = Qel::FileSystem::Instance();
    Qel::BundleSystem& bundles = Qel::BundleSystem::Instance();
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    QelTest::TempFolder folder;
    std::vector<std::string> samples;
    SoundManager manager;
};

TEST_F(SoundManagerTest, PresetsAreReadFromEveryLineForm)
{
    manager.LoadPresets();
    std::map<std::string, std::map<std::string, std::vector<std::string>>> read;
    for (const auto& [name, preset] : manager.GetPresets())
        for (const auto& [cue, list] : preset.cues)
            for (const SoundSample& sample : list)
                read[name][cue].push_back(sample.file);
    const std::map<std::string, std::map<std::string, std::vector<std::string>>> expected = {
        {"Geyser",
         {{"eruption", {"Geyser\\eruption1.wav", "Geyser/eruption2.wav", "Geyser\\eruption3.wav"}},
          {"idle", {"Geyser\\idle.wav"}},
          {"hiss", {"Geyser\\hiss.wav"}}}},
        {"Crusher", {{"slam", {"Crusher\\slam.wav", "Crusher\\slam.wav"}}}},
    };
    EXPECT_EQ(read, expected);
    // The names as the file gives them: a preset named again is named again.
    EXPECT_EQ(manager.GetPresetNames(), (std::vector<std::string>{"Geyser", "Crusher", "Geyser"}));
}

TEST_F(SoundManagerTest, LinesEndWithLineFeedsCarriageReturnsOrBoth)
{
    folder.Write("Data/Sound/Presets.txt", "preset A\r\nhit a.wav\rpreset B\nhit b.wav\r\n//\r\nhit c.wav");
    manager.LoadPresets();
    ASSERT_EQ(manager.GetPresets().size(), 2u);
    EXPECT_EQ(manager.GetPresets().at("A").cues.at("hit").size(), 1u);
    ASSERT_EQ(manager.GetPresets().at("B").cues.at("hit").size(), 2u);
    EXPECT_EQ(manager.GetPresets().at("B").cues.at("hit")[1].file, "c.wav");
}

TEST_F(SoundManagerTest, APresetCuePlaysOneOfItsSamplesFromTheSoundFolder)
{
    manager.LoadPresets();
    std::set<std::string> heard;
    for (int i = 0; i < 40; ++i) {
        const uint32_t channel = manager.PlayPreset("Geyser", "eruption", 0.5f, -0.25f, false);
        ASSERT_NE(channel, 0u);
        const Qel::SoundChannel* slot = Slot(channel);
        ASSERT_NE(slot, nullptr);
        EXPECT_FLOAT_EQ(slot->GetVolume(), 0.5f);
        EXPECT_FLOAT_EQ(slot->GetPan(), -0.25f);
        int priority = -1;
        ASSERT_EQ(sound.GetMixer()->GetPriority(slot->GetVoice(), priority), Host::Audio::Result::Ok);
        EXPECT_EQ(priority, 200);
        const std::vector<std::string> started = Started();
        ASSERT_EQ(started.size(), 1u);
        heard.insert(started[0]);
        manager.Update(16);
    }
    EXPECT_EQ(heard, (std::set<std::string>{"Data/Sound/Geyser/eruption1.wav", "Data/Sound/Geyser/eruption2.wav",
                                            "Data/Sound/Geyser/eruption3.wav"}));
}

TEST_F(SoundManagerTest, CopiesStartedInOneFrameBeginApart)
{
    manager.LoadPresets();
    Qel::SetRandomSeed(5, 0);
    bool apart = false;
    for (int frame = 0; frame < 10; ++frame) {
        const uint32_t first = manager.PlayPreset("Geyser", "idle", 1.0f, 0.0f, false);
        const uint32_t second = manager.PlayPreset("Geyser", "idle", 1.0f, 0.0f, false);
        uint32_t firstAt = 99, secondAt = 999;
        ASSERT_EQ(sound.GetMixer()->GetPositionMs(Slot(first)->GetVoice(), firstAt), Host::Audio::Result::Ok);
        ASSERT_EQ(sound.GetMixer()->GetPositionMs(Slot(second)->GetVoice(), secondAt), Host::Audio::Result::Ok);
        EXPECT_EQ(firstAt, 0u);
        EXPECT_LT(secondAt, 150u);
        apart = apart || secondAt > 0;
        Started();
        manager.Update(16);
        // A new frame starts the first copy at its beginning again.
    }
    EXPECT_TRUE(apart);
}

TEST_F(SoundManagerTest, ALoopingPresetPlaysOnPastItsEnd)
{
    manager.LoadPresets();
    const uint32_t looped = manager.PlayPreset("Crusher", "slam", 1.0f, 0.0f, true);
    const uint32_t once = manager.PlayPreset("Geyser", "hiss", 1.0f, 0.0f, false);
    std::vector<float> out(2 * 4800);
    sound.GetMixer()->Render(out.data(), 4800); // 100 ms
    sound.Update(0.1f);
    EXPECT_NE(Slot(looped), nullptr);
    EXPECT_EQ(Slot(once), nullptr);
}

TEST_F(SoundManagerTest, NamesThatAreNotDefinedPlayNothingAndAreWarnedAboutOnce)
{
    manager.LoadPresets();
    GameTest::LogRecorder log;
    EXPECT_EQ(manager.PlayPreset("", "eruption", 1, 0, false), 0u);
    EXPECT_EQ(manager.PlayPreset("Geyser", "", 1, 0, false), 0u);
    EXPECT_EQ(log.Text(), "");

    EXPECT_EQ(manager.PlayPreset("Volcano", "eruption", 1, 0, false), 0u);
    EXPECT_EQ(log.Text(), "Warning: sound preset Volcano is not defined in Data\\Sound\\Presets.txt\n"
                          "Warning: sound cue eruption of preset Volcano is not defined in Data\\Sound\\Presets.txt\n");
    log.Clear();
    EXPECT_EQ(manager.PlayPreset("Volcano", "eruption", 1, 0, false), 0u);
    EXPECT_EQ(manager.PlayPreset("Geyser", "roar", 1, 0, false), 0u);
    EXPECT_EQ(manager.PlayPreset("Geyser", "roar", 1, 0, false), 0u);
    EXPECT_EQ(log.Text(), "Warning: sound cue roar of preset Geyser is not defined in Data\\Sound\\Presets.txt\n");
    EXPECT_TRUE(manager.GetPresets().at("Volcano").cues.at("eruption").empty()) << "an empty entry stays";
    EXPECT_TRUE(Started().empty());
}

// A presets file may name anything at any length: what is missing is logged by the start of its
// name, and the game goes on.
TEST_F(SoundManagerTest, NamesOfAnyLengthPlayNothingAndAreLoggedByTheirStart)
{
    const std::string longName(100000, 's');
    folder.Write("Data/Sound/Presets.txt", "preset Long\nhit " + longName + ".ogg\n");
    manager.LoadPresets();
    GameTest::LogRecorder log;
    const struct {
        const char* what;
        std::string preset, cue, logged;
    } cases[] = {
        {"a missing sample", "Long", "hit", "Failed to create sound \"Data"},
        {"a preset", longName, "hit", "Warning: sound preset " + std::string(64, 's') + "... is not defined"},
        {"a cue", "Long", longName, "Warning: sound cue " + std::string(64, 's') + "... of preset Long is not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        uint32_t channel = 1;
        EXPECT_EQ(QelTest::FatalMessageOf([&] { channel = manager.PlayPreset(c.preset, c.cue, 1, 0, false); }),
                  std::nullopt);
        EXPECT_EQ(channel, 0u);
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text().substr(0, 300);
        EXPECT_LT(log.Text().size(), 1000u);
    }
    EXPECT_TRUE(Started().empty());
}

TEST_F(SoundManagerTest, GroupsTakeTheSoundFilesOfTheirFolders)
{
    for (const char* path : {"Data/Sound/MonsterAttack/b.ogg", "Data/Sound/MonsterAttack/A.WAV",
                             "Data/Sound/MonsterAttack/c.wav", "Data/Sound/MosterGetAway/away.wav"})
        AddSample(path);
    folder.Write("Data/Sound/MonsterAttack/readme.txt", "not a sound");
    folder.Write("Data/Sound/MonsterAttack/sub/d.wav", ShortWav());
    manager.Init();
    EXPECT_EQ(manager.GetGroup(SoundManager::MonsterAttack).samples,
              (std::vector<std::string>{"Data/Sound/MonsterAttack/A.WAV", "Data/Sound/MonsterAttack/b.ogg",
                                        "Data/Sound/MonsterAttack/c.wav"}));
    EXPECT_EQ(manager.GetGroup(SoundManager::MonsterGetAway).samples,
              (std::vector<std::string>{"Data/Sound/MosterGetAway/away.wav"}));
    EXPECT_TRUE(manager.GetGroup(SoundManager::MonsterIdle).samples.empty());
    for (int group = 0; group < SoundManager::kGroupCount; ++group)
        EXPECT_EQ(manager.GetGroup(group).holdTime, group >= SoundManager::FriendGet ? 5000 : 0) << group;
    EXPECT_FALSE(manager.GetPresets().empty()) << "the presets are read too";

    // An empty group plays nothing.
    manager.PlayGroup(SoundManager::MonsterIdle, 1.0f, 0.0f);
    EXPECT_TRUE(Started().empty());
}

// Every sample of the groups, the presets and the sound folder is loaded ahead on the sound
// system's loader: what the manager and the game's code play afterwards, whatever the spelling of
// its path, opens no decoder on the calling thread.
TEST_F(SoundManagerTest, PreparedSamplesPlayWithoutDecodingOnTheCallingThread)
{
    AddSample("Data/Sound/MonsterAttack/a.wav");
    AddSample("Data/Sound/Effects/coin.wav"); // no group or preset names it
    manager.Init();
    using Key = Qel::SoundSystem::CacheKey;
    auto cached = [&](const std::string& sample) {
        const auto& order = sound.GetCacheOrder();
        return std::find(order.begin(), order.end(), Key{sample, false}) != order.end();
    };
    // What earlier tests left cached is let go of, so that preparing is what loads it.
    for (const std::string& sample : samples)
        if (cached(sample))
            sound.UnloadSound(sample);

    manager.PrepareSamples();
    sound.WaitUntilPrepared();
    for (const std::string& sample : samples)
        EXPECT_TRUE(cached(sample)) << sample << " was not prepared";
    const int64_t opened = Host::Audio::DecodersOpenedOnThisThread();
    EXPECT_NE(manager.PlayPreset("Geyser", "idle", 1.0f, 0.0f, false), 0u);
    EXPECT_NE(manager.PlayPreset("Crusher", "slam", 1.0f, 0.0f, false), 0u);
    manager.PlayGroup(SoundManager::MonsterAttack, 1.0f, 0.0f);
    const uint32_t coin = sound.PlaySound(Qel::SoundGroupType::SFX, "Data\\Sound\\Effects\\coin.wav");
    sound.ResumeChannel(coin, 0.0f);
    EXPECT_EQ(Started(), (std::vector<std::string>{"Data/Sound/Geyser/idle.wav", "Data/Sound/Crusher/slam.wav",
                                                   "Data/Sound/MonsterAttack/a.wav", "Data/Sound/Effects/coin.wav"}));
    EXPECT_EQ(Host::Audio::DecodersOpenedOnThisThread(), opened) << "a first play opened a decoder on this thread";
    for (const std::string& sample : samples)
        sound.UnloadSound(sample);
}

TEST_F(SoundManagerTest, AOneSampleGroupPlaysEveryRequestButOnlyOnceAFrame)
{
    AddSample("Data/Sound/MonsterIdle/grunt.wav");
    manager.Init();
    // Before the first update there is no frame to count in.
    manager.PlayGroup(SoundManager::MonsterIdle, 0.75f, 0.5f);
    manager.PlayGroup(SoundManager::MonsterIdle, 0.75f, 0.5f);
    EXPECT_EQ(Started().size(), 2u);
    EXPECT_EQ(manager.GetGroup(SoundManager::MonsterIdle).recent, (std::array<int32_t, 3>{-1, -1, -1}));
    for (int frame = 0; frame < 3; ++frame) {
        manager.Update(16);
        manager.PlayGroup(SoundManager::MonsterIdle, 0.75f, 0.5f);
        manager.PlayGroup(SoundManager::MonsterIdle, 0.75f, 0.5f);
        EXPECT_EQ(Started(), (std::vector<std::string>{"Data/Sound/MonsterIdle/grunt.wav"}));
    }
}

TEST_F(SoundManagerTest, AFrameStartsAtMostThreeDifferentSamples)
{
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        AddSample(std::string("Data/Sound/MonsterAttack/") + name + ".wav");
    manager.Init();
    Qel::SetRandomSeed(77, 0);
    for (int frame = 0; frame < 20; ++frame) {
        manager.Update(16);
        for (int request = 0; request < 6; ++request)
            manager.PlayGroup(SoundManager::MonsterAttack, 1.0f, 0.0f);
        const std::vector<std::string> started = Started();
        EXPECT_LE(started.size(), 3u);
        EXPECT_GE(started.size(), 1u);
        EXPECT_EQ(std::set<std::string>(started.begin(), started.end()).size(), started.size()) << "all different";
    }
    // A sound's volume and pan are the request's.
    manager.Update(16);
    manager.PlayGroup(SoundManager::MonsterAttack, 0.3f, -1.0f);
    const Qel::SoundChannel* slot = nullptr;
    for (int i = 0; i < Qel::kSoundChannelCount && !slot; ++i)
        if (sound.GetChannel(i).GetHandle())
            slot = &sound.GetChannel(i);
    ASSERT_NE(slot, nullptr);
    EXPECT_FLOAT_EQ(slot->GetVolume(), 0.3f);
    EXPECT_FLOAT_EQ(slot->GetPan(), -1.0f);
}

// The first seed from which stream 0 draws, over two samples, one value and then `repeats` times
// that same value, and then the other one.
uint32_t SeedRepeating(int repeats)
{
    for (uint32_t seed = 1;; ++seed) {
        Qel::SetRandomSeed(seed, 0);
        const int first = Qel::RandomInt(2, 0);
        int same = 0;
        while (same < 6 && Qel::RandomInt(2, 0) == first)
            ++same;
        if (same == repeats)
            return seed;
    }
}

TEST_F(SoundManagerTest, PicksAvoidTheLastSamplesUpToFiveTimes)
{
    AddSample("Data/Sound/MonsterAttack/one.wav");
    AddSample("Data/Sound/MonsterAttack/two.wav");
    manager.Init();
    // The second request draws the first pick again three times, then the other sample.
    Qel::SetRandomSeed(SeedRepeating(3), 0);
    manager.PlayGroup(SoundManager::MonsterAttack, 1, 0);
    manager.Update(16);
    manager.PlayGroup(SoundManager::MonsterAttack, 1, 0);
    std::vector<std::string> heard = Started();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(heard[0], heard[1]);
    EXPECT_EQ(manager.GetGroup(SoundManager::MonsterAttack).recent[0], heard[1] == samples.back() ? 1 : 0);

    // Five picks that all hit the last sample: the fifth stands.
    Qel::SetRandomSeed(SeedRepeating(5), 0);
    manager.Update(16);
    manager.PlayGroup(SoundManager::MonsterAttack, 1, 0);
    manager.Update(16);
    manager.PlayGroup(SoundManager::MonsterAttack, 1, 0);
    heard = Started();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], heard[1]);
}

TEST_F(SoundManagerTest, FriendGroupsHoldOffAndARequestDuringTheHoldEndsIt)
{
    AddSample("Data/Sound/FriendAdd/yay.wav");
    AddSample("Data/Sound/FriendAdd/woo.wav");
    manager.Init();
    manager.Update(16);
    manager.PlayGroup(SoundManager::FriendAdd, 1, 0);
    EXPECT_EQ(Started().size(), 1u);
    EXPECT_EQ(manager.GetGroup(SoundManager::FriendAdd).holdTimer, 5000);
    manager.Update(1000);
    EXPECT_EQ(manager.GetGroup(SoundManager::FriendAdd).holdTimer, 4000);
    manager.PlayGroup(SoundManager::FriendAdd, 1, 0);
    EXPECT_TRUE(Started().empty()) << "dropped";
    EXPECT_EQ(manager.GetGroup(SoundManager::FriendAdd).holdTimer, 0);
    manager.PlayGroup(SoundManager::FriendAdd, 1, 0);
    EXPECT_EQ(Started().size(), 1u) << "the next one plays at once";
    // The hold runs out on its own too.
    manager.Update(6000);
    EXPECT_EQ(manager.GetGroup(SoundManager::FriendAdd).holdTimer, 0);
    manager.PlayGroup(SoundManager::FriendAdd, 1, 0);
    EXPECT_EQ(Started().size(), 1u);
}

// A game started again in the same process starts its sound manager again: what the first game's
// play left (its last picks, a friend group's hold, the presets read) is gone, so the same seed
// hears the same samples and draws the random stream as often as the first time.
TEST_F(SoundManagerTest, AStartAfterAPlayedOneHearsAndDrawsAsTheFirst)
{
    for (const char* name : {"a", "b", "c", "d"})
        AddSample(std::string("Data/Sound/MonsterAttack/") + name + ".wav");
    AddSample("Data/Sound/FriendAdd/yay.wav");
    AddSample("Data/Sound/FriendAdd/woo.wav");
    struct Course {
        std::vector<std::vector<std::string>> heard;
        std::vector<std::string> presetNames;
        size_t presetSamples = 0;
        int nextDraw = 0;
    };
    const auto startAndPlay = [&] {
        manager.Init();
        Qel::SetRandomSeed(5, 0);
        Course course;
        course.presetNames = manager.GetPresetNames();
        for (const auto& [name, preset] : manager.GetPresets())
            for (const auto& [cue, list] : preset.cues)
                course.presetSamples += list.size();
        // An odd count of frames: the friend sounds every other frame, the last one held.
        for (int frame = 0; frame < 7; ++frame) {
            manager.Update(16);
            manager.PlayGroup(SoundManager::MonsterAttack, 1, 0);
            manager.PlayGroup(SoundManager::FriendAdd, 1, 0);
            manager.PlayPreset("Crusher", "slam", 1, 0, false);
            manager.PlayPreset("Crusher", "slam", 1, 0, false);
            course.heard.push_back(Started());
        }
        course.nextDraw = Qel::RandomInt(1 << 30, 0);
        return course;
    };
    const Course first = startAndPlay();
    ASSERT_NE(manager.GetGroup(SoundManager::FriendAdd).holdTimer, 0) << "the play ends in a hold";
    ASSERT_NE(manager.GetGroup(SoundManager::MonsterAttack).recent[0], -1) << "the play leaves its picks";
    const Course second = startAndPlay();
    EXPECT_EQ(second.presetNames, first.presetNames);
    EXPECT_EQ(second.presetSamples, first.presetSamples) << "the presets are read once";
    EXPECT_EQ(second.heard, first.heard);
    EXPECT_EQ(second.nextDraw, first.nextDraw) << "the random stream was drawn another number of times";
}

class SoundManagerDeathTest : public SoundManagerTest {};

TEST_F(SoundManagerDeathTest, MalformedPresetLinesAndBadGroupsAreFatal)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"preset A\n   \n", "invalid expression at line \"   \"\n File: Data\\\\Sound\\\\Presets.txt, line 2"},
        {"hit a.wav\n", "preset not defined at line \"hit a.wav\""},
        {"preset\n", "invalid expression at line \"preset\""},
        {"preset A\nhit a.wav extra\n", "invalid expression at line \"hit a.wav extra\""},
        {"preset\tA\n", "invalid expression at line \"preset\tA\""},
        {",preset A\n", "invalid expression at line \",preset A\""},
        // A line too long to quote whole is shown by its start.
        {"preset A\npreset B C" + std::string(20000, 'c') + "\n",
         "invalid expression at line \"preset B Cccc.*\\.\\.\\.\"\n File: Data\\\\Sound\\\\Presets.txt, line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        folder.Write("Data/Sound/Presets.txt", c.text);
        EXPECT_DEATH(manager.LoadPresets(), c.message);
    }
    EXPECT_DEATH(manager.PlayGroup(6, 1, 0), "invalid sound group index: 6");
    EXPECT_DEATH(manager.GetGroup(-1), "invalid sound group index: -1");
}

} // namespace
