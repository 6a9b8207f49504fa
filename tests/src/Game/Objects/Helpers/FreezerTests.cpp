// The Freezer helper in a running level: its ring grows for 4 s and freezes the enemies it
// reaches, solid up to the level's radius and by half above it, never an enemy already frozen,
// and the swarm parts within it; then it reloads. Its checkpoint state in each state.

#include "Support/HelperLevel.h"
#include "Support/HelperTargets.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Objects/Helpers/Freezer.h"

#include <gtest/gtest.h>

#include <set>

namespace FreezerTests {

using GameTest::RestoreCheckpoint;
using GameTest::RunUntil;
using GameTest::SaveCheckpoint;
using GameTest::StillEnemy;
using GameTest::TestLevel;
using GameTest::TestSwarm;
using Qel::Vector2;

void Tune()
{
    g_vars.CreatureActivateDistance = 50.0f;
    g_vars.FreezerScale = {1.0f, 1.5f};
    g_vars.FreezerReloadTime = {0.5f};
    g_vars.FreezerDefaultAlertRadius = 3.0f;
    g_vars.FreezerDefaultFreezeRadius = 2.0f;
    g_vars.FreezerCompletelyFreezeRadius = {0.4f};
    g_vars.FreezerFreezeTime = {10.0f};
}

// Over the 4 s of its ring: the small enemy is frozen solid and the large one by half, each on
// the frame the ring reaches it; one already frozen keeps its own freeze; one beyond the ring's
// largest radius stays free. The swarm gets the ring's radius every frame. Then it reloads.
TEST(FreezerTables, TheRingFreezesSmallEnemiesSolidLargeOnesByHalfAndNoneTwice)
{
    TestLevel test;
    Tune();
    auto* freezer = GameTest::StartWithHelper<Freezer>(test, 0);
    ASSERT_NE(freezer, nullptr);
    auto* trigger = test.Add<StillEnemy>({0.0f, -2.5f}, "trigger");
    struct Enemy {
        const char* name;
        Vector2 offset;
        float radius;
        bool frozenBefore;
        float timeFactor; // after the ring; 1: not frozen
        int reachedFrame; // frames into the ring, -1: never
        StillEnemy* enemy = nullptr;
        int frozenFrame = -1;
    };
    // The ring reaches an enemy once 4 x t x 1 + its radius passes its distance.
    std::vector<Enemy> enemies = {
        {"small", {1.0f, 0.0f}, 0.3f, false, 0.0f, 18},
        {"large", {0.9f, -1.2f}, 0.6f, false, 0.5f, 23},
        {"frozen", {-0.6f, -0.8f}, 0.3f, true, 0.25f, -1},
        {"far", {-2.4f, -0.7f}, 0.3f, false, 1.0f, -1},
    };
    for (Enemy& e : enemies) {
        e.enemy = test.Add<StillEnemy>({8.0f, -8.0f}, e.name);
        e.enemy->SetRadius(e.radius);
    }
    auto* swarm = test.Add<TestSwarm>({8.0f, 8.0f}, "swarm");
    test.Frame();
    for (Enemy& e : enemies)
        if (e.frozenBefore)
            e.enemy->Freeze(0.25f, 100.0f, Creature::FrozenHalf);
    ASSERT_TRUE(RunUntil(test, [&] { return freezer->GetPulseState() == Freezer::Pulsing; }));
    EXPECT_FALSE(freezer->GetIndicator() && freezer->GetIndicator()->IsVisible()) << "hidden while the ring grows";
    const Vector2 at = freezer->GetPosition();
    for (Enemy& e : enemies)
        e.enemy->SetPosition(at + e.offset);
    trigger->SetPosition(at + Vector2(0.0f, -5.0f));
    swarm->calls.clear();

    int frames = 0;
    const bool done = RunUntil(
        test,
        [&] {
            for (Enemy& e : enemies)
                if (e.frozenFrame < 0 && e.enemy->IsFrozen() && !e.frozenBefore)
                    e.frozenFrame = frames;
            if (freezer->GetPulseState() != Freezer::Pulsing)
                return true;
            ++frames;
            return false;
        },
        600);
    ASSERT_TRUE(done);
    EXPECT_NEAR(frames, 401, 1) << "the ring's 4 s";
    for (const Enemy& e : enemies) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.enemy->IsFrozen(), e.timeFactor < 1.0f);
        EXPECT_FLOAT_EQ(e.enemy->GetTimeFactor(), e.timeFactor);
        EXPECT_EQ(e.frozenFrame, e.reachedFrame);
    }
    EXPECT_EQ(freezer->GetPulseState(), Freezer::Reloading);
    EXPECT_EQ(freezer->GetFreezeRadius(), 0.0f);
    EXPECT_NEAR(freezer->GetTimer(), 0.5f, 0.011f);
    ASSERT_GE(swarm->calls.size(), 400u);
    EXPECT_EQ(swarm->calls[0], Qel::Sprintf("freeze %.2f %.2f %.2f %.2f", double(at.x), double(at.y), 0.04, 10.0));
    EXPECT_TRUE(swarm->calls.back().ends_with(" 2.00 10.00")) << swarm->calls.back();
}

// Each state saves, restores and saves the same, the ring's radius with it; an upgrade level
// with a larger size makes a larger helper.
TEST(FreezerTables, EachStateSavesAndRestoresTheSame)
{
    TestLevel test;
    Tune();
    auto* freezer = GameTest::StartWithHelper<Freezer>(test, 1);
    ASSERT_NE(freezer, nullptr);
    EXPECT_EQ(freezer->GetScale(), 1.5f);
    EXPECT_FLOAT_EQ(freezer->GetActionRadius(), 3.0f);
    test.Add<StillEnemy>({0.0f, -2.5f}, "enemy");
    std::set<int> saved;
    bool midRing = false;
    RunUntil(
        test,
        [&] {
            const int state = int(freezer->GetPulseState());
            const bool ring = freezer->GetFreezeRadius() > 0.5f;
            if (saved.insert(state).second || (ring && !midRing)) {
                midRing = midRing || ring;
                const std::string text = SaveCheckpoint(*test.level);
                std::string error;
                std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
                EXPECT_NE(restored, nullptr) << error;
                if (restored) {
                    EXPECT_EQ(SaveCheckpoint(*restored), text) << "state " << state;
                }
            }
            return saved.size() == 3 && midRing;
        },
        1000);
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_TRUE(midRing);
}

} // namespace FreezerTests
