// The swarms: the operations through which helpers and power-ups reach their parts, on a beholder's
// kids and on an eel; and the kids' own life: launch, dash, bite, ram, freeze, glue, push, walls.

#include "Support/SwarmTesting.h"

#include "src/Game/Avatar.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"
#include "src/Game/Objects/Creatures/ElectricEel.h"
#include "src/Game/Objects/PowerUps/PyraBlastWave.h"
#include "src/Game/Objects/PowerUps/StickyArea.h"

#include "QelEngine/Common/Graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace BeholderSwarmTests {

using GameTest::TestLevel;
using Qel::Vector2;
using namespace SwarmTesting;

constexpr float kKidRadius = 0.11f;

class BeholderSwarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SwarmVariables();
        test.PlaceAvatar({0, 0});
        test.Start();
    }
    Avatar& avatar() { return test.Avatar(); }
    // A swarm of scale 1 with launched, still kids at the points, ids 0, 1...
    BeholderSwarm* MakeSwarm(const std::vector<Vector2>& kids, const Vector2& at = {5, 0})
    {
        auto* swarm = test.Add<BeholderSwarm>(at, "swarm");
        for (const Vector2& kid : kids)
            swarm->AddKid(kid, {0, 0});
        for (size_t i = 0; i < kids.size(); ++i)
            swarm->GetKid(i).launchTimer = 0.0f;
        return swarm;
    }
    TestLevel test;
};

// The contract, for both kinds of swarm: the beholder's kids answer every call, the eel only the
// sticky one, and helpers never find it.
TEST_F(BeholderSwarmTest, BothSwarmsKeepTheContract)
{
    auto* eel = test.Add<ElectricEel>({20, 0}, "eel");
    const Vector2 head = eel->GetPosition();
    const std::vector<ElectricEel::Segment> segments = eel->GetSegments();
    auto eelUntouched = [&] {
        for (size_t i = 0; i < segments.size(); ++i)
            if (eel->GetSegments()[i].position != segments[i].position)
                return false;
        return eel->GetStickyTimer() == 0.0f && eel->GetPosition() == head;
    };

    struct Case {
        const char* what;
        std::function<void(BeholderSwarm&, ElectricEel&)> call;
        std::function<void(BeholderSwarm&)> kids; // what the kids show afterwards
        std::function<bool()> eel;                // whether the eel is as it should be
    };
    const Case cases[] = {
        {"the nearest part strictly within the radius, and the swarm moves to it",
         [](BeholderSwarm& s, ElectricEel& e) {
             EXPECT_EQ(s.FindNearestPart(5.9f, 0, 0.5f), 1);
             EXPECT_EQ(e.FindNearestPart(20, 0, 5.0f), -1);
         },
         [](BeholderSwarm& s) { EXPECT_EQ(s.GetPosition(), Vector2(6, 0)); }, eelUntouched},
        {"no part strictly within the radius: -1, Position left",
         [](BeholderSwarm& s, ElectricEel&) {
             s.SetPosition({1, 1});
             EXPECT_EQ(s.FindNearestPart(5.5f, 0, 0.5f), -1);
         },
         [](BeholderSwarm& s) { EXPECT_EQ(s.GetPosition(), Vector2(1, 1)); }, eelUntouched},
        {"a part that lives, and the position of a dead one",
         [](BeholderSwarm& s, ElectricEel& e) {
             EXPECT_TRUE(s.HasPart(2));
             EXPECT_FALSE(s.HasPart(3));
             EXPECT_FALSE(e.HasPart(0));
             s.SetPosition({1, 1});
             EXPECT_EQ(s.GetPartPosition(99), Vector2(1, 1));
             EXPECT_EQ(s.GetPartPosition(2), Vector2(5, 1));
             EXPECT_EQ(s.GetPosition(), Vector2(5, 1));
             EXPECT_EQ(e.GetPartPosition(0), e.GetPosition());
         },
         [](BeholderSwarm& s) { EXPECT_EQ(s.GetKids().size(), 3u); }, eelUntouched},
        {"kills reach the radius plus the kid's",
         [](BeholderSwarm& s, ElectricEel& e) {
             s.KillPartsNear(5.0f, -(0.5f + kKidRadius - 0.01f), 0.5f);
             s.KillPartsNear(6.0f, -(0.5f + kKidRadius + 0.01f), 0.5f);
             e.KillPartsNear(20, 0, 5.0f);
         },
         [](BeholderSwarm& s) {
             ASSERT_EQ(s.GetKids().size(), 2u);
             EXPECT_FALSE(s.HasPart(0));
             EXPECT_EQ(s.GetDyingSceneCount(), 1u);
         },
         eelUntouched},
        {"the freeze takes kids within the radius and stops them",
         [](BeholderSwarm& s, ElectricEel& e) {
             s.GetKid(0).velocity = {1, 0};
             s.FreezePartsNear(5.0f, 0.5f, 0.5f, 2.0f);
             e.FreezePartsNear(20, 0, 5.0f, 2.0f);
         },
         [](BeholderSwarm& s) {
             for (int i : {0, 2}) {
                 EXPECT_EQ(s.GetKids()[i].state, BeholderSwarm::Frozen);
                 EXPECT_EQ(s.GetKids()[i].stateTimer, 2.0f);
                 EXPECT_NE(s.GetKids()[i].effect, nullptr);
             }
             EXPECT_EQ(s.GetKids()[0].velocity, Vector2(0, 0));
             EXPECT_EQ(s.GetKids()[1].state, BeholderSwarm::Free);
         },
         eelUntouched},
        {"a box without the eel's head leaves it",
         [](BeholderSwarm&, ElectricEel& e) { e.StickPartsInRect(Qel::Aabb2(15.0f, -1.0f, 19.9f, 1.0f)); },
         [](BeholderSwarm&) {}, eelUntouched},
        {"glue takes the kids in the box, edges included; the eel's head in it makes it sticky",
         [](BeholderSwarm& s, ElectricEel& e) {
             s.StickPartsInRect(Qel::Aabb2(5.0f, 0.0f, 6.0f, 0.5f));
             e.StickPartsInRect(Qel::Aabb2(19.0f, -1.0f, 20.0f, 1.0f));
         },
         [](BeholderSwarm& s) {
             EXPECT_EQ(s.GetKids()[0].state, BeholderSwarm::Stuck);
             EXPECT_EQ(s.GetKids()[0].stateTimer, 5.0f);
             EXPECT_EQ(s.GetKids()[1].state, BeholderSwarm::Stuck);
             EXPECT_EQ(s.GetKids()[2].state, BeholderSwarm::Free);
         },
         [&] { return eel->GetStickyTimer() == ElectricEel::StickyTime; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeholderSwarm* swarm = MakeSwarm({{5, 0}, {6, 0}, {5, 1}});
        c.call(*swarm, *eel);
        c.kids(*swarm);
        EXPECT_TRUE(c.eel());
        swarm->Remove();
        test.level->MaintainObjectLists();
    }
}

// A sonar blast throws the free kids within its reach (its radius plus the kid's) away from its
// point, harder the nearer they are, with the forces of the helper's level (the last entry for a
// higher one); kids on the point itself and kids not free are left alone.
TEST_F(BeholderSwarmTest, ASonarBlastThrowsTheFreeKidsByTheForcesOfItsLevel)
{
    struct Case {
        const char* what;
        float distance;
        int level;
        bool frozen;
        float push; // expected speed away from the point, 0 for none
    };
    const float reach = 1.0f + kKidRadius;
    auto force = [&](float most, float least, float d) { return most + (least - most) * (d / reach); };
    const Case cases[] = {
        {"half way, level 0", 0.5f, 0, false, force(8, 2, 0.5f)},
        {"at the edge of the reach", reach - 0.01f, 0, false, force(8, 2, reach - 0.01f)},
        {"just beyond the reach", reach + 0.01f, 0, false, 0},
        {"level 1", 0.5f, 1, false, force(10, 3, 0.5f)},
        {"a level past the list takes its last entry", 0.5f, 7, false, force(10, 3, 0.5f)},
        {"within 0.05 of the point", 0.04f, 0, false, 0},
        {"a frozen kid", 0.5f, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeholderSwarm* swarm = MakeSwarm({{5.0f + c.distance, 0}});
        if (c.frozen)
            swarm->FreezePartsNear(5.0f + c.distance, 0, 0.1f, 1.0f);
        swarm->PushPartsFrom(5, 0, 1.0f, c.level);
        const BeholderSwarm::Kid& kid = swarm->GetKids()[0];
        EXPECT_NEAR(kid.velocity.x, c.push, 1e-4f);
        EXPECT_EQ(kid.velocity.y, 0.0f);
        if (c.push > 0.0f) {
            EXPECT_EQ(kid.state, BeholderSwarm::Pushed);
            EXPECT_FLOAT_EQ(kid.stateTimer, 0.7f);
        }
        swarm->Remove();
        test.level->MaintainObjectLists();
    }
    // With empty lists there is no force, and the kid is still pushed.
    g_vars.SonarMaxPushForce.clear();
    g_vars.SonarMinPushForce.clear();
    BeholderSwarm* swarm = MakeSwarm({{5.5f, 0}});
    swarm->PushPartsFrom(5, 0, 1.0f, 0);
    EXPECT_EQ(swarm->GetKids()[0].velocity, Vector2(0, 0));
    EXPECT_EQ(swarm->GetKids()[0].state, BeholderSwarm::Pushed);
}

// A killed kid shows the kid's score at its place; its scene plays "Dead" among the dying scenes
// until it ends. The ice of a frozen kid breaks ("Crash") among them too.
TEST_F(BeholderSwarmTest, AKilledKidScoresAndPlaysOut)
{
    BeholderSwarm* swarm = MakeSwarm({{5, 0}, {6, 0}});
    swarm->StickPartsInRect(Qel::Aabb2(5.5f, -1.0f, 6.5f, 1.0f));
    swarm->KillPartsNear(5, 0, 0.01f);
    EXPECT_EQ(test.screen.Calls("AddScore"), std::vector<std::string>{"AddScore 10"});
    EXPECT_EQ(swarm->GetDyingSceneCount(), 1u);
    swarm->FreezePartsNear(6, 0, 0.1f, 1.0f); // the glued kid is not free: no freeze
    EXPECT_EQ(swarm->GetKids()[0].state, BeholderSwarm::Stuck);
    swarm->KillPartsNear(6, 0, 0.01f);
    EXPECT_EQ(swarm->GetDyingSceneCount(), 2u) << "only a frozen kid's ice breaks into the dying scenes";
    test.Run(100);
    EXPECT_EQ(swarm->GetDyingSceneCount(), 0u);
    EXPECT_EQ(swarm->GetState(), GameObject::Active) << "an owned swarm stays";
    swarm->Release();
    test.Frame();
    EXPECT_EQ(test.level->GetSwarms().IndexOf(swarm), -1) << "an orphaned empty swarm goes";
}

// A frozen kid does not move and a stuck one moves at half speed; both are free again when their
// time is out, and their ice plays "Stop".
TEST_F(BeholderSwarmTest, FrozenAndStuckKidsWaitOutTheirTime)
{
    // Far from the avatar and still launching, the kids only drift.
    BeholderSwarm* swarm = MakeSwarm({{5, 0}, {5, 3}, {5, -3}}, {5, 0});
    for (size_t i = 0; i < 3; ++i) {
        swarm->GetKid(i).launchTimer = 5.0f;
        swarm->GetKid(i).velocity = {1, 0};
    }
    swarm->StickPartsInRect(Qel::Aabb2(4.0f, 2.0f, 6.0f, 4.0f));
    swarm->FreezePartsNear(5, -3, 0.1f, 0.5f);
    test.Run(45);
    const auto& kids = swarm->GetKids();
    EXPECT_EQ(kids[2].position, Vector2(5, -3));
    EXPECT_NEAR(kids[0].position.x, 5.45f, 1e-4f);
    EXPECT_NEAR(kids[1].position.x, 5.225f, 1e-4f);
    EXPECT_EQ(kids[2].state, BeholderSwarm::Frozen);
    test.Run(10);
    EXPECT_EQ(kids[2].state, BeholderSwarm::Free);
    test.Run(440);
    EXPECT_EQ(kids[1].state, BeholderSwarm::Stuck);
    const Qel::Graphic* glue = kids[1].effect.get();
    test.Run(10);
    EXPECT_EQ(kids[1].state, BeholderSwarm::Free);
    ASSERT_EQ(kids[1].effect.get(), glue);
    EXPECT_EQ(MarkerAt(*glue), "Stop");
}

// With an avatar without friends the kids turn angry and dash at it one by one: the nearest
// launched kid within 3 that is neither dashing nor resting. A bite makes the kid bounce off and
// rest, and it bites again only after its cool-down.
TEST_F(BeholderSwarmTest, KidsDashAtAndBiteAWeakAvatar)
{
    ASSERT_FALSE(avatar().HasFriends());
    BeholderSwarm* swarm = MakeSwarm({{2.5f, 0}, {0, 2.8f}, {3.5f, 0}}, {0, 0});
    swarm->GetKid(0).restTimer = 1.0f;
    test.Frame();
    EXPECT_TRUE(swarm->IsAngry());
    EXPECT_EQ(MarkerAt(*swarm->GetKids()[0].scene->GetChild("EnemyLight", false)), "StartAngry");
    EXPECT_EQ(swarm->GetKids()[0].dashTimer, 0.0f) << "resting";
    EXPECT_NEAR(swarm->GetKids()[1].dashTimer, 1.99f, 1e-5f) << "the nearest free one";
    EXPECT_LT(swarm->GetKids()[1].velocity.y, -2.0f) << "it shoots at the avatar";
    EXPECT_EQ(swarm->GetKids()[2].dashTimer, 0.0f) << "beyond 3";

    // A kid at the avatar bites it and bounces off.
    BeholderSwarm* biter = MakeSwarm({{0.2f, 0}}, {0, 0});
    biter->GetKid(0).velocity = {-1, 0};
    test.Frame();
    const BeholderSwarm::Kid& kid = biter->GetKids()[0];
    EXPECT_GT(kid.velocity.x, 0.0f);
    EXPECT_NEAR(kid.restTimer, 1.99f, 1e-5f);
    EXPECT_NEAR(kid.biteCooldown, 0.29f, 1e-5f);
    EXPECT_TRUE(avatar().IsHurtOrDead());
    EXPECT_EQ(biter->GetPosition(), Vector2(0.2f, 0)) << "the swarm bites from its kid";
}

// An avatar with friends rams the kids it touches: they die, each ram within one boost counting
// towards the combo's extra score, and the kids turn fearful.
TEST_F(BeholderSwarmTest, AnAvatarWithFriendsRamsTheKids)
{
    avatar().SetDefendersCount(1);
    ASSERT_TRUE(avatar().HasFriends());
    const float r = avatar().GetOrbitRadius();
    BeholderSwarm* swarm = MakeSwarm({{r, 0}, {0, r}, {-r, 0}}, {0, 0});
    test.Frame();
    EXPECT_TRUE(swarm->GetKids().empty());
    EXPECT_EQ(test.screen.Calls("AddScore"), (std::vector<std::string>{"AddScore 10", "AddScore 35", "AddScore 60"}))
        << "the first ram of a boost has no extra, the next ones the combo's";
    EXPECT_FALSE(swarm->IsAngry());
}

// A swarm read from a checkpoint shows "Fear" on every kid until its first update, and every
// state of a kid comes back the same.
TEST_F(BeholderSwarmTest, ACheckpointKeepsKidsInEveryState)
{
    BeholderSwarm* swarm = MakeSwarm({{5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}, {0, 0});
    swarm->GetKid(4).launchTimer = 0.5f;
    swarm->FreezePartsNear(6, 0, 0.1f, 3.0f);
    swarm->StickPartsInRect(Qel::Aabb2(6.9f, -0.1f, 7.1f, 0.1f));
    swarm->PushPartsFrom(7.5f, 0, 1.0f, 0);
    test.Run(10);
    swarm->KillPartsNear(5, 0, 0.01f);
    ASSERT_EQ(swarm->GetKids().size(), 4u);
    const std::string text = Save(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = Load(text, error);
    ASSERT_NE(restored, nullptr) << error;
    EXPECT_EQ(Save(*restored), text);
    auto* back = dynamic_cast<BeholderSwarm*>(restored->FindObject("swarm"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetKids().size(), 4u);
    EXPECT_EQ(back->GetKids()[0].state, BeholderSwarm::Frozen);
    EXPECT_NE(back->GetKids()[0].effect, nullptr);
    EXPECT_EQ(back->GetKids()[1].state, BeholderSwarm::Stuck);
    EXPECT_EQ(back->GetKids()[2].state, BeholderSwarm::Pushed);
    EXPECT_FALSE(back->IsAngry());
    for (const BeholderSwarm::Kid& kid : back->GetKids())
        EXPECT_EQ(MarkerAt(*kid.scene->GetChild("EnemyLight", false)), "Fear");
    EXPECT_EQ(MarkerAt(*back->GetKids()[3].scene), "Normal") << "still launching";
    EXPECT_EQ(MarkerAt(*back->GetKids()[1].scene), "Show");
}

// Counts and values a swarm cannot hold are refused by name.
TEST_F(BeholderSwarmTest, ACheckpointWithABadKidIsRefused)
{
    MakeSwarm({{5, 0}}, {0, 0});
    const std::string text = Save(*test.level);
    const size_t section = text.find("\"BeholderSwarm\" {");
    ASSERT_NE(section, std::string::npos);
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // The swarm's section: scale, dash timer, next id, owned, the count, then the kid.
    const std::string owned = "\tfld true\n\tfld 1\n";
    const size_t count = text.find(owned, section);
    ASSERT_NE(count, std::string::npos) << text.substr(section, 400);
    std::string tooMany = text;
    tooMany.replace(count, owned.size(), "\tfld true\n\tfld 16\n");
    std::string hugeCount = text;
    hugeCount.replace(count, owned.size(), "\tfld true\n\tfld 4000000000\n");
    // The kid's id and state, both 0.
    const std::string kid = "\tfld 0\n\tfld 0\n";
    const size_t kidAt = text.find(kid, count);
    ASSERT_NE(kidAt, std::string::npos);
    std::string badId = text;
    badId.replace(kidAt, kid.size(), "\tfld 1\n\tfld 0\n");
    std::string badState = text;
    badState.replace(kidAt, kid.size(), "\tfld 0\n\tfld 4\n");
    const Case cases[] = {
        {"sixteen kids", tooMany, "a beholder swarm of 16 kids"},
        {"a count past any list", hugeCount, "beholder swarm of"},
        {"a kid whose id was never given", badId, "beholder kid id 1"},
        {"a kid in no state", badState, "beholder kid state 4"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Load(c.text, error), nullptr) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

// The power-ups reach the real swarms: the blast kills the kids it reaches, the sticky area glues
// them and makes an eel sticky.
TEST_F(BeholderSwarmTest, PowerUpsReachTheSwarms)
{
    g_vars.PyraBlastPowerUpRadius = 4.0f;
    BeholderSwarm* swarm = MakeSwarm({{3, 0}, {0, 3}, {9, 0}}, {0, 0});
    for (size_t i = 0; i < 3; ++i)
        swarm->GetKid(i).launchTimer = 10.0f; // they drift where they are
    test.Add<PyraBlastWave>({3, 3}, "wave");
    test.Run(70);
    EXPECT_EQ(swarm->GetKids().size(), 1u) << "the far kid lives";

    auto* eel = test.Add<ElectricEel>({9, 5}, "eel");
    BeholderSwarm* glued = MakeSwarm({{9, 4.9f}}, {0, 0});
    test.Add<StickyArea>({9, 5}, "sticky");
    test.Frame();
    EXPECT_GT(eel->GetStickyTimer(), 5.9f);
    EXPECT_EQ(glued->GetKids()[0].state, BeholderSwarm::Stuck);
}

} // namespace BeholderSwarmTests

namespace BeholderSwarmTests {

// The walls, which need the tile pieces' hit tests: a pushed kid thrown into a wall dies with no
// extra score; any other kid bounces off it and stays in the water.
TEST(BeholderSwarmGlTest, KidsBounceOffWallsAndPushedOnesDie)
{
    TestLevel test(TestLevel::WithDevice);
    SwarmVariables();
    std::vector<std::string> corners(10, "........#...");
    test.Corners(corners);
    test.PlaceAvatar({2, 5});
    test.Start();
    auto* swarm = test.Add<BeholderSwarm>({7, 3}, "swarm");
    swarm->AddKid({7.5f, 3}, {2, 0}); // still launching: it only drifts
    swarm->AddKid({7, 7}, {0, 0});
    swarm->GetKid(1).launchTimer = 5.0f;
    swarm->PushPartsFrom(6.0f, 7.0f, 1.5f, 0);
    ASSERT_EQ(swarm->GetKids()[1].state, BeholderSwarm::Pushed);
    float furthest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        test.Frame();
        furthest = std::max(furthest, swarm->GetKids()[0].position.x);
    }
    ASSERT_EQ(swarm->GetKids().size(), 1u) << "the pushed kid died on the wall";
    EXPECT_EQ(test.screen.Calls("AddScore"), std::vector<std::string>{"AddScore 10"});
    const BeholderSwarm::Kid& bouncer = swarm->GetKids()[0];
    EXPECT_LT(bouncer.velocity.x, 0.0f) << "it bounced";
    EXPECT_LT(furthest, 9.0f);
    EXPECT_LT(bouncer.position.x, furthest);
}

} // namespace BeholderSwarmTests

#include "src/Game/Objects/Helpers/Sonar.h"

namespace BeholderSwarmTests {

// A Sonar's blast throws the real kids round it: the free ones near it are pushed away from it,
// those beyond its reach are not.
TEST_F(BeholderSwarmTest, ASonarsBlastPushesTheKids)
{
    g_vars.SonarScale = {1.0f};
    g_vars.SonarReloadTime = {0.5f};
    g_vars.SonarDefaultAlertRadius = 3.0f;
    g_vars.SonarDefaultPushRadius = 2.0f;
    test.level->SetHelper(Sonar::Kind, 0);
    auto* sonar = dynamic_cast<Sonar*>(test.level->GetCurrentHelper());
    ASSERT_NE(sonar, nullptr);
    const Vector2 at = sonar->GetPosition();
    BeholderSwarm* swarm = MakeSwarm({at + Vector2(1, 0), at + Vector2(0, 6)}, at);
    sonar->Blast();
    EXPECT_EQ(swarm->GetKids()[0].state, BeholderSwarm::Pushed);
    EXPECT_GT(swarm->GetKids()[0].velocity.x, 1.0f);
    EXPECT_EQ(swarm->GetKids()[1].state, BeholderSwarm::Free);
    EXPECT_EQ(swarm->GetKids()[1].velocity, Vector2(0, 0));
}

} // namespace BeholderSwarmTests
