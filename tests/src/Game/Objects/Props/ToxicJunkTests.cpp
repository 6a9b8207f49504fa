// Toxic junk: the poison's reach, its repetition, the four looks and the values refused.

#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/LightQueue.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/ToxicJunk.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ToxicJunkTests {

using GameTest::TestLevel;
using Qel::Vector2;

// More than 40 units from the junk in these tests, far out of reach, so the avatar is not poisoned
// before a test moves it.
const Vector2 kAway{40.0f, 40.0f};

// Adds junk to a level that is already running, so call it after Start. Name, position and scale
// are set before the level gets the object, and the tests never delete it themselves.
ToxicJunk* AddJunk(TestLevel& test, const Vector2& at, float scale, const std::string& name = "junk")
{
    auto* junk = new ToxicJunk;
    junk->SetName(name);
    junk->SetPosition(at);
    junk->SetScale(scale);
    test.level->AddObject(junk);
    return junk;
}

TEST(ToxicJunkTest, PoisonsStrictlyWithinReachOfTheCentre)
{
    // Offsets from the centre of junk of Scale 2 (reach 2.2), and whether the avatar is poisoned.
    struct Case {
        float offset;
        bool poisoned;
    };
    const Case cases[] = {{0.0f, true}, {2.19f, true}, {2.21f, false}, {3.0f, false}};
    for (const Case& c : cases) {
        // Each case gets a level of its own, because the slowness from one case would still be
        // running in the next.
        TestLevel test;
        test.PlaceAvatar(kAway);
        test.Start();
        const Vector2 centre(10.0f, 10.0f);
        AddJunk(test, centre, 2.0f);
        test.Avatar().SetPosition(centre + Vector2(0.0f, c.offset));
        // Setting the position alone poisons nobody. The junk acts when a frame runs, so one frame
        // is needed before the check.
        test.Run(1);
        EXPECT_EQ(test.Avatar().IsSlowed(), c.poisoned) << c.offset;
    }
}

// Tells a restarted timer from the two alternatives. If the first touch alone counted, the poison
// would end about 2 s after leaving, and if the touches added up it would last far longer than 5
// s.
TEST(ToxicJunkTest, ARepeatedPoisonRestartsTheTimerOnly)
{
    TestLevel test;
    test.PlaceAvatar(kAway);
    test.Start();
    const Vector2 centre(10.0f, 10.0f);
    AddJunk(test, centre, 1.0f);
    // Three seconds within reach, then away: the poison lasts its 5 s from the last frame in reach.
    for (int i = 0; i < 300; ++i) {
        // Set again before each frame, so that no movement can carry the avatar out of reach.
        test.Avatar().SetPosition(centre);
        test.Run(1);
    }
    test.Avatar().SetPosition(kAway);
    // At 100 frames a second this is 4.9 s after the last touch, just short of the 5 s. The 20
    // frames further down bring it to 5.1 s, just past the end.
    test.Run(490);
    EXPECT_TRUE(test.Avatar().IsSlowed());
    test.Run(20);
    EXPECT_FALSE(test.Avatar().IsSlowed());
}

TEST(ToxicJunkTest, FourLooksAndNoOther)
{
    TestLevel test;
    test.PlaceAvatar(kAway);
    test.Start();
    ToxicJunk* junk = AddJunk(test, {5, 5}, 1.0f);
    EXPECT_EQ(junk->GetScene()->GetName(), "Barrel1");
    for (int visual = 0; visual < ToxicJunk::VisualCount; ++visual) {
        // The enum is made from a plain int, so it can also carry numbers that name no look, as
        // the refused values below do.
        junk->SetVisualKind(ToxicJunkVisual{visual});
        EXPECT_EQ(static_cast<int>(junk->GetVisualKind()), visual);
        EXPECT_EQ(junk->GetScene()->GetName(), ToxicJunk::VisualNames[visual]);
    }
    GameTest::LogRecorder log;
    // One value just past each end of the range. The loop above left the junk at 3, so both the
    // kind and the scene must stay with that look.
    for (int bad : {4, -1}) {
        junk->SetVisualKind(ToxicJunkVisual{bad});
        EXPECT_EQ(static_cast<int>(junk->GetVisualKind()), 3);
        EXPECT_EQ(junk->GetScene()->GetName(), "Wheel2");
    }
    EXPECT_EQ(log.Text(), "Warning: ToxicJunk \"junk\": visual 4 is not one of 0..3, keeping 3\n"
                          "Warning: ToxicJunk \"junk\": visual -1 is not one of 0..3, keeping 3\n");

    // Drawn in the props' pass while in view.
    RenderQueue queue;
    LightQueue lights;
    junk->QueueRender(queue, lights, Qel::Aabb2(6.5f, 6.5f, 8, 8));
    ASSERT_EQ(queue.GetEntries().size(), 1u);
    EXPECT_EQ(queue.GetEntries()[0].pass, 1);
    // The entry from the first call would otherwise still be there and hide that the second call
    // adds none.
    queue.Clear();
    junk->QueueRender(queue, lights, Qel::Aabb2(7.5f, 7.5f, 8, 8));
    EXPECT_TRUE(queue.GetEntries().empty());
}

// A bad value in a level file does not stop the load: the junk keeps its starting look, Barrel1,
// and the refusal is logged.
TEST(ToxicJunkTest, ALevelFileValueOutOfRangeIsRefused)
{
    TestLevel test;
    test.PlaceAvatar(kAway);
    test.FileObject("ToxicJunk", "\t\tName \"wheel\"\n\t\tVisual 2\n");
    test.FileObject("ToxicJunk", "\t\tName \"bad\"\n\t\tVisual 4\n");
    // The recorder must exist before Start, since the file's objects are read and the warning is
    // written there.
    GameTest::LogRecorder log;
    Level& level = test.Start();
    auto* wheel = dynamic_cast<ToxicJunk*>(level.FindObject("wheel"));
    auto* bad = dynamic_cast<ToxicJunk*>(level.FindObject("bad"));
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(wheel->GetScene()->GetName(), "Wheel1");
    EXPECT_EQ(bad->GetScene()->GetName(), "Barrel1");
    EXPECT_NE(log.Text().find("visual 4 is not one of 0..3"), std::string::npos) << log.Text();
}

TEST(ToxicJunkTest, CheckpointRebuildsTheLookAndRefusesAnotherValue)
{
    TestLevel test;
    test.PlaceAvatar(kAway);
    test.Start();
    ToxicJunk* junk = AddJunk(test, {5, 5}, 1.5f);
    junk->SetVisualKind(ToxicJunkVisual{2});
    junk->SetRotation(30.0f);
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, stream);
    // Keeps the checkpoint as text, so that it can be read once as written and once with a changed
    // value.
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    std::string error;
    {
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
        ASSERT_NE(restored, nullptr) << error;
        auto* back = dynamic_cast<ToxicJunk*>(restored->FindObject("junk"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetScene()->GetName(), "Wheel1");
        EXPECT_FLOAT_EQ(back->GetRotation(), 30.0f);
        EXPECT_FLOAT_EQ(back->GetScale(), 1.5f);
    }
    // The saved visual 2 followed by the rotation 30. Both are set to values that make the pair
    // easy to find, and the search starts at the junk's name so that it does not match an earlier
    // object.
    const std::string fields = "\tfld 2\n\tfld 30";
    const size_t at = text.find(fields, text.find("\"junk\""));
    ASSERT_NE(at, std::string::npos);
    std::string bad = text;
    // Offset 5 skips the tab, the three letters and the space, and so hits the digit 2. Swapping
    // one digit for another leaves the rest of the text as it was.
    bad.replace(at + 5, 1, "4");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    // A checkpoint is stricter than a level file: the same bad value makes the whole read fail
    // with null and a reason in the error text.
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("toxic junk visual 4"), std::string::npos) << error;
}

} // namespace ToxicJunkTests
