/*
 * Checks the sound system from outside, mostly without a device: a fixture feeds it files from
 * memory, and the tests pull the mix themselves. Two clocks run apart. Render moves playback on by
 * frames, while Update moves fades on by seconds, reports ended sounds and publishes the memory
 * figure. Most tests therefore alternate the two and compare the mixed samples with levels worked
 * out by hand. The later tests go below the fixture, to the static file and memory callbacks, the
 * default file and settings services, the fatal unload and the singleton on a real device.
 */
#include "QelEngine/Common/SoundSystem.h"

#include "Host/Audio/Decoder.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/VarManager.h"
#include "Support/AudioFiles.h"
#include "Support/FatalMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using namespace Qel;
using Host::Audio::Result;

namespace {

// About three steps of a 16-bit sample (one step is 1/32768, roughly 0.00003), which is fine for
// constant levels. Tests that tell neighbouring ramp samples apart use 1e-7 instead.
constexpr float kTolerance = 1e-4f;
// Turns a 16-bit sample value into the mixer's float level: 16384 * kScale = 0.5.
constexpr float kScale = 1.0f / 32768.0f;
constexpr int kDc = 16384; // 0.5

// Files kept in memory, standing in for a bundle.
class MemoryFiles final : public SoundFileAccess {
public:
    // Open files point at the stored bytes, so a name must not be added again while a file of that
    // name is open. Adding other names is fine, because std::map does not move its existing
    // elements.
    void Add(const std::string& name, std::vector<uint8_t> bytes)
    {
        std::lock_guard lock(m_lock);
        m_files[name] = std::move(bytes);
    }
    // Counts files opened and not yet closed, so a test can tell that each Open got its Close. The
    // lock is needed because files are also opened and closed away from the test's thread.
    int OpenCount() const { std::lock_guard lock(m_lock); return m_open; }

    void* Open(const char* name, uint32_t& size) override
    {
        std::lock_guard lock(m_lock);
        // An unknown name gives null and leaves size untouched; the tests of missing files rest on
        // this.
        auto it = m_files.find(name);
        if (it == m_files.end())
            return nullptr;
        size = static_cast<uint32_t>(it->second.size());
        ++m_open;
        // Each open gets its own position over the shared bytes, so two plays of one stream can
        // read the same file independently. Close deletes the object.
        return new File{&it->second, 0};
    }
    void Close(void* file) override
    {
        std::lock_guard lock(m_lock);
        --m_open;
        delete static_cast<File*>(file);
    }
    int64_t Read(void* file, void* buffer, uint32_t size) override
    {
        auto* f = static_cast<File*>(file);
        // The count is cut to what is left, so a read near the end comes back short and one at the
        // end gives 0. Position never exceeds the file's size, as Seek clamps it too, so the
        // unsigned subtraction cannot wrap.
        const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(f->bytes->size()) - f->position);
        std::memcpy(buffer, f->bytes->data() + f->position, n);
        f->position += n;
        return n;
    }
    int64_t Seek(void* file, uint32_t position) override
    {
        auto* f = static_cast<File*>(file);
        // A position beyond the end is clamped, and the place actually reached is returned. The
        // caller can then see the difference from what it asked for.
        f->position = std::min<uint32_t>(position, static_cast<uint32_t>(f->bytes->size()));
        return f->position;
    }

private:
    struct File { const std::vector<uint8_t>* bytes; uint32_t position; };
    mutable std::mutex m_lock;
    std::map<std::string, std::vector<uint8_t>> m_files;
    int m_open = 0;
};

// Collects log text for the tests. Pieces are appended under a lock, since a message may be logged
// from another thread.
struct LogRecorder : ApplicationListener {
    std::mutex lock;
    std::string text;
    void OnLogMessage(const char* piece) override
    {
        std::lock_guard guard(lock);
        text += piece;
    }
    std::string Take()
    {
        std::lock_guard guard(lock);
        // Hands the text over and leaves an empty string, so the next Take holds just what was
        // logged since this one.
        return std::exchange(text, {});
    }
};

class SoundSystemTest : public ::testing::Test {
protected:
    SoundSystemTest()
    {
        // Set before the sound system is created, so that messages from its start are recorded as
        // well.
        Application::Instance().SetListener(&log);
        files = std::make_shared<MemoryFiles>();
        // A constant level of 0.5 for 0.1 seconds (4800 frames at 48000 a second). With a constant
        // signal the rendered level shows the product of the volumes directly, whatever the
        // playback position.
        files->Add("dc.wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(4800, kDc)));
        // Each sample equals its frame number, so a rendered value tells which frame was played.
        // It lasts just 100 frames, so a Render(200) runs past its end.
        files->Add("ramp.wav", TestAudio::WavBytes(48000, 1, TestAudio::MonoSamples(100, [](int i) { return static_cast<int16_t>(i); })));
        // One second long, 96000 bytes of samples, with a ramp that starts again every 1000
        // frames.
        files->Add("long.wav", TestAudio::WavBytes(48000, 1, TestAudio::MonoSamples(48000, [](int i) { return static_cast<int16_t>(i % 1000); })));
        files->Add("music.ogg", TestAudio::OggSineBytes(44100, 2, 220.0, 0.5, 0.3f));
        SoundSystemOptions options;
        // Without a device nothing but the tests' own Render calls moves the mix on, which makes
        // frame counts exact.
        options.openDevice = false;
        options.files = files;
        options.publishMemoryUsage = [this](float mb) { published.push_back(mb); };
        sound = std::make_unique<SoundSystem>(options);
    }
    ~SoundSystemTest() override
    {
        // The system goes first, while its listener, its files and the vector its callback writes
        // to still exist. The listener is then cleared because the Application singleton outlives
        // this fixture.
        sound.reset();
        Application::Instance().SetListener(nullptr);
    }

    // Mixes the next frames as interleaved stereo: frame i is out[2 * i] on the left and out[2 * i
    // + 1] on the right. It moves playback on but runs no fades and reports no ends; those need
    // Update.
    std::vector<float> Render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        sound->GetMixer()->Render(out.data(), frames);
        return out;
    }
    // A sound of 4800 frames (9600 bytes of samples) as "<letter>.wav" for each letter.
    void AddShortSounds(const std::string& letters)
    {
        for (char c : letters)
            files->Add(std::string(1, c) + ".wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(4800, 100)));
    }
    // Plays and resumes at once.
    uint32_t Start(const std::string& name, SoundGroupType group = SoundGroupType::SFX, bool stream = false)
    {
        // Play leaves the channel paused, so without the resume below the mix would stay silent. A
        // failed play gives 0, which is returned for the test to check.
        const uint32_t handle = sound->Play(name, group, stream);
        sound->ResumeChannel(handle, 0.0f);
        return handle;
    }
    void ExpectLevel(const std::vector<float>& out, float left, float right, const char* what)
    {
        // Walks the buffer a frame at a time, left then right. A failed ASSERT leaves this helper
        // at the first bad frame, but the calling test carries on.
        for (size_t i = 0; i < out.size(); i += 2) {
            ASSERT_NEAR(out[i], left, kTolerance) << what << " frame " << i / 2;
            ASSERT_NEAR(out[i + 1], right, kTolerance) << what << " frame " << i / 2;
        }
    }

    LogRecorder log;
    std::shared_ptr<MemoryFiles> files;
    std::vector<float> published;
    // Declared last so that it would also be destroyed first, before the log, files and vector it
    // refers to.
    std::unique_ptr<SoundSystem> sound;
};

TEST_F(SoundSystemTest, SeventeenGroupsMultiplyAlongTheirTree)
{
    ASSERT_TRUE(sound->IsInitialized());
    // The parent of each group by index, with -1 for the root. Groups 1, 4, 7 and 14 hang below
    // the root, and the others below one of those four.
    const int parent[kSoundGroupCount] = {-1, 0, 1, 1, 0, 4, 4, 0, 7, 7, 7, 7, 7, 7, 0, 14, 14};
    // A different volume for each group, from 1.0 down to 0.36, so that a wrong parent shows up as
    // a wrong product.
    auto volumeOf = [](int g) { return 1.0f - 0.04f * g; };
    // The volume is read back below without an Update in between, so it has to apply at once in
    // spite of the five seconds passed here.
    for (int g = 0; g < kSoundGroupCount; ++g)
        sound->SetGroupVolume(static_cast<SoundGroupType>(g), volumeOf(g), 5.0f /* not used */);
    for (int g = 0; g < kSoundGroupCount; ++g) {
        EXPECT_FLOAT_EQ(sound->GetGroupVolume(static_cast<SoundGroupType>(g)), volumeOf(g));
        // Starts at the level of dc.wav and multiplies in each group up to the root. For group 5
        // that is 0.5 * 0.80 * 0.84 * 1.0 = 0.336.
        float expected = 0.5f;
        for (int at = g; at >= 0; at = parent[at])
            expected *= volumeOf(at);
        const uint32_t handle = Start("dc.wav", static_cast<SoundGroupType>(g));
        ASSERT_NE(handle, 0u);
        ExpectLevel(Render(200), expected, expected, SoundGroupTypeName(static_cast<SoundGroupType>(g)));
        // Stopped at once, so that the next group's level is measured alone and not on top of this
        // one.
        sound->StopChannel(handle, 0.0f);
    }
    EXPECT_STREQ(SoundGroupTypeName(SoundGroupType::SFX_SUB_3), "SFX_SUB_3");
    // 17 is one past the last group: it has no name, and a play into it is refused with handle 0.
    EXPECT_EQ(SoundGroupTypeName(static_cast<SoundGroupType>(17)), nullptr);
    EXPECT_EQ(sound->Play("dc.wav", static_cast<SoundGroupType>(17), false), 0u);
}

TEST_F(SoundSystemTest, HandlesCarryIndexAndSerialAndStartPaused)
{
    const uint32_t first = sound->PlaySound(SoundGroupType::UI, "dc.wav");
    const uint32_t second = sound->PlaySound(SoundGroupType::UI, "dc.wav");
    // The low four bits hold the channel index and the bits above a serial that starts at 1. The
    // first two handles are thus 16 and 33, and 0 stays free to mean no sound.
    EXPECT_EQ(first, 0u | 1u << 4);
    EXPECT_EQ(second, 1u | 2u << 4);
    ExpectLevel(Render(100), 0.0f, 0.0f, "paused until resumed");
    sound->SetChannelVolume(first, 0.5f, 0.0f);
    sound->SetChannelPan(first, -1.0f, 0.0f);
    sound->ResumeChannel(first, 0.0f);
    // The left side is 0.5 * 0.5 = 0.25 and the right is silenced by the full left pan. Resuming
    // the second sound then adds 0.5 to both sides, giving 0.75 and 0.5.
    ExpectLevel(Render(100), 0.25f, 0.0f, "volume and pan at once");
    sound->ResumeChannel(second, 0.0f);
    ExpectLevel(Render(100), 0.75f, 0.5f, "both");
}

TEST_F(SoundSystemTest, HandlesOfEndedSoundsAreRefusedEvenWhenTheirIndexIsReused)
{
    const uint32_t old = Start("ramp.wav");
    // The ramp's 100 frames end inside this render, but the slot is emptied by the Update that
    // follows.
    Render(200);
    sound->Update(0.0f);
    EXPECT_EQ(sound->GetChannel(0).GetHandle(), 0u) << "emptied by the end notification";
    const uint32_t newer = Start("dc.wav");
    // Same index, different serial: the serial alone lets the system tell the old handle from the
    // new one.
    EXPECT_EQ(newer & 15, old & 15);
    // Each call would change the newer sound's level, place or life if the index alone were looked
    // at.
    for (auto op : std::vector<std::function<void(uint32_t)>>{
             [&](uint32_t h) { sound->SetChannelVolume(h, 0.0f, 0.0f); },
             [&](uint32_t h) { sound->SetChannelPan(h, 1.0f, 0.0f); },
             [&](uint32_t h) { sound->StopChannel(h, 0.0f); },
             [&](uint32_t h) { sound->SetChannelPosition(h, 50); },
             [&](uint32_t h) { sound->SetChannelLoopCount(h, 3); },
         })
        op(old);
    ExpectLevel(Render(100), 0.5f, 0.5f, "the newer sound is untouched");
    EXPECT_EQ(sound->GetChannel(0).GetHandle(), newer);
}

// Differs from the test above in having no Update between the end and the new start. The pending
// end then arrives while channel 0 already holds another sound, and it must not empty that slot.
TEST_F(SoundSystemTest, AnEndReportedAfterItsIndexWasReusedLeavesTheNewSoundAlone)
{
    Start("ramp.wav");
    Render(200); // the ramp ends here, reported at the next update
    const uint32_t newer = Start("dc.wav");
    ASSERT_EQ(newer & 15, 0u);
    sound->Update(0.0f);
    EXPECT_EQ(sound->GetChannel(0).GetHandle(), newer);
    sound->SetChannelVolume(newer, 0.5f, 0.0f);
    ExpectLevel(Render(100), 0.25f, 0.25f, "still steerable");
}

TEST_F(SoundSystemTest, AFullSetOfChannelsStealsTheOldestSoundButNeverAStream)
{
    std::vector<uint32_t> handles;
    for (int i = 0; i < kSoundChannelCount; ++i)
        handles.push_back(Start("long.wav"));
    // One play more than there are channels. Equal priorities leave age to decide, so the first
    // sound, on channel 0, gives way.
    const uint32_t stolen = Start("long.wav");
    ASSERT_NE(stolen, 0u);
    EXPECT_EQ(stolen & 15, 0u);
    EXPECT_EQ(sound->GetChannel(0).GetHandle(), stolen) << "the slot is refilled";
    sound->SetChannelVolume(handles[0], 0.0f, 0.0f); // refused
    float volume = 0;
    // Asks the mixer for the voice's own volume, so a change made through the stale handle could
    // not hide behind the slot's value.
    ASSERT_EQ(sound->GetMixer()->GetVolume(sound->GetChannel(0).GetVoice(), volume), Result::Ok);
    EXPECT_EQ(volume, 1.0f);

    // The handles are read from the slots and not from the list above, because the first entry of
    // that list is stale after the steal.
    for (int i = 0; i < kSoundChannelCount; ++i)
        sound->StopChannel(sound->GetChannel(i).GetHandle(), 0.0f);
    for (int i = 0; i < kSoundChannelCount; ++i)
        ASSERT_NE(Start("music.ogg", SoundGroupType::MUSIC, true), 0u);
    // Drops what was logged so far, so that the text checked below can come just from the refused
    // play.
    log.Take();
    EXPECT_EQ(sound->Play("long.wav", SoundGroupType::SFX, false), 0u) << "streams outrank every sound";
    EXPECT_NE(log.Take().find("FMOD Error (10) at file \""), std::string::npos);
}

TEST_F(SoundSystemTest, PrioritiesRankStreamsBeforeLoadedSounds)
{
    const uint32_t sfx = Start("long.wav");
    const uint32_t music = Start("music.ogg", SoundGroupType::MUSIC, true);
    struct Case { uint32_t handle; int value; int expected; };
    // The expected values keep the low seven bits and add 128 for loaded sounds: 200 becomes 72
    // for the stream and 128 + 72 = 200 for the sound. Lower numbers matter more, so streams in 0
    // to 127 rank before sounds in 128 to 255.
    const Case cases[] = {{sfx, 0, 128}, {sfx, 200, 200}, {sfx, 127, 255}, {music, 0, 0}, {music, 200, 72}};
    for (const Case& c : cases) {
        sound->SetChannelPriority(c.handle, c.value);
        // Starts at a value no case expects, so a call that wrote nothing would fail.
        int priority = -1;
        ASSERT_EQ(sound->GetMixer()->GetPriority(sound->GetChannel(c.handle & 15).GetVoice(), priority), Result::Ok);
        EXPECT_EQ(priority, c.expected) << c.value;
    }
}

TEST_F(SoundSystemTest, LoopCountAndPositionThroughHandles)
{
    const uint32_t handle = Start("ramp.wav");
    sound->SetChannelLoopCount(handle, 2);
    // Positions are in milliseconds: 1 ms at 48000 frames a second is 48 frames.
    sound->SetChannelPosition(handle, 1); // frame 48
    const auto out = Render(300);
    // The loop count is the number of repeats after the first pass. From frame 48 the first pass
    // has 52 frames left, two full passes of 100 follow up to frame 252, and the rest is silence.
    for (int i = 0; i < 52; ++i)
        ASSERT_NEAR(out[2 * i], (48 + i) * kScale, 1e-7);
    for (int i = 52; i < 252; ++i)
        ASSERT_NEAR(out[2 * i], ((i - 52) % 100) * kScale, 1e-7);
    for (int i = 252; i < 300; ++i)
        ASSERT_EQ(out[2 * i], 0.0f);
    sound->Update(0.0f);
    EXPECT_EQ(sound->GetChannel(0).GetHandle(), 0u);
}

TEST_F(SoundSystemTest, ChannelFadesFollowTheUpdates)
{
    const uint32_t handle = Start("long.wav");
    // A fade from 1 to 0 over one second. It moves with the time given to Update, so no rendering
    // is needed to follow it.
    sound->SetChannelVolume(handle, 0.0f, 1.0f);
    sound->Update(0.5f); // t = 0.5: halfway
    EXPECT_FLOAT_EQ(sound->GetChannel(0).GetVolume(), 0.5f);
    sound->Update(0.5f); // t = 1: the target
    EXPECT_FLOAT_EQ(sound->GetChannel(0).GetVolume(), 0.0f);
    // A duration of 0 takes effect at once, which undoes the fade before the next part.
    sound->SetChannelVolume(handle, 1.0f, 0.0f);

    sound->SetChannelPan(handle, 1.0f, 2.0f);
    sound->Update(0.5f); // progress 0.25
    EXPECT_FLOAT_EQ(sound->GetChannel(0).GetPan(), 0.25f);
    sound->SetChannelPan(handle, 0.0f, 0.0f);

    // Stop with a fade: the volume falls with the fade, then the slot empties.
    files->Add("dc-long.wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(96000, kDc)));
    sound->StopChannel(handle, 0.0f);
    const uint32_t dc = Start("dc-long.wav");
    sound->StopChannel(dc, 1.0f);
    sound->Update(0.25f);
    // The fade scales the sound's own level: 0.5 * (1 - 0.25) = 0.375 here and 0.5 * (1 - 0.75) =
    // 0.125 after the next update.
    ExpectLevel(Render(100), 0.375f, 0.375f, "a quarter into the stop fade");
    sound->Update(0.5f);
    ExpectLevel(Render(100), 0.125f, 0.125f, "three quarters in");
    sound->Update(0.25f);
    ExpectLevel(Render(100), 0.0f, 0.0f, "faded out");
    // The update that finishes the fade leaves the slot filled; the stop itself comes with the
    // update after it, even one of 0 seconds.
    EXPECT_EQ(sound->GetChannel(dc & 15).GetHandle(), dc);
    sound->Update(0.0f);
    EXPECT_EQ(sound->GetChannel(dc & 15).GetHandle(), 0u) << "stopped at the next update";
    ExpectLevel(Render(100), 0.0f, 0.0f, "stopped");
}

TEST_F(SoundSystemTest, AStopFadeWaitsWhileTheSlotIsPaused)
{
    files->Add("dc-long.wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(96000, kDc)));
    const uint32_t handle = sound->PlaySound(SoundGroupType::SFX, "dc-long.wav"); // starts paused
    sound->StopChannel(handle, 1.0f);
    // Five times the length of the stop fade. If the fade ran while paused, the sound would be
    // gone before it was resumed.
    sound->Update(5.0f);
    sound->ResumeChannel(handle, 0.0f);
    EXPECT_EQ(sound->GetChannel(0).GetHandle(), handle);
    ExpectLevel(Render(10), 0.5f, 0.5f, "stop fade not started");
    sound->Update(0.5f);
    ExpectLevel(Render(10), 0.25f, 0.25f, "stop fade runs once resumed");
}

TEST_F(SoundSystemTest, GroupPauseFadeThenResumeIsAudibleAgain)
{
    files->Add("dc-long.wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(96000, kDc)));
    // Played in a subgroup while the pause goes to its parent, so the fade has to reach the sound
    // through the tree.
    const uint32_t handle = Start("dc-long.wav", SoundGroupType::SFX_SUB_2);
    sound->SetChannelVolume(handle, 0.8f, 0.0f);
    // Both ways back are tried on the same sound, so the second round also shows that the first
    // left no fade behind.
    for (float resumeFade : {0.0f, 1.0f}) {
        sound->PauseGroup(SoundGroupType::SFX, 1.0f);
        sound->Update(0.5f);
        // The base level is 0.5 * 0.8 = 0.4, and half of the fade leaves 0.2.
        ExpectLevel(Render(10), 0.2f, 0.2f, "half way into the pause fade");
        sound->Update(0.5f);
        ExpectLevel(Render(10), 0.0f, 0.0f, "faded out");
        // As with a stop, the pause takes hold on the update after the one that ends the fade.
        sound->Update(0.0f); // the pause itself
        ExpectLevel(Render(10), 0.0f, 0.0f, "paused");
        sound->ResumeGroup(SoundGroupType::SFX, resumeFade);
        if (resumeFade == 0.0f) {
            ExpectLevel(Render(10), 0.4f, 0.4f, "resumed at once at the base volume");
        } else {
            sound->Update(0.25f);
            ExpectLevel(Render(10), 0.1f, 0.1f, "a quarter into the fade-in");
            sound->Update(0.75f);
            ExpectLevel(Render(10), 0.4f, 0.4f, "faded in");
        }
        // The pause fade is kept apart from the group's volume, which still reads 1. If the fade
        // were written into it, a later resume would have nothing to return to.
        EXPECT_FLOAT_EQ(sound->GetGroupVolume(SoundGroupType::SFX), 1.0f);
    }
}

TEST_F(SoundSystemTest, ChannelPauseFadeThenResume)
{
    // The slot class on its own, on the system's mixer.
    Host::Audio::Mixer& mixer = *sound->GetMixer();
    std::shared_ptr<Host::Audio::Sound> data;
    ASSERT_EQ(mixer.CreateSound("dc.wav", false, data), Result::Ok);
    Host::Audio::Voice voice;
    ASSERT_EQ(mixer.Start(data, voice), Result::Ok);
    mixer.SetLoops(voice, -1);
    SoundChannel slot;
    // Drives the slot directly, so its fades move with the slot's own Update and not with the
    // system's.
    slot.Start(nullptr, 1, &mixer, voice);
    slot.Resume(0.0f);
    slot.Pause(1.0f);
    slot.Update(0.75f);
    // 0.5 * (1 - 0.75) = 0.125. The fade-in below reaches the same figure from the other side: 0.5
    // s of 2 s is a quarter, and 0.5 * 0.25 = 0.125.
    ExpectLevel(Render(10), 0.125f, 0.125f, "three quarters into the pause fade");
    slot.Update(0.25f);
    slot.Update(0.0f);
    EXPECT_TRUE(slot.IsPaused());
    EXPECT_FLOAT_EQ(slot.GetVolume(), 1.0f) << "the base volume is untouched";
    slot.Resume(2.0f);
    slot.Update(0.5f);
    ExpectLevel(Render(10), 0.125f, 0.125f, "a quarter into the fade-in");
    // Cuts into the fade-in while it is at a quarter. The resume that follows must drop that fade
    // and return to the full level, not carry on from 0.125.
    slot.Pause(0.0f);
    slot.Resume(0.0f);
    ExpectLevel(Render(10), 0.5f, 0.5f, "resume without a fade is at full volume at once");
    slot.Stop(0.0f);
    EXPECT_EQ(slot.GetHandle(), 0u);
    // Set to true so that the check below passes only if the mixer really reports the voice as
    // stopped.
    bool playing = true;
    mixer.IsPlaying(voice, playing);
    EXPECT_FALSE(playing);
}

TEST_F(SoundSystemTest, GroupPauseStopsTimeAndTheApplicationPausesEverything)
{
    const uint32_t handle = Start("long.wav", SoundGroupType::AMBIENT_SUB_1);
    auto out = Render(10);
    // Index 18 is the left sample of frame 9, the last of the ten rendered.
    EXPECT_NEAR(out[18], 9 * kScale, 1e-7);
    sound->SetApplicationActive(false);
    ExpectLevel(Render(1000), 0.0f, 0.0f, "application inactive");
    sound->SetApplicationActive(true);
    out = Render(1);
    // The 1000 silent frames did not count as playing time: the next sample is frame 10, not frame
    // 1010.
    EXPECT_NEAR(out[0], 10 * kScale, 1e-7) << "resumes where it was";
    sound->PauseGroup(SoundGroupType::AMBIENT, 0.0f);
    ExpectLevel(Render(100), 0.0f, 0.0f, "parent paused");
    sound->ResumeGroup(SoundGroupType::AMBIENT, 0.0f);
    out = Render(1);
    EXPECT_NEAR(out[0], 11 * kScale, 1e-7);
    EXPECT_EQ(sound->GetChannel(handle & 15).GetHandle(), handle);
}

TEST_F(SoundSystemTest, TheCacheKeepsSoundsAndStreamsApartAndOrdersByUse)
{
    SoundInstance* loaded = sound->GetSound("music.ogg", false);
    SoundInstance* stream = sound->GetSound("music.ogg", true);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(loaded, stream);
    EXPECT_FALSE(loaded->IsStream());
    EXPECT_TRUE(stream->IsStream());
    EXPECT_EQ(sound->GetSound("dc.wav", false), sound->GetSound("dc.wav", false));
    EXPECT_EQ(sound->GetSound("music.ogg", false), loaded);
    using Key = SoundSystem::CacheKey;
    // The order runs from the least to the most recently used. Asking for the loaded music again
    // moved it behind dc.wav, while the stream, a separate entry for the same name, stayed first.
    EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{"music.ogg", true}, {"dc.wav", false}, {"music.ogg", false}}));
    // One file however its path is spelt: one load, one entry.
    files->Add("Sound/a.wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(480, kDc)));
    const size_t before = sound->GetMemoryUsage();
    SoundInstance* forward = sound->GetSound("Sound/a.wav", false);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(sound->GetSound("Sound\\a.wav", false), forward);
    EXPECT_EQ(sound->GetSound("Sound//a.wav", false), forward);
    // 480 frames of two bytes are 960 bytes, counted once for the three spellings.
    EXPECT_EQ(sound->GetMemoryUsage(), before + 960);
    EXPECT_EQ(sound->GetCacheOrder().back(), (Key{"Sound/a.wav", false}));
    EXPECT_EQ(sound->GetCacheOrder().size(), 4u);
}

TEST_F(SoundSystemTest, TwoPlaysOfAStreamDecodeOnTheirOwn)
{
    // Both plays of the stream together must equal both plays of the loaded sound together.
    auto render = [&](bool stream) {
        const uint32_t a = Start("music.ogg", SoundGroupType::MUSIC, stream);
        const uint32_t b = Start("music.ogg", SoundGroupType::MUSIC, stream);
        // The second play starts 200 ms in and at half volume. Were the two to share a decoder or
        // a position, their sum would differ from that of the loaded sound.
        sound->SetChannelPosition(b, 200);
        sound->SetChannelVolume(b, 0.5f, 0.0f);
        auto out = Render(30000);
        sound->StopChannel(a, 0.0f);
        sound->StopChannel(b, 0.0f);
        return out;
    };
    const auto expected = render(false);
    const auto actual = render(true);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-6) << i;
    // Closing may finish on another thread shortly after the stop, so this waits up to about a
    // second (500 times 2 ms) before the count is checked.
    for (int i = 0; i < 500 && files->OpenCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(files->OpenCount(), 0) << "every stream's file was closed";
}

// A sound prepared ahead is loaded (a stream checked) on the loader's thread; its first play opens
// no file and decodes nothing on the calling thread, and sounds exactly as a sound loaded on the
// spot: loaded or streamed, at the mixer's rate or resampled, with a second play at an offset.
TEST_F(SoundSystemTest, APreparedSoundPlaysWithoutDecodingOnTheCallingThreadAndSoundsTheSame)
{
    struct Case { const char* name; bool stream; SoundGroupType group; };
    const Case cases[] = {
        {"long.wav", false, SoundGroupType::SFX},
        {"music.ogg", false, SoundGroupType::SFX},
        {"music.ogg", true, SoundGroupType::MUSIC},
    };
    auto render = [&](const Case& c) {
        const uint32_t a = Start(c.name, c.group, c.stream);
        const uint32_t b = Start(c.name, c.group, c.stream);
        sound->SetChannelPosition(b, 200);
        sound->SetChannelVolume(b, 0.5f, 0.0f);
        auto out = Render(20000);
        sound->StopChannel(a, 0.0f);
        sound->StopChannel(b, 0.0f);
        return out;
    };
    using Key = SoundSystem::CacheKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.stream ? " streamed" : " loaded"));
        // The reference is rendered from a sound loaded on the spot. It is then unloaded, because
        // otherwise Prepare would find it cached and the test would prove nothing.
        const std::vector<float> expected = render(c);
        sound->UnloadSound(c.name);
        ASSERT_TRUE(sound->GetCacheOrder().empty());

        sound->Prepare(c.name, c.stream);
        sound->Prepare(c.name, c.stream); // once is enough
        // The entry is in the cache as soon as Prepare returns, before the loader is known to have
        // finished, and the second call added no other.
        EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{c.name, c.stream}}));
        sound->WaitUntilPrepared();
        // The count belongs to the calling thread, so the loader's own decoders do not appear in
        // it. It is taken after the wait and compared after the first plays.
        const int64_t opened = Host::Audio::DecodersOpenedOnThisThread();
        const std::vector<float> actual = render(c);
        EXPECT_EQ(Host::Audio::DecodersOpenedOnThisThread(), opened) << "a first play opened a decoder on this thread";
        ASSERT_EQ(actual.size(), expected.size());
        // Compared exactly, without a tolerance: preparing may change when the decoding happens
        // but not a single sample.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << i;
        sound->UnloadSound(c.name);
    }
    EXPECT_EQ(log.Take(), "");
}

// What is prepared is had however far the loader got: played before the loader reached it (loaded
// on the spot), unloaded or left at shutdown before or while it loads. Memory comes back each time.
TEST_F(SoundSystemTest, PreparedSoundsPlayUnloadAndShutDownWhereverTheLoaderIs)
{
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("n" + std::to_string(i) + ".wav");
        files->Add(names.back(), TestAudio::WavBytes(48000, 1, std::vector<int16_t>(4800, kDc))); // 9600 bytes each
    }
    const size_t base = sound->GetMemoryUsage();
    const int64_t counted = SoundSystem::MemoryInUse();
    for (const std::string& name : names)
        sound->Prepare(name, false);
    const uint32_t last = Start(names.back()); // most likely not reached yet
    EXPECT_NE(last, 0u);
    ExpectLevel(Render(480), 0.5f, 0.5f, "the last prepared sound, played at once");
    sound->StopChannel(last, 0.0f);
    // Unloads the six even entries, possibly while the loader is still busy with them. The one
    // just played is the twelfth, index 11, so it stays.
    for (size_t i = 0; i < names.size(); i += 2)
        sound->UnloadSound(names[i]);
    EXPECT_EQ(sound->GetCacheOrder().size(), names.size() / 2);
    // The memory figure is settled only once the loader has finished; then six sounds of 9600
    // bytes remain, 57600 above the base.
    sound->WaitUntilPrepared();
    EXPECT_EQ(sound->GetMemoryUsage(), base + (names.size() / 2) * 9600);
    for (size_t i = 1; i < names.size(); i += 2)
        sound->UnloadSound(names[i]);
    EXPECT_EQ(sound->GetMemoryUsage(), base);

    for (const std::string& name : names)
        sound->Prepare(name, true);
    // Called without waiting, so the loader may be anywhere in the twelve streams and still has to
    // give up its files and memory.
    sound->Shutdown();
    // At most, not equal: the earlier figure was taken with the mixer running, and the shutdown
    // may free memory of its own as well.
    EXPECT_LE(SoundSystem::MemoryInUse(), counted) << "nothing prepared is left";
    EXPECT_EQ(files->OpenCount(), 0);
    EXPECT_EQ(log.Take(), "");
}

// Preparing never pushes a sound out of the cache: at the trimming threshold nothing is prepared,
// and a later play loads as before.
TEST_F(SoundSystemTest, NothingIsPreparedAtTheMemoryLimit)
{
    AddShortSounds("abc");
    const size_t base = sound->GetMemoryUsage();
    // The threshold is 0.85 * (base + 20000), so at most base + 17000. Two sounds come to base +
    // 19200 and lie above it.
    sound->SetMemoryLimit(static_cast<uint32_t>(base + 20000)); // 85 %: below two sounds
    using Key = SoundSystem::CacheKey;
    sound->GetSound("a.wav", false);
    sound->Prepare("b.wav", false);
    sound->WaitUntilPrepared();
    EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{"a.wav", false}, {"b.wav", false}}));
    // With a and b loaded the threshold is already passed, so the call adds no entry at all, not
    // even one to be loaded later.
    sound->Prepare("c.wav", false);
    EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{"a.wav", false}, {"b.wav", false}})) << "c was prepared";
    EXPECT_NE(Start("c.wav"), 0u);
    // Room is made for the sound being played: keeping either a or b beside c would again mean two
    // sounds, so both go.
    EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{"c.wav", false}})) << "a play trims as before";
}

// The game prepares every sample of a level in one go: what the loader loads ahead keeps to the
// budget, counting the loads before each, and playing the prepared sounds, those loaded ahead and
// those left for their first play, trims the cache as sounds loaded on the spot do.
TEST_F(SoundSystemTest, PreparedSoundsKeepToTheMemoryLimit)
{
    const std::string letters = "abcdefgh";
    AddShortSounds(letters);
    const size_t base = sound->GetMemoryUsage();
    const size_t limit = base + 20000; // 85 %: below two sounds
    sound->SetMemoryLimit(static_cast<uint32_t>(limit));
    for (char c : letters)
        sound->Prepare(std::string(1, c) + ".wav", false);
    sound->WaitUntilPrepared();
    // Eight loaded sounds would take 76800 bytes, far over the budget. All eight still have a
    // cache entry, so some are left without their samples until their first play.
    EXPECT_LE(sound->GetMemoryUsage(), limit) << "prepared ahead";
    EXPECT_EQ(sound->GetCacheOrder().size(), letters.size());
    for (char c : letters) {
        const uint32_t handle = Start(std::string(1, c) + ".wav");
        EXPECT_NE(handle, 0u) << c;
        ExpectLevel(Render(480), 100 * kScale, 100 * kScale, "a prepared sound");
        EXPECT_LE(sound->GetMemoryUsage(), limit) << "playing " << c;
        // Stopped before the next one starts, as a sound that is playing is not evicted and would
        // keep its memory.
        sound->StopChannel(handle, 0.0f);
    }
    EXPECT_EQ(log.Take(), "");
}

TEST_F(SoundSystemTest, ATinyBudgetEvictsTheLeastRecentlyUsedSoundsThatAreNotPlaying)
{
    AddShortSounds("abcde");
    const size_t base = sound->GetMemoryUsage();
    // At most base + 25500 before trimming, so two sounds (19200 bytes) fit and a third (28800)
    // pushes one out.
    sound->SetMemoryLimit(static_cast<uint32_t>(base + 30000)); // 85 %: below three sounds
    using Key = SoundSystem::CacheKey;
    sound->GetSound("a.wav", false);
    sound->GetSound("b.wav", false);
    EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{"a.wav", false}, {"b.wav", false}}));
    // A lookup counts as a use. It puts b at the front of the order, so b is the one to go when c
    // is loaded.
    sound->GetSound("a.wav", false); // a is now the most recent
    sound->GetSound("c.wav", false);
    EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{"a.wav", false}, {"c.wav", false}})) << "b went";
    const uint32_t playing = Start("a.wav");
    sound->GetSound("d.wav", false);
    EXPECT_EQ(sound->GetCacheOrder(), (std::vector<Key>{{"a.wav", false}, {"d.wav", false}})) << "a plays, so c went";
    EXPECT_EQ(sound->GetChannel(playing & 15).GetHandle(), playing);
    EXPECT_EQ(sound->FindChannelOfSound("a.wav", 0), playing);
    // The second argument is the handle to search on from: 0 begins the search, and passing the
    // last result finds the next channel with the same sound, or 0 when there is none.
    EXPECT_EQ(sound->FindChannelOfSound("a.wav", playing), 0u);
    EXPECT_EQ(sound->FindChannelOfSound("b.wav", 0), 0u);

    // Without a limit nothing is ever trimmed.
    log.Take();
    // 3 is not one of the values with a limit listed below, so it gives 0, which means no limit,
    // and logs a warning.
    EXPECT_EQ(SoundSystem::MemoryLimitForPlatform(3), 0u);
    EXPECT_EQ(log.Take(), "Warning: No sound memory limit specified for this platform\n");
    // With the limit off, e and b join a and d. The four sounds take 38400 bytes, more than the
    // earlier limit allowed.
    sound->SetMemoryLimit(0);
    sound->GetSound("e.wav", false);
    sound->GetSound("b.wav", false);
    EXPECT_EQ(sound->GetCacheOrder().size(), 4u);
    // In bytes: 32 MiB for 1 and 2, 4 MiB for 4 and 6 MiB for 8.
    const std::pair<int, uint32_t> limits[] = {{1, 0x2000000}, {2, 0x2000000}, {4, 0x400000}, {8, 0x600000}};
    for (auto [platform, limit] : limits)
        EXPECT_EQ(SoundSystem::MemoryLimitForPlatform(platform), limit);
}

TEST_F(SoundSystemTest, UnloadingAPlayingSoundStopsItAndGivesBackItsMemory)
{
    const size_t base = sound->GetMemoryUsage();
    const int64_t counted = SoundSystem::MemoryInUse();
    const uint32_t handle = Start("long.wav");
    EXPECT_EQ(sound->GetMemoryUsage(), base + 96000);
    // Two counters are compared: the system's own figure grows by exactly the 96000 bytes of
    // samples, while the static one counts whole allocated blocks and may exceed that by up to
    // 4096.
    EXPECT_GE(SoundSystem::MemoryInUse(), counted + 96000) << "the memory callbacks count the blocks' actual sizes";
    EXPECT_LE(SoundSystem::MemoryInUse(), counted + 96000 + 4096);
    Render(100);
    sound->UnloadSound("long.wav");
    // The slot is empty at once, without an Update, so no channel is left reading samples that
    // were freed.
    EXPECT_EQ(sound->GetChannel(handle & 15).GetHandle(), 0u);
    ExpectLevel(Render(1000), 0.0f, 0.0f, "silent after unloading");
    EXPECT_EQ(sound->GetMemoryUsage(), base);
    EXPECT_EQ(SoundSystem::MemoryInUse(), counted);
    EXPECT_EQ(sound->FindChannelOfSound("long.wav", 0), 0u);
    sound->SetChannelVolume(handle, 0.5f, 0.0f); // ignored
}

TEST_F(SoundSystemTest, MissingAndBrokenFilesLogAndPlayNothing)
{
    std::vector<uint8_t> broken = TestAudio::OggSineBytes(44100, 1, 440, 0.2);
    // Cut to 60 bytes, the file still opens but cannot be decoded. It therefore reports code 25,
    // where a missing file reports 23.
    broken.resize(60);
    files->Add("broken.ogg", broken);
    struct Case { const char* name; bool stream; int code; const char* second; };
    const Case cases[] = {
        {"missing.ogg", false, 23, "Error: Failed to create sound \"missing.ogg\"\n"},
        {"missing.ogg", true, 23, "Error: Failed to create stream \"missing.ogg\"\n"},
        {"broken.ogg", false, 25, "Error: Failed to create sound \"broken.ogg\"\n"},
        {"broken.ogg", true, 25, "Error: Failed to create stream \"broken.ogg\"\n"},
    };
    // Prepared ahead, the failure is told the same, when the sound is first played.
    for (bool prepared : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(prepared ? "prepared" : "loaded on the spot");
            log.Take();
            if (prepared) {
                sound->Prepare(c.name, c.stream);
                sound->WaitUntilPrepared();
                // The loader keeps a failure to itself; the message comes with the play, so a
                // sample that is never played logs nothing.
                EXPECT_EQ(log.Take(), "");
            }
            EXPECT_EQ(sound->Play(c.name, SoundGroupType::SFX, c.stream), 0u);
            const std::string text = log.Take();
            const std::string first = "Error: FMOD Error (" + std::to_string(c.code) + ") at file \"";
            // A search backwards from position 0 can match only at the very start, so this tests
            // that the text begins with the error. What follows the opening quote is left
            // unchecked.
            EXPECT_EQ(text.rfind(first, 0), 0u) << text;
            EXPECT_NE(text.find(c.second), std::string::npos) << text;
        }
    EXPECT_TRUE(sound->GetCacheOrder().empty());
    ExpectLevel(Render(100), 0.0f, 0.0f, "nothing plays");
}

// A sound preset may name a sample of any length: the message about it is never fatal itself.
TEST_F(SoundSystemTest, AMissingFileOfAVeryLongNameIsLoggedByItsStart)
{
    const std::string name = std::string(100000, 's') + ".ogg";
    for (bool stream : {false, true}) {
        log.Take();
        // Not 0, so the check below fails if the call ends early and never assigns the result.
        uint32_t handle = 1;
        EXPECT_EQ(QelTest::FatalMessageOf([&] { handle = sound->Play(name, SoundGroupType::SFX, stream); }),
                  std::nullopt);
        EXPECT_EQ(handle, 0u);
        const std::string text = log.Take();
        const std::string failed = stream ? "Failed to create stream" : "Failed to create sound";
        // The message keeps the first 64 characters of the name and puts three dots after them.
        EXPECT_NE(text.find(failed + " \"" + std::string(64, 's') + "...\"\n"), std::string::npos) << text.substr(0, 200);
    }
}

TEST_F(SoundSystemTest, TheMemoryFigureIsPublishedFromTheUpdateAtMostEvery250Ms)
{
    sound->Update(0.0f);
    ASSERT_EQ(published.size(), 1u);
    // The figure is published in MiB: bytes divided by 1048576.
    EXPECT_FLOAT_EQ(published[0], static_cast<float>(SoundSystem::MemoryInUse()) / 1048576.0f);
    Start("long.wav");
    // More memory is in use by now, but the last figure is less than 250 ms old, so nothing is
    // published.
    sound->Update(0.0f);
    EXPECT_EQ(published.size(), 1u);
    // The interval goes by real time and not by the seconds passed to Update, which are 0 here, so
    // the test has to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(270));
    sound->Update(0.0f);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_GT(published[1], published[0]);
}

TEST_F(SoundSystemTest, WithoutAMixerEverythingIsANoOp)
{
    // Calls made after the shutdown return 0 or null or do nothing, and a second shutdown succeeds
    // too.
    ASSERT_TRUE(sound->Shutdown());
    EXPECT_FALSE(sound->IsInitialized());
    EXPECT_EQ(sound->PlaySound(SoundGroupType::SFX, "dc.wav"), 0u);
    EXPECT_EQ(sound->GetSound("dc.wav", false), nullptr);
    EXPECT_EQ(sound->GetGroupVolume(SoundGroupType::MASTER), 0.0f);
    EXPECT_EQ(sound->GetMemoryUsage(), 0u);
    sound->Update(0.1f);
    sound->UnloadSound("dc.wav");
    EXPECT_TRUE(sound->Shutdown());
    // Starting again uses the options from construction: dc.wav is found in the same files without
    // their being set once more.
    EXPECT_TRUE(sound->Initialize());
    EXPECT_NE(sound->PlaySound(SoundGroupType::SFX, "dc.wav"), 0u);
}

TEST(SoundSystemCallbacks, FileResultsFollowTheFileAccess)
{
    // A file access with scripted answers.
    struct Scripted final : SoundFileAccess {
        int64_t readResult = 0, seekResult = 0;
        // Returns the object itself as the file, so the test can check that the handle comes
        // through FileOpen unchanged.
        void* Open(const char* name, uint32_t& size) override { size = 77; return std::string(name) == "there" ? this : nullptr; }
        void Close(void*) override {}
        int64_t Read(void*, void*, uint32_t) override { return readResult; }
        int64_t Seek(void*, uint32_t) override { return seekResult; }
    };
    auto scripted = std::make_shared<Scripted>();
    SoundSystemOptions options;
    options.openDevice = false;
    options.files = scripted;
    SoundSystem system(options);
    // The callbacks are static; the user pointer tells them which system, and through it which
    // file access, to use.
    void* user = &system;
    void* handle = nullptr;
    uint32_t size = 0;
    // A null name is accepted with Ok, unlike a name that is not found.
    EXPECT_EQ(SoundSystem::FileOpen(user, nullptr, &size, &handle), Result::Ok);
    EXPECT_EQ(SoundSystem::FileOpen(user, "absent", &size, &handle), Result::FileNotFound);
    EXPECT_EQ(SoundSystem::FileOpen(user, "there", &size, &handle), Result::Ok);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(handle, scripted.get());

    char buffer[16];
    uint32_t got = 0;
    struct ReadCase { int64_t result; Result expected; uint32_t got; };
    // For 16 bytes asked, 16 is a full read, 5 is the end of the file with the 5 bytes still
    // reported, and a negative answer is an error with a count of 0.
    for (ReadCase c : {ReadCase{16, Result::Ok, 16}, ReadCase{5, Result::FileEof, 5}, ReadCase{-1, Result::FileBad, 0}}) {
        scripted->readResult = c.result;
        EXPECT_EQ(SoundSystem::FileRead(user, handle, buffer, 16, &got), c.expected) << c.result;
        EXPECT_EQ(got, c.got);
    }
    scripted->seekResult = 10;
    EXPECT_EQ(SoundSystem::FileSeek(user, handle, 10), Result::Ok);
    // A seek succeeds only if the file access lands exactly where it was asked to: 10 for 11 is a
    // failure.
    EXPECT_EQ(SoundSystem::FileSeek(user, handle, 11), Result::FileCouldNotSeek);
    EXPECT_EQ(SoundSystem::FileRead(user, nullptr, buffer, 16, &got), Result::InvalidParam);
    EXPECT_EQ(SoundSystem::FileSeek(user, nullptr, 0), Result::InvalidParam);
    EXPECT_EQ(SoundSystem::FileClose(user, nullptr), Result::InvalidParam);
    EXPECT_EQ(SoundSystem::FileClose(user, handle), Result::Ok);
}

TEST(SoundSystemCallbacks, MemoryIsCountedByActualBlockSize)
{
    // The counter is shared by the whole process, so the test compares with this starting value
    // and not with 0.
    const int64_t before = SoundSystem::MemoryInUse();
    void* block = SoundSystem::MemoryAlloc(100);
    ASSERT_NE(block, nullptr);
    const auto actual = [](void* b) { return static_cast<int64_t>(MemoryManager::GetBlockSize(b)); };
    // A block may be larger than requested, so the test reads its real size and does not assume
    // 100.
    EXPECT_GE(actual(block), 100);
    EXPECT_EQ(SoundSystem::MemoryInUse(), before + actual(block));
    block = SoundSystem::MemoryRealloc(block, 1000);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(actual(block), 1000);
    // The old block's size was taken off and the new one's added; otherwise the first block would
    // still be counted.
    EXPECT_EQ(SoundSystem::MemoryInUse(), before + actual(block));
    void* empty = SoundSystem::MemoryRealloc(nullptr, 0);
    ASSERT_NE(empty, nullptr) << "a null block with size 0 asks for one byte";
    EXPECT_EQ(SoundSystem::MemoryInUse(), before + actual(block) + actual(empty));
    SoundSystem::MemoryFree(empty);
    SoundSystem::MemoryFree(block);
    // Freeing null must leave the counter alone, as the final comparison shows.
    SoundSystem::MemoryFree(nullptr);
    EXPECT_EQ(SoundSystem::MemoryInUse(), before);
}

TEST(SoundSystemDefaults, FilesComeFromTheBundleSystemAndUsageGoesToTheSettings)
{
    TestAudio::TempFolder folder;
    std::filesystem::create_directories(folder.Path("Sounds"));
    folder.Write("Sounds/beep.wav", TestAudio::WavBytes(48000, 1, std::vector<int16_t>(480, kDc)));
    BundleSystem::Instance().MountPlainBundle(folder.Path(""));
    SoundSystemOptions options;
    // Neither files nor a publishing function is set, so the system falls back on the bundle
    // system and the variable manager.
    options.openDevice = false;
    SoundSystem system(options);
    const uint32_t handle = system.PlaySound(SoundGroupType::UI, "Sounds/beep.wav");
    ASSERT_NE(handle, 0u);
    system.ResumeChannel(handle, 0.0f);
    std::vector<float> out(2 * 500);
    system.GetMixer()->Render(out.data(), 500);
    EXPECT_NEAR(out[0], 0.5f, kTolerance);
    // Frame 480 is the first one after the 480 frames of the sound, so it must be exactly silent.
    EXPECT_EQ(out[2 * 480], 0.0f);

    system.Update(0.0f);
    const auto variable = VarManager::Instance().FindVariable("FModMemoryUsage", false);
    ASSERT_TRUE(variable.has_value());
    EXPECT_FLOAT_EQ(variable->floatValue, static_cast<float>(SoundSystem::MemoryInUse()) / 1048576.0f);
    EXPECT_GT(variable->floatValue, 0.0f);
}

TEST(SoundSystemDeathTest, UnloadingANameThatIsNotCachedIsFatal)
{
    // The statement runs in a child process, so the fatal error ends that process and not the test
    // run. The system is created inside for that reason, and the text below is matched as a
    // pattern against the child's error output.
    EXPECT_DEATH(
        {
            SoundSystemOptions options;
            options.openDevice = false;
            SoundSystem system(options);
            system.UnloadSound("never-loaded.wav");
        },
        "Sound \"never-loaded.wav\" is not loaded");
}

TEST(SoundSystemDevice, TheSingletonPlaysOnTheDevice)
{
    // The first call creates the singleton with its default options, which open the device, so
    // this test needs a machine on which an audio device can be opened.
    SoundSystem& system = SoundSystem::Instance();
    EXPECT_TRUE(system.IsInitialized());
    EXPECT_TRUE(system.GetMixer()->HasDevice());
    EXPECT_EQ(&system, &SoundSystem::Instance());
}

} // namespace
