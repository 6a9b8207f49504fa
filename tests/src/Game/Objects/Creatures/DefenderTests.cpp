// The defender turtles: made by the avatar by index, knocked out of the ring by a hit, flying
// off, waiting away from the avatar, returning into the ring, and their checkpoint.

#include "Support/ActorMarkers.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Defender.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace DefenderTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Takes a turtle through its round of states: in the ring, flying away after a hit, away while
// hidden, returning, and in the ring again. SetUp starts a level with the avatar at the origin,
// KnockOne fills the ring and knocks out its last member, and RunUntil steps frames until the
// wanted state comes. A frame counts as 0.01 s in the numbers checked here. Save and Load pass a
// level through checkpoint text, which the last test also damages to see it refused.
class DefenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wider than the 8 to 10 units that the turtle gets from the avatar in these tests. g_vars
        // is global and outlives a test, so the values are set again for each one.
        g_vars.CreatureActivateDistance = 50.0f;
        g_vars.DefendersTimeBeforeReturn = 3.0f;
        test.PlaceAvatar({0, 0});
        test.Start();
    }

    Avatar& avatar() { return test.Avatar(); }

    // The condition is tested before each frame, so nothing runs if it already holds, and the
    // level stops on the first frame that meets it. After limit frames it is tested once more, and
    // false means it never came true.
    bool RunUntil(const std::function<bool()>& done, int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            test.Frame();
        }
        return done();
    }

    // The avatar's turtles, the last one knocked out by a hit.
    Defender* KnockOne(int count = 2)
    {
        avatar().SetDefendersCount(count);
        test.Run(100); // flown into the ring
        auto* enemy = test.Add<GameTest::TestCreature>({5, 5}, "enemy");
        // Read before the hit, because the hit takes this turtle out of the ring and its members
        // no longer lead to it.
        const auto* last = avatar().GetTrain().GetDefenderRing().members.back().creature;
        avatar().HitByEnemy(enemy, 1.0f);
        // With the enemy gone, the frames that follow hold no second hit from it.
        enemy->Remove();
        // Null if the last member is no Defender, so callers assert the result before they use it.
        return const_cast<Defender*>(dynamic_cast<const Defender*>(last));
    }

    static std::string Save(Level& level)
    {
        // The stream starts empty and grows as it is written. The string is built from pointer and
        // length, so the data needs no terminator.
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(level, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    }

    // A refused text gives a null level and the reason in error.
    static std::unique_ptr<Level> Load(const std::string& text, std::string& error)
    {
        Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
        return ReadLevelCheckpoint(in, error);
    }

    TestLevel test;
};

TEST_F(DefenderTest, TheAvatarMakesTheTurtleOfEachIndex)
{
    avatar().SetDefendersCount(8);
    // The five kinds repeat: index 4 gives Defender5, index 5 starts over with Defender1, and
    // index 7 gives Defender3 (7 % 5 + 1).
    const char* expected[] = {"Defender1", "Defender2", "Defender3", "Defender4",
                              "Defender5", "Defender1", "Defender2", "Defender3"};
    ASSERT_EQ(avatar().GetDefenders().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto* turtle = dynamic_cast<Defender*>(avatar().GetDefenders()[i]);
        ASSERT_NE(turtle, nullptr);
        EXPECT_EQ(turtle->GetClassInfo()->GetName(), expected[i]);
        EXPECT_TRUE(turtle->IsFriend());
        EXPECT_FLOAT_EQ(turtle->GetRadius(), 0.15f);
        EXPECT_NE(turtle->GetScene(), nullptr);
        // No frame has run since SetDefendersCount, so a new turtle counts as in the ring from the
        // moment it is made.
        EXPECT_EQ(turtle->GetDefenderState(), Defender::InRing);
    }
    test.Run(20);
}

TEST_F(DefenderTest, AHitCostsATurtleBeforeAFriend)
{
    auto* stem = test.Add<Stem>({-0.3f, 0}, "friend");
    // The friend joins before the hit, so the avatar has both a friend and turtles to lose.
    avatar().AttachFriend(stem);
    Defender* turtle = KnockOne(2);
    ASSERT_NE(turtle, nullptr);
    EXPECT_EQ(turtle->GetDefenderState(), Defender::FlyingAway);
    EXPECT_TRUE(turtle->IsCaught());
    EXPECT_FALSE(turtle->IsInTrain());
    // This is 5 s less one frame of 0.01 s.
    EXPECT_GE(turtle->GetAttackCooldown(), 4.99f);
    // The ring's count and the avatar's list differ here: the train drops the turtle while it is
    // out, and GetDefenders keeps it.
    EXPECT_EQ(avatar().GetTrain().GetDefenderCount(), 1);
    EXPECT_EQ(avatar().GetDefenders().size(), 2u) << "it stays the avatar's";
    EXPECT_TRUE(stem->IsInTrain());
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 1);
}

TEST_F(DefenderTest, FliesStraightOffWaitsAwayAndSwimsBackIntoTheRing)
{
    Defender* turtle = KnockOne(2);
    ASSERT_NE(turtle, nullptr);
    const float heading = turtle->GetHeading();
    const Vector2 start = turtle->GetPosition();
    test.Frame();
    const Vector2 step = turtle->GetPosition() - start;
    EXPECT_NEAR(step.GetLength(), 0.1f, 1e-4f) << "10 units a second";
    // atan2 gives -180 to 180 degrees, so the heading is brought into the same range first: 270
    // becomes -90.
    EXPECT_NEAR(std::atan2(step.y, step.x) * 180.0f / 3.14159265f, std::remainder(heading, 360.0f), 0.05f);

    // Hidden once 8 units off; the wait starts there.
    ASSERT_TRUE(RunUntil([&] { return turtle->GetDefenderState() == Defender::Away; }, 200));
    // The bound lies one flight step of 0.1 under 8 units.
    EXPECT_GE((turtle->GetPosition() - avatar().GetPosition()).GetLength(), 7.9f);
    EXPECT_FLOAT_EQ(turtle->GetHeading(), heading) << "it never turns";
    EXPECT_FALSE(turtle->GetScene()->IsVisible());
    // RunUntil stopped on the first frame in this state, so the timer still shows the whole wait.
    EXPECT_FLOAT_EQ(turtle->GetTimer(), 3.0f);
    test.Frame();
    EXPECT_EQ(turtle->GetPosition(), avatar().GetPosition()) << "hidden, it travels with the avatar";

    // Starts at 1 because the frame run just above is already part of the wait.
    int frames = 1;
    // The cap ends the loop if the turtle never comes back, and the assertion after it then fails.
    while (turtle->GetDefenderState() == Defender::Away && frames < 1000) {
        test.Frame();
        ++frames;
    }
    ASSERT_EQ(turtle->GetDefenderState(), Defender::Returning);
    EXPECT_NEAR(float(frames) * 0.01f, 3.0f, 0.02f);
    EXPECT_TRUE(turtle->GetScene()->IsVisible());
    EXPECT_NEAR((turtle->GetPosition() - avatar().GetPosition()).GetLength(), 10.0f, 0.08f);

    float lastDistance = 0.0f;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Updated only while the turtle returns, so it ends up holding the distance at the
            // last check before it joined the ring.
            if (turtle->GetDefenderState() == Defender::Returning)
                lastDistance = (turtle->GetPosition() - avatar().GetPosition()).GetLength();
            return turtle->GetDefenderState() == Defender::InRing;
        },
        400));
    EXPECT_FALSE(turtle->IsCaught());
    EXPECT_TRUE(turtle->IsInTrain());
    EXPECT_EQ(avatar().GetTrain().GetDefenderCount(), 2);
    // 0.15 is the turtle's radius. It joins when it reaches the ring from outside, so one frame
    // earlier it may not be deep inside the orbit.
    EXPECT_GT(lastDistance, avatar().GetOrbitRadius() + 0.15f - 0.08f);
    test.Run(50);
}

TEST_F(DefenderTest, ATurtleTheAvatarFollowsAtItsOwnSpeedKeepsFlying)
{
    Defender* turtle = KnockOne(2);
    ASSERT_NE(turtle, nullptr);
    const float heading = turtle->GetHeading() * 3.14159265f / 180.0f;
    // What the turtle covers in one frame: 10 units a second for 0.01 s is 0.1, along its heading
    // converted to radians.
    const Vector2 step = Vector2(std::cos(heading), std::sin(heading)) * (Defender::FlySpeed * 0.01f);
    const float start = (turtle->GetPosition() - avatar().GetPosition()).GetLength();
    // In 300 frames the turtle flies about 30 units, far more than 8. It must stay visible all the
    // same, since what counts is its distance from the avatar and not the length of its flight.
    for (int i = 0; i < 300; ++i) {
        avatar().SetPosition(avatar().GetPosition() + step);
        test.Frame();
        ASSERT_EQ(turtle->GetDefenderState(), Defender::FlyingAway) << "after " << i + 1 << " frames";
    }
    EXPECT_NEAR((turtle->GetPosition() - avatar().GetPosition()).GetLength(), start, 0.2f);
    EXPECT_TRUE(turtle->GetScene()->IsVisible());

    // Left behind, it hides once 8 units off.
    ASSERT_TRUE(RunUntil([&] { return turtle->GetDefenderState() == Defender::Away; }, 100));
    EXPECT_GE((turtle->GetPosition() - avatar().GetPosition()).GetLength(), 7.9f);
}

TEST_F(DefenderTest, ACheckpointInEachStateReadsBackAndAStateOutOfRangeIsRefused)
{
    // With a single turtle, the Defender1 block searched for below is this one's.
    Defender* turtle = KnockOne(1);
    ASSERT_NE(turtle, nullptr);
    const std::string name = turtle->GetName();
    // The order is the one in which the turtle passes through the states. One hit gives one round,
    // so after InRing no other state would come.
    for (const int state : {Defender::FlyingAway, Defender::Away, Defender::Returning, Defender::InRing}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(RunUntil([&] { return turtle->GetDefenderState() == state; }, 1000));
        test.Frame();
        const std::string text = Save(*test.level);
        std::string error;
        std::unique_ptr<Level> restored = Load(text, error);
        ASSERT_NE(restored, nullptr) << error;
        // Saving the restored level must give the same text, so whatever the checkpoint writes is
        // also read back.
        EXPECT_EQ(Save(*restored), text);
        Avatar* other = restored->GetAvatar();
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->GetDefenders().size(), 1u);
        auto* back = dynamic_cast<Defender*>(other->GetDefenders()[0]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetDefenderState(), state);
        EXPECT_NEAR(back->GetTimer(), turtle->GetTimer(), 1e-4f);
        // It looks as it did: away it stays hidden (on the avatar, where it travels) until it
        // comes back, and flying off it plays its flight.
        ASSERT_NE(back->GetScene(), nullptr);
        EXPECT_EQ(back->GetScene()->IsVisible(), turtle->GetScene()->IsVisible());
        if (state == Defender::FlyingAway) {
            EXPECT_EQ(GameTest::Section(*back->GetScene()), GameTest::Section(*turtle->GetScene()));
        }
        // The restored level is stepped on its own, 10 ms at a time, since test.Frame drives only
        // the original one.
        for (int i = 0; i < 30; ++i) {
            restored->Update(10);
            if (back->GetDefenderState() == Defender::Away) {
                ASSERT_FALSE(back->GetScene()->IsVisible()) << "drawn while away, after " << i + 1 << " frames";
            }
        }

        // The turtle's state and timer end its block; a state out of range is refused.
        const std::string stored = Qel::Sprintf("\tfld %d\n", state);
        const size_t at =
            text.find(stored + Qel::Sprintf("\tfld %.5f\n}", double(turtle->GetTimer())), text.find("\"Defender1\" {"));
        ASSERT_NE(at, std::string::npos) << text;
        // One step past each end of the range, then the two extremes of a 32-bit integer.
        for (const char* bad : {"4", "-1", "2147483647", "-2147483648"}) {
            std::string broken = text;
            // Only the state line is swapped. The timer after it stays, so the refusal comes from
            // the state alone.
            broken.replace(at, stored.size(), std::string("\tfld ") + bad + "\n");
            std::string refused;
            EXPECT_EQ(Load(broken, refused), nullptr) << bad;
            EXPECT_NE(refused.find(std::string("a defender in state ") + bad), std::string::npos) << refused;
        }
    }
}

} // namespace DefenderTests
