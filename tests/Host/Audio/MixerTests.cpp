/*
 * Drives the mixer from outside: sounds are written as real files or served from memory, started
 * as voices, and rendered into stereo float buffers whose samples are compared with computed
 * values. The fixture's helpers make that path short, and test signals are chosen so that a
 * sample's value shows which source frame it came from or what gain it got. Ends of voices are
 * queued while rendering and read back through Update, so tests render first and drain the queue
 * afterwards. The later tests replace the file callbacks and memory hooks to count opens, closes
 * and blocks and to note the threads they happen on. Work done by the stream worker or the audio
 * device is waited for by polling with a time limit.
 */
#include "Host/Audio/Mixer.h"

#include "Support/AudioFiles.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using namespace Host::Audio;

namespace {

// About three steps of 16-bit audio, one step being 1/32768 or 0.00003. It suits checks of gain;
// checks of position use a much tighter bound.
constexpr float kTolerance = 1e-4f;
// The factor from a 16-bit sample to the mixer's float output: 16384 becomes 0.5. Ramp frame 99
// comes out as 99/32768, and neighbouring frames differ by 3e-5, so a bound of 1e-7 catches a
// position that is off by a single frame.
constexpr float kScale = 1.0f / 32768.0f;

// A mono 48 kHz ramp: sample i is i (so a sample's value tells its position), and a stereo
// constant sound. Both are exact after mixing.
class MixerTest : public ::testing::Test {
protected:
    // Sixteen voices. The stealing test fills exactly this many, and the test with voice index 99
    // needs that index to lie outside them.
    MixerTest() : mixer(16) {}

    // Writes the samples as a WAV file and opens it through the mixer's normal file path. A
    // failure is recorded but does not stop the test, and the caller then gets whatever
    // CreateSound left in the pointer. The name is the file's name in the folder, so sounds that
    // differ need different names.
    std::shared_ptr<Sound> Load(const std::string& name, int rate, int channels, const std::vector<int16_t>& samples,
                                bool stream = false)
    {
        std::shared_ptr<Sound> sound;
        EXPECT_EQ(mixer.CreateSound(folder.Write(name, TestAudio::WavBytes(rate, channels, samples)), stream, sound), Result::Ok);
        return sound;
    }
    // The frame count, rate and stream flag go into the file name, so different ramps do not
    // overwrite each other. Values wrap above frame 32767, so the long ramps serve only where
    // sample values are not checked.
    std::shared_ptr<Sound> Ramp(int frames, int rate = Mixer::kRate, bool stream = false)
    {
        return Load("ramp" + std::to_string(frames) + "-" + std::to_string(rate) + (stream ? "s" : "") + ".wav", rate, 1,
                    TestAudio::MonoSamples(frames, [](int i) { return static_cast<int16_t>(i); }), stream);
    }
    // Interleaves one left and one right sample per frame. The default of 4800 frames is 100 ms,
    // so a test that checks the level must render no more than that.
    std::shared_ptr<Sound> Constant(int16_t left, int16_t right, int frames = 4800)
    {
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; ++i)
            samples.insert(samples.end(), {left, right});
        return Load("dc" + std::to_string(left) + "_" + std::to_string(right) + ".wav", Mixer::kRate, 2, samples);
    }
    // Starts and unpauses in two steps, since starting a voice does not by itself let it be heard.
    // Tests that need a voice to stay paused, or that expect Start to fail, call Start themselves.
    Voice Play(const std::shared_ptr<Sound>& sound, int priority = Mixer::kDefaultPriority)
    {
        Voice voice;
        EXPECT_EQ(mixer.Start(sound, voice, priority), Result::Ok);
        EXPECT_EQ(mixer.SetPaused(voice, false), Result::Ok);
        return voice;
    }
    // The buffer is filled with 7, which clamped output can never reach, so a sample that the
    // mixer forgot to write fails the comparison instead of passing as silence. Frame i has its
    // left sample at 2 * i and its right one at 2 * i + 1.
    std::vector<float> Render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2, 7.0f);
        mixer.Render(out.data(), frames);
        return out;
    }
    // Drains the queue of ended voices, in the order Update reports them. Calling it changes
    // state: a second call returns only voices that ended in between.
    std::vector<Voice> Ended()
    {
        std::vector<Voice> ended;
        mixer.Update([&](Voice v) { ended.push_back(v); });
        return ended;
    }

    // Must stay declared before the mixer. Members are destroyed in reverse order, so the mixer
    // and any stream it still has open go before the folder that holds their files.
    TestAudio::TempFolder folder;
    Mixer mixer;
};

// Pan only turns down the side it moves away from and leaves the other at the voice's volume. With
// volume 0.8 and pan 0.5, the left gives 0.5 * 0.8 * (1 - 0.5) = 0.2, and the right gives -0.25 *
// 0.8 = -0.2.
TEST_F(MixerTest, VolumeAndBalancePanScaleEachSide)
{
    // The sides differ in size and sign, so swapped or mixed channels cannot pass.
    auto sound = Constant(16384, -8192); // 0.5 left, -0.25 right
    struct Case { float volume, pan, left, right; };
    const Case cases[] = {
        {1.0f, 0.0f, 0.5f, -0.25f},   {0.5f, 0.0f, 0.25f, -0.125f}, {1.0f, -1.0f, 0.5f, 0.0f},
        {1.0f, 1.0f, 0.0f, -0.25f},   {0.8f, 0.5f, 0.2f, -0.2f},    {0.8f, -0.25f, 0.4f, -0.15f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const Voice voice = Play(sound);
        ASSERT_EQ(mixer.SetVolume(voice, c.volume), Result::Ok);
        ASSERT_EQ(mixer.SetPan(voice, c.pan), Result::Ok);
        // The check starts at frame 0, so the volume and pan set just before must apply at once,
        // without a fade from the earlier values.
        const auto out = Render(600);
        for (int i = 0; i < 600; ++i) {
            ASSERT_NEAR(out[2 * i], c.left, kTolerance) << "volume " << c.volume << " pan " << c.pan << " frame " << i;
            ASSERT_NEAR(out[2 * i + 1], c.right, kTolerance) << "volume " << c.volume << " pan " << c.pan << " frame " << i;
        }
        // Without this the next case would be added on top of this voice, which still has most of
        // its 4800 frames to play.
        ASSERT_EQ(mixer.Stop(voice), Result::Ok);
    }
}

TEST_F(MixerTest, VoicesAddUpAndOutputIsClamped)
{
    auto sound = Constant(16384, 16384);
    Play(sound);
    Play(sound);
    EXPECT_NEAR(Render(1)[0], 1.0f, kTolerance);
    Play(sound);
    const auto out = Render(4);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[7], 1.0f);
}

// The first argument of AttachGroup is the child and the second its parent, which gives top,
// middle, leaf from the root down. A voice is scaled by its own volume and by each group from its
// own up to the root.
TEST_F(MixerTest, GroupVolumesMultiplyDownTheTree)
{
    auto sound = Constant(16384, 16384);
    const int top = mixer.NewGroup(), middle = mixer.NewGroup(), leaf = mixer.NewGroup();
    ASSERT_EQ(mixer.AttachGroup(middle, top), Result::Ok);
    ASSERT_EQ(mixer.AttachGroup(leaf, middle), Result::Ok);
    // Top is already an ancestor of leaf, so this would close a ring and the walk up to the root
    // would never end. The refused call must also leave the tree as it was, or the volumes below
    // would not add up.
    EXPECT_EQ(mixer.AttachGroup(top, leaf), Result::InvalidParam) << "a cycle";
    mixer.SetGroupVolume(top, 0.5f);
    mixer.SetGroupVolume(middle, 0.5f);
    mixer.SetGroupVolume(leaf, 0.8f);
    // The two voices join at different depths: the one in the middle group must not be touched by
    // the leaf's 0.8.
    const Voice inLeaf = Play(sound), inMiddle = Play(sound);
    mixer.SetVolume(inLeaf, 0.5f);
    ASSERT_EQ(mixer.SetGroup(inLeaf, leaf), Result::Ok);
    ASSERT_EQ(mixer.SetGroup(inMiddle, middle), Result::Ok);
    // 0.5 * (0.5 * 0.5 * 0.8 * 0.5) + 0.5 * (0.5 * 0.5)
    const float expected = 0.5f * 0.1f + 0.5f * 0.25f;
    const auto out = Render(100);
    for (float sample : out)
        ASSERT_NEAR(sample, expected, kTolerance);
    // The getter returns the group's own setting, 0.8, and not the product along the path, which
    // would be 0.5 * 0.5 * 0.8 = 0.2.
    float volume = 0;
    ASSERT_EQ(mixer.GetGroupVolume(leaf, volume), Result::Ok);
    EXPECT_FLOAT_EQ(volume, 0.8f);
}

// Plays 100 frames, then pauses in three ways in turn: the voice, its own group, and the group
// above. Each time 300 frames are rendered, which must be silent and must not move the voice.
TEST_F(MixerTest, PauseOfVoiceOrAnyAncestorHoldsThePosition)
{
    auto ramp = Ramp(4000);
    const int top = mixer.NewGroup(), leaf = mixer.NewGroup();
    mixer.AttachGroup(leaf, top);
    const Voice voice = Play(ramp);
    mixer.SetGroup(voice, leaf);

    auto out = Render(100);
    EXPECT_NEAR(out[2 * 99], 99 * kScale, 1e-7);
    for (const auto& pause : std::vector<std::function<void(bool)>>{
             [&](bool p) { mixer.SetPaused(voice, p); },
             [&](bool p) { mixer.SetGroupPaused(leaf, p); },
             [&](bool p) { mixer.SetGroupPaused(top, p); },
         }) {
        // Milliseconds are coarse here, 48 frames each. The exact proof comes after the loop,
        // where the next sample must be ramp frame 100: a voice that moved during one pause would
        // be 300 frames further on.
        uint32_t before = 0;
        mixer.GetPositionMs(voice, before);
        pause(true);
        out = Render(300);
        for (float sample : out)
            ASSERT_EQ(sample, 0.0f);
        uint32_t during = 0;
        mixer.GetPositionMs(voice, during);
        EXPECT_EQ(during, before);
        pause(false);
    }
    out = Render(2);
    EXPECT_NEAR(out[0], 100 * kScale, 1e-7) << "resumes at the next sample";
    EXPECT_NEAR(out[2], 101 * kScale, 1e-7);
}

// A loop count is the number of extra passes: 0 plays once, 3 plays four times. The 50 frames
// rendered beyond the last pass show that silence follows at once, and the end is queued only
// after the final pass, not at the seams.
TEST_F(MixerTest, LoopCountsPlayExtraPassesAndNotifyTheEndOnce)
{
    auto ramp = Ramp(100);
    for (int loops : {0, 1, 3}) {
        const Voice voice = Play(ramp);
        ASSERT_EQ(mixer.SetLoops(voice, loops), Result::Ok);
        const int passes = loops + 1;
        const auto out = Render(100 * passes + 50);
        for (int i = 0; i < 100 * passes; ++i)
            ASSERT_NEAR(out[2 * i], (i % 100) * kScale, 1e-7) << "loops " << loops << " frame " << i;
        for (int i = 100 * passes; i < 100 * passes + 50; ++i)
            ASSERT_EQ(out[2 * i], 0.0f);
        EXPECT_EQ(Ended(), std::vector<Voice>{voice}) << "loops " << loops;
        EXPECT_EQ(Ended(), std::vector<Voice>{}) << "delivered once";
    }
    // A count of -1 never runs out. After 10050 frames of a 100-frame ramp, the last sample
    // rendered is frame 10049, and 10049 % 100 is 49.
    const Voice endless = Play(ramp);
    mixer.SetLoops(endless, -1);
    const auto out = Render(10050);
    EXPECT_NEAR(out[2 * 10049], 49 * kScale, 1e-7);
    EXPECT_TRUE(Ended().empty());
    bool playing = false;
    EXPECT_EQ(mixer.IsPlaying(endless, playing), Result::Ok);
    EXPECT_TRUE(playing);
}

// At 48 kHz a millisecond is 48 frames, so seeking to 10 ms lands on frame 480. Rendering 1 and
// then 479 frames moves on to frame 960, which reads back as 20 ms.
TEST_F(MixerTest, PositionInMilliseconds)
{
    auto ramp = Ramp(4800); // 100 ms
    const Voice voice = Play(ramp);
    ASSERT_EQ(mixer.SetPositionMs(voice, 10), Result::Ok);
    auto out = Render(1);
    EXPECT_NEAR(out[0], 480 * kScale, 1e-7);
    Render(479);
    uint32_t ms = 0;
    ASSERT_EQ(mixer.GetPositionMs(voice, ms), Result::Ok);
    EXPECT_EQ(ms, 20u);
    // The sound is exactly 100 ms long, so 100 is one past its last frame and is refused, while 99
    // is the last whole millisecond accepted.
    EXPECT_EQ(mixer.SetPositionMs(voice, 100), Result::InvalidParam) << "past the end";
    EXPECT_EQ(mixer.SetPositionMs(voice, 99), Result::Ok);
    // From 99 ms, or frame 4752, exactly 48 frames are left. The voice must count as ended in the
    // render that uses up its last frame, not in the one after.
    Render(48);
    EXPECT_EQ(Ended(), std::vector<Voice>{voice});
}

// Each sound lasts 100 ms, so 2400 frames at 24 kHz and 9600 at 96 kHz must both fill 4800 output
// frames and then stop. The level is not checked in the first and last 100 frames, which leaves
// room for resampling at the edges.
TEST_F(MixerTest, OtherRatesLastTheirDurationAndKeepTheirLevel)
{
    // A constant at 24 kHz and at 96 kHz: half and twice as many frames as 48 kHz output frames.
    for (int rate : {24000, 96000}) {
        auto sound = Load("dc" + std::to_string(rate) + ".wav", rate, 1, std::vector<int16_t>(static_cast<size_t>(rate / 10), 8192));
        const Voice voice = Play(sound);
        const auto out = Render(4800 + 100);
        for (int i = 100; i < 4700; ++i)
            ASSERT_NEAR(out[2 * i], 0.25f, 1e-6) << rate << " Hz, frame " << i;
        for (int i = 4800; i < 4900; ++i)
            ASSERT_EQ(out[2 * i], 0.0f) << rate << " Hz, frame " << i;
        EXPECT_EQ(Ended(), std::vector<Voice>{voice}) << rate << " Hz";
    }
}

// A handle is an index plus a generation. Once a voice has ended, was stopped or was stolen, its
// index may serve another voice, so the generation is what keeps an old handle from steering the
// new one.
TEST_F(MixerTest, StoppedEndedAndStolenHandlesAreRefused)
{
    auto ramp = Ramp(100);
    const Voice ended = Play(ramp);
    // Plays past the end without calling Update, so the index becomes free for reuse while its end
    // notice still waits in the queue. That notice must later carry the old generation.
    Render(200);
    const Voice stopped = Play(ramp);
    ASSERT_EQ(mixer.Stop(stopped), Result::Ok);
    const Voice reused = Play(ramp);
    EXPECT_EQ(reused.index, ended.index) << "the lowest free index is reused";
    EXPECT_NE(reused.generation, ended.generation);
    for (Voice stale : {ended, stopped}) {
        EXPECT_EQ(mixer.SetVolume(stale, 0.5f), Result::InvalidHandle);
        EXPECT_EQ(mixer.SetPaused(stale, true), Result::InvalidHandle);
        EXPECT_EQ(mixer.Stop(stale), Result::InvalidHandle);
        EXPECT_EQ(mixer.SetPositionMs(stale, 0), Result::InvalidHandle);
        bool playing = true;
        // IsPlaying differs from the other calls: a stale handle is an ordinary question with the
        // answer no, not an error. Starting from true shows that the answer was really written.
        EXPECT_EQ(mixer.IsPlaying(stale, playing), Result::Ok);
        EXPECT_FALSE(playing);
    }
    EXPECT_EQ(Ended(), std::vector<Voice>{ended}) << "stopped voices are not reported as ended";
    EXPECT_EQ(mixer.SetVolume(Voice{99, 0}, 1.0f), Result::InvalidHandle);
}

// A lower number means more important. When no voice is free, the victim is the one with the
// highest number, the oldest among equals, provided its number is at least that of the new sound.
// Nothing is rendered here, so no voice can end by itself and a notice in the queue could only
// come from stealing.
TEST_F(MixerTest, AFullMixerStealsTheLeastImportantOldestVoice)
{
    auto ramp = Ramp(48000);
    std::vector<Voice> voices;
    for (int i = 0; i < 16; ++i)
        voices.push_back(Play(ramp, 100));
    // Voices 5 and 9 become the least important and voice 2 the most important, with the rest in
    // between at 100. Setting a priority does not make a voice newer: 5 is still older than 9.
    mixer.SetPriority(voices[5], 200);
    mixer.SetPriority(voices[9], 200);
    mixer.SetPriority(voices[2], 10);

    Voice voice;
    ASSERT_EQ(mixer.Start(ramp, voice, 150), Result::Ok);
    EXPECT_EQ(voice.index, 5) << "least important, older of the two";
    EXPECT_EQ(mixer.SetVolume(voices[5], 1.0f), Result::InvalidHandle);
    // An equal priority is enough to steal: the new sound at 200 takes the place of voice 9, the
    // only one left at 200.
    ASSERT_EQ(mixer.Start(ramp, voice, 200), Result::Ok);
    EXPECT_EQ(voice.index, 9);
    // Now: index 5 at 150, index 9 at 200 (newest), 2 at 10, the rest at 100.
    ASSERT_EQ(mixer.Start(ramp, voice, 201), Result::NoFreeVoice) << "nothing is as unimportant";
    ASSERT_EQ(mixer.Start(ramp, voice, 200), Result::Ok);
    EXPECT_EQ(voice.index, 9);
    ASSERT_EQ(mixer.Start(ramp, voice, 150), Result::Ok);
    EXPECT_EQ(voice.index, 9) << "the newer voice at 200 is still the least important";
    ASSERT_EQ(mixer.Start(ramp, voice, 150), Result::Ok);
    EXPECT_EQ(voice.index, 5) << "among equals at 150 the oldest goes";
    ASSERT_EQ(mixer.Start(ramp, voice, 100), Result::Ok);
    EXPECT_EQ(voice.index, 9) << "150 at 9 is older now";
    for (int i = 0; i < 16; ++i)
        mixer.SetPriority(Voice{i, 0}, 0); // stale generations for the stolen ones; others take 0
    bool playing = false;
    mixer.IsPlaying(voices[2], playing);
    EXPECT_TRUE(playing) << "the most important voice was never stolen";
    EXPECT_TRUE(Ended().empty()) << "stolen voices are not reported as ended";
}

// Voice a has ten frames and gets two renders of five, so it ends just as b reaches its middle.
// Only a may be reported then, and b only after it has played out.
TEST_F(MixerTest, EndNotificationsWaitForUpdate)
{
    auto ramp = Ramp(10);
    const Voice a = Play(ramp);
    Render(5);
    const Voice b = Play(ramp);
    Render(5);
    EXPECT_EQ(Ended(), std::vector<Voice>{a});
    Render(100);
    EXPECT_EQ(Ended(), std::vector<Voice>{b});
}

// ---- files and decoding

std::vector<float> Left(const std::vector<float>& stereo)
{
    // A mono source sounds the same on both sides with the pan in the middle, so the left side is
    // enough for looking at the waveform.
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

// Counts steps from below zero to zero or above, which a sine makes once per period. Zero counts
// as already up, so a run of silence adds nothing. The range must satisfy from < to <=
// samples.size().
int ZeroCrossingsUp(const std::vector<float>& samples, size_t from, size_t to)
{
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += samples[i - 1] < 0.0f && samples[i] >= 0.0f;
    return crossings;
}

// Runs the same checks on a loaded and a streamed sound. Level and frequency get some slack
// because Vorbis is lossy, but the length is exact in frames.
TEST_F(MixerTest, OggSineDecodesToItsFrequencyAndLength)
{
    const std::string path = folder.Write("sine.ogg", TestAudio::OggSineBytes(44100, 1, 441.0, 1.0, 0.5f));
    for (bool stream : {false, true}) {
        std::shared_ptr<Sound> sound;
        ASSERT_EQ(mixer.CreateSound(path, stream, sound), Result::Ok);
        EXPECT_EQ(sound->Rate(), 44100);
        EXPECT_EQ(sound->Frames(), 44100);
        EXPECT_EQ(sound->IsStream(), stream);
        const Voice voice = Play(sound);
        // The extra 100 frames let the test see the first output frame after the end, frame 48000,
        // and let the end be queued. The count below covers half a second, which is 220.5 periods,
        // so 220 with a margin of one.
        const auto out = Left(Render(48100));
        // One second of 441 Hz: 441 periods; count over the middle to skip the codec's start-up.
        EXPECT_NEAR(ZeroCrossingsUp(out, 4800, 4800 + 48000 / 2), 441 / 2, 1);
        float peak = 0;
        for (size_t i = 4800; i < 43200; ++i)
            peak = std::max(peak, std::abs(out[i]));
        EXPECT_NEAR(peak, 0.5f, 0.03f);
        EXPECT_EQ(out[48000], 0.0f) << "44100 frames at 44.1 kHz last 48000 output frames";
        EXPECT_EQ(Ended(), std::vector<Voice>{voice});
    }
}

// Plays one scenario with both kinds of sound and compares the output sample by sample. The file
// lasts 0.5 s, or 24000 output frames, so the first voice crosses a seam and jumps back while the
// second ends by itself.
TEST_F(MixerTest, StreamsPlayExactlyWhatLoadedSoundsPlay)
{
    const std::string path = folder.Write("tone.ogg", TestAudio::OggSineBytes(44100, 2, 300.0, 0.5, 0.4f));
    std::shared_ptr<Sound> loaded, stream;
    ASSERT_EQ(mixer.CreateSound(path, false, loaded), Result::Ok);
    ASSERT_EQ(mixer.CreateSound(path, true, stream), Result::Ok);
    // Looping twice, a seek, two plays of the same stream at once: each play has its own decoder.
    auto render = [&](const std::shared_ptr<Sound>& sound) {
        Voice first = Play(sound), second = Play(sound);
        mixer.SetLoops(first, 2);
        // Starting at 250 of 500 ms leaves 12000 output frames, so this voice ends halfway through
        // the first render while the other goes on.
        mixer.SetPositionMs(second, 250);
        mixer.SetPan(second, 0.5f);
        auto out = Render(24000);
        mixer.SetPositionMs(first, 100);
        auto more = Render(60000);
        out.insert(out.end(), more.begin(), more.end());
        // The results are ignored on purpose: the second voice has long ended, so stopping it is
        // refused. The queue is then emptied so that the next run starts clean.
        mixer.Stop(first);
        mixer.Stop(second);
        Ended();
        return out;
    };
    const auto expected = render(loaded);
    const auto actual = render(stream);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-6) << "sample " << i;
}

// A voice turned down to nothing (by its volume or its group's) is not mixed, but it moves on as
// if it were heard, across a loop seam too: turned up again, it plays exactly what a voice heard
// all along plays, and ends with it.
TEST_F(MixerTest, AVoiceTurnedDownKeepsItsPlace)
{
    const std::string path = folder.Write("tone.ogg", TestAudio::OggSineBytes(44100, 2, 300.0, 0.5, 0.4f));
    for (bool stream : {false, true}) {
        std::vector<float> heard;
        // The audible run must come first, because it fills the reference that the muted run is
        // compared with. Each run has its own mixer, so nothing carries over between them.
        for (bool muted : {false, true}) {
            Mixer other(4);
            std::shared_ptr<Sound> sound;
            ASSERT_EQ(other.CreateSound(path, stream, sound), Result::Ok);
            Voice voice;
            ASSERT_EQ(other.Start(sound, voice), Result::Ok);
            const int group = other.NewGroup();
            other.SetGroup(voice, group);
            other.SetLoops(voice, 1); // two passes of 24000 output frames
            other.SetPaused(voice, false);
            std::vector<float> out(2 * 15000);
            other.SetVolume(voice, muted ? 0.0f : 1.0f);
            other.Render(out.data(), 15000);
            if (muted) {
                ASSERT_EQ(std::count(out.begin(), out.end(), 0.0f), static_cast<std::ptrdiff_t>(out.size())) << stream;
            }
            other.SetVolume(voice, 1.0f);
            // The first half is silenced through the voice's volume and the second through its
            // group, so both ways are covered. The second half runs from frame 15000 to 30000 and
            // crosses the seam at 24000 while silent.
            other.SetGroupVolume(group, muted ? 0.0f : 1.0f);
            other.Render(out.data(), 15000); // past the seam
            other.SetGroupVolume(group, 1.0f);
            uint32_t ms = 0;
            EXPECT_EQ(other.GetPositionMs(voice, ms), Result::Ok);
            EXPECT_EQ(ms, 125u) << "30000 frames played: one pass of 500 ms and 125 ms of the next";
            out.assign(2 * 20000, 0.0f);
            // Of these 20000 frames, 18000 are left to play up to frame 48000, and the last 2000
            // are silence. Comparing them all also compares the exact frame of the end.
            other.Render(out.data(), 20000);
            bool playing = true;
            other.IsPlaying(voice, playing);
            EXPECT_FALSE(playing) << "ended at 48000 frames, muted or not";
            if (!muted)
                heard = out;
            else
                EXPECT_EQ(out, heard) << (stream ? "streamed" : "loaded");
        }
    }
}

// Builds small mono files in each sample format by hand and compares the 16-bit samples the mixer
// keeps.
TEST_F(MixerTest, WavSampleFormatsConvertToSixteenBits)
{
    auto wav = [](int format, int bits, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
        const bool extensible = format == 0xFFFE;
        const uint32_t fmtSize = extensible ? 40 : 16;
        // The RIFF size counts everything after itself: 4 bytes for WAVE, the fmt chunk with its
        // 8-byte head, and the data chunk with its own. Four bytes of 8-bit audio give 4 + 8 + 16
        // + 8 + 4 = 40.
        TestAudio::PutLe(out, 4 + 8 + fmtSize + 8 + static_cast<uint32_t>(data.size()), 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        TestAudio::PutLe(out, fmtSize, 4);
        TestAudio::PutLe(out, static_cast<uint32_t>(format), 2);
        TestAudio::PutLe(out, 1, 2);
        TestAudio::PutLe(out, 48000, 4);
        TestAudio::PutLe(out, 48000u * bits / 8, 4);
        TestAudio::PutLe(out, static_cast<uint32_t>(bits / 8), 2);
        TestAudio::PutLe(out, static_cast<uint32_t>(bits), 2);
        // The extensible header adds 24 bytes to the plain 16: a 2-byte length of 22, then 2 bytes
        // of valid bits, 4 of channel mask, and a 16-byte format id. Only the first two bytes of
        // that id are filled with the real format.
        if (extensible) {
            TestAudio::PutLe(out, 22, 2);
            TestAudio::PutLe(out, static_cast<uint32_t>(bits), 2);
            TestAudio::PutLe(out, 4, 4);
            TestAudio::PutLe(out, 1, 2); // plain PCM
            out.insert(out.end(), 14, 0);
        }
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        TestAudio::PutLe(out, static_cast<uint32_t>(data.size()), 4);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> out;
        for (float v : values) {
            uint32_t bits;
            // Copies the bit pattern of the float, so that its bytes can be written in
            // little-endian order like any integer.
            std::memcpy(&bits, &v, 4);
            TestAudio::PutLe(out, bits, 4);
        }
        return out;
    };
    struct Case { const char* name; std::vector<uint8_t> bytes; std::vector<int16_t> expected; };
    // Unsigned bytes are centred on 128 and multiplied by 256, so 255 gives 127 * 256 = 32512.
    // Wider integers keep their top 16 bits without rounding: 0x1234FF becomes 0x1234. Floats are
    // multiplied by 32767, rounded and clamped: 0.5 gives 16383.5 and so 16384, -1 gives -32767,
    // and 2 stops at 32767.
    const Case cases[] = {
        {"u8.wav", wav(1, 8, {0, 128, 255, 192}), {-32768, 0, 32512, 16384}},
        {"s24.wav", wav(1, 24, {0x00, 0x00, 0x80, 0xFF, 0x34, 0x12, 0xFF, 0xFF, 0xFF}), {-32768, 0x1234, -1}},
        {"s32.wav", wav(1, 32, {0, 0, 0, 0x40, 0xFF, 0xFF, 0x00, 0x80}), {0x4000, -32768}},
        {"f32.wav", wav(3, 32, floats({0.5f, -1.0f, 2.0f, -0.25f})), {16384, -32767, 32767, -8192}},
        {"ext16.wav", wav(0xFFFE, 16, {0x01, 0x00, 0xFF, 0x7F}), {1, 32767}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<Sound> sound;
        ASSERT_EQ(mixer.CreateSound(folder.Write(c.name, c.bytes), false, sound), Result::Ok) << c.name;
        ASSERT_EQ(sound->Frames(), static_cast<int64_t>(c.expected.size())) << c.name;
        EXPECT_EQ(std::vector<int16_t>(sound->Samples(), sound->Samples() + c.expected.size()), c.expected) << c.name;
    }
}

// The decoder rounds libvorbis's float output to 16 bits itself; the samples must be the very
// ones libvorbisfile's own 16-bit reading gives, clipped ones included.
TEST_F(MixerTest, OggSamplesAreVorbisfilesSixteenBitSamples)
{
    // The two cases at 1.4 overshoot full scale, so the clamping to 16 bits is compared as well as
    // the rounding.
    struct Case { int rate, channels; float amplitude; };
    for (const Case c : {Case{44100, 2, 0.4f}, Case{22050, 1, 0.4f}, Case{48000, 2, 1.4f}, Case{32000, 1, 1.4f}}) {
        const std::string name = "ogg" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".ogg";
        const std::string path = folder.Write(name, TestAudio::OggSineBytes(c.rate, c.channels, 1000.0, 0.7, c.amplitude));
        std::vector<int16_t> expected;
        OggVorbis_File file;
        ASSERT_EQ(ov_fopen(path.c_str(), &file), 0) << name;
        char buffer[4000]; // not a whole number of frames of most reads, so some come back short
        int section = 0;
        // Asks for little-endian, 2-byte, signed samples. The return value is a number of bytes
        // over all channels, zero at the end of the file and negative on an error, so half of it
        // is the number of samples to take.
        for (long got; (got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) != 0;) {
            ASSERT_GT(got, 0) << name;
            const auto* samples = reinterpret_cast<const int16_t*>(buffer);
            expected.insert(expected.end(), samples, samples + got / 2);
        }
        ov_clear(&file);
        // Makes sure that the reference really reaches both limits; otherwise the comparison would
        // say nothing about clipping.
        if (c.amplitude > 1.0f) {
            ASSERT_NE(std::find(expected.begin(), expected.end(), int16_t{32767}), expected.end()) << name << " clips";
            ASSERT_NE(std::find(expected.begin(), expected.end(), int16_t{-32768}), expected.end()) << name << " clips";
        }

        std::shared_ptr<Sound> sound;
        ASSERT_EQ(mixer.CreateSound(path, false, sound), Result::Ok) << name;
        ASSERT_EQ(static_cast<size_t>(sound->Frames() * c.channels), expected.size()) << name;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(sound->Samples()[i], expected[i]) << name << ", sample " << i;
    }
}

// Each file is tried loaded and streamed: a stream must be refused at creation too, not only when
// it is played. A refusal leaves the pointer null and gives back whatever memory was used on the
// way.
TEST_F(MixerTest, MissingAndBrokenFilesAreRefused)
{
    std::vector<uint8_t> corruptOgg = TestAudio::OggSineBytes(44100, 1, 440, 0.2);
    // The first 40 bytes stay whole, so the file still starts like an Ogg file and is refused for
    // what follows, not for a missing signature.
    for (size_t i = 40; i < corruptOgg.size(); ++i)
        corruptOgg[i] ^= 0x5A;
    auto wav = TestAudio::WavBytes(48000, 1, std::vector<int16_t>(100, 1));
    // A plain header has 12 bytes of RIFF and 24 of the fmt chunk, so 36 bytes end just before the
    // data chunk.
    auto noData = std::vector<uint8_t>(wav.begin(), wav.begin() + 36);
    auto sixChannels = wav;
    // Byte 22 is the low byte of the channel count.
    sixChannels[22] = 6;
    struct Case { std::string name; std::vector<uint8_t> bytes; Result expected; };
    const Case cases[] = {
        {"corrupt.ogg", corruptOgg, Result::Format},
        {"text.ogg", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, Result::Format},
        {"empty.wav", {}, Result::Format},
        {"nodata.wav", noData, Result::Format},
        {"six.wav", sixChannels, Result::Format},
    };
    for (const Case& c : cases) {
        for (bool stream : {false, true}) {
            std::shared_ptr<Sound> sound;
            EXPECT_EQ(mixer.CreateSound(folder.Write(c.name, c.bytes), stream, sound), c.expected) << c.name;
            EXPECT_EQ(sound, nullptr);
        }
    }
    std::shared_ptr<Sound> sound;
    EXPECT_EQ(mixer.CreateSound(folder.Path("missing.ogg"), false, sound), Result::FileNotFound);
    EXPECT_EQ(mixer.BytesInUse(), 0u);
}

// Releasing a sound and freeing its samples are two steps. ReleaseSound stops the voices that play
// it, but the 48000 frames of 2 bytes stay counted until the last shared pointer goes.
TEST_F(MixerTest, ReleasingAPlayingSoundStopsItAndFreesItsDataWithTheLastReference)
{
    auto ramp = Ramp(48000);
    EXPECT_EQ(mixer.BytesInUse(), 48000u * 2);
    const Voice voice = Play(ramp);
    Render(100);
    mixer.ReleaseSound(ramp);
    EXPECT_EQ(mixer.SetVolume(voice, 1.0f), Result::InvalidHandle);
    for (float sample : Render(100))
        ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(mixer.BytesInUse(), 48000u * 2) << "still referenced here";
    ramp.reset();
    EXPECT_EQ(mixer.BytesInUse(), 0u);
}

// In-memory files, counting how the mixer opens and closes them and noting the threads that
// close them. Reads of the file named `failing` fail from byte `failFrom` on. While the gate is
// shut, reads from threads other than the one that shut it wait for it to open.
struct MemoryFiles {
    // Handles point into this map, and the callbacks read it without the lock. Tests therefore
    // change it only while no file is open and before a stream is started, as from then on the
    // worker may look in it.
    std::map<std::string, std::vector<uint8_t>> files;
    // The files open now; the next counter holds all successful opens so far. Both are atomic so
    // that tests can poll them while the worker runs.
    std::atomic<int> open{0};
    std::atomic<int> opened{0};
    std::string failing;
    uint32_t failFrom = 0;

    // Guards the thread lists and the state of the gate. The single condition serves two kinds of
    // waiter, reads held at the gate and a test waiting for such a read, so it is signalled with
    // notify_all.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::thread::id> closedOn;
    std::vector<std::thread::id> openedOn;
    bool gateShut = false;
    std::thread::id gateOwner;
    int waiting = 0;

    struct Handle { const std::string* name; const std::vector<uint8_t>* bytes; uint32_t position; };

    void ShutGate()
    {
        std::lock_guard guard(lock);
        gateShut = true;
        gateOwner = std::this_thread::get_id();
    }
    void OpenGate()
    {
        std::lock_guard guard(lock);
        gateShut = false;
        changed.notify_all();
    }
    // Returns once some read is held at the gate, even if it arrived before this call. It has no
    // time limit, so the caller must be sure that another thread is going to read.
    void WaitUntilSomeoneWaits()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return waiting > 0; });
    }

    // The callbacks reach this object through the user pointer, so it must stay in place and
    // outlive the mixer. Tests declare it before the mixer for that reason.
    FileCallbacks Callbacks()
    {
        FileCallbacks c;
        c.user = this;
        c.open = [](void* user, const char* name, uint32_t* size, void** handle) {
            auto* self = static_cast<MemoryFiles*>(user);
            auto it = self->files.find(name);
            if (it == self->files.end())
                return Result::FileNotFound;
            *size = static_cast<uint32_t>(it->second.size());
            *handle = new Handle{&it->first, &it->second, 0};
            ++self->open;
            ++self->opened;
            std::lock_guard guard(self->lock);
            self->openedOn.push_back(std::this_thread::get_id());
            return Result::Ok;
        };
        c.close = [](void* user, void* handle) {
            auto* self = static_cast<MemoryFiles*>(user);
            delete static_cast<Handle*>(handle);
            std::lock_guard guard(self->lock);
            self->closedOn.push_back(std::this_thread::get_id());
            // Counted down last, so a test that sees zero open files knows that the handle is gone
            // and the closing thread is noted.
            --self->open;
            return Result::Ok;
        };
        c.read = [](void* user, void* handle, void* buffer, uint32_t size, uint32_t* read) {
            auto* self = static_cast<MemoryFiles*>(user);
            auto* h = static_cast<Handle*>(handle);
            {
                // The lock is held only for the gate. Waiting on the condition lets go of it, so
                // other threads can still open and close files or open the gate meanwhile.
                std::unique_lock guard(self->lock);
                if (self->gateShut && std::this_thread::get_id() != self->gateOwner) {
                    ++self->waiting;
                    self->changed.notify_all();
                    self->changed.wait(guard, [&] { return !self->gateShut; });
                    --self->waiting;
                }
            }
            // The test uses the size asked for, not what is left in the file: the first read that
            // would reach past the limit fails as a whole and delivers nothing.
            if (*h->name == self->failing && h->position + size > self->failFrom) {
                *read = 0;
                return Result::FileBad;
            }
            *read = std::min<uint32_t>(size, static_cast<uint32_t>(h->bytes->size()) - h->position);
            std::memcpy(buffer, h->bytes->data() + h->position, *read);
            h->position += *read;
            // A short read still delivers its bytes along with FileEof. A read that ends exactly
            // at the end of the file is Ok, and the next one gives zero bytes and FileEof.
            return *read < size ? Result::FileEof : Result::Ok;
        };
        c.seek = [](void*, void* handle, uint32_t position) {
            static_cast<Handle*>(handle)->position = position;
            return Result::Ok;
        };
        return c;
    }
};

// Expects four opens: one to check the stream, one to load the click, and one for each of the two
// plays of the stream. Playing the loaded click opens nothing.
TEST(MixerFiles, EveryFileIsReadThroughTheCallbacksAndClosed)
{
    MemoryFiles files;
    files.files["music.ogg"] = TestAudio::OggSineBytes(22050, 2, 200, 0.3);
    files.files["click.wav"] = TestAudio::WavBytes(48000, 1, std::vector<int16_t>(480, 1000));
    {
        Mixer mixer(16, {}, files.Callbacks());
        std::shared_ptr<Sound> music, click;
        ASSERT_EQ(mixer.CreateSound("music.ogg", true, music), Result::Ok);
        ASSERT_EQ(mixer.CreateSound("click.wav", false, click), Result::Ok);
        EXPECT_EQ(files.open, 0) << "a stream is only checked at creation";
        Voice a, b, c;
        ASSERT_EQ(mixer.Start(music, a), Result::Ok);
        ASSERT_EQ(mixer.Start(music, b), Result::Ok);
        ASSERT_EQ(mixer.Start(click, c), Result::Ok);
        mixer.SetPaused(a, false);
        std::vector<float> out(2 * 48000);
        mixer.Render(out.data(), 48000);
        // Waits up to a second, because the decoders are opened by the worker at its own pace.
        // Voice b gets one too, although it stays paused.
        for (int i = 0; i < 500 && files.opened < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(files.opened, 4) << "one decoder per play of a stream";
        {
            std::lock_guard guard(files.lock);
            ASSERT_EQ(files.openedOn.size(), 4u);
            // The first two opens were made by CreateSound on this thread, so only the later ones
            // belong to plays.
            for (size_t i = 2; i < files.openedOn.size(); ++i)
                EXPECT_NE(files.openedOn[i], std::this_thread::get_id()) << "a play's decoder was opened by the thread starting it";
        }
        // The 0.3 s stream of voice a ended during the one-second render and b is stopped here, so
        // both decoders are due to close. Update is not called, so closing must not depend on it.
        mixer.Stop(b);
        for (int i = 0; i < 500 && files.open > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(files.open, 0) << "ended and stopped streams close their files";
        std::shared_ptr<Sound> missing;
        EXPECT_EQ(mixer.CreateSound("nothing.ogg", false, missing), Result::FileNotFound);
    }
    EXPECT_EQ(files.open, 0);
    EXPECT_EQ(files.opened, 4);
}

// The stream worker opens a play's decoder; a play that finds its file gone or changed ends as a
// stream that fails, reported once by Update, silent, with nothing left open.
TEST(MixerFiles, APlayWhoseStreamCannotBeOpenedEndsSilently)
{
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"the file went away", {}},
        {"the file is no longer a sound", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"the file has another rate", TestAudio::OggSineBytes(44100, 2, 200, 0.3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFiles files;
        files.files["music.ogg"] = TestAudio::OggSineBytes(22050, 2, 200, 0.3);
        Mixer mixer(4, {}, files.Callbacks());
        std::shared_ptr<Sound> music;
        ASSERT_EQ(mixer.CreateSound("music.ogg", true, music), Result::Ok);
        // The sound was accepted a moment ago and the file changes before the play starts, so the
        // worker is the one to find out. An empty list of bytes stands for a file that was
        // removed.
        if (c.bytes.empty())
            files.files.clear();
        else
            files.files["music.ogg"] = c.bytes;
        Voice voice;
        ASSERT_EQ(mixer.Start(music, voice), Result::Ok);
        mixer.SetPaused(voice, false);
        // Filled with ones, so the zeros checked below must have been written by the mixer. One
        // render is enough for the voice to end: without a device, rendering waits for the
        // stream's decoder.
        std::vector<float> out(2 * 4800, 1.0f);
        mixer.Render(out.data(), 4800);
        for (float sample : out)
            ASSERT_EQ(sample, 0.0f);
        std::vector<Voice> ended;
        mixer.Update([&](Voice v) { ended.push_back(v); });
        EXPECT_EQ(ended, std::vector<Voice>{voice});
        bool playing = true;
        EXPECT_EQ(mixer.IsPlaying(voice, playing), Result::Ok);
        EXPECT_FALSE(playing);
        for (int i = 0; i < 500 && files.open > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(files.open, 0);
    }
}

TEST(MixerMemory, DataComesFromTheHooksAndIsCounted)
{
    // Static because the hooks receive no user pointer and the lambdas capture nothing.
    static std::atomic<long> live{0};
    MemoryHooks hooks;
    hooks.alloc = [](size_t size) { ++live; return std::malloc(size); };
    // Growing from null is a new block and counts as one; resizing an existing block leaves the
    // count alone.
    hooks.realloc = [](void* block, size_t size) { if (!block) ++live; return std::realloc(block, size); };
    hooks.free = [](void* block) { --live; std::free(block); };
    TestAudio::TempFolder folder;
    const std::string path = folder.Write("s.ogg", TestAudio::OggSineBytes(48000, 1, 300, 0.25));
    {
        Mixer mixer(4, hooks);
        std::shared_ptr<Sound> sound, stream;
        ASSERT_EQ(mixer.CreateSound(path, false, sound), Result::Ok);
        // A quarter of a second at 48 kHz is 12000 mono frames of 2 bytes. The exact figure also
        // shows that no spare room from decoding is kept.
        EXPECT_EQ(mixer.BytesInUse(), 12000u * 2);
        ASSERT_EQ(mixer.CreateSound(path, true, stream), Result::Ok);
        Voice voice;
        ASSERT_EQ(mixer.Start(stream, voice), Result::Ok);
        EXPECT_GT(mixer.BytesInUse(), 12000u * 2) << "the stream's buffer";
        // The two blocks are the loaded samples and the buffer of the started stream. Checking the
        // stream at creation must not leave a block behind.
        EXPECT_EQ(live, 2);
        mixer.Stop(voice);
        sound.reset();
    }
    EXPECT_EQ(live, 0);
}

// Here the device calls for the audio in real time, and this thread only polls Update. The sound
// lasts 50 ms, and the loop gives up after 2 s.
TEST(MixerDevice, PlaysThroughTheDeviceAndReportsTheEnd)
{
    TestAudio::TempFolder folder;
    Mixer mixer(16);
    ASSERT_EQ(mixer.StartDevice(), Result::Ok);
    EXPECT_TRUE(mixer.HasDevice());
    std::shared_ptr<Sound> sound;
    ASSERT_EQ(mixer.CreateSound(folder.Write("blip.wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(2400, 3000))), false, sound),
              Result::Ok);
    Voice voice;
    ASSERT_EQ(mixer.Start(sound, voice), Result::Ok);
    mixer.SetPaused(voice, false);
    std::vector<Voice> ended;
    for (int i = 0; i < 400 && ended.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mixer.Update([&](Voice v) { ended.push_back(v); });
    }
    EXPECT_EQ(ended, std::vector<Voice>{voice});
    mixer.StopDevice();
    EXPECT_FALSE(mixer.HasDevice());
}

// The device's start leaves the interrupt and termination signals as they were: caught by the
// library, they would only queue a quit event that a program without a window never reads.
TEST(MixerDevice, StartingTheDeviceLeavesTheStopSignalsAlone)
{
    // The signals start at their default actions (a shell ignores SIGINT in what it starts in the
    // background) and are put back as they were.
    struct Defaults {
        const int signals[2] = {SIGTERM, SIGINT};
        struct sigaction before[2] {};
        Defaults()
        {
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            // Sets the default action and saves the old one in the same call, so the destructor
            // can put back exactly what was there. The object is declared before the mixer and so
            // restores the signals after the mixer is gone.
            for (int i = 0; i < 2; ++i)
                ::sigaction(signals[i], &defaults, &before[i]);
        }
        ~Defaults()
        {
            for (int i = 0; i < 2; ++i)
                ::sigaction(signals[i], &before[i], nullptr);
        }
    } defaults;
    Mixer mixer(4);
    ASSERT_EQ(mixer.StartDevice(), Result::Ok);
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction after {};
        // A null new action only reads the current one, so the check itself changes nothing.
        ASSERT_EQ(::sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << "signal " << signal;
    }
    mixer.StopDevice();
}

// The worker sleeps between refills while the device plays: a stream longer than its ring must be
// refilled in time, or the voice holds and never reaches its end.
TEST(MixerDevice, AStreamLongerThanItsBufferPlaysToItsEnd)
{
    TestAudio::TempFolder folder;
    Mixer mixer(4);
    ASSERT_EQ(mixer.StartDevice(), Result::Ok);
    std::shared_ptr<Sound> sound;
    // 72000 frames, or 1.5 s at 48 kHz.
    const auto samples = TestAudio::MonoSamples(48000 * 3 / 2, [](int i) { return static_cast<int16_t>(i % 1000); });
    ASSERT_EQ(mixer.CreateSound(folder.Write("long.wav", TestAudio::WavBytes(48000, 1, samples)), true, sound), Result::Ok);
    Voice voice;
    ASSERT_EQ(mixer.Start(sound, voice), Result::Ok);
    mixer.SetPaused(voice, false);
    std::vector<Voice> ended;
    for (int i = 0; i < 1500 && ended.empty(); ++i) { // 15 s, for a loaded machine
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mixer.Update([&](Voice v) { ended.push_back(v); });
    }
    EXPECT_EQ(ended, std::vector<Voice>{voice});
    mixer.StopDevice();
}

// ---- lengths that files claim and what really decodes

// Sets the granule position of an Ogg file's last page (the length the file claims).
void SetLastGranule(std::vector<uint8_t>& bytes, int64_t granule)
{
    size_t last = 0;
    // Steps from page to page. A page has 27 fixed bytes, the last of which counts its segments,
    // then one length byte per segment, then the body. With two segments of 255 and 10 bytes, the
    // header takes 29 bytes, the body 265, and the next page starts 294 bytes on. The data must be
    // a whole, valid Ogg file.
    for (size_t at = 0; at + 27 <= bytes.size();) {
        const size_t header = 27 + bytes[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < bytes[at + 26]; ++i)
            body += bytes[at + 27 + i];
        last = at;
        at += header + body;
    }
    ogg_page page;
    page.header = bytes.data() + last;
    page.header_len = static_cast<long>(27 + bytes[last + 26]);
    page.body = page.header + page.header_len;
    page.body_len = static_cast<long>(bytes.size() - last) - page.header_len;
    // The granule position is the 8 bytes from offset 6, lowest byte first.
    for (int i = 0; i < 8; ++i)
        page.header[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
    // The checksum covers the header too. Without a new one, libogg would drop the page as damaged
    // and the claimed length would never be seen.
    ogg_page_checksum_set(&page);
}

// A claimed length cannot be used to size a buffer. A loaded sound must count what it decodes, and
// a streamed play must notice the end of the data by itself.
TEST_F(MixerTest, AFileClaimingAHugeLengthLoadsAndPlaysWhatReallyDecodes)
{
    // A valid stereo file (of a few pages) whose last page claims about 2^62 frames.
    auto bytes = TestAudio::OggSineBytes(44100, 2, 300.0, 3.0, 0.4f);
    SetLastGranule(bytes, int64_t{1} << 62);
    const std::string path = folder.Write("huge.ogg", bytes);

    std::shared_ptr<Sound> loaded, stream;
    ASSERT_EQ(mixer.CreateSound(path, false, loaded), Result::Ok);
    ASSERT_EQ(mixer.CreateSound(path, true, stream), Result::Ok);
    // Three seconds are 132300 frames. Without a true length to cut it, the padding of the last
    // block may be decoded too, so a little more is allowed.
    EXPECT_GE(loaded->Frames(), 132300);
    EXPECT_LT(loaded->Frames(), 132300 + 4096) << "what decodes, not what the file claims";
    EXPECT_EQ(mixer.BytesInUse(), static_cast<size_t>(loaded->Frames()) * 4);
    EXPECT_GT(stream->Frames(), int64_t{1} << 61) << "a stream keeps the claim; its plays find the real end";

    // Played once and with one loop, both end where the data ends and loop at that seam.
    const auto frames = static_cast<int>((loaded->Frames() * 48000 + 44099) / 44100);
    for (int loops : {0, 1}) {
        auto render = [&](const std::shared_ptr<Sound>& sound) {
            const Voice voice = Play(sound);
            mixer.SetLoops(voice, loops);
            // The extra 1000 frames let the end be queued and show the silence after it.
            auto out = Render(frames * (loops + 1) + 1000);
            EXPECT_EQ(Ended(), std::vector<Voice>{voice}) << "loops " << loops << (sound->IsStream() ? ", streamed" : ", loaded");
            return out;
        };
        const auto expected = render(loaded);
        const auto actual = render(stream);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "loops " << loops << ", sample " << i;
        for (size_t i = 2 * static_cast<size_t>(frames) * (loops + 1); i < expected.size(); ++i)
            ASSERT_EQ(expected[i], 0.0f) << "loops " << loops << ", sample " << i;
    }
}

// A WAV file of `dataBytes` bytes of 16-bit stereo silence, made up as it is read.
struct SilentWav {
    // The whole file is 44 bytes longer, and that sum has to fit in 32 bits.
    uint32_t dataBytes;
    struct Handle { uint32_t position; };

    // Takes the 44-byte header of an empty file and writes two sizes into it: at byte 4 everything
    // after that field, 36 bytes more than the data, and at byte 40 the data itself.
    std::vector<uint8_t> Header() const
    {
        auto bytes = TestAudio::WavBytes(48000, 2, {});
        for (int i = 0; i < 4; ++i) {
            bytes[4 + i] = static_cast<uint8_t>((36 + dataBytes) >> (8 * i));
            bytes[40 + i] = static_cast<uint8_t>(dataBytes >> (8 * i));
        }
        return bytes;
    }
    FileCallbacks Callbacks()
    {
        FileCallbacks c;
        c.user = this;
        c.open = [](void* user, const char*, uint32_t* size, void** handle) {
            *size = 44 + static_cast<SilentWav*>(user)->dataBytes;
            *handle = new Handle{0};
            return Result::Ok;
        };
        c.close = [](void*, void* handle) {
            delete static_cast<Handle*>(handle);
            return Result::Ok;
        };
        // Fills the buffer with silence, then lays the header over the part that falls in the
        // first 44 bytes. A read of 20 bytes at position 40 gets 4 header bytes and 16 zeros. This
        // way a file of any size takes no memory.
        c.read = [](void* user, void* handle, void* buffer, uint32_t size, uint32_t* read) {
            auto* self = static_cast<SilentWav*>(user);
            auto* h = static_cast<Handle*>(handle);
            *read = std::min<uint32_t>(size, 44 + self->dataBytes - h->position);
            std::memset(buffer, 0, *read);
            const auto header = self->Header();
            for (uint32_t i = 0; i < *read && h->position + i < 44; ++i)
                static_cast<uint8_t*>(buffer)[i] = header[h->position + i];
            h->position += *read;
            return *read < size ? Result::FileEof : Result::Ok;
        };
        c.seek = [](void*, void* handle, uint32_t position) {
            static_cast<Handle*>(handle)->position = position;
            return Result::Ok;
        };
        return c;
    }
};

TEST(MixerLimits, ALoadedSoundLongerThanTheLimitIsRefusedAndStreamsInstead)
{
    // One stereo frame of 4 bytes over the limit, the smallest file that must be refused.
    SilentWav wav{static_cast<uint32_t>(Mixer::kMaxLoadedBytes) + 4};
    Mixer mixer(4, {}, wav.Callbacks());
    std::shared_ptr<Sound> sound;
    EXPECT_EQ(mixer.CreateSound("long.wav", false, sound), Result::Memory);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(mixer.BytesInUse(), 0u);
    // A stream does not keep the whole sound in memory, so the limit does not apply to it.
    EXPECT_EQ(mixer.CreateSound("long.wav", true, sound), Result::Ok);

    // A block whose size in bytes would not fit in a size_t is never allocated.
    auto memory = std::make_shared<Memory>(MemoryHooks{});
    // Twice this count is one more than SIZE_MAX, so a plain multiplication would wrap to zero and
    // ask for an empty block.
    Block<int16_t> huge(memory, SIZE_MAX / 2 + 1);
    EXPECT_FALSE(huge);
    Block<int16_t> small(memory, 16);
    ASSERT_TRUE(small);
    // A refused resize keeps the old block and its size. The 32 bytes counted below are its 16
    // samples, so the refused block added nothing.
    EXPECT_FALSE(small.Resize(SIZE_MAX / 2 + 1));
    EXPECT_EQ(small.size(), 16u);
    EXPECT_EQ(memory->BytesInUse(), 32u);
}

// ---- threads: the user's callbacks never run on the rendering thread or under the lock

std::mutex g_freesLock;
// Global because the free hook gets only the block and has nowhere to carry a pointer to a list.
std::vector<std::thread::id> g_frees;

// Lets two voices end on a separate rendering thread, one by playing out and one by a failed read,
// and then checks which threads freed memory and closed files.
TEST(MixerThreads, WhatEndedVoicesLetGoOfIsReleasedOnTheMainThreadOrTheWorker)
{
    MemoryHooks hooks;
    hooks.alloc = [](size_t size) { return std::malloc(size); };
    hooks.realloc = [](void* block, size_t size) { return std::realloc(block, size); };
    hooks.free = [](void* block) {
        std::lock_guard guard(g_freesLock);
        g_frees.push_back(std::this_thread::get_id());
        std::free(block);
    };
    g_frees.clear();
    MemoryFiles files;
    files.files["click.wav"] = TestAudio::WavBytes(48000, 1, std::vector<int16_t>(4800, 1000));
    files.files["broken.wav"] = TestAudio::WavBytes(48000, 2, std::vector<int16_t>(4 * 48000, 500));
    files.failing = "broken.wav";
    // A third of the way into the file, so the stream opens and plays for a while before its reads
    // fail.
    files.failFrom = static_cast<uint32_t>(files.files["broken.wav"].size() / 3);
    std::thread::id renderer;
    {
        Mixer mixer(4, hooks, files.Callbacks());
        std::shared_ptr<Sound> click, broken;
        ASSERT_EQ(mixer.CreateSound("click.wav", false, click), Result::Ok);
        ASSERT_EQ(mixer.CreateSound("broken.wav", true, broken), Result::Ok);
        Voice a, b;
        ASSERT_EQ(mixer.Start(click, a), Result::Ok);
        ASSERT_EQ(mixer.Start(broken, b), Result::Ok);
        mixer.SetPaused(a, false);
        mixer.SetPaused(b, false);
        click.reset(); // the voice holds the last reference to the samples
        broken.reset();

        std::thread render([&] {
            std::vector<float> out(2 * 4800);
            // Forty renders of 4800 frames are 4 s, longer than both the 100 ms click and the 2 s
            // stream, so each voice ends on this thread.
            for (int i = 0; i < 40; ++i)
                mixer.Render(out.data(), 4800);
        });
        // Must be read before the join, after which the thread object no longer has an id.
        renderer = render.get_id();
        render.join();
        std::vector<Voice> ended;
        mixer.Update([&](Voice v) { ended.push_back(v); });
        EXPECT_EQ(ended.size(), 2u) << "the click ended, and the broken stream ended where it failed";
        // Update has taken the ended voices, but the worker may still have to close the stream's
        // file.
        for (int i = 0; i < 500 && files.open > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(files.open, 0);
        EXPECT_EQ(mixer.BytesInUse(), 0u) << "samples and stream buffer are freed";
    }
    // The mixer is gone by now, so the lists also hold what its destruction freed and closed.
    std::lock_guard guard(g_freesLock);
    EXPECT_FALSE(g_frees.empty());
    for (const auto& id : g_frees)
        EXPECT_NE(id, renderer) << "memory freed on the rendering thread";
    for (const auto& id : files.closedOn)
        EXPECT_NE(id, renderer) << "a file closed on the rendering thread";
}

// Holds the worker inside a file read, lets another thread render and so wait for the stream, and
// then checks that control calls from this thread still return.
TEST(MixerThreads, RenderingWithoutADeviceWaitsForStreamsOutsideTheLock)
{
    MemoryFiles files;
    files.files["music.wav"] = TestAudio::WavBytes(44100, 2, std::vector<int16_t>(2 * 44100, 1000));
    Mixer mixer(4, {}, files.Callbacks());
    std::shared_ptr<Sound> music;
    ASSERT_EQ(mixer.CreateSound("music.wav", true, music), Result::Ok);
    files.ShutGate(); // the worker's reads wait; this thread's go on
    Voice voice;
    ASSERT_EQ(mixer.Start(music, voice), Result::Ok);
    mixer.SetPaused(voice, false);
    // From here on the worker is known to be stuck in a read, so the render started next cannot
    // find the stream's data ready.
    files.WaitUntilSomeoneWaits();

    std::thread render([&] {
        std::vector<float> out(2 * 4800);
        mixer.Render(out.data(), 4800); // waits for the decoder
    });
    // Give the rendering thread time to start waiting; if it waited holding the lock, the calls
    // below would block until the watchdog opens the gate.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> answered{false};
    // Opens the gate after about 10 s at the latest, so a mixer that blocks makes the test fail
    // rather than hang.
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !answered; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        files.OpenGate();
    });
    EXPECT_EQ(mixer.SetVolume(voice, 0.5f), Result::Ok);
    bool playing = false;
    EXPECT_EQ(mixer.IsPlaying(voice, playing), Result::Ok);
    {
        std::lock_guard guard(files.lock);
        // The gate still being shut proves that the two calls returned by themselves and not
        // because the watchdog let the stream go on. The guard has its own block because OpenGate
        // takes the same lock.
        EXPECT_TRUE(files.gateShut) << "a control call waited for the rendering thread's stream";
    }
    answered = true;
    // The gate must open before the joins: the rendering thread waits for the decoder, which waits
    // at the gate.
    files.OpenGate();
    watchdog.join();
    render.join();
    EXPECT_TRUE(playing);
}

} // namespace
