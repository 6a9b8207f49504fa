// Angler fish and shells: their strike timing (an avatar escaping during the delay, a hidden
// avatar, a strike in the very first frame), the angler fish's bite marking the level, and the
// shell drawing roaming friends round itself.

#include "Support/FriendScene.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Props/AnglerFish.h"
#include "src/Game/Objects/Props/LostLure.h"
#include "src/Game/Objects/Props/Shell.h"
#include "src/Game/RoamAttractor.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace AnglerFishTests {

using GameTest::TestLevel;
using Qel::Vector2;

constexpr float kDt = 0.01f;

void SetTuning()
{
    g_vars.AnglerFishAttackRange = 2.0f;
    g_vars.AnglerFishDamageRange = 1.2f;
    g_vars.AnglerFishAttackDelay = 0.4f;
    g_vars.AnglerFishTimeBetweenAttacks = 2.0f;
    g_vars.ShellAttackRange = 2.0f;
    g_vars.ShellDamageRange = 1.0f;
    g_vars.ShellReactionTime = 0.3f;
    g_vars.ShellAttackDelay = 0.3f;
    g_vars.ShellTimeBetweenAttacks = 2.5f;
}

class AmbushTest : public ::testing::Test {
protected:
    TestLevel test;
    Avatar* avatar = nullptr;

    void SetUp() override
    {
        SetTuning();
        test.PlaceAvatar({-20, -20});
        test.Start();
        avatar = &test.Avatar();
    }
};

// One timeline of the avatar's place (and hiding) through a strike, and what it must cause.
struct Timeline {
    const char* name;
    // Where the avatar is at frame i (0 based), and whether it hides from enemies then.
    std::function<Vector2(int)> at;
    std::function<bool(int)> hidden;
    bool struck; // the strike starts in the very first frame
    bool hit;    // the avatar, alone, dies of the hit
};

const auto kNever = [](int) { return false; };

// Runs the timeline for frames frames on a new level with the prop P at the origin; answers
// whether the strike started in the first frame.
template <class P>
bool RunTimeline(const Timeline& c, int frames, TestLevel& test)
{
    SetTuning();
    test.PlaceAvatar({-20, -20});
    test.Start();
    Avatar& avatar = test.Avatar();
    auto* prop = test.Add<P>({0, 0});
    bool struck = false;
    for (int i = 0; i < frames; ++i) {
        avatar.SetPosition(c.at(i));
        avatar.SetStealth(0.0f, c.hidden(i), 10.0f);
        prop->Update(kDt);
        if (i == 0)
            struck = prop->GetState() != P::Lurking;
    }
    return struck;
}

TEST(AnglerFishTest, BitesAtTheEndOfItsDelayOnlyWhenTheAvatarIsStillClose)
{
    const Timeline cases[] = {
        {"stays close", [](int) { return Vector2(1, 0); }, kNever, true, true},
        {"escapes during the delay", [](int i) { return i < 10 ? Vector2(1, 0) : Vector2(1.5f, 0); }, kNever, true,
         false},
        {"hidden all along", [](int) { return Vector2(1, 0); }, [](int) { return true; }, false, false},
        {"hides once the strike started", [](int) { return Vector2(1, 0); }, [](int i) { return i > 0; }, true, true},
        {"at the attack range", [](int) { return Vector2(2, 0); }, kNever, false, false},
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE(c.name);
        TestLevel test;
        EXPECT_EQ(RunTimeline<AnglerFish>(c, 45, test), c.struck);
        EXPECT_EQ(test.Avatar().IsDead(), c.hit);
        EXPECT_EQ(test.level->WasAnglerBite(), c.hit);
    }
}

TEST_F(AmbushTest, AfterAStrikeTheFishPausesBeforeTheNextOne)
{
    auto* fish = test.Add<AnglerFish>({0, 0});
    avatar->SetPosition({1.5f, 0}); // in attack range, out of damage range
    fish->Update(kDt);
    ASSERT_EQ(fish->GetState(), AnglerFish::Striking);
    EXPECT_EQ(GameTest::LastMarker(*fish->GetScene()), "Show");
    for (int i = 0; i < 100; ++i)
        fish->Update(kDt);
    EXPECT_EQ(fish->GetState(), AnglerFish::Striking) << "it waits for its strike to be shown whole";
    // The level's drawing runs the scene; here it ends by hand.
    fish->GetScene()->Stop();
    fish->Update(kDt);
    ASSERT_EQ(fish->GetState(), AnglerFish::Lurking);
    EXPECT_FALSE(test.level->WasAnglerBite());
    EXPECT_EQ(GameTest::LastMarker(*fish->GetScene()), "Static");
    EXPECT_NEAR(fish->GetTimer(), 2.0f, 1e-5f);
    for (int i = 0; i < 199; ++i)
        fish->Update(kDt);
    EXPECT_EQ(fish->GetState(), AnglerFish::Lurking);
    fish->Update(kDt);
    fish->Update(kDt);
    EXPECT_EQ(fish->GetState(), AnglerFish::Striking);
}

TEST_F(AmbushTest, TheBiteFlagIsSavedWithTheLevelAndALureSetsNothing)
{
    auto* lure = test.Add<LostLure>({5, 5});
    avatar->SetPosition({5.1f, 5});
    lure->Update(kDt);
    ASSERT_EQ(lure->GetState(), LostLure::Attached);
    EXPECT_FALSE(test.level->WasAnglerBite());

    auto* fish = test.Add<AnglerFish>({0, 0}, "fish");
    avatar->SetPosition({0.5f, 0});
    for (int i = 0; i < 45; ++i)
        fish->Update(kDt);
    ASSERT_TRUE(test.level->WasAnglerBite());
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
    EXPECT_TRUE(restored->WasAnglerBite());
    auto* back = dynamic_cast<AnglerFish*>(restored->FindObject("fish"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetState(), AnglerFish::Lurking) << "a loaded fish starts lurking";
}

TEST(ShellTest, ReactsThenHitsAtTheEndOfItsDelay)
{
    const Timeline cases[] = {
        {"stays close", [](int) { return Vector2(0.5f, 0); }, kNever, true, true},
        {"escapes during the delay", [](int i) { return i < 20 ? Vector2(0.5f, 0) : Vector2(1.5f, 0); }, kNever,
         true, false},
        {"hidden all along", [](int) { return Vector2(0.5f, 0); }, [](int) { return true; }, false, false},
        {"hides once the strike started", [](int) { return Vector2(0.5f, 0); }, [](int i) { return i > 0; }, true,
         true},
        {"at the attack range", [](int) { return Vector2(2, 0); }, kNever, false, false},
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE(c.name);
        TestLevel test;
        EXPECT_EQ(RunTimeline<Shell>(c, 70, test), c.struck);
        EXPECT_EQ(test.Avatar().IsDead(), c.hit);
        EXPECT_FALSE(test.level->WasAnglerBite()) << "only an angler fish's bite marks the level";
    }
}

TEST_F(AmbushTest, AShellIsARoamAttractorOfItsAttackRange)
{
    auto* shell = test.Add<Shell>({10, 10});
    EXPECT_EQ(FindRoamAttractorAround(*test.level, {11.9f, 10}), shell);
    EXPECT_EQ(FindRoamAttractorAround(*test.level, {12.1f, 10}), nullptr);
    shell->Remove();
    test.level->Update(0);
    EXPECT_EQ(FindRoamAttractorAround(*test.level, {11.9f, 10}), nullptr);
}

} // namespace AnglerFishTests
