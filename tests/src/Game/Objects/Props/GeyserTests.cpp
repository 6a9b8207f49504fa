// Geysers: the eruption cycle, the jet's growth and subsiding, death in the jet, switching by
// triggers, the sound's volume and pan, drawing, and the checkpoint.

#include "Support/PresetSounds.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/Geyser.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace GeyserTests {

using GameTest::TestLevel;
using Qel::Vector2;

// The geyser stands at (5, 5) and blows along +y; the avatar waits far off until a test moves it.
const Vector2 kVent{5.0f, 5.0f};
const Vector2 kAway{40.0f, 40.0f};

// A level with the avatar far off and one geyser added after the start.
struct GeyserLevel {
    explicit GeyserLevel(float initialDelay = 0.0f)
    {
        test.PlaceAvatar(kAway);
        test.Start();
        geyser = new Geyser;
        geyser->SetName("geyser");
        geyser->SetPosition(kVent);
        geyser->SetDirection(90.0f);
        geyser->SetInitialDelay(initialDelay);
        test.level->AddObject(geyser);
    }
    // Puts the avatar at that height along the jet.
    void AvatarInJet(float height) { test.Avatar().SetPosition(kVent + Vector2(0.0f, height)); }

    TestLevel test;
    Geyser* geyser = nullptr;
};

std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::unique_ptr<Level> Load(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

TEST(GeyserTest, EruptsOnItsCycle)
{
    GeyserLevel one;
    Geyser& g = *one.geyser;
    EXPECT_EQ(g.GetPhase(), Geyser::Resting);
    EXPECT_TRUE(g.GetJetBox().IsEmpty());
    // InitialDelay 0 erupts in the first frame; then EruptionTime up and IdleTime down.
    struct Step {
        int frames;
        Geyser::Phase phase;
    };
    const Step timeline[] = {
        {1, Geyser::Erupting}, {99, Geyser::Erupting}, {3, Geyser::Resting}, {96, Geyser::Resting},
        {5, Geyser::Erupting},
    };
    int frame = 0;
    for (const Step& step : timeline) {
        one.test.Run(step.frames);
        frame += step.frames;
        EXPECT_EQ(g.GetPhase(), step.phase) << "frame " << frame;
    }

    GeyserLevel late(0.5f);
    late.test.Run(50);
    EXPECT_EQ(late.geyser->GetPhase(), Geyser::Resting);
    late.test.Run(2);
    EXPECT_EQ(late.geyser->GetPhase(), Geyser::Erupting);
}

TEST(GeyserTest, TheJetGrowsAndSubsides)
{
    // Where the avatar stands along the jet, the frame it arrives in, and whether it is dead
    // then. The eruption starts in frame 1 and ends in frame 102.
    struct Case {
        int arriveFrame;
        float height;
        bool dies;
    };
    const Case cases[] = {
        {60, 1.9f, false}, // the tip is out of reach during the first 0.7 s
        {80, 1.9f, true},  {30, 1.0f, false}, {40, 1.0f, true}, {20, 0.1f, true},
        {50, 2.05f, false}, // beyond the jet's full length
        {110, 1.9f, true},  // the upper part stays deadly after the eruption...
        {110, 0.1f, false}, // ...above the rising foot
        {160, 1.9f, true},
        {175, 1.9f, false}, // until the subsiding is over
    };
    for (const Case& c : cases) {
        GeyserLevel one;
        one.test.Run(c.arriveFrame - 1);
        ASSERT_FALSE(one.test.Avatar().IsDead());
        one.AvatarInJet(c.height);
        one.test.Run(1);
        EXPECT_EQ(one.test.Avatar().IsDead(), c.dies) << "arriving in frame " << c.arriveFrame << " at " << c.height;
    }
}

TEST(GeyserTest, TheJetFollowsTheDirection)
{
    GeyserLevel one;
    one.geyser->SetDirection(0.0f); // along +x
    one.test.Run(90);
    one.test.Avatar().SetPosition(kVent + Vector2(0.0f, 1.0f));
    one.test.Run(1);
    EXPECT_FALSE(one.test.Avatar().IsDead());
    one.test.Avatar().SetPosition(kVent + Vector2(1.0f, 0.0f));
    one.test.Run(1);
    EXPECT_TRUE(one.test.Avatar().IsDead());
}

TEST(GeyserTest, ADisabledGeyserFinishesItsEruptionAndStaysDown)
{
    GeyserLevel one;
    Geyser& g = *one.geyser;
    one.test.Run(50);
    g.Trigger(nullptr);
    EXPECT_FALSE(g.GetEnabled());
    one.test.Run(45);
    EXPECT_EQ(g.GetPhase(), Geyser::Erupting) << "the eruption runs on";
    one.test.Run(10);
    EXPECT_EQ(g.GetPhase(), Geyser::Resting);
    EXPECT_GT(g.GetSubsidingTime(), 0.0f);
    one.test.Run(500);
    EXPECT_EQ(g.GetPhase(), Geyser::Resting);
    EXPECT_TRUE(g.GetJetBox().IsEmpty());
    // Switched on again, the rest it had left runs out first.
    g.Trigger(nullptr);
    one.test.Run(105);
    EXPECT_EQ(g.GetPhase(), Geyser::Erupting);
}

TEST(GeyserTest, AnAvatarWhoseHurtTimerRunsPasses)
{
    GeyserLevel one;
    g_vars.EnemyHitForces = {20.0f}; // a hurt time of 1 s
    one.geyser->SetEruptionTime(5.0f);
    one.test.Run(80);
    Avatar& avatar = one.test.Avatar();
    avatar.ShockFrom(kAway.x - 1.0f, kAway.y);
    ASSERT_TRUE(avatar.IsHurtOrDead());
    ASSERT_FALSE(avatar.IsDead());
    for (int i = 0; i < 20; ++i) {
        one.AvatarInJet(1.0f);
        one.test.Run(1);
    }
    EXPECT_FALSE(avatar.IsDead());
    EXPECT_TRUE(avatar.IsHurtOrDead());
    // Still in the jet when the hurt time runs out.
    for (int i = 0; i < 100 && !avatar.IsDead(); ++i) {
        one.AvatarInJet(1.0f);
        one.test.Run(1);
    }
    EXPECT_TRUE(avatar.IsDead());
}

TEST(GeyserTest, SoundVolumeIsFullAtTheCentreAndFallsWithDistance)
{
    struct Case {
        Vector2 position;
        float volume;
        float pan;
    };
    const Case cases[] = {
        {{0, 0}, 1.0f, 0.0f},         {{0.5f, 0}, 1.0f, 0.0995037f}, {{4, 0}, 0.25f, 0.6246950f},
        {{-4, 0}, 0.25f, -0.6246950f}, {{0, -8}, 0.125f, 0.0f},
    };
    for (const Case& c : cases) {
        float volume = -1.0f;
        float pan = -2.0f;
        Geyser::SoundVolumePan(c.position, {0, 0}, volume, pan);
        EXPECT_NEAR(volume, c.volume, 1e-5f) << c.position.x << "," << c.position.y;
        EXPECT_NEAR(pan, c.pan, 1e-5f) << c.position.x << "," << c.position.y;
    }
}

// The eruption's loop, heard through the presets: it starts once the vent comes within hearing of
// the view, follows the camera with its volume and pan, and fades out when the vent leaves
// hearing or the eruption ends, a new one starting when it comes back.
TEST(GeyserTest, TheEruptionIsHeardInViewAndFadesOutOfIt)
{
    GameTest::PresetSounds sounds("preset Geyser\neruption Geyser\\eruption.ogg\n");
    GeyserLevel one;
    one.geyser->SetEruptionTime(6.0f);
    one.geyser->SetIdleTime(10.0f);
    Level& level = *one.test.level;
    one.test.Run(1);
    ASSERT_EQ(one.geyser->GetPhase(), Geyser::Erupting);
    EXPECT_TRUE(sounds.Playing().empty()) << "out of hearing";
    EXPECT_EQ(one.geyser->GetSoundChannel(), 0u);

    // Near by, the loop plays at the volume and pan of the camera's centre, frame by frame.
    one.test.Avatar().SetPosition(kVent + Vector2(3.0f, 1.0f));
    uint32_t heard = 0;
    for (int frame = 0; frame < 100; ++frame) {
        one.test.Run(1);
        const std::vector<GameTest::PresetSounds::Sound> playing = sounds.Playing();
        if (playing.empty()) {
            ASSERT_EQ(heard, 0u) << "once heard it goes on, frame " << frame;
            continue;
        }
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_EQ(playing[0].file, "Geyser/eruption.ogg");
        float volume = 0.0f;
        float pan = 0.0f;
        Geyser::SoundVolumePan(kVent, level.GetCameraCenter(), volume, pan);
        EXPECT_NEAR(playing[0].volume, volume, 1e-5f) << frame;
        EXPECT_NEAR(playing[0].pan, pan, 1e-5f) << frame;
        if (heard == 0)
            heard = playing[0].handle;
        EXPECT_EQ(playing[0].handle, heard) << "one loop";
        EXPECT_EQ(one.geyser->GetSoundChannel(), heard);
    }
    ASSERT_NE(heard, 0u);
    EXPECT_LT(sounds.Playing()[0].pan, 0.0f) << "the vent is left of the camera";

    // Out of hearing: the loop is let go at once and fades out over 0.6 s.
    one.test.Avatar().SetPosition(kAway);
    for (int frame = 0; frame < 300 && one.geyser->GetSoundChannel() != 0; ++frame)
        one.test.Run(1);
    ASSERT_EQ(one.geyser->GetSoundChannel(), 0u);
    ASSERT_EQ(one.geyser->GetPhase(), Geyser::Erupting);
    EXPECT_EQ(sounds.Playing().size(), 1u) << "fading";
    sounds.Advance(0.5f);
    EXPECT_EQ(sounds.Playing().size(), 1u) << "fading";
    sounds.Advance(0.15f);
    EXPECT_TRUE(sounds.Playing().empty());

    // Back in hearing, a new loop; the eruption's end lets it go the same way.
    one.test.Avatar().SetPosition(kVent + Vector2(-1.5f, -1.0f));
    for (int frame = 0; frame < 300 && one.geyser->GetSoundChannel() == 0; ++frame)
        one.test.Run(1);
    ASSERT_NE(one.geyser->GetSoundChannel(), 0u);
    while (one.geyser->GetPhase() == Geyser::Erupting)
        one.test.Run(1);
    ASSERT_EQ(one.geyser->GetPhase(), Geyser::Resting);
    EXPECT_EQ(one.geyser->GetSoundChannel(), 0u);
    sounds.Advance(0.65f);
    EXPECT_TRUE(sounds.Playing().empty());
    one.test.Run(50);
    EXPECT_TRUE(sounds.Playing().empty()) << "resting, it is silent";
}

TEST(GeyserTest, QueuedInViewAndClearedOutOfIt)
{
    GeyserLevel one;
    RenderQueue queue;
    LightQueue lights;
    one.geyser->QueueRender(queue, lights, Qel::Aabb2(0, 0, 3, 3));
    ASSERT_EQ(queue.GetEntries().size(), 1u);
    EXPECT_EQ(queue.GetEntries()[0].pass, 4);
    queue.Clear();
    one.geyser->QueueRender(queue, lights, Qel::Aabb2(10, 10, 20, 20));
    EXPECT_TRUE(queue.GetEntries().empty());
}

TEST(GeyserTest, CheckpointKeepsTheCycle)
{
    GeyserLevel one;
    one.geyser->SetIdleTime(2.0f);
    one.test.Run(110);
    const std::string text = Save(*one.test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<Geyser*>(restored->FindObject("geyser"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPhase(), Geyser::Resting);
    EXPECT_FLOAT_EQ(back->GetPhaseTimer(), one.geyser->GetPhaseTimer());
    EXPECT_FLOAT_EQ(back->GetSubsidingTime(), one.geyser->GetSubsidingTime());
    EXPECT_FLOAT_EQ(back->GetIdleTime(), 2.0f);
    EXPECT_FLOAT_EQ(back->GetDirection(), 90.0f);

    // A phase that is neither erupting nor resting is refused.
    const std::string phase = Qel::Sprintf("\tfld %d\n\tfld %s", int(Geyser::Resting), "");
    const size_t at = text.find("\"geyser\"");
    ASSERT_NE(at, std::string::npos);
    const size_t field = text.find(phase, at);
    ASSERT_NE(field, std::string::npos);
    std::string bad = text;
    bad.replace(field + 5, 1, "7");
    EXPECT_EQ(Load(bad, error), nullptr);
    EXPECT_NE(error.find("geyser phase 7"), std::string::npos) << error;
}

} // namespace GeyserTests
