// The beholder: untouchable while it carries kids, its bite, its bursts of kids with their "Go"
// markers and the closing "End", the plain creature it becomes, its swarm let go, its checkpoint.

#include "Support/SwarmTesting.h"

#include "src/Game/Avatar.h"
#include "src/Game/Objects/Creatures/Beholder.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace BeholderTests {

using GameTest::TestLevel;
using Qel::Vector2;
using namespace SwarmTesting;

class BeholderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SwarmVariables();
        // It holds its place, so that only the bursts change with the avatar's distance.
        g_vars.BeholderSpeedFull = 0.0f;
        g_vars.BeholderSpeedEmpty = 0.0f;
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    Avatar& avatar() { return test.Avatar(); }
    // Runs frames until the beholder's kid count changes or the limit; the markers its scene was
    // at after each frame, once each in a row.
    void Watch(Beholder& beholder, int frames, std::vector<std::string>& markers)
    {
        for (int i = 0; i < frames; ++i) {
            test.Frame();
            const std::string marker = MarkerAt(*beholder.GetScene());
            if (markers.empty() || markers.back() != marker)
                markers.push_back(marker);
        }
    }
    TestLevel test;
};

// A full beholder: bullets count but do not shrink it, helpers cannot act on it or fight it, and
// it never flees, even from a ring far wider than itself. It bites an avatar at its bite point,
// then waits 0.3 s.
TEST_F(BeholderTest, AFullBeholderCannotBeShrunkFoughtOrMadeToFlee)
{
    auto* beholder = test.Add<Beholder>({0, -5}, "beholder");
    ASSERT_TRUE(beholder->IsFull());
    EXPECT_FLOAT_EQ(beholder->GetRadius(), 0.35f * 0.7f);
    EXPECT_FLOAT_EQ(beholder->GetSpawnRadius(), 0.35f);
    ASSERT_NE(beholder->GetSwarm(), nullptr);
    EXPECT_NEAR(beholder->GetSwarm()->GetScale(), 0.35f / 0.29f, 1e-5f);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(beholder->OnTailHit());
    EXPECT_FLOAT_EQ(beholder->GetRadius(), 0.35f * 0.7f);
    EXPECT_FALSE(beholder->IsFriend());
    EXPECT_FALSE(beholder->CanShrink());
    EXPECT_FALSE(beholder->CanBeFought());
    EXPECT_FALSE(beholder->CanBeTailAttacked());
    for (int kind : {0, 1, 2})
        EXPECT_FALSE(beholder->IsVulnerable(kind));
    avatar().SetDefendersCount(8);
    test.Run(100);
    ASSERT_GT(avatar().GetOrbitRadius(), beholder->GetRadius());
    EXPECT_FALSE(beholder->IsWeakerThanAvatar(avatar()));
    EXPECT_EQ(beholder->GetRadius(), 0.35f * 0.7f);
    avatar().SetDefendersCount(0);
    test.Run(300);
    ASSERT_FALSE(avatar().HasFriends());

    // The bite reaches the avatar's radius plus (kids x 0.014 + 0.15) x scale round the bite point.
    const Vector2 bite = beholder->GetBitePoint();
    const float s = beholder->GetRadius() / beholder->GetReferenceRadius();
    EXPECT_NEAR(bite.y - beholder->GetPosition().y, (0.18f + 0.1f) * s, 1e-5f);
    EXPECT_NEAR(beholder->GetBiteReach(), (15 * 0.014f + 0.15f) * s, 1e-5f);
    avatar().SetTemporaryInvincibility(-1.0f);
    test.level->GetAvatar()->SetPosition(bite + Vector2(avatar().GetOrbitRadius() + beholder->GetBiteReach() + 0.05f, 0));
    beholder->Update(0.0f);
    EXPECT_FALSE(avatar().IsHurtOrDead()) << "just out of reach";
    test.level->GetAvatar()->SetPosition(bite + Vector2(avatar().GetOrbitRadius() + beholder->GetBiteReach() - 0.05f, 0));
    beholder->Update(0.0f);
    EXPECT_TRUE(avatar().IsHurtOrDead());
    EXPECT_GE(beholder->GetAttackCooldown(), 0.3f);
}

// The avatar within 2.5, seen and not hidden, starts a burst of min(kids, BeholderBurstAmount): one
// kid for each "Go" animation, "Go1" first; the next burst waits BeholderTimeBetweenBursts.
TEST_F(BeholderTest, BurstsReleaseKidsOneAnimationAtATime)
{
    avatar().SetDefendersCount(8); // the kids die on the ring rather than bite
    auto* far = test.Add<Beholder>({0, -2.6f}, "far");
    test.Run(200);
    EXPECT_EQ(far->GetKidCount(), 15) << "beyond 2.5";
    far->Remove();

    auto* beholder = test.Add<Beholder>({0, -2.4f}, "beholder");
    BeholderSwarm* swarm = beholder->GetSwarm();
    std::vector<std::string> markers;
    Watch(*beholder, 200, markers);
    EXPECT_EQ(beholder->GetKidCount(), 12);
    EXPECT_EQ(swarm->GetKidsAdded(), 3);
    EXPECT_EQ(markers, (std::vector<std::string>{"Normal", "Go1", "Go1End", "Go2", "Go2End", "Go3", "Go3End"}));
    markers.clear();
    Watch(*beholder, 100, markers);
    EXPECT_EQ(beholder->GetKidCount(), 9) << "after 2.5 s the next burst";

    // Hidden from enemies, the avatar starts none.
    avatar().SetStealth(0.01f, true, 100.0f);
    test.Run(300);
    EXPECT_EQ(beholder->GetKidCount(), 9);
}

// With a burst larger than the kids inside, all go, "Go1" to "Go15" in order, and "End" takes over
// in the frame of the last release: the beholder is empty, takes its full size and from then on is
// a plain creature that a ring drives away and bullets shrink into a friend below 0.23. Its swarm is
// let go, and goes once its last kid is gone.
TEST_F(BeholderTest, AnEmptiedBeholderEndsAndBecomesAPlainCreature)
{
    g_vars.BeholderBurstAmount = 40;
    avatar().SetDefendersCount(8);
    auto* beholder = test.Add<Beholder>({0, -2.4f}, "beholder");
    BeholderSwarm* swarm = beholder->GetSwarm();
    std::vector<std::string> gos;
    bool endWithLast = false;
    for (int i = 0; i < 1000 && beholder->IsFull(); ++i) {
        const int before = beholder->GetKidCount();
        test.Frame();
        const std::string marker = MarkerAt(*beholder->GetScene());
        if (beholder->GetKidCount() != before) {
            gos.push_back(marker);
            if (beholder->GetKidCount() == 0)
                endWithLast = marker == "End";
        }
    }
    std::vector<std::string> expected;
    for (int k = 1; k < 15; ++k)
        expected.push_back("Go" + std::to_string(k));
    expected.push_back("End");
    EXPECT_EQ(gos, expected);
    EXPECT_TRUE(endWithLast);
    EXPECT_EQ(swarm->GetKidsAdded(), 15);
    EXPECT_FALSE(beholder->IsFull());
    EXPECT_FLOAT_EQ(beholder->GetRadius(), 0.35f);
    EXPECT_FLOAT_EQ(beholder->GetReferenceRadius(), 0.29f);
    EXPECT_TRUE(beholder->CanBeFought());
    EXPECT_TRUE(beholder->CanBeTailAttacked());
    // Bullets now shrink it by 0.01 a hit; below 0.23 it is a friend.
    int hits = 0;
    while (!beholder->IsFriend() && hits < 100) {
        beholder->OnTailHit();
        ++hits;
    }
    EXPECT_EQ(hits, 13);
    test.Frame();
    EXPECT_EQ(beholder->GetSwarm(), nullptr);
    EXPECT_FALSE(swarm->IsOwned());
    // The swarm goes once its kids and their scenes are gone.
    swarm->KillPartsNear(0, 0, 100.0f);
    test.Frame();
    ASSERT_NE(test.level->GetSwarms().IndexOf(swarm), -1) << "the kids still play out";
    for (int i = 0; i < 200 && test.level->GetSwarms().IndexOf(swarm) != -1; ++i)
        test.Frame();
    EXPECT_EQ(test.level->GetSwarms().IndexOf(swarm), -1);
}

// A beholder that turns friend while full, or leaves the level, lets its swarm go as well; one
// that only waits out of the level keeps it.
TEST_F(BeholderTest, AFriendOrAGoneBeholderLetsItsSwarmGo)
{
    auto* crushed = test.Add<Beholder>({5, 5}, "crushed");
    BeholderSwarm* first = crushed->GetSwarm();
    crushed->BecomeFriend(0, nullptr, -1.0f);
    test.Frame();
    EXPECT_EQ(crushed->GetSwarm(), nullptr);
    EXPECT_EQ(test.level->GetSwarms().IndexOf(first), -1) << "let go without kids, it goes in the same frame";

    auto* waiting = test.Add<Beholder>({5, -5}, "waiting");
    BeholderSwarm* second = waiting->GetSwarm();
    waiting->Deactivate();
    test.Run(2);
    EXPECT_TRUE(second->IsOwned());
    waiting->Activate(test.level.get());
    test.Run(2);
    ASSERT_EQ(waiting->GetSwarm(), second);
    waiting->Remove();
    test.Frame();
    EXPECT_EQ(test.level->GetSwarms().IndexOf(second), -1) << "let go without kids, it goes";
}

// A half-empty beholder comes back from a checkpoint with its swarm and the "Go" markers of the
// kids out replayed; counts it cannot hold are refused.
TEST_F(BeholderTest, ACheckpointKeepsAHalfEmptyBeholder)
{
    g_vars.BeholderBurstAmount = 7;
    g_vars.BeholderTimeBetweenBursts = 100.0f;
    avatar().SetDefendersCount(8);
    auto* beholder = test.Add<Beholder>({0, -2.4f}, "beholder");
    test.Run(300);
    ASSERT_EQ(beholder->GetKidCount(), 8);
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<Beholder*>(restored->FindObject("beholder"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKidCount(), 8);
    EXPECT_TRUE(back->IsFull());
    ASSERT_EQ(restored->GetSwarms().GetCount(), 1u);
    EXPECT_EQ(back->GetSwarm(), restored->GetSwarms().Get(0));
    EXPECT_EQ(MarkerAt(*back->GetScene()), "Go7");

    const size_t section = text.find("\"Beholder\" {");
    ASSERT_NE(section, std::string::npos);
    // The beholder's own fields end with: kids, full, releasing, three timers, pending.
    size_t kids = text.find("}", section);
    for (int field = 0; field < 6; ++field)
        kids = text.rfind("\tfld ", kids - 1);
    ASSERT_EQ(text.compare(kids, 7, "\tfld 8\n"), 0) << text.substr(kids, 100);
    for (const char* bad : {"\tfld 16\n", "\tfld -1\n"}) {
        std::string changed = text;
        changed.replace(kids, 7, bad);
        EXPECT_EQ(Load(changed, error), nullptr) << bad;
        EXPECT_NE(error.find("a beholder with"), std::string::npos) << error;
    }
}

} // namespace BeholderTests

namespace BeholderTests {

// While more than seven kids are inside and nothing else goes on, the mouth pulls a face ("Emo1")
// now and then, and no burst starts while it does.
TEST_F(BeholderTest, TheMouthPullsFacesAndHoldsOffTheBursts)
{
    auto* beholder = test.Add<Beholder>({0, -2.4f}, "beholder");
    avatar().SetStealth(0.01f, true, 100.0f);
    test.Run(25);
    const Qel::Actor* mouth = beholder->GetScene()->GetChild("Mouth", true);
    EXPECT_EQ(MarkerAt(*mouth), "Emo1");
    avatar().SetStealth(0.01f, false, 0.0f);
    test.Run(100);
    EXPECT_EQ(beholder->GetKidCount(), 15) << "1.4 s of face before the burst";
    test.Run(60);
    EXPECT_LT(beholder->GetKidCount(), 15);
}

// Two kids on one point, and a kid right on the avatar, have no direction apart: they feel no force
// from each other or from the avatar rather than one that is no number.
TEST_F(BeholderTest, KidsOnOnePointStayNumbers)
{
    auto* swarm = test.Add<BeholderSwarm>({0, 0}, "swarm");
    avatar().SetDefendersCount(1);
    for (int i = 0; i < 2; ++i)
        swarm->AddKid({3, 3}, {0, 0});
    swarm->AddKid(avatar().GetPosition(), {0, 0});
    for (size_t i = 0; i < 3; ++i)
        swarm->GetKid(i).launchTimer = 0.0f;
    avatar().SetTemporaryInvincibility(-1.0f);
    swarm->GetKid(2).biteCooldown = 10.0f;
    test.Frame();
    for (const BeholderSwarm::Kid& kid : swarm->GetKids()) {
        EXPECT_TRUE(std::isfinite(kid.position.x) && std::isfinite(kid.position.y));
        EXPECT_TRUE(std::isfinite(kid.velocity.x) && std::isfinite(kid.velocity.y));
    }
}

} // namespace BeholderTests

namespace BeholderTests {

// A beholder scene without its "Mouth" fails as the beholder is made, when its level loads, rather
// than in the middle of play.
TEST(BeholderDeathTest, ASceneWithoutAMouthFailsWhenTheBeholderIsMade)
{
    TestLevel test;
    QelTest::TempFolder folder;
    folder.Write("Data/characters.scene",
                 "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"AquaticBeholder\" }\n ]\n}\n");
    EXPECT_DEATH(
        {
            Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
            ReleaseSceneLibraries();
            Beholder beholder;
        },
        "Object not found: Mouth");
}

} // namespace BeholderTests

namespace BeholderTests {

// A wall between the beholder and the avatar, which needs the tile pieces: out of sight, the avatar
// within 2.5 starts no burst.
TEST(BeholderGlTest, AnAvatarOutOfSightStartsNoBurst)
{
    for (const bool wall : {true, false}) {
        SCOPED_TRACE(wall ? "a wall between" : "open water");
        TestLevel test(TestLevel::WithDevice);
        SwarmVariables();
        g_vars.BeholderSpeedFull = 0.0f;
        g_vars.BeholderSpeedEmpty = 0.0f;
        test.Corners(std::vector<std::string>(9, wall ? "...#......" : ".........."));
        test.PlaceAvatar({2.9f, 5});
        test.Start();
        auto* beholder = test.Add<Beholder>({5.1f, 5}, "beholder");
        test.Run(300);
        EXPECT_EQ(beholder->IsSummonable(), !wall);
        EXPECT_EQ(beholder->GetKidCount() == 15, wall);
    }
}

} // namespace BeholderTests
