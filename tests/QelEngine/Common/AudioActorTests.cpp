// Audio actors driven by "Action" keys: the sound heard through the mixer rendered by hand,
// volume and pan following their properties, priorities, continual and looped sounds outliving
// their actor, fades, and the cases that start nothing.

#include "SceneTestSupport.h"
#include "Support/AudioFiles.h"

#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace AudioActorTests {

using namespace Qel;
using QelTest::AddChild;

// Copies by length, so zero bytes within the wave data do not cut it short.
std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The engine's sound system with its device stopped: the mixer is rendered by hand, so what is
// heard is exact. The device is started again afterwards.
class AudioActorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound.GetMixer()->StopDevice();
        // A second of a constant 0.5 at the mixer's rate.
        folder.Write("sounds/hum.wav", AsString(TestAudio::WavBytes(48000, 1, std::vector<int16_t>(48000, 16384))));
        // The folder becomes the root for lookups: the actor's "sounds/hum.wav" is the same
        // relative path that the file was written under.
        BundleSystem::Instance().MountPlainBundle(folder.Path());
        stage.SetSize(Vector2(10.0f, 10.0f));
        audio = AddChild<Audio>(stage, "hum");
        audio->SetFile("sounds/hum.wav");
        audio->SetVolume(1.0f);
        stage.Update(0);
    }

    void TearDown() override
    {
        // The sound system is shared by the whole process, so a sound left running by one test
        // would be heard in the next. A handle of 0 marks a channel with nothing to stop.
        for (int i = 0; i < kSoundChannelCount; ++i)
            if (const uint32_t handle = sound.GetChannel(i).GetHandle())
                sound.StopChannel(handle, 0.0f);
        sound.Update(0.0f);
        sound.GetMixer()->StartDevice();
    }

    // The loudest sample of the next 10 ms.
    float Level()
    {
        // 480 frames at 48000 a second last 10 ms, the same span that Update is told has passed,
        // so fades and rendered samples stay in step. The buffer holds two floats a frame, one for
        // each side.
        sound.Update(0.01f);
        std::vector<float> out(2 * 480);
        sound.GetMixer()->Render(out.data(), 480);
        float level = 0.0f;
        for (float s : out)
            level = std::max(level, std::fabs(s));
        return level;
    }

    // Finds the channel that still carries a handle. Null means that the sound has ended, which is
    // how the tests tell a finished sound from a playing one. Handle 0 is ruled out because idle
    // channels report 0 as well and would match.
    const SoundChannel* Slot(uint32_t handle) const
    {
        for (int i = 0; i < kSoundChannelCount; ++i)
            if (handle != 0 && sound.GetChannel(i).GetHandle() == handle)
                return &sound.GetChannel(i);
        return nullptr;
    }

    // Puts the keys on the actor's Action property. Step interpolation makes the action change at
    // the key's own frame, since there is no meaningful value between Play and Stop.
    void AddActionKeys(Audio& actor, std::initializer_list<std::pair<int, Audio::Action>> keys)
    {
        auto* animator = new TypedAnimator<Audio::Action>;
        animator->SetPropertyPath("Action@Qel::Audio");
        for (auto [frame, action] : keys)
            animator->GetKeys().AddKey(frame, action, uint32_t(KeyInterpolation::Step));
        actor.GetAnimators().Add(animator);
    }

    // The file services come first, as at start-up: the sound system reads through them until it
    // goes away.
    FileSystem& files = FileSystem::Instance();
    BundleSystem& bundles = BundleSystem::Instance();
    SoundSystem& sound = SoundSystem::Instance();
    QelTest::TempFolder folder;
    // Members are destroyed in reverse order, so the stage and its actors go before the folder
    // that holds the file they play.
    Scene stage;
    // Borrowed from the stage, which holds the actor as a child. A test that deletes the actor
    // must not use this pointer afterwards; TearDown works through channel handles and does not
    // touch it.
    Audio* audio = nullptr;
};

TEST_F(AudioActorTest, ActionKeysStartAndStopTheSound)
{
    // A frame lasts 50 of Advance's units: 100 reaches the Play key at frame 2, and 200 more make
    // 300, the Stop key at frame 6.
    AddActionKeys(*audio, {{2, Audio::Action::Play}, {6, Audio::Action::Stop}});
    stage.Play();
    EXPECT_EQ(audio->GetChannel(), 0u);
    EXPECT_EQ(Level(), 0.0f);
    stage.Advance(100); // frame 2
    ASSERT_NE(audio->GetChannel(), 0u);
    const SoundChannel* slot = Slot(audio->GetChannel());
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(slot->IsPaused());
    // The file holds a constant 0.5. The lower bound of 0.3 shows that it is clearly heard without
    // tying the test to the mixer's exact gain.
    EXPECT_GT(Level(), 0.3f);
    stage.Advance(200); // frame 6
    EXPECT_EQ(audio->GetChannel(), 0u);
    // This render is thrown away, as it may still hold the tail of the stopped sound; silence is
    // required from the next one on.
    Level();
    EXPECT_EQ(Level(), 0.0f);
}

TEST_F(AudioActorTest, VolumeAndPanFollowThePlayingSound)
{
    audio->SetPan(-0.5f);
    // Carries out the current action directly, without keys or a playing scene. The action has not
    // been changed from Play, so this starts the sound.
    audio->PerformAction();
    const SoundChannel* slot = Slot(audio->GetChannel());
    ASSERT_NE(slot, nullptr);
    EXPECT_FLOAT_EQ(slot->GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(slot->GetPan(), -0.5f);
    const float loud = Level();
    audio->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(slot->GetVolume(), 0.25f);
    // The 10 ms right after the change are dropped, since the mixer may still be moving to the new
    // gain. After that the level must be a quarter of the one measured at volume 1.
    Level();
    EXPECT_NEAR(Level(), loud * 0.25f, 0.01f);
    audio->SetPan(0.5f);
    EXPECT_FLOAT_EQ(slot->GetPan(), 0.5f);

    // An animated volume reaches the channel at every new value.
    auto* volume = new TypedAnimator<float>;
    volume->SetPropertyPath("Volume@Qel::Audio");
    volume->GetKeys().AddKey(0, 0.25f, uint32_t(KeyInterpolation::Linear));
    volume->GetKeys().AddKey(10, 0.75f, uint32_t(KeyInterpolation::Linear));
    audio->GetAnimators().Add(volume);
    stage.Play();
    // 250 units are frame 5, halfway between the keys at 0 and 10, so the linear curve gives 0.25
    // + 0.5 * (0.75 - 0.25) = 0.5.
    stage.Advance(250);
    EXPECT_NEAR(slot->GetVolume(), 0.5f, 0.01f);
}

TEST_F(AudioActorTest, PriorityIsClampedIntoTheChannelsRange)
{
    struct Case {
        float priority;
        int mixerPriority;
    };
    // A loaded sound ranks after every stream: 128 + 0..127.
    const Case cases[] = {{1.5f, 128 + 127}, {1.0f, 128 + 127}, {0.5f, 128 + 63}, {-1.0f, 128}, {NAN, 128}};
    // The priority is limited to 0..1, multiplied by 127 and cut to a whole number: 0.5 gives
    // 63.5, so 63, and the mixer sees 191. NaN has to end at the lowest rank; it compares false
    // with everything, so a clamp made of plain comparisons could let it through to the
    // conversion.
    for (const Case& c : cases) {
        audio->SetPriority(c.priority);
        audio->PerformAction();
        const SoundChannel* slot = Slot(audio->GetChannel());
        ASSERT_NE(slot, nullptr);
        // Starts outside the expected range, so a GetPriority that writes nothing cannot pass by
        // chance.
        int priority = -1;
        sound.GetMixer()->GetPriority(slot->GetVoice(), priority);
        EXPECT_EQ(priority, c.mixerPriority) << c.priority;
    }
}

TEST_F(AudioActorTest, ContinualSoundsOutliveTheirActorOthersFadeOut)
{
    audio->SetFlags(Audio::Continual | Audio::Looped);
    audio->PerformAction();
    // Saved now because the actor remembers just its latest channel, and the next PerformAction
    // replaces it.
    const uint32_t continual = audio->GetChannel();
    // A second Play of a continual actor leaves the first sound playing.
    audio->PerformAction();
    const uint32_t second = audio->GetChannel();
    EXPECT_NE(second, continual);
    EXPECT_NE(Slot(continual), nullptr);
    // The actor is still a child of the stage, and the stage is updated again below, so its
    // deletion must also take it out of the child list.
    delete audio;
    for (int i = 0; i < 150; ++i)
        Level(); // 1.5 s: past the file's end, so the loop is what keeps them
    EXPECT_NE(Slot(continual), nullptr);
    EXPECT_NE(Slot(second), nullptr);
    // With their actor gone these sounds can be ended only by handle. Left looping, they would
    // spoil the levels measured for the fading sound.
    sound.StopChannel(continual, 0.0f);
    sound.StopChannel(second, 0.0f);

    auto* fading = AddChild<Audio>(stage, "fading");
    fading->SetFile("sounds/hum.wav");
    fading->SetFadeTime(0.1f);
    stage.Update(0);
    fading->PerformAction();
    const uint32_t handle = fading->GetChannel();
    delete fading;
    // Without Continual, deleting the actor starts a fade over its FadeTime and does not cut the
    // sound, so the channel must still be held at this point.
    EXPECT_NE(Slot(handle), nullptr);
    Level();
    const float during = Level();
    EXPECT_GT(during, 0.0f);
    // Two steps of 10 ms have been rendered since the deletion. Twelve more make 140 ms, well past
    // the 100 ms fade, so by then the sound must be silent and its channel given back.
    for (int i = 0; i < 12; ++i)
        Level();
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_EQ(Slot(handle), nullptr);
}

TEST_F(AudioActorTest, PlayStartsNothingWhenItMustNot)
{
    // A non-continual Play stops the previous sound even when it starts none itself.
    audio->PerformAction();
    const uint32_t first = audio->GetChannel();
    audio->SetAttributes(Actor::HiddenInTool);
    audio->PerformAction();
    EXPECT_EQ(audio->GetChannel(), 0u);
    EXPECT_EQ(Slot(first), nullptr);
    audio->SetAttributes(0);

    // Reads the channel before stopping, because StopSound clears it. The stop also keeps one
    // check's sound from being counted in the next.
    const auto startsSound = [&]() {
        audio->PerformAction();
        const bool started = audio->GetChannel() != 0;
        audio->StopSound();
        return started;
    };
    // The control: with everything as usual the sound starts, so each false below comes from the
    // one setting changed before it.
    EXPECT_TRUE(startsSound());
    // This switch and the tool mode below are static, shared by every actor, so each has to be put
    // back or the tests that follow would be silent.
    Audio::sSoundsEnabled = false;
    EXPECT_FALSE(startsSound());
    Audio::sSoundsEnabled = true;
    Actor::SetToolMode(1);
    EXPECT_FALSE(startsSound());
    Actor::SetToolMode(0);
    // The scene is hidden here and not the actor, so the visibility of a parent must count as
    // well.
    stage.SetVisible(false);
    EXPECT_FALSE(startsSound());
    stage.SetVisible(true);
    audio->SetFile("");
    EXPECT_FALSE(startsSound());
    audio->SetFile("sounds/missing.wav");
    EXPECT_FALSE(startsSound());
    // The stream form plays the same file.
    audio->SetFile("sounds/hum.wav");
    audio->SetFlags(Audio::Streamed);
    EXPECT_TRUE(startsSound());
}

TEST(AudioClassTest, DescriptorAnimatorAndSceneFile)
{
    EXPECT_EQ(TypedAnimator<Audio::Action>::StaticClassInfo().GetName(), "Qel::TypedAnimator<Qel::Audio::Action>");
    // Compared as one exact string, tabs and property order included, so a property added, renamed
    // or regrouped in Audio has to be matched here.
    EXPECT_EQ(Audio::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Audio'\tProperties ["
              "\t\t'Metadata::EnumProperty' { Name 'Action' Group 1 Values 'Play,Stop' }"
              "\t\t'Metadata::PathProperty' { Name 'File' Group 2 "
              "Wildcard 'Audio files (*.ogg, *.mp3, *.wav)|*.ogg;*.mp3;*.wav' }"
              "\t\t'Metadata::BitMaskProperty' { Name 'Flags' Group 3 BitNames 'Continual,Streamed,Looped' }"
              "\t\t'Metadata::EnumProperty' { Name 'Group' Group 4 Values 'MASTER,MUSIC,MUSIC_SUB_0,MUSIC_SUB_1,"
              "AMBIENT,AMBIENT_SUB_0,AMBIENT_SUB_1,SFX,SFX_SUB_0,SFX_SUB_1,SFX_SUB_2,SFX_SUB_3,SFX_SUB_4,SFX_SUB_5,UI,"
              "UI_SUB_0,UI_SUB_1' }"
              "\t\t'Metadata::FloatProperty' { Name 'Priority' Group 6 Step 0.1 }"
              "\t\t'Metadata::FloatProperty' { Name 'FadeTime' Group 7 Step 0.1 }"
              "\t\t'Metadata::FloatProperty' { Name 'Volume' Group 8 Step 0.1 }"
              "\t\t'Metadata::FloatProperty' { Name 'Pan' Group 9 Step 0.1 }\t]}");
    Audio fresh;
    EXPECT_EQ(fresh.GetVolume(), 0.5f);
    EXPECT_EQ(fresh.GetGroup(), SoundGroupType::SFX_SUB_0);
    EXPECT_EQ(fresh.GetPriority(), 0.5f);
    // Numbers count from 0 in the descriptor's lists: Action 1 is Stop, Group 14 is UI, and the
    // Group key 7 is SFX. Flags 6 is 2 + 4, the bits of Streamed and Looped.
    const std::string text = "\"Qel::Audio\" {\n"
                             "\tName \"Splash\"\n"
                             "\tAction 1\n"
                             "\tFile \"Sounds/Splash.ogg\"\n"
                             "\tFlags 6\n"
                             "\tGroup 14\n"
                             "\tPriority 0.90000\n"
                             "\tFadeTime 0.25000\n"
                             "\tVolume 0.80000\n"
                             "\tPan -0.50000\n"
                             "\tAnimators [\n"
                             "\t\t\"Qel::TypedAnimator<Qel::Audio::Action>\" {\n"
                             "\t\t\tProperty \"Action@Qel::Audio\"\n"
                             "\t\t\tFrames [ 0 40 ]\n"
                             "\t\t\tAttributes [ 1 1 ]\n"
                             "\t\t\tKeys [ 0 1 ]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::TypedAnimator<Qel::SoundGroupType>\" {\n"
                             "\t\t\tProperty \"Group@Qel::Audio\"\n"
                             "\t\t\tFrames [ 0 ]\n"
                             "\t\t\tAttributes [ 1 ]\n"
                             "\t\t\tKeys [ 7 ]\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n";
    // The text is read into an object and written back, and both texts must agree byte for byte.
    // The input therefore has to be in the writer's own form, with tabs and five decimals.
    std::unique_ptr<Object> audio = QelTest::ReadText(text);
    EXPECT_EQ(QelTest::WriteText(*audio), text);
}

} // namespace AudioActorTests
