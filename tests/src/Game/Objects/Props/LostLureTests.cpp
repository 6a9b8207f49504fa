// Lost lures: the snap onto a close avatar, the rubber-band pull home, the release by the
// avatar's shake-off, the damped wobble back and the pause before the puffer shows itself again.

#include "Support/FriendScene.h"
#include "Support/TestLevel.h"

#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/LostLure.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace LostLureTests {

using GameTest::TestLevel;
using Qel::Vector2;

constexpr float kDt = 0.01f;

class LostLureTest : public ::testing::Test {
protected:
    TestLevel test;
    Avatar* avatar = nullptr;

    LostLure* Start(const Vector2& home, float scale = 1.0f)
    {
        test.PlaceAvatar({-20, -20});
        test.Start();
        avatar = &test.Avatar();
        auto* lure = new LostLure;
        lure->SetPosition(home);
        lure->SetName("lure");
        lure->SetScale(scale);
        test.level->AddObject(lure);
        return lure;
    }
    // The avatar put at the point and the lure's update run once, the avatar held still.
    void StepAt(LostLure& lure, const Vector2& at, float dt = kDt)
    {
        avatar->SetPosition(at);
        lure.Update(dt);
    }
};

TEST_F(LostLureTest, SnapsOnlyStrictlyInsideScaleTimesTheSnapFactor)
{
    LostLure* lure = Start({0, 0}, 2.0f);
    ASSERT_EQ(lure->GetHome(), Vector2(0, 0));
    // 2 x 0.35 = 0.7: at 0.71 and at 0.7 it waits, just inside it snaps.
    StepAt(*lure, {0.71f, 0});
    EXPECT_EQ(lure->GetState(), LostLure::Waiting);
    StepAt(*lure, {0.7f, 0});
    EXPECT_EQ(lure->GetState(), LostLure::Waiting);
    StepAt(*lure, {0.69f, 0});
    EXPECT_EQ(lure->GetState(), LostLure::Attached);
    EXPECT_EQ(GameTest::LastMarker(*lure->GetScene()), "Attack");
    ASSERT_EQ(avatar->GetLures().size(), 1u);
    EXPECT_EQ(avatar->GetLures()[0], lure);
    // Attached, it does not snap (or join the list) again.
    StepAt(*lure, {0.1f, 0});
    EXPECT_EQ(avatar->GetLures().size(), 1u);
}

TEST_F(LostLureTest, PullsHomeWithTheSquareOfTheDistanceAndHangsOnTheSideFacingHome)
{
    LostLure* lure = Start({0, 0});
    StepAt(*lure, {0.2f, 0});
    ASSERT_EQ(lure->GetState(), LostLure::Attached);
    struct Case {
        Vector2 at;
        Vector2 push;
    };
    const Case cases[] = {
        {{2, 0}, {-40, 0}},   // 2 from home: 10 x 2 x 2
        {{0, -1}, {0, 10}},   // 1 from home
        {{3, 4}, {-150, -200}}, // 5 from home: 250 along the unit vector
        {{0, 0}, {0, 0}},     // on home: no direction, no pull (and no NaN)
    };
    for (const Case& c : cases) {
        avatar->AddExternalPush(-avatar->GetExternalPush());
        StepAt(*lure, c.at);
        EXPECT_NEAR(avatar->GetExternalPush().x, c.push.x, 1e-3f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(avatar->GetExternalPush().y, c.push.y, 1e-3f) << c.at.x << "," << c.at.y;
        const float length = c.push.GetLength();
        const Vector2 n = length > 0 ? c.push * (1.0f / length) : Vector2(0, 0);
        EXPECT_NEAR(lure->GetPosition().x, c.at.x + n.x * 0.35f, 1e-5f);
        EXPECT_NEAR(lure->GetPosition().y, c.at.y + n.y * 0.35f, 1e-5f);
        EXPECT_TRUE(std::isfinite(lure->GetRotation()));
    }
}

TEST_F(LostLureTest, TurnsIntoLineAfterTheSnapThenFollowsExactly)
{
    LostLure* lure = Start({0, 0});
    StepAt(*lure, {0.2f, 0});
    // Home is to the left (180 degrees): the target angle is 270. A short frame shows the turn.
    StepAt(*lure, {2, 0}, 0.001f);
    EXPECT_LT(lure->GetRotation(), 0.0f) << "it turns the short way";
    EXPECT_GT(std::abs(AngleDifference(lure->GetRotation(), 270.0f)), 1.0f) << "it turns, not jumps";
    for (int i = 0; i < 300; ++i)
        StepAt(*lure, {2, 0});
    EXPECT_NEAR(AngleDifference(lure->GetRotation(), 270.0f), 0.0f, 1e-3f);
    // Now the avatar is below home: the target is 90 + 90 at once.
    StepAt(*lure, {0, -2});
    EXPECT_NEAR(lure->GetRotation(), 180.0f, 1e-3f);
}

TEST_F(LostLureTest, TheShakeOffReleasesEveryLureAndTheWobbleOvershootsThenSitsAtHome)
{
    LostLure* first = Start({0, 0});
    auto* second = new LostLure;
    second->SetPosition({1, 1});
    test.level->AddObject(second);
    StepAt(*first, {0.1f, 0});
    StepAt(*second, {1.1f, 1});
    ASSERT_EQ(avatar->GetLures().size(), 2u);
    StepAt(*first, {2, 0});
    const Vector2 offset = first->GetPosition() - first->GetHome();

    // A waiting or returning lure is not touched by Release.
    auto* idle = new LostLure;
    idle->SetPosition({9, 9});
    test.level->AddObject(idle);
    idle->Release();
    EXPECT_EQ(idle->GetState(), LostLure::Waiting);

    avatar->ShakeOffEnemies();
    EXPECT_TRUE(avatar->GetLures().empty());
    EXPECT_EQ(first->GetState(), LostLure::Returning);
    EXPECT_EQ(second->GetState(), LostLure::Returning);
    EXPECT_EQ(GameTest::LastMarker(*first->GetScene()), "Normal");
    first->Release();
    EXPECT_EQ(first->GetTimer(), 0.0f) << "a returning lure ignores Release";

    bool overshot = false;
    float t = 0;
    while (t < 2.95f) {
        first->Update(kDt);
        t += kDt;
        const Vector2 from = first->GetPosition() - first->GetHome();
        if (from.x * offset.x + from.y * offset.y < 0)
            overshot = true;
    }
    EXPECT_TRUE(overshot) << "the wobble swings past home";
    EXPECT_EQ(first->GetState(), LostLure::Returning);
    for (int i = 0; i < 10; ++i)
        first->Update(kDt);
    EXPECT_EQ(first->GetState(), LostLure::Waiting);
    EXPECT_EQ(first->GetPosition(), first->GetHome());
    EXPECT_EQ(first->GetRotation(), 0.0f);
}

TEST_F(LostLureTest, AfterReturningItCannotShowItselfForOneToFourSeconds)
{
    LostLure* lure = Start({0, 0});
    StepAt(*lure, {0.1f, 0});
    avatar->ShakeOffEnemies();
    avatar->SetPosition({1, 0}); // within 1.5: it would show itself if it could
    for (int i = 0; i < 301 && lure->GetState() != LostLure::Waiting; ++i)
        lure->Update(kDt);
    ASSERT_EQ(lure->GetState(), LostLure::Waiting);
    const float pause = -lure->GetTimer();
    EXPECT_GE(pause, 1.0f);
    EXPECT_LE(pause, 4.0f);
    float quiet = 0;
    while (lure->GetTimer() <= 0.0f && quiet < 5.0f) {
        lure->Update(kDt);
        quiet += kDt;
    }
    EXPECT_NEAR(quiet, pause, 0.02f) << "it notices the avatar only once the pause is over";
    EXPECT_GE(lure->GetTimer(), 0.2f - kDt);
    EXPECT_LE(lure->GetTimer(), 0.5f);
    // Then it shows itself, and pauses again.
    while (lure->GetTimer() > 0.0f)
        lure->Update(kDt);
    EXPECT_EQ(GameTest::LastMarker(*lure->GetScene()), "Show");
    EXPECT_LE(lure->GetTimer(), -1.0f);
}

TEST_F(LostLureTest, ACheckpointKeepsItsStateAndAnAttachedLureBitesAgain)
{
    LostLure* lure = Start({1, 2}, 1.5f);
    StepAt(*lure, {1.1f, 2});
    StepAt(*lure, {3, 2});
    ASSERT_EQ(lure->GetState(), LostLure::Attached);
    auto save = [](Level& from) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelCheckpoint(from, stream);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    };
    const std::string text = save(*test.level);
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    std::string error;
    std::unique_ptr<Level> restored = ReadLevelCheckpoint(in, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(save(*restored), text);
    auto* back = dynamic_cast<LostLure*>(restored->FindObject("lure"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetState(), LostLure::Attached);
    EXPECT_EQ(back->GetHome(), Vector2(1, 2));
    EXPECT_EQ(back->GetScale(), 1.5f);
    EXPECT_EQ(GameTest::LastMarker(*back->GetScene()), "Attack");
    ASSERT_EQ(restored->GetAvatar()->GetLures().size(), 1u);
    EXPECT_EQ(restored->GetAvatar()->GetLures()[0], back);
    restored->GetAvatar()->ShakeOffEnemies();
    EXPECT_EQ(back->GetState(), LostLure::Returning);
}

} // namespace LostLureTests
