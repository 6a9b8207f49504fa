// Jellyfish: the swim cycle along the track, the bell's blocker circle and its pulse, shocks,
// the relax pose, drawing out of view, waiting for a trigger, and the checkpoint.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Props/Jellyfish.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace JellyfishTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Heights grow downward here: a jellyfish that swims up gets a smaller y. The default track is 3
// units long, so from this home it runs from y = 10 up to y = 7.
const Vector2 kHome{5.0f, 10.0f};
const Vector2 kAway{40.0f, 40.0f};

// Holds the level and a pointer to the jellyfish added last. The tests call Start first, as jelly
// is null until then.
class JellyfishTest : public ::testing::Test {
protected:
    // Adds the jellyfish to a level that is already running, with its position and delay set
    // before AddObject. A second call starts the level again and points jelly at a new object, so
    // a test that needs both must keep its own reference.
    Jellyfish& Start(float initialDelay = 0.0f)
    {
        test.PlaceAvatar(kAway);
        test.Start();
        jelly = new Jellyfish;
        jelly->SetName("jelly");
        jelly->SetPosition(kHome);
        jelly->SetInitialDelay(initialDelay);
        test.level->AddObject(jelly);
        return *jelly;
    }

    TestLevel test;
    Jellyfish* jelly = nullptr;
};

// The length is passed explicitly, so the string holds the whole stream without relying on a
// terminator. Tests compare two such strings to show that a restored level writes the same
// checkpoint again.
std::string Save(Level& level)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// Gives null for a checkpoint that is refused and leaves the reason in error, which the tests
// search for the offending value.
std::unique_ptr<Level> Load(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

TEST_F(JellyfishTest, SwimsUpRelaxesAndDriftsBack)
{
    Jellyfish& j = Start(0.5f);
    // The states in the order they come, with the frame each began in and the height then.
    struct Change {
        Jellyfish::State state;
        int frame;
        float y;
    };
    // Seeded with the state before the first frame, so the loop below records a state just when it
    // differs from the last one. Six entries cover the wait, the first swim and two rounds of
    // relaxing and swimming.
    std::vector<Change> changes{{j.GetSwimState(), 0, j.GetPosition().y}};
    float highest = kHome.y;
    float lowest = kHome.y;
    for (int frame = 1; frame <= 3000 && changes.size() < 6; ++frame) {
        test.Run(1);
        if (j.GetSwimState() != changes.back().state)
            changes.push_back({j.GetSwimState(), frame, j.GetPosition().y});
        // The highest point is the smallest y, hence min here and max for the lowest.
        highest = std::min(highest, j.GetPosition().y);
        lowest = std::max(lowest, j.GetPosition().y);
        EXPECT_EQ(j.GetPosition().x, kHome.x);
        if (j.GetSwimState() == Jellyfish::Waiting) {
            EXPECT_EQ(j.GetPosition().y, kHome.y) << "frame " << frame;
        }
    }
    const Jellyfish::State expected[] = {Jellyfish::Waiting,  Jellyfish::FirstSwim, Jellyfish::Relaxing,
                                         Jellyfish::Swimming, Jellyfish::Relaxing,  Jellyfish::Swimming};
    // The loop may also end at its limit of 3000 frames with fewer entries; the fixed indices
    // below need all six.
    ASSERT_EQ(changes.size(), 6u);
    for (size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].state, expected[i]) << i;
    // Frames last 0.01 s, so 0.5 s is 50 of them, give or take one for rounding in the timer.
    EXPECT_NEAR(changes[1].frame, 50, 1) << "the delay of 0.5 s runs out";
    EXPECT_FLOAT_EQ(changes[1].y, kHome.y) << "no move in the frame it starts";
    // It relaxes beyond the top of its track, having coasted to rest, and swims again from the
    // bottom, where it sinks a little further until the first pulse carries it up.
    EXPECT_LE(changes[2].y, j.GetEndY());
    // With the end of the track at y = 7, relaxing has to begin between 6.4 and 7.
    EXPECT_NEAR(changes[2].y, j.GetEndY(), 0.6f);
    EXPECT_GE(changes[3].y, kHome.y);
    EXPECT_NEAR(highest, kHome.y - 3.0f, 0.6f);
    EXPECT_LT(lowest, kHome.y + 0.6f);
    EXPECT_TRUE(j.GetScene()->IsPlaying());
}

// A track of no length, as a level file may give it: the jellyfish starts its swim when its wait
// is over and then stays where it is, in that state, a blocker at rest.
TEST(JellyfishTrackTest, ATrackOfNoLengthKeepsTheJellyfishInPlace)
{
    // Zero and a negative length must behave alike: neither leaves a way up from home.
    for (const char* distance : {"0.00000", "-2.00000"}) {
        SCOPED_TRACE(std::string("Distance ") + distance);
        TestLevel test;
        test.PlaceAvatar(kAway);
        // The object is given as level file text before Start, so its distance goes through the
        // loading code and not through a setter as in the fixture.
        test.FileObject("Jellyfish", Qel::Sprintf("\t\tPosition [ %g %g ]\n\t\tName \"jelly\"\n\t\tDistance %s\n"
                                                  "\t\tInitialDelay 0.20000\n",
                                                  double(kHome.x), double(kHome.y), distance));
        Level& level = test.Start();
        auto* j = dynamic_cast<Jellyfish*>(level.FindObject("jelly"));
        ASSERT_NE(j, nullptr);
        std::vector<Jellyfish::State> states{j->GetSwimState()};
        for (int frame = 0; frame < 300; ++frame) {
            test.Run(1);
            if (j->GetSwimState() != states.back())
                states.push_back(j->GetSwimState());
            ASSERT_EQ(j->GetPosition(), kHome) << "frame " << frame;
        }
        // The delay of 0.2 s is over after about 20 of the 300 frames. The rest of the run shows
        // that no further change of state follows.
        EXPECT_EQ(states, (std::vector<Jellyfish::State>{Jellyfish::Waiting, Jellyfish::FirstSwim}));
        EXPECT_EQ(j->GetVerticalSpeed(), 0.0f);
        // Filled with ones so that a GetMotion that left its argument untouched would fail the
        // comparison.
        Vector2 motion(1.0f, 1.0f);
        j->GetMotion(motion);
        EXPECT_EQ(motion, Vector2());
    }
}

TEST_F(JellyfishTest, TheBlockerCircleMovesWithThePulse)
{
    Jellyfish& j = Start();
    EXPECT_TRUE(j.IsBlocking());
    EXPECT_TRUE(j.IsPassThrough());
    const float unit = 1.0f / 256.0f; // the test scene's scale
    // The pulse weight over a phase of 3: 0 at the start, 1 half way.
    struct Case {
        int frames;
        float weight;
    };
    // The frame counts add up: after the first frame, each 75 are a quarter of the 300-frame
    // pulse. The weight therefore passes 0.5 on the way up, 1 at the middle, 0.5 on the way down
    // and 0 at the end.
    const Case cases[] = {{1, 0.0f}, {75, 0.5f}, {75, 1.0f}, {75, 0.5f}, {75, 0.0f}};
    for (const Case& c : cases) {
        test.Run(c.frames);
        ASSERT_EQ(j.GetSwimState(), Jellyfish::FirstSwim);
        EXPECT_NEAR(j.GetPulseWeight(), c.weight, 0.01f);
        Vector2 center;
        float radius = 0.0f;
        ASSERT_TRUE(j.GetCircle(center, radius));
        // The radius stays at 2 x 70 / 256, about 0.55, through the whole pulse; just the centre
        // moves.
        EXPECT_FLOAT_EQ(radius, 2.0f * unit * 70.0f);
        EXPECT_FLOAT_EQ(center.x, kHome.x);
        // The centre lies above the position by 35 / 256 (about 0.14) at weight 0 and by 155 / 256
        // (about 0.61) at weight 1. The weight is read back from the jellyfish, so the slack in
        // timing allowed above does not enter this check.
        EXPECT_NEAR(center.y, j.GetPosition().y - (35.0f + 120.0f * j.GetPulseWeight()) * unit, 1e-5f);
        Vector2 motion;
        j.GetMotion(motion);
        EXPECT_EQ(motion, Vector2(0.0f, -1.0f));
    }
}

TEST_F(JellyfishTest, ShocksEveryThirdOfASecondWithinItsReach)
{
    g_vars.ElectricEelPlayerShockTime = 0.05f;
    // A wait of 100 s outlasts the 200 frames below. The jellyfish stays at home, and the circle
    // taken once stays valid for the whole test.
    Jellyfish& j = Start(100.0f); // waiting: it shocks all the same
    Avatar& avatar = test.Avatar();
    Vector2 center;
    float radius = 0.0f;
    j.GetShockCircle(avatar.GetOrbitRadius(), center, radius);
    EXPECT_NEAR(center.y, kHome.y + 100.0f / 256.0f, 1e-5f);
    // Just outside: nothing.
    int shocks = 0;
    for (int i = 0; i < 100; ++i) {
        avatar.SetPosition(center + Vector2(radius + 0.01f, 0.0f));
        // The cooldown runs down between shocks and is set anew by one, so a value higher than
        // before the frame marks a shock in that frame.
        const float before = j.GetShockCooldown();
        test.Run(1);
        shocks += j.GetShockCooldown() > before ? 1 : 0;
    }
    EXPECT_EQ(shocks, 0);
    // Inside, held there: one shock, then one each 0.3 s.
    std::vector<int> frames;
    for (int i = 0; i < 100; ++i) {
        // The avatar is put back before each frame, so that nothing that moves it during a frame
        // can take it out of the circle.
        avatar.SetPosition(center + Vector2(radius - 0.01f, 0.0f));
        const float before = j.GetShockCooldown();
        test.Run(1);
        if (j.GetShockCooldown() > before)
            frames.push_back(i);
    }
    // Shocks at frames 0, 30, 60 and 90 make four in 100 frames. A frame more or less per interval
    // still gives four.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], 0);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i] - frames[i - 1], 30, 1);
    // A wider orbit ring reaches farther.
    Vector2 wider;
    float widerRadius = 0.0f;
    // The orbit radius adds to the reach one to one: 1 more there is 1 more here.
    j.GetShockCircle(avatar.GetOrbitRadius() + 1.0f, wider, widerRadius);
    EXPECT_FLOAT_EQ(widerRadius, radius + 1.0f);
}

TEST_F(JellyfishTest, OutOfViewOnlyASwimmerAnimates)
{
    Jellyfish& j = Start();
    const Qel::Aabb2 near(0, 0, 10, 10);
    const Qel::Aabb2 far(100, 100, 110, 110);
    // The pass of the queued scene in each state, in view and out of it; -1: nothing queued.
    auto pass = [&j](const Qel::Aabb2& view) {
        // Fresh queues on each call, so the answer reflects this call alone and nothing queued
        // earlier.
        RenderQueue queue;
        LightQueue lights;
        j.QueueRender(queue, lights, view);
        return queue.GetEntries().empty() ? -1 : queue.GetEntries()[0].pass;
    };
    EXPECT_EQ(pass(near), 2);
    EXPECT_EQ(pass(far), -1);
    while (j.GetSwimState() != Jellyfish::Relaxing)
        test.Run(1);
    EXPECT_EQ(pass(far), -1);
    while (j.GetSwimState() != Jellyfish::Swimming)
        test.Run(1);
    EXPECT_EQ(pass(near), 2);
    // A swimmer out of view is still queued, but under pass 0 instead of 2, while a waiting or
    // relaxing one is left out altogether.
    EXPECT_EQ(pass(far), 0);
    // The light is queued while its circle touches the view.
    RenderQueue queue;
    LightQueue lights;
    j.QueueRender(queue, lights, near);
    ASSERT_EQ(lights.GetLights().size(), 1u);
    // Cleared so that the second call is judged alone; the render queue may keep its entries, as
    // it is not checked again.
    lights.Clear();
    j.QueueRender(queue, lights, far);
    EXPECT_TRUE(lights.GetLights().empty());
}

TEST_F(JellyfishTest, RelaxStartsFromThePoseTheSwimEndedIn)
{
    Jellyfish& j = Start();
    Qel::Graphic* bell = Qel::DynamicCast<Qel::Graphic>(j.GetScene()->FindChild("Interpolated", true));
    ASSERT_NE(bell, nullptr);
    auto* rotation = Qel::DynamicCast<Qel::TypedAnimator<float>>(bell->GetAnimators().FindByProperty("Rotation"));
    ASSERT_NE(rotation, nullptr);
    uint32_t key = 0;
    ASSERT_TRUE(rotation->FindKey(50, key));
    // The key must start at 0, or a nonzero value after the swim would not prove that it had been
    // rewritten.
    ASSERT_EQ(rotation->GetKeys().GetValue(key), 0.0f);
    float swimRotation = 0.0f;
    while (j.GetSwimState() != Jellyfish::Relaxing) {
        // Sampled before each frame. When the loop ends, this is the bell's rotation just before
        // the frame that switched to relaxing, which is the pose the key has to take over.
        swimRotation = bell->GetRotation();
        test.Run(1);
    }
    EXPECT_NE(rotation->GetKeys().GetValue(key), 0.0f);
    EXPECT_NEAR(rotation->GetKeys().GetValue(key), swimRotation, 1e-4f);

    // Without the marker there is no pose to prepare: one warning, and it relaxes all the same.
    Start();
    Jellyfish* second = jelly;
    // The marker is removed from this scene before the first swim ends, so each relaxing of this
    // jellyfish has to do without it.
    second->GetScene()->GetMarkers().Erase(second->GetScene()->GetMarkers().Find("Relax"));
    GameTest::LogRecorder log;
    // Runs past the first relaxing into the next swim; the loop after it goes on to the second
    // relaxing. Two rounds are needed to show that the warning is not repeated.
    for (int i = 0; i < 3000 && second->GetSwimState() != Jellyfish::Swimming; ++i)
        test.Run(1);
    while (second->GetSwimState() != Jellyfish::Relaxing)
        test.Run(1);
    const std::string& text = log.Text();
    ASSERT_NE(text.find("has no marker \"Relax\""), std::string::npos) << text;
    // The first and the last occurrence are the same, so the warning was logged exactly once.
    EXPECT_EQ(text.find("has no marker"), text.rfind("has no marker"));
}

TEST_F(JellyfishTest, WaitsForItsTrigger)
{
    // With no delay of its own, the jellyfish is held back by the trigger alone.
    Jellyfish& j = Start();
    GameObject* trigger = test.Add<GameTest::TestCreature>({1, 1}, "trigger");
    j.BecomeTriggerTarget(trigger);
    test.Run(5);
    EXPECT_EQ(j.GetState(), GameObject::Inactive);
    EXPECT_EQ(j.GetPosition(), kHome);
    j.Trigger(trigger);
    // Checked before another frame runs: the trigger itself activates the object, not the next
    // update.
    EXPECT_EQ(j.GetState(), GameObject::Active);
    test.Run(50);
    EXPECT_LT(j.GetPosition().y, kHome.y);
}

TEST_F(JellyfishTest, CheckpointKeepsTheSwim)
{
    Jellyfish& j = Start();
    test.Run(1);
    while (j.GetSwimState() != Jellyfish::Relaxing)
        test.Run(1);
    // Ten frames into the relaxing, so the checkpoint is taken in the middle of a state and not at
    // its start.
    test.Run(10);
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<Jellyfish*>(restored->FindObject("jelly"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSwimState(), Jellyfish::Relaxing);
    EXPECT_NEAR(back->GetVerticalSpeed(), j.GetVerticalSpeed(), 1e-5f);
    EXPECT_FLOAT_EQ(back->GetEndY(), kHome.y - 3.0f);
    EXPECT_TRUE(back->IsBlocking());

    // The search for the field starts at the jellyfish's name, so that an equal pair of fields in
    // an object saved earlier is not hit.
    const size_t at = text.find("\"jelly\"");
    ASSERT_NE(at, std::string::npos);
    const std::string state = "\tfld true\n\tfld 3\n";
    const size_t field = text.find(state, at);
    ASSERT_NE(field, std::string::npos);
    std::string bad = text;
    // The pattern ends in the state digit and a newline, so size() - 2 is the offset of the digit.
    // Changing 3 to 9 keeps the text's length and every other field intact.
    bad.replace(field + state.size() - 2, 1, "9");
    EXPECT_EQ(Load(bad, error), nullptr);
    EXPECT_NE(error.find("jellyfish state 9"), std::string::npos) << error;
}

} // namespace JellyfishTests

namespace JellyfishTests {

// The bell against the avatar, with the tile pieces' hit tests (a graphics device): the avatar
// waits above a jellyfish that swims 3 units up, under a ceiling of rock spanning y = 0 .. 2 or in
// open water.
TEST(JellyfishGlTest, TheBellPushesTheAvatarAndCrushesItAgainstRock)
{
    for (const bool ceiling : {false, true}) {
        SCOPED_TRACE(ceiling ? "under a ceiling" : "in open water");
        TestLevel test(TestLevel::WithDevice);
        if (ceiling)
            test.Corners({"##########", "..........", "..........", "..........", "..........", ".........."});
        else
            test.Corners({"..........", "..........", "..........", "..........", "..........", "#........."});
        test.PlaceAvatar({5.5f, 3.2f});
        test.Start();
        auto* jelly = new Jellyfish;
        jelly->SetPosition({5.5f, 4.6f});
        jelly->SetUpSpeed(2.0f);
        // The track ends at y = 4.6 - 3 = 1.6, above the ceiling's lower edge at y = 2. The bell
        // therefore closes the gap completely when there is rock, and has free water otherwise.
        jelly->SetDistance(3.0f);
        test.level->AddObject(jelly);
        Avatar& avatar = test.Avatar();
        float highest = avatar.GetPosition().y;
        for (int i = 0; i < 400 && !avatar.IsDead(); ++i) {
            test.Frame();
            highest = std::min(highest, avatar.GetPosition().y);
            // Never deep inside the bell.
            Vector2 centre;
            float radius = 0.0f;
            jelly->GetCircle(centre, radius);
            // Centres may come closer than the two radii together by at most 0.05, the overlap
            // allowed while the push catches up.
            EXPECT_GE((avatar.GetPosition() - centre).GetLength(), radius + Avatar::BodyRadius - 0.05f) << i;
        }
        // From 3.2 the avatar has to rise by more than 0.6 in both cases, so the crushing comes
        // after a real push.
        EXPECT_LT(highest, 2.6f) << "pushed up by the bell";
        EXPECT_EQ(avatar.IsDead(), ceiling);
    }
}

// A creature above the bell is pushed up with it; under a ceiling it is squeezed into a friend.
TEST(JellyfishGlTest, TheBellPushesACreatureAndCrushesItAgainstRock)
{
    for (const bool ceiling : {false, true}) {
        SCOPED_TRACE(ceiling ? "under a ceiling" : "in open water");
        TestLevel test(TestLevel::WithDevice);
        if (ceiling)
            test.Corners({"##########", "..........", "..........", "..........", "..........", ".........."});
        else
            test.Corners({"..........", "..........", "..........", "..........", "..........", "#........."});
        // The avatar stands 4.5 units to the side of the jellyfish's column, out of the way of the
        // bell.
        test.PlaceAvatar({1.0f, 5.5f});
        // A limit this small beside the bell's speed of 2 keeps the creature's own swimming from
        // passing for a push.
        g_vars.GenericMaxSpeed = 0.05f;
        // The creature is about 5 units from the avatar, well within this distance.
        g_vars.CreatureActivateDistance = 50.0f;
        test.Start();
        auto* creature = test.Add<MrGeneric>({5.5f, 3.2f});
        auto* jelly = new Jellyfish;
        jelly->SetPosition({5.5f, 4.6f});
        jelly->SetUpSpeed(2.0f);
        jelly->SetDistance(3.0f);
        test.level->AddObject(jelly);
        float highest = creature->GetPosition().y;
        // Becoming a friend ends the run, as the avatar's death does in the test above; in open
        // water all 400 frames are played.
        for (int i = 0; i < 400 && !creature->IsFriend(); ++i) {
            test.Frame();
            highest = std::min(highest, creature->GetPosition().y);
            Vector2 centre;
            float radius = 0.0f;
            jelly->GetCircle(centre, radius);
            EXPECT_GE((creature->GetPosition() - centre).GetLength(), radius + creature->GetRadius() - 0.05f) << i;
        }
        EXPECT_LT(highest, 2.6f) << "pushed up by the bell";
        EXPECT_EQ(creature->IsFriend(), ceiling);
    }
}

} // namespace JellyfishTests
