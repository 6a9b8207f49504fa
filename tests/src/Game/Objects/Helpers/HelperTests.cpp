// The helpers' base in a running level: its fixed steps and the drawn position between them, the
// same path at any frame rate, wandering round its target with and without an owner, idle
// emotions, the upgrade stars and the indicator, the level's helper services with test kinds, a
// helper leaving play while the avatar holds it, the upgrade prices and the checkpoint state.

#include "Support/TestHelperKind.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Helpers/Helper.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <regex>

namespace HelperTests {

using GameTest::HelperClassScope;
using GameTest::TestHelper;
using GameTest::TestLevel;
using Qel::Vector2;

// GoogleTest builds a new fixture for each TEST_F, so a helper or avatar moved, removed or
// upgraded in one test is not there in the next. The tuning in g_vars is global and is not part of
// the fixture.
class HelperTest : public ::testing::Test {
protected:
    HelperTest()
    {
        test.PlaceAvatar({5.0f, 5.0f});
        test.Start();
    }

    // A test helper at the point, the avatar's when owned.
    TestHelper* Add(const Vector2& at, bool owned, int level = 0)
    {
        // The order matters: the upgrade level is set before the stars are shown, since they are
        // made for that level, and the owner is set before the helper enters the level, so its
        // first frame already has an avatar to follow.
        auto* helper = new TestHelper;
        helper->SetPosition(at);
        helper->SetUpgradeLevel(level);
        helper->ShowUpgradeStars();
        if (owned)
            test.Avatar().AddHelper(helper);
        test.level->AddObject(helper);
        return helper;
    }

    int HelpersInLevel() const
    {
        int count = 0;
        // The cast and the state test bind tighter than the ?:, so an entry adds 1 only when it is
        // a helper and still Active. One that is on its way out but still listed counts 0.
        for (const auto& entry : test.level->GetObjects())
            count += Qel::DynamicCast<Helper>(entry.item) && entry.item->GetState() == GameObject::Active ? 1 : 0;
        return count;
    }

    TestLevel test;
};

TEST_F(HelperTest, AFrameOf25MillisecondsRunsTwoStepsAndDrawsHalfway)
{
    TestHelper* helper = Add({6.0f, 5.0f}, true);
    // One whole 10 ms step, so the accumulator is empty again before the frame under test. The 25
    // ms that follow then give two steps and leave 5 ms over.
    test.Frame(10);
    const Vector2 before = helper->GetSimulatedPosition();
    test.Frame(25);
    EXPECT_NEAR(helper->GetStepAccumulator(), 0.005f, 1e-5f);
    const Vector2 previous = helper->GetPreviousSimulatedPosition();
    const Vector2 simulated = helper->GetSimulatedPosition();
    ASSERT_GT((simulated - previous).GetLength(), 1e-5f) << "it moves";
    // Had the long frame run a single step, the previous position would be the one stored in
    // before, and this distance would be zero.
    ASSERT_GT((previous - before).GetLength(), 1e-5f) << "two steps: the previous one is new too";
    // The 5 ms left over are half of a 10 ms step, so the drawn position lies 0.5 of the way from
    // the previous step to the latest.
    const Vector2 halfway = previous + (simulated - previous) * 0.5f;
    EXPECT_NEAR((helper->GetPosition() - halfway).GetLength(), 0.0f, 1e-5f);
}

// The simulated position after 2.31 s of frames of the given lengths, repeated.
Vector2 PathAfter(const std::vector<int>& frameMs)
{
    TestLevel test;
    test.PlaceAvatar({5.0f, 5.0f});
    test.Start();
    auto* helper = new TestHelper;
    helper->SetPosition({7.0f, 4.0f});
    test.Avatar().AddHelper(helper);
    test.level->AddObject(helper);
    int elapsed = 0;
    // 2310 ms is a whole number of 10 ms steps and of each list used below: 330 frames of 7, 70 of
    // 33, and 35 rounds of the mixed list, which adds up to 66. Runs can only be compared if they
    // end at the same time; for a list that did not fit, the min would shorten the last frame.
    for (size_t i = 0; elapsed < 2310; ++i) {
        const int ms = std::min(frameMs[i % frameMs.size()], 2310 - elapsed);
        test.Frame(ms);
        elapsed += ms;
    }
    // The simulated position is compared, not the drawn one, which also depends on the time left
    // over since the last step.
    return helper->GetSimulatedPosition();
}

TEST(HelperFrameRateTest, ThePathIsTheSameAtAnyFrameRate)
{
    const Vector2 reference = PathAfter({10});
    // Without this check, helpers that never moved would agree at every frame rate and the test
    // would pass for nothing.
    EXPECT_GT((reference - Vector2(7.0f, 4.0f)).GetLength(), 0.1f) << "it swam";
    // The lists cover frames shorter than a step, where some run no step at all, frames of 33 ms
    // that run three or four, and an uneven mix of both.
    for (const std::vector<int>& frames : std::vector<std::vector<int>>{{7}, {33}, {3, 17, 10, 1, 29, 6}}) {
        SCOPED_TRACE(frames.front());
        EXPECT_NEAR((PathAfter(frames) - reference).GetLength(), 0.0f, 1e-3f);
    }
}

TEST_F(HelperTest, AnOwnerlessHelperWandersRoundItsLastTarget)
{
    // Never owned: round (0, 0). Once owned and let go: round where the owner was.
    TestHelper* never = Add({0.5f, 0.0f}, false);
    TestHelper* left = Add({5.5f, 5.0f}, true);
    test.Run(100);
    test.Avatar().RemoveHelper(left);
    const Vector2 lastTarget = left->GetFollowTarget();
    EXPECT_NEAR((lastTarget - Vector2(5.0f, 5.0f)).GetLength(), 0.0f, 0.2f);
    // The former owner moves well away, so a helper that still followed it would show a changed
    // target and stray more than 3 from the old one.
    test.Avatar().SetPosition({9.0f, 9.0f});
    float farthest[2] = {0.0f, 0.0f};
    float travelled[2] = {0.0f, 0.0f};
    Vector2 last[2] = {never->GetPosition(), left->GetPosition()};
    for (int frame = 0; frame < 2000; ++frame) {
        test.Frame();
        const Vector2 now[2] = {never->GetPosition(), left->GetPosition()};
        const Vector2 centre[2] = {Vector2(0.0f, 0.0f), lastTarget};
        for (int i = 0; i < 2; ++i) {
            // This has to stop the test here: std::max(farthest, NaN) returns its first argument,
            // so a NaN position would leave farthest looking normal.
            ASSERT_TRUE(std::isfinite(now[i].x) && std::isfinite(now[i].y));
            farthest[i] = std::max(farthest[i], (now[i] - centre[i]).GetLength());
            // The path length is summed frame by frame, because a helper that circles its point
            // may end close to where it began.
            travelled[i] += (now[i] - last[i]).GetLength();
            last[i] = now[i];
        }
    }
    // Compared exactly: with no owner to follow, the target must not drift at all in these 20 s.
    EXPECT_EQ(never->GetFollowTarget(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(left->GetFollowTarget(), lastTarget);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(farthest[i], 3.0f) << "it stays round the point";
        EXPECT_GT(travelled[i], 2.0f) << "and keeps moving";
    }
}

TEST_F(HelperTest, AHelperOnItsTargetGetsNoNumberThatIsNoNumber)
{
    // No owner and placed on (0, 0), its target: the push-off and the swerve have no direction.
    TestHelper* helper = Add({0.0f, 0.0f}, false);
    test.Frame();
    const Vector2 p = helper->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(std::isfinite(helper->GetVelocity().x) && std::isfinite(helper->GetVelocity().y));
}

TEST_F(HelperTest, IdleEmotionsPlayOnlyWhileIdle)
{
    TestHelper* helper = Add({6.0f, 5.0f}, true);
    // 3000 frames are 30 s, twice the longest wait, so a countdown that ran on while the helper
    // was not idle would have played an emotion by now.
    test.Run(3000);
    EXPECT_EQ(helper->emotions, 0) << "not idle: the countdown starts over every frame";
    EXPECT_GE(helper->GetIdleCountdown(), 7.0f);
    EXPECT_LT(helper->GetIdleCountdown(), 15.0f);

    helper->idle = true;
    const float wait = helper->GetIdleCountdown();
    // Stops just short of the end. A wait of 9.237 s gives 923 - 1 = 922 frames, or 9.22 s; the
    // two frames after the next check bring it to 9.24 s, past the wait.
    test.Run(int(std::floor(wait * 100.0f)) - 1);
    EXPECT_EQ(helper->emotions, 0);
    test.Run(2);
    EXPECT_EQ(helper->emotions, 1);
    EXPECT_TRUE(helper->IsPlayingEmotion());
    // The bound is a little under 7 because a frame may already have been taken off the new wait.
    EXPECT_GE(helper->GetIdleCountdown(), 6.9f) << "the next one waits 7 to 15 s";
    test.Run(101);
    EXPECT_FALSE(helper->IsPlayingEmotion()) << "the emotion played for its second";
    test.Run(1500);
    // About 16 s have passed since the first emotion. The longest wait of 15 s still fits in one
    // more, and the shortest of 7 s fits in two, at 7 and 14 s, but not in a third at 21 s.
    EXPECT_GE(helper->emotions, 2);
    EXPECT_LE(helper->emotions, 3);
}

TEST_F(HelperTest, StarsShowTheUpgradeLevel)
{
    g_vars.HelperSmallStarDistance = 0.12f;
    g_vars.HelperMediumStarDistance = 0.16f;
    // Stars are listed from the helper backwards. The first keeps 0.5 whichever star it is; the
    // others take the distance of their own size, so Star2 has 0.5 when it leads at level 2 and
    // 0.16 when it follows Star3.
    const struct {
        int level;
        std::vector<std::string> stars;
        std::vector<float> spacings;
    } cases[] = {
        {0, {}, {}},
        {1, {"Star1"}, {0.5f}},
        {2, {"Star2", "Star1"}, {0.5f, 0.12f}},
        {3, {"Star3", "Star2", "Star1"}, {0.5f, 0.16f, 0.12f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        TestHelper* helper = Add({6.0f, 5.0f}, false, c.level);
        std::vector<std::string> names;
        for (int i = 0; i < Helper::StarCount; ++i)
            if (Qel::Graphic* star = helper->GetStar(i))
                names.push_back(star->GetName());
        EXPECT_EQ(names, c.stars);
        // Each trails the one before within its spacing, after the helper has swum a while.
        test.Run(150);
        Vector2 leader = helper->GetPosition();
        for (size_t i = 0; i < c.spacings.size(); ++i) {
            const Vector2 at = helper->GetStar(int(i))->GetPosition();
            EXPECT_LE((at - leader).GetLength(), c.spacings[i] + 1e-4f) << "star " << i + 1;
            leader = at;
        }
        helper->Remove();
        test.Frame();
    }
}

TEST_F(HelperTest, TheIndicatorShowsProgressAndMaxOnce)
{
    TestHelper* helper = Add({6.0f, 5.0f}, true);
    helper->ShowIndicator(false, 0.5f);
    EXPECT_EQ(helper->GetIndicator(), nullptr) << "hiding what was never shown makes nothing";
    // The steps run in order on one indicator, so each starts from what the last one left.
    // Progress is held to 0..1 and scaled by 20: 0.25 gives frame 5, -1 gives 0 and 1.5 gives 20.
    // Hiding ignores its progress and leaves the frame at 20, but the indicator no longer counts
    // as full.
    const struct {
        bool show;
        float progress;
        bool visible, full;
        int frame; // of the indicator's scene, "Min" at 0 and "Max" at 20
    } steps[] = {
        {true, 0.5f, true, false, 10}, {true, -1.0f, true, false, 0}, {true, 1.0f, true, true, 20},
        {true, 1.5f, true, true, 20},  {false, 0.0f, false, false, 20}, {true, 0.25f, true, false, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.progress);
        helper->ShowIndicator(step.show, step.progress);
        ASSERT_NE(helper->GetIndicator(), nullptr);
        EXPECT_EQ(helper->GetIndicator()->GetVisible(), step.visible);
        EXPECT_EQ(helper->IsIndicatorFull(), step.full);
        EXPECT_EQ(helper->GetIndicator()->GetFrame(), step.frame);
    }
}

TEST_F(HelperTest, ARemovedHelperLeavesTheAvatarsListAndFlags)
{
    HelperClassScope swimmer("Swimmer", 1);
    TestHelper* helper = Add({6.0f, 5.0f}, true, 2);
    helper->kind = 1;
    // The kind is set after the avatar took the helper, so the flags must be worked out again. The
    // speed level is the upgrade level plus one, here 2 + 1 = 3, which leaves 0 to mean no such
    // helper.
    test.Avatar().RefreshHelperFlags();
    ASSERT_EQ(test.Avatar().GetSpeedLevel(), 3);
    helper->Remove();
    test.Run(2);
    EXPECT_TRUE(test.Avatar().GetHelpers().empty());
    EXPECT_EQ(test.Avatar().GetSpeedLevel(), 0);
    // The avatar goes while a helper holds it.
    TestHelper* another = Add({6.0f, 5.0f}, true);
    test.Avatar().Remove();
    test.Run(2);
    // The link is cleared from the other side too: a helper that outlives its avatar must not keep
    // a pointer to it.
    EXPECT_EQ(another->GetOwner(), nullptr);
}

TEST_F(HelperTest, SetHelperReplacesOneKindByAnother)
{
    HelperClassScope swimmer("Swimmer", 1);
    HelperClassScope scout("Scout", 3);
    test.level->SetHelper(1, 2);
    test.Frame();
    EXPECT_EQ(HelpersInLevel(), 1);
    EXPECT_EQ(test.level->GetHelperKind(), 1);
    EXPECT_EQ(test.Avatar().GetSpeedLevel(), 3);
    auto* first = Qel::DynamicCast<Helper>(test.level->GetCurrentHelper());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOwner(), &test.Avatar());
    EXPECT_NEAR((first->GetPosition() - Vector2(5.0f, 4.5f)).GetLength(), 0.0f, 0.2f) << "made above the avatar";

    test.level->SetHelper(3, 3);
    test.Frame();
    EXPECT_EQ(HelpersInLevel(), 1);
    EXPECT_EQ(test.level->GetHelperKind(), 3);
    // The speed came from the first kind alone, so it falls to 0 with the swap, and the avatar's
    // list holds one helper, not both.
    EXPECT_EQ(test.Avatar().GetSpeedLevel(), 0);
    EXPECT_TRUE(test.Avatar().HasStrongScout());
    EXPECT_EQ(test.Avatar().GetHelpers().size(), 1u);
}

TEST_F(HelperTest, CheckpointStateSavesLoadsAndSavesTheSame)
{
    TestHelper* helper = Add({6.0f, 5.0f}, true, 2);
    // 77 frames move the position, countdown and stars off their starting values, so that a field
    // lost in loading shows up as a difference between the two texts.
    test.Run(77);
    Qel::MemoryStream first(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*test.level, first);
    const std::string text(reinterpret_cast<const char*>(first.GetData()), size_t(first.GetSize()));
    std::string error;
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    Qel::MemoryStream second(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(*restored, second);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.GetData()), size_t(second.GetSize())), text);

    const Avatar& avatar = *restored->GetAvatar();
    ASSERT_EQ(avatar.GetHelpers().size(), 1u);
    auto* back = Qel::DynamicCast<TestHelper>(avatar.GetHelpers()[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOwner(), &avatar);
    EXPECT_EQ(back->GetUpgradeLevel(), 2);
    EXPECT_NE(back->GetStar(1), nullptr) << "the stars come back";
    EXPECT_NEAR((back->GetSimulatedPosition() - helper->GetSimulatedPosition()).GetLength(), 0.0f, 1e-4f);

    // The last fields: upgrade level 2, the idle countdown, then the test kind 1. A level beyond 3
    // is refused with the checkpoint.
    const std::regex tail("\tfld 2\n(\tfld [0-9.]+\n\tfld 1\n)");
    // Exactly one match is required, or the replacement below could change some other object's
    // field instead of this helper's level. The group $1 puts the countdown and the kind back
    // unchanged.
    ASSERT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), tail), std::sregex_iterator()), 1);
    const std::string bad = std::regex_replace(text, tail, "\tfld 9\n$1");
    Qel::MemoryStream badIn(bad.data(), int32_t(bad.size()), 0);
    EXPECT_EQ(ReadLevelCheckpoint(badIn, error), nullptr);
    EXPECT_NE(error.find("Helper upgrade level 9 is outside 0..3"), std::string::npos) << error;
}

TEST(HelperUpgradeCostTest, PricesAreReadWithinTheirLists)
{
    TestLevel test;
    g_vars.SeahorseUpgradeCost = {40, 100, 200};
    g_vars.DefendersUpgradeCost = {70};
    g_vars.FighterUpgradeCost = {};
    // A level past the end takes the last price and one below zero the first: in a list of three,
    // 9 gives 200 and -1 gives 40. An empty list costs 0 at any level.
    const struct {
        int kind, level, cost;
    } cases[] = {
        {0, 0, 40}, {0, 2, 200}, {0, 3, 200}, {0, 9, 200}, {0, -1, 40}, {5, 2, 70}, {7, 0, 0}, {7, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetHelperUpgradeCost(c.kind, c.level), c.cost) << c.kind << " at " << c.level;
}

TEST(HelperUpgradeCostDeathTest, AnUnknownKindIsFatal)
{
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. Unlike
    // a level, a kind out of range is not pulled back into it. The pattern is a regular
    // expression, hence the escaped brackets.
    EXPECT_EXIT(GetHelperUpgradeCost(8, 0), testing::ExitedWithCode(1), "Unknown helper index \\(8\\) in GetHelperUpgradeCost");
    EXPECT_EXIT(GetHelperUpgradeCost(-1, 0), testing::ExitedWithCode(1), "Unknown helper index \\(-1\\)");
}

} // namespace HelperTests
