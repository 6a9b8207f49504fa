// The urchin boss: its triggers and messages, the ring that rams it and the touch that hurts the
// avatar, the whirlpool that swallows free friends and kills the avatar at its centre, the spit,
// its death and the trigger actions three seconds later, and its checkpoint state.

#include "Support/BossFight.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Bullet.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Bosses/BossDrUrchin.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace BossDrUrchinTests {

using GameTest::RestoreCheckpoint;
using GameTest::Placed;
using GameTest::SaveCheckpoint;
using GameTest::TestLevel;
using Qel::Vector2;

// Writes down what the urchin does to the objects it names.
class UrchinProbe : public SerializableClass<UrchinProbe, GameObject> {
public:
    // The tests write this same text as the class of the probes they file in a level.
    static constexpr std::string_view ClassName = "BossDrUrchinTests::UrchinProbe";
    // Not among the fields saved below, so a checkpoint carries just the number of triggers.
    int targeted = 0;
    int triggered = 0;
    void Fields(StateIo& io) { io.Field(triggered); }
    void BecomeTriggerTarget(GameObject*) override { ++targeted; }
    void Trigger(GameObject*) override { ++triggered; }
};
// Lets a level file or a checkpoint make a probe from its class name.
QEL_REGISTER_CLASS(UrchinProbe);

// Base of all the urchin tests, with a tuning of round numbers. Fields go into g_vars and objects
// into the level file before Start; after it the tests move the avatar by hand with MoveAvatar and
// run frames until the urchin reaches the state they need.
class BossDrUrchinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A square of 20 by 20 units, with the urchin of Start in its middle at (10, 10).
        g_vars.BossUrchinActiveAreaMinX = 0.0f;
        g_vars.BossUrchinActiveAreaMinY = 0.0f;
        g_vars.BossUrchinActiveAreaMaxX = 20.0f;
        g_vars.BossUrchinActiveAreaMaxY = 20.0f;
        g_vars.BossUrchinNormalMoveSpeed = 1.0f;
        g_vars.BossUrchinNormalTurnSpeed = 60.0f;
        g_vars.BossUrchinChaseMoveSpeed = 1.5f;
        g_vars.BossUrchinChaseTurnSpeed = 90.0f;
        // Lies between the ring of three friends and the ring of four, so one friend more or less
        // decides whether a touch rams.
        g_vars.BossUrchinBodyRadius = 0.47f;
        g_vars.BossUrchinStartWhirlpoolRadius = 4.0f;
        // A thousand seconds is longer than any of the ram tests runs, so no whirl gets in their
        // way. The tests of the whirl lower it to 0.5.
        g_vars.BossUrchinMinChaseTime = 1000.0f;
        g_vars.BossUrchinWhirlTakeFriendsFromPlayerInterval = 1.0f;
        g_vars.BossUrchinReleaseFriendsLimit = 5;
        g_vars.BossUrchinMinDistanceBetweenSuckAndReleasePoints = 5.0f;
        g_vars.BossUrchinFuriousMoveSpeed = 3.0f;
        g_vars.BossUrchinFuriousTurnSpeed = 180.0f;
        // After each ram the urchin rages for two seconds before it roams again, which the waits
        // of the five-ram test have to cover.
        g_vars.BossUrchinFuriousTime = 2.0f;
        g_vars.BossUrchinFuriousTimeBetweenChangingDirections = 1.0f;
        g_vars.EnemyHitForces = {1.0f};
        // Creatures in the friend and enemy lists from the start.
        g_vars.CreatureActivateDistance = 50.0f;
    }

    // The urchin at (10, 10) and the avatar at the point, with what else the file holds.
    BossDrUrchin* Start(Vector2 avatarAt, const std::string& urchinFields = {})
    {
        // The avatar and the urchin must be in the file before StartFight. Probes that aim at the
        // urchin are filed by the test before this call, since they decide how many triggers it
        // waits for.
        test.PlaceAvatar(avatarAt);
        test.FileObject("BossDrUrchin", Placed("urchin", {10, 10}, urchinFields));
        return GameTest::StartFight<BossDrUrchin>(test, "urchin");
    }

    // Stems attached to the avatar, orbiting it when asked.
    void Ring(int count, bool orbit = true)
    {
        // Unlike a call that fills up to a count, this adds the given number each time, with names
        // from stem0 on. It is meant for one call in a test: a second would repeat the names.
        for (int i = 0; i < count; ++i) {
            // The stems start in a row to the avatar's left, 0.3 apart: the first at -0.3, the
            // second at -0.6.
            auto* stem = test.Add<Stem>(test.Avatar().GetPosition() + Vector2(-0.3f * float(i + 1), 0.0f),
                                        Qel::Sprintf("stem%d", i));
            test.Avatar().AttachFriend(stem);
        }
        // Switches without asking for the present mode, relying on the train being a chain before
        // the call.
        if (orbit)
            test.Avatar().ToggleOrbitMode();
        // The ring widens to its size.
        test.Run(200);
    }

    // Runs until the urchin is in the state; false after the frames.
    bool RunUntil(BossDrUrchin* urchin, int state, int frames = 3000)
    {
        // The state is looked at before each frame, so no time passes when the urchin is already
        // there; the comparison after the loop also accepts a state reached in the very last
        // frame.
        for (int i = 0; i < frames && urchin->GetUrchinState() != state; ++i)
            test.Frame();
        return urchin->GetUrchinState() == state;
    }

    // A friend of the level, out of the train.
    GameTest::TestCreature* FreeFriend(const Vector2& at, const std::string& name)
    {
        // Marked as a friend before the level receives it, and not attached to the avatar, so the
        // whirl finds it swimming free.
        auto* creature = new GameTest::TestCreature;
        creature->isFriend = true;
        creature->SetPosition(at);
        creature->SetName(name);
        test.level->AddObject(creature);
        return creature;
    }

    // Puts the avatar on the point, at rest.
    void MoveAvatar(const Vector2& to)
    {
        test.Avatar().SetPosition(to);
        // Four clips, along both directions of both axes, take off whatever velocity the avatar
        // had; otherwise it would drift from the point in the next frame.
        test.Avatar().ClipVelocity(1.0f, 0.0f, 1.0f);
        test.Avatar().ClipVelocity(0.0f, 1.0f, 1.0f);
        test.Avatar().ClipVelocity(-1.0f, 0.0f, 1.0f);
        test.Avatar().ClipVelocity(0.0f, -1.0f, 1.0f);
    }

    TestLevel test;
};

TEST_F(BossDrUrchinTest, TheFirstTriggerStartsTheFightAndTheOthersShowTheirMessages)
{
    // Three objects that target the urchin give three pending triggers. They have to be filed
    // before Start for the urchin to count them.
    for (const char* name : {"t1", "t2", "t3"})
        test.FileObject("BossDrUrchinTests::UrchinProbe", Placed(name, {1, 1}, "\t\tTarget \"urchin\"\n"));
    BossDrUrchin* urchin = Start({2, 2}, "\t\tWeakenMessage \"Weaker\"\n\t\tVulnerableMessage \"Now\"\n");
    ASSERT_NE(urchin, nullptr);
    EXPECT_EQ(urchin->GetPendingTriggers(), 3);
    EXPECT_EQ(urchin->GetUrchinState(), BossDrUrchin::Waiting);
    EXPECT_FALSE(urchin->IsInTailAttackList());
    EXPECT_EQ(urchin->GetRadius(), 0.47f);
    EXPECT_TRUE(urchin->GetScene()->IsPlaying());

    // Each trigger takes one off the pending count: the first starts the fight, the second shows
    // the weakening message, and the third, which leaves none, the vulnerable one.
    urchin->Trigger(test.level->FindObject("t1"));
    EXPECT_EQ(urchin->GetUrchinState(), BossDrUrchin::Roam);
    EXPECT_EQ(test.level->GetMusicMode(), 2);
    EXPECT_TRUE(urchin->IsInTailAttackList());
    EXPECT_TRUE(test.screen.Calls("ShowGoalMessage").empty()) << "the start shows nothing";

    // Formed now, so that the ring is already wide enough and the pending triggers are the one
    // thing that keeps the urchin from being vulnerable. The two seconds this takes are too short
    // for the urchin to cross the 11.3 units to the avatar.
    Ring(4);
    EXPECT_FALSE(urchin->IsVulnerable()) << "two triggers still pending";
    urchin->Trigger(test.level->FindObject("t2"));
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Weaker");
    EXPECT_FALSE(urchin->IsVulnerable());
    urchin->Trigger(test.level->FindObject("t3"));
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Now");
    EXPECT_EQ(test.screen.Calls("ShowGoalMessage").size(), 2u);
    EXPECT_GT(test.Avatar().GetOrbitRadius(), 0.47f);
    EXPECT_TRUE(urchin->IsVulnerable());
}

TEST_F(BossDrUrchinTest, TestModeIgnoresThePendingTriggers)
{
    g_vars.BossUrchinTestMode = true;
    // Two triggers are filed and one is fired, so one stays pending; the urchin is vulnerable all
    // the same, which test mode alone explains.
    test.FileObject("BossDrUrchinTests::UrchinProbe", Placed("t1", {1, 1}, "\t\tTarget \"urchin\"\n"));
    test.FileObject("BossDrUrchinTests::UrchinProbe", Placed("t2", {1, 1}, "\t\tTarget \"urchin\"\n"));
    BossDrUrchin* urchin = Start({2, 2});
    urchin->Trigger(nullptr);
    Ring(4);
    EXPECT_EQ(urchin->GetPendingTriggers(), 1);
    EXPECT_TRUE(urchin->IsVulnerable());
}

// A touch by the avatar with its friends: {friends, in orbit, whether the touch rams the urchin}.
struct Touch {
    int friends;
    bool orbit;
    bool rams;
};

class BossDrUrchinTouchTest : public BossDrUrchinTest, public ::testing::WithParamInterface<Touch> {};

TEST_P(BossDrUrchinTouchTest, OnlyARingWiderThanTheUrchinRamsIt)
{
    const Touch touch = GetParam();
    // Two probes share the name for the first hit and one has the name for the second, to show
    // that a hit triggers all objects of its own number.
    test.FileObject("BossDrUrchinTests::UrchinProbe", Placed("boss_hit_special_spawn_1", {1, 1}));
    test.FileObject("BossDrUrchinTests::UrchinProbe", Placed("boss_hit_special_spawn_1", {1, 2}));
    test.FileObject("BossDrUrchinTests::UrchinProbe", Placed("boss_hit_special_spawn_2", {1, 3}));
    BossDrUrchin* urchin = Start({2, 10});
    auto* first = dynamic_cast<UrchinProbe*>(test.level->FindObject("boss_hit_special_spawn_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->targeted, 1) << "the urchin's spawn makes it a trigger target";
    // Nothing in this level targets the urchin, so one trigger starts the fight and leaves none
    // pending: what decides the touch is the ring alone.
    urchin->Trigger(nullptr);
    Ring(touch.friends, touch.orbit);
    // Forming the ring runs 200 frames with the fight already on. These checks make sure that the
    // urchin, eight units away at the start, has not touched the avatar in that time.
    ASSERT_EQ(urchin->GetUrchinState(), BossDrUrchin::Roam);
    const float hurtBefore = test.Avatar().GetHurtTimer();
    ASSERT_LE(hurtBefore, 0.0f);

    // The urchin chases the avatar into a touch.
    for (int i = 0; i < 1000 && urchin->GetHits() == 0 && test.Avatar().GetHurtTimer() <= 0.0f; ++i)
        test.Frame();
    if (touch.rams) {
        EXPECT_EQ(urchin->GetHits(), 1);
        EXPECT_EQ(urchin->GetUrchinState(), BossDrUrchin::Hidden);
        EXPECT_EQ(first->triggered, 1);
        // FindObject gives one object for a name, so the second probe of the pair is reached by
        // its place in the level's list. That place depends on the order of filing above.
        EXPECT_EQ(dynamic_cast<UrchinProbe*>(test.level->GetObjects().Get(2))->triggered, 1) << "every one of the name";
        // Counts the direct children that are drawn. Each must belong to the first damage picture,
        // and the total shows that nothing further was switched on with them.
        int visible = 0;
        for (const auto& entry : urchin->GetScene()->GetChildren())
            if (auto* part = Qel::DynamicCast<Qel::Graphic>(entry.item); part && part->GetVisible()) {
                EXPECT_NE(part->GetName().find("Damage1"), std::string::npos) << part->GetName();
                ++visible;
            }
        EXPECT_EQ(visible, 2) << "Damage1 and Damage1Spikes, not their grandchild";
        // A ram costs the avatar nothing; the hurt timer would be above zero otherwise.
        EXPECT_LE(test.Avatar().GetHurtTimer(), 0.0f);
    } else {
        EXPECT_EQ(urchin->GetHits(), 0);
        EXPECT_GT(test.Avatar().GetHurtTimer(), 0.0f) << "the avatar is hit";
        // Knocked straight off with the force 1.4 (times the first of EnemyHitForces, 1).
        Vector2 away = test.Avatar().GetPosition() - urchin->GetPosition();
        away.Normalize();
        EXPECT_NEAR(test.Avatar().GetVelocity().Dot(away), 1.4f, 0.02f);
        EXPECT_EQ(first->triggered, 0);
    }
}

// Four friends in a chain show that the number alone is not enough, three in orbit that the orbit
// alone is not; four in orbit have both.
INSTANTIATE_TEST_SUITE_P(Rings, BossDrUrchinTouchTest,
                         ::testing::Values(Touch{0, false, false}, Touch{4, false, false}, Touch{3, true, false},
                                           Touch{4, true, true}),
                         [](const ::testing::TestParamInfo<Touch>& info) {
                             // Gives names such as 4FriendsInOrbit and 4FriendsInChain. GoogleTest
                             // accepts letters and digits here and needs the names to differ.
                             return Qel::Sprintf("%dFriends%s", info.param.friends, info.param.orbit ? "InOrbit" : "InChain");
                         });

TEST_F(BossDrUrchinTest, TheWhirlSwallowsFreeFriendsAndKillsTheAvatarAtItsCentre)
{
    // The avatar starts 3 units off, inside the radius of 4 that lets a whirl start. In half a
    // second of chasing at 0.3 the urchin covers about 0.15 units, so the whirl begins well before
    // a touch could.
    g_vars.BossUrchinMinChaseTime = 0.5f;
    g_vars.BossUrchinChaseMoveSpeed = 0.3f;
    BossDrUrchin* urchin = Start({10, 13});
    GameTest::TestCreature* loose = FreeFriend({10, 13}, "loose");
    GameTest::TestCreature* gone = FreeFriend({10.2f, 12.9f}, "gone");
    urchin->Trigger(nullptr);
    // Suck comes before Whirl: the whirl is still starting and the avatar, though close, must be
    // alive at this point.
    ASSERT_TRUE(RunUntil(urchin, BossDrUrchin::Suck, 500));
    EXPECT_FALSE(test.Avatar().IsDead());
    // Out of the whirl's pull while it starts.
    MoveAvatar({10, 30});
    ASSERT_TRUE(RunUntil(urchin, BossDrUrchin::Whirl, 500));
    // The two friends waiting at its centre are taken in.
    loose->SetPosition(urchin->GetWhirlCentre() + Vector2(0.1f, 0.0f));
    gone->SetPosition(urchin->GetWhirlCentre() + Vector2(0.0f, -0.2f));
    // Being swallowed may take some frames, so this waits up to a second for both friends.
    for (int i = 0; i < 100 && urchin->GetSwallowed().size() < 2; ++i)
        test.Frame();
    ASSERT_EQ(urchin->GetSwallowed().size(), 2u);
    // One further frame, after which a swallowed friend must be inactive and out of the level.
    test.Frame();
    EXPECT_EQ(loose->GetState(), GameObject::Inactive);
    EXPECT_FALSE(loose->IsInLevel());
    // One that leaves the game while swallowed is dropped.
    gone->Remove(test.level.get());
    test.Frame();
    // The list must hold exactly the one friend that is left; an entry for the removed one would
    // be a pointer to an object no longer in the game.
    EXPECT_EQ(urchin->GetSwallowed(), std::vector<Creature*>{loose});
    {
        // A checkpoint keeps the friend inside, out of the level.
        const std::string text = SaveCheckpoint(*test.level);
        std::string error;
        std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
        ASSERT_NE(restored, nullptr) << error;
        auto* back = dynamic_cast<BossDrUrchin*>(restored->FindObject("urchin"));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetSwallowed().size(), 1u);
        // The entry must be the restored level's own object, found there by name although it is
        // inactive, and not a second copy made for the urchin.
        EXPECT_EQ(back->GetSwallowed()[0], restored->FindObject("loose"));
        EXPECT_EQ(back->GetSwallowed()[0]->GetState(), GameObject::Inactive);
        EXPECT_EQ(back->GetUrchinState(), BossDrUrchin::Whirl);
        EXPECT_EQ(SaveCheckpoint(*restored), text);
    }

    // The avatar put beside the centre is pulled in and dies there.
    const Vector2 centre = urchin->GetWhirlCentre();
    // Placed 1.5 units from the centre and at rest, so it is the whirl that moves it from here.
    MoveAvatar(centre + Vector2(1.5f, 0.0f));
    float closest = 100.0f;
    for (int i = 0; i < 300 && !test.Avatar().IsDead(); ++i) {
        test.Frame();
        // The smallest distance tells where the avatar died: below 0.6 means at the centre, not
        // somewhere on the way in.
        closest = std::min(closest, (test.Avatar().GetPosition() - urchin->GetWhirlCentre()).GetLength());
    }
    EXPECT_TRUE(test.Avatar().IsDead());
    EXPECT_LT(closest, 0.6f);
    EXPECT_EQ(urchin->GetUrchinState(), BossDrUrchin::Whirl);
}

TEST_F(BossDrUrchinTest, TheWhirlTakesTheTrainsFarEndAndTheSpitBringsFriendsBack)
{
    g_vars.BossUrchinMinChaseTime = 0.5f;
    g_vars.BossUrchinChaseMoveSpeed = 0.3f;
    // With a limit of one, a single swallowed friend is enough to send the urchin off to spit, so
    // the test need not feed it five.
    g_vars.BossUrchinReleaseFriendsLimit = 1;
    BossDrUrchin* urchin = Start({10, 13});
    // The friends stay in a chain, which has a far end for the whirl to take.
    Ring(2, false);
    urchin->Trigger(nullptr);
    ASSERT_TRUE(RunUntil(urchin, BossDrUrchin::Whirl, 800));
    // Held well inside the whirl but off its deadly centre.
    const int before = test.Avatar().GetTrain().GetFriendCount();
    ASSERT_EQ(before, 2);
    // Putting the avatar back at 2.5 units with no velocity before every frame cancels the pull on
    // it, while its friends are left to the whirl for a second and a half.
    for (int i = 0; i < 150; ++i) {
        MoveAvatar(urchin->GetWhirlCentre() + Vector2(2.5f, 0.0f));
        test.Frame();
    }
    EXPECT_LT(test.Avatar().GetTrain().GetFriendCount(), before) << "the far end was taken";
    EXPECT_FALSE(test.Avatar().IsDead());
    MoveAvatar({10, 40});
    // The friends it took swim into its mouth.
    for (const char* name : {"stem0", "stem1"})
        if (auto* stem = dynamic_cast<Stem*>(test.level->FindObject(name)); stem && !stem->IsInTrain())
            stem->SetPosition(urchin->GetWhirlCentre());
    // The friends that were torn off now sit at the centre, and this frame lets the urchin take
    // them in.
    test.Frame();
    ASSERT_FALSE(urchin->GetSwallowed().empty());

    // Holding enough after the whirl, it swims to its release point and spits them out.
    for (int i = 0; i < 6000 && (urchin->GetSwallowed().empty() || urchin->GetUrchinState() != BossDrUrchin::Spit);
         ++i) {
        // Repeated each frame so that the avatar stays far from the urchin, which is then free to
        // swim to its release point.
        MoveAvatar({10, 40});
        test.Frame();
    }
    ASSERT_EQ(urchin->GetUrchinState(), BossDrUrchin::Spit);
    // A copy, taken while the friends are still inside: the urchin's own list no longer holds them
    // after the spit.
    const std::vector<Creature*> swallowed = urchin->GetSwallowed();
    ASSERT_FALSE(swallowed.empty());
    ASSERT_TRUE(RunUntil(urchin, BossDrUrchin::Roam, 1000));
    // The friends are checked one frame after the urchin roams again, when they have to be back in
    // the level and its lists.
    test.Frame();
    for (Creature* friendly : swallowed) {
        EXPECT_EQ(friendly->GetState(), GameObject::Active);
        EXPECT_EQ(friendly->GetLevel(), test.level.get()) << "back in the urchin's level";
        EXPECT_TRUE(test.level->GetFriends().IndexOf(friendly) >= 0);
    }
}

TEST_F(BossDrUrchinTest, TheFifthRamKillsItAndItsTriggerActionsRunOnceThreeSecondsLater)
{
    test.FileObject("BossDrUrchinTests::UrchinProbe", Placed("after", {1, 1}));
    // The target is triggered through the urchin's own trigger action, and SaveOnTrigger makes
    // that action ask for a checkpoint, so both can be counted.
    BossDrUrchin* urchin = Start({2, 10}, "\t\tTarget \"after\"\n\t\tSaveOnTrigger true\n");
    auto* after = dynamic_cast<UrchinProbe*>(test.level->FindObject("after"));
    urchin->Trigger(nullptr);
    Ring(4);
    for (int hit = 1; hit <= 5; ++hit) {
        ASSERT_TRUE(RunUntil(urchin, BossDrUrchin::Roam, 3000)) << hit;
        // Rammed, it hides, shows up elsewhere and rages before it roams again.
        MoveAvatar(urchin->GetPosition() + Vector2(0.7f, 0.0f));
        // The avatar was put 0.7 units from the urchin. The ring of four reaches 0.4895 and the
        // body 0.47, together about 0.96, so they overlap and this one frame is enough for the
        // ram.
        test.Frame();
        ASSERT_EQ(urchin->GetHits(), hit);
        // Well outside the arena, so that neither the urchin's rage nor its next chase reaches the
        // avatar before the next round.
        MoveAvatar({2, 40});
    }
    EXPECT_EQ(urchin->GetUrchinState(), BossDrUrchin::Dead);
    EXPECT_EQ(test.level->GetMusicMode(), 4);
    EXPECT_EQ(urchin->GetSpeed(), 0.0f);
    EXPECT_TRUE(urchin->IsInTailAttackList()) << "the dead urchin stays";
    int frames = 0;
    // Counts the frames from the death to the action; the bound keeps the test from hanging if it
    // does not come.
    while (frames < 1000 && after->triggered == 0) {
        test.Frame();
        ++frames;
    }
    // Three seconds are 300 frames of 10 ms. Counting begins after the frame of the fifth ram,
    // hence one less, with two frames of leeway.
    EXPECT_NEAR(frames, 299, 2);
    // Another three seconds, long enough for a timer that started over to fire a second time.
    test.Run(300);
    EXPECT_EQ(after->triggered, 1) << "once";
    EXPECT_EQ(test.screen.Calls("RequestCheckpoint").size(), 1u);
    EXPECT_TRUE(test.screen.Calls("PlayBanner").empty()) << "no helper";
}

TEST_F(BossDrUrchinTest, ItStaysInTheTailAttackListWhenItHidesAndBulletsBounceOffIt)
{
    BossDrUrchin* urchin = Start({2, 10});
    // A bullet bounces even off an urchin that still waits for its trigger, as false means here.
    EXPECT_FALSE(urchin->OnTailHit());
    urchin->Trigger(nullptr);
    EXPECT_TRUE(urchin->CanBeTailAttacked());
    EXPECT_FALSE(urchin->OnTailHit());
    EXPECT_TRUE(test.level->GetTailAttackTargets().IndexOf(urchin) >= 0);
    // Rammed, it hides: no longer picked by the enemies' rule, still in the list.
    Ring(4);
    MoveAvatar(urchin->GetPosition() + Vector2(0.7f, 0.0f));
    test.Frame();
    ASSERT_EQ(urchin->GetUrchinState(), BossDrUrchin::Hidden);
    // Two separate answers: whether enemies may pick the urchin as a target changes with its
    // state, while its place in the level's list stays, so a bullet already on its way keeps its
    // target.
    EXPECT_FALSE(urchin->CanBeTailAttacked());
    EXPECT_FALSE(urchin->OnTailHit());
    EXPECT_TRUE(test.level->GetTailAttackTargets().IndexOf(urchin) >= 0);
}

TEST_F(BossDrUrchinTest, ItsWhirlIsFiniteEverywhereAndAZeroBodyRadiusIsWarnedAbout)
{
    g_vars.BossUrchinBodyRadius = 0.0f;
    BossDrUrchin* urchin = Start({2, 10});
    // Made just before the call, so the warning found in the log is the one that GetSizeFactor
    // gives for the zero radius.
    GameTest::LogRecorder log;
    EXPECT_EQ(urchin->GetSizeFactor(), 1.0f);
    EXPECT_NE(log.Text().find("BossUrchinBodyRadius"), std::string::npos) << log.Text();
    // At the centre itself there is no direction to pull in; the force has to be zero there, not
    // the NaN of a vector of no length.
    const Vector2 atCentre = urchin->GetWhirlForce(urchin->GetWhirlCentre());
    EXPECT_EQ(atCentre.x, 0.0f);
    EXPECT_EQ(atCentre.y, 0.0f);
    // Near the centre it pulls straight in; farther out it swirls round.
    const Vector2 near = urchin->GetWhirlForce(urchin->GetWhirlCentre() + Vector2(0.2f, 0.0f));
    EXPECT_LT(near.x, 0.0f);
    EXPECT_NEAR(near.y, 0.0f, 1e-5f);
    // Three units to the right of the centre a pull would be all x, so a y part above 0.5 is the
    // swirl.
    const Vector2 far = urchin->GetWhirlForce(urchin->GetWhirlCentre() + Vector2(3.0f, 0.0f));
    EXPECT_GT(std::fabs(far.y), 0.5f);
}

TEST_F(BossDrUrchinTest, ACheckpointKeepsTheFightAndRefusesWhatItCannotHold)
{
    // The message is given to see that text from the level file also comes back from a checkpoint.
    BossDrUrchin* urchin = Start({2, 10}, "\t\tWeakenMessage \"Weaker\"\n");
    urchin->Trigger(nullptr);
    Ring(4);
    // The avatar is away from the urchin until here, so the ram below is the first hit and leaves
    // the urchin in Hidden, a state other than its first.
    ASSERT_TRUE(RunUntil(urchin, BossDrUrchin::Roam));
    MoveAvatar(urchin->GetPosition() + Vector2(0.7f, 0.0f));
    test.Frame();
    ASSERT_EQ(urchin->GetHits(), 1);
    const std::string text = SaveCheckpoint(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossDrUrchin*>(restored->FindObject("urchin"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetUrchinState(), BossDrUrchin::Hidden);
    EXPECT_EQ(back->GetHits(), 1);
    EXPECT_EQ(back->GetWeakenMessage(), "Weaker");
    EXPECT_TRUE(back->IsInTailAttackList());
    // The restored urchin must be in the list of the restored level, not just remember that it was
    // in one.
    EXPECT_TRUE(restored->GetTailAttackTargets().IndexOf(back) >= 0);
    EXPECT_EQ(SaveCheckpoint(*restored), text);
    restored.reset();

    // The urchin's own fields start with its state, then seven timers, the pending triggers and
    // the hits: {state, hits} pairs it cannot hold.
    const std::string fields = Qel::Sprintf("\tfld %d\n", int(BossDrUrchin::Hidden));
    // The pattern takes in the start of the following field too, and its first match counts as the
    // urchin's state; the steps below count lines from there.
    const size_t at = text.find(fields + "\tfld ");
    ASSERT_NE(at, std::string::npos);
    struct Bad {
        const char* state;
        int hitsValue;
        const char* message;
    };
    // State 6 is one the urchin can hold, so those rows fail on the hits alone: five kill it,
    // which puts 6 and -1 out of range. Five hits in state 1 are refused because an urchin hit
    // that often is dead.
    for (const Bad bad : {Bad{"10", 1, "an urchin boss in state 10"}, Bad{"6", 6, "an urchin boss with 6 hits"},
                          Bad{"6", -1, "an urchin boss with -1 hits"},
                          Bad{"1", 5, "an urchin boss with 5 hits in state 1"}}) {
        std::string edited = text;
        // Past the state and the seven floats, the pending triggers, then the hits.
        size_t line = at;
        // The new state may be longer than the old, as 10 is, so the line of the hits is searched
        // for after this edit.
        edited.replace(line, fields.size(), std::string("\tfld ") + bad.state + "\n");
        line = edited.find('\n', line) + 1;
        // Seven timers and the count of pending triggers make the eight lines passed over.
        for (int i = 0; i < 8; ++i)
            line = edited.find('\n', line) + 1;
        const size_t end = edited.find('\n', line);
        edited.replace(line, end - line, Qel::Sprintf("\tfld %d", bad.hitsValue));
        std::string problem;
        EXPECT_EQ(RestoreCheckpoint(edited, problem), nullptr) << bad.message;
        EXPECT_NE(problem.find(bad.message), std::string::npos) << problem;
    }
}

// The whole fight, steered with the arrow keys on the demo data's tuning, in the urchin's arena
// of open water: three area triggers start it, weaken it and make it vulnerable; a ring of five
// orbiting stems rams it five times, keeping clear of its whirls and its fury; its death opens
// the level's end.
class BossDrUrchinFightTest : public BossDrUrchinTest {
protected:
    // Replaces the base SetUp, so all tuning comes from Config.cfg. Load has to come first: the
    // arena read from it places the triggers, the spawns and the urchin.
    void SetUp() override
    {
        Qel::PlainBundle bundle(PELAMIRA_DATA_SOURCE_DIR);
        ASSERT_TRUE(g_vars.Load("Config.cfg", bundle));
        g_vars.CreatureActivateDistance = 50.0f;
        area = Qel::Aabb2(g_vars.BossUrchinActiveAreaMinX, g_vars.BossUrchinActiveAreaMinY,
                          g_vars.BossUrchinActiveAreaMaxX, g_vars.BossUrchinActiveAreaMaxY);
        const Vector2 centre = area.GetCenter();
        const float height = area.max.y - area.min.y;
        // Stands between the arena and the avatar's start, and is four units taller than the
        // arena, so the avatar cannot swim in without crossing it.
        test.FileObject("AreaTrigger", Placed("start", {area.min.x - 1.0f, centre.y},
                                              Qel::Sprintf("\t\tSize [ 2.00000 %.5f ]\n", double(height + 4.0f)) +
                                                  "\t\tTarget \"urchin\"\n"));
        // This trigger and the next sit in two corners on the same side, so the avatar has to swim
        // to each on purpose.
        test.FileObject("AreaTrigger", Placed("weaken", {area.min.x + 2.0f, area.min.y + 1.5f},
                                              "\t\tSize [ 2.00000 2.00000 ]\n\t\tTarget \"urchin\"\n"));
        test.FileObject("AreaTrigger", Placed("vulnerable", {area.min.x + 2.0f, area.max.y - 1.5f},
                                              "\t\tSize [ 2.00000 2.00000 ]\n\t\tTarget \"urchin\"\n"));
        // One stem for each hit but the fatal one, at 1.5 and 0.5 above the middle line and 0.5
        // and 1.5 below it.
        for (int hit = 1; hit <= 4; ++hit)
            test.FileObject("Stem", Placed(Qel::Sprintf("boss_hit_special_spawn_%d", hit).c_str(),
                                           {area.min.x + 3.0f, centre.y + float(hit) - 2.5f}));
        // Disabled at first: reaching it ends the level only after the urchin's death has
        // triggered it.
        test.FileObject("AreaTrigger", Placed("Level_end_special", {area.max.x + 3.0f, centre.y},
                                              "\t\tSize [ 2.00000 2.00000 ]\n\t\tEnabled false\n"));
        urchinAt = centre;
    }

    // A point five units on from the avatar, straight away from the one given.
    Vector2 AwayFrom(const Vector2& from) const
    {
        // The direction is brought to length one and then stretched to five, so the distance to
        // the given point does not matter.
        Vector2 away = test.Avatar().GetPosition() - from;
        away.Normalize();
        return test.Avatar().GetPosition() + away * 5.0f;
    }
    // Looked up on each call, because a restored checkpoint puts another urchin in the place of
    // the old one.
    BossDrUrchin* Urchin() { return dynamic_cast<BossDrUrchin*>(test.level->FindObject("urchin")); }

    struct Outcome {
        int hits = 0;
        int whirls = 0;
        bool spawnsAppearedInTurn = true;
        std::vector<std::string> messages;
        std::vector<int> musicModes;
        // Stays at -1 until the way out opens, which also marks that it has not been recorded yet.
        int endTriggeredAfterDeath = -1;
        bool finished = false;
        bool avatarDied = false;
        std::set<int> statesAimedAt;
        bool everyBulletBounced = true;
        // Starts above any ring of the fight, so the first ram replaces it.
        int smallestRing = 100;
        int freedAtDeath = 0;
    };

    // Plays the whole fight by rules: each frame it picks a target from the urchin's state, steers
    // there, runs the frame and compares hits and state with those before. Flee from whirls, take
    // the two triggers, tempt the urchin into a whirl, then ram it; after its death, swim to the
    // way out.
    Outcome Fight(bool checkpointHalfWay)
    {
        Outcome outcome;
        test.PlaceAvatar({area.min.x - 4.0f, area.GetCenter().y});
        test.FileObject("BossDrUrchin", Placed("urchin", urchinAt,
                                               "\t\tTarget \"Level_end_special\"\n\t\tGoal \"Swim out\"\n"
                                               "\t\tWeakenMessage \"Weaker\"\n\t\tVulnerableMessage \"Now\"\n"));
        test.Start();
        // Set to another mode than the fight's, so that the 2 recorded at the start comes from the
        // urchin.
        test.level->SetMusicMode(1);
        Ring(5);
        const char* const route[] = {"weaken", "vulnerable"};
        size_t leg = 0;
        int deathFrame = -1;
        int lastState = -1;
        // The player rams it only after it has whirled once since its last hit.
        bool waitForWhirl = true;
        int bullets = 0;
        std::map<std::string, bool> flying;
        for (int frame = 0; frame < 30000 && !test.level->IsFinished() && !test.Avatar().IsDead(); ++frame) {
            // A trigger that is gone or no longer active has been used, and the route moves on to
            // the next. Being a loop, it can pass both in one frame.
            while (leg < std::size(route) && (!test.level->FindObject(route[leg]) ||
                                              test.level->FindObject(route[leg])->GetState() != GameObject::Active))
                ++leg;
            BossDrUrchin* urchin = Urchin();
            const int state = urchin->GetUrchinState();
            const Vector2 avatar = test.Avatar().GetPosition();
            const float gap = (urchin->GetPosition() - avatar).GetLength();
            // The avatar's own position, which means staying put unless a branch below picks
            // something else.
            Vector2 target = avatar;
            if (state == BossDrUrchin::Suck || state == BossDrUrchin::Whirl) {
                target = AwayFrom(urchin->GetWhirlCentre());
            } else if (state == BossDrUrchin::Dead) {
                target = Vector2(area.max.x + 3.0f, area.GetCenter().y);
            } else if (state != BossDrUrchin::Roam || !urchin->IsVulnerable()) {
                // Clear of it until it can be rammed, taking the triggers on the way.
                if (gap < 4.0f)
                    target = AwayFrom(urchin->GetPosition());
                else if (leg < std::size(route) && state == BossDrUrchin::Roam)
                    target = test.level->FindObject(route[leg])->GetPosition();
                else if (state == BossDrUrchin::Waiting)
                    target = area.GetCenter();
                // Back into the arena when fleeing took the avatar out of it.
                if (!area.Contains(target))
                    target = area.GetCenter();
            } else if (waitForWhirl) {
                // Near enough for it to start its whirl, out of its reach.
                Vector2 off = avatar - urchin->GetPosition();
                // The point lies 3 units from the urchin on the avatar's own side, or on the
                // opposite side when that would be outside the arena.
                off.Normalize();
                target = urchin->GetPosition() + off * 3.0f;
                if (!area.Contains(target))
                    target = urchin->GetPosition() - off * 3.0f;
            } else {
                // Steering at the urchin's centre brings the ring into it; this is reached just
                // when it roams, is vulnerable and has whirled since the last hit.
                target = urchin->GetPosition();
            }
            keys.Steer(&target);

            // A bullet at the urchin in every state it is aimed at.
            if (state != lastState && urchin->IsInTailAttackList() && test.level->GetTailAttackTargets().IndexOf(urchin) >= 0) {
                // One bullet for each change of state while the urchin is a listed target, with a
                // new name each time so that earlier ones can still be followed.
                outcome.statesAimedAt.insert(state);
                const std::string name = Qel::Sprintf("bullet%d", bullets++);
                auto* bullet = test.Add<Bullet>(urchin->GetPosition() + Vector2(0.0f, -1.5f), name);
                bullet->SetTarget(urchin);
                flying[name] = true;
            }
            lastState = state;

            const int hitsBefore = urchin->GetHits();
            // Copied before the frame, because the frame of the death empties the urchin's own
            // list.
            const std::vector<Creature*> inside = urchin->GetSwallowed();
            // A whirl is new when the frame before was not part of one. With a whirl from frame
            // 100 on, the stored value is older than 99 at frame 100 and it is counted; at frame
            // 101 it is 100 and nothing is added.
            if (state == BossDrUrchin::Whirl && lastWhirlStarted != frame - 1) {
                ++outcome.whirls;
                waitForWhirl = false;
            }
            if (state == BossDrUrchin::Whirl)
                lastWhirlStarted = frame;
            test.Frame();
            for (auto& [name, open] : flying)
                if (open)
                    if (auto* bullet = dynamic_cast<Bullet*>(test.level->FindObject(name)); bullet && !bullet->GetTarget()) {
                        outcome.everyBulletBounced = outcome.everyBulletBounced && bullet->HasBounced();
                        open = false;
                    }
            urchin = Urchin();
            // The hits changed within this one frame, so the spawns, the ring and the music are
            // read at the moment of the ram.
            if (urchin->GetHits() != hitsBefore) {
                const int hit = urchin->GetHits();
                waitForWhirl = true;
                outcome.smallestRing = std::min(outcome.smallestRing, test.Avatar().GetTrain().GetOrbitingFriendCount());
                // Hit 2, for example, must have made the second spawn active while the third is
                // still inactive. The fourth has no successor to check, and the fifth is the
                // death.
                if (hit <= 4) {
                    auto* spawn = test.level->FindObject(Qel::Sprintf("boss_hit_special_spawn_%d", hit));
                    outcome.spawnsAppearedInTurn = outcome.spawnsAppearedInTurn && spawn &&
                                                   spawn->GetState() == GameObject::Active;
                    if (hit < 4) {
                        auto* next = test.level->FindObject(Qel::Sprintf("boss_hit_special_spawn_%d", hit + 1));
                        outcome.spawnsAppearedInTurn = outcome.spawnsAppearedInTurn && next &&
                                                       next->GetState() == GameObject::Inactive;
                    }
                } else {
                    deathFrame = frame;
                    outcome.musicModes.push_back(test.level->GetMusicMode());
                    // The friends inside come out at once, back in the level.
                    EXPECT_TRUE(urchin->GetSwallowed().empty());
                    // The number inside just before the fatal frame, all of which must be active
                    // again after it.
                    outcome.freedAtDeath = int(inside.size());
                    for (Creature* freed : inside)
                        EXPECT_EQ(freed->GetState(), GameObject::Active);
                }
                if (checkpointHalfWay && hit == 2)
                    SaveAndRestore();
            }
            // Asks for the urchin again, since the local pointer is out of date when a checkpoint
            // was restored just above.
            if (state == BossDrUrchin::Waiting && Urchin()->GetUrchinState() == BossDrUrchin::Roam)
                outcome.musicModes.push_back(test.level->GetMusicMode());
            // The way out counts as opened when its trigger is enabled, or has already been used
            // and is gone. The first frame that finds it so is kept.
            if (deathFrame >= 0 && outcome.endTriggeredAfterDeath < 0 &&
                (!test.level->FindObject("Level_end_special") ||
                 IsEnabledAreaTrigger(test.level->FindObject("Level_end_special"))))
                outcome.endTriggeredAfterDeath = frame - deathFrame;
        }
        keys.Steer(nullptr);
        for (const std::string& call : test.screen.Calls("ShowGoalMessage"))
            outcome.messages.push_back(call);
        outcome.hits = Urchin()->GetHits();
        outcome.finished = test.level->IsFinished() && !test.level->IsFailed();
        outcome.avatarDied = test.Avatar().IsDead();
        return outcome;
    }

    void SaveAndRestore()
    {
        // Lets go of the keys first, so that steering from before the checkpoint does not carry
        // over into the resumed fight.
        keys.Steer(nullptr);
        GameTest::ResumeFightFromCheckpoint<BossDrUrchin>(test, "urchin");
    }

    Qel::Aabb2 area;
    Vector2 urchinAt;
    // In spite of its name it holds the last frame in which the urchin was whirling. The start
    // value of -10 differs from the frame before the first, -1, so even a whirl at once would be
    // counted.
    int lastWhirlStarted = -10;

private:
    GameTest::ArrowKeys keys{test};
};

TEST_F(BossDrUrchinFightTest, FiveRamsBeatItAndItsDeathOpensTheWayOut)
{
    const Outcome outcome = Fight(false);
    EXPECT_EQ(outcome.hits, 5);
    EXPECT_TRUE(outcome.spawnsAppearedInTurn);
    // The end of the level clears the message after these.
    ASSERT_GE(outcome.messages.size(), 3u);
    // Just the first three are compared, in their order: weakened, vulnerable and the goal shown
    // after the death.
    EXPECT_EQ(std::vector<std::string>(outcome.messages.begin(), outcome.messages.begin() + 3),
              (std::vector<std::string>{"ShowGoalMessage Weaker", "ShowGoalMessage Now", "ShowGoalMessage Swim out"}));
    EXPECT_GE(outcome.whirls, 5) << "one before each ram";
    // Rammed by rings of four friends or more: 0.1 x 4^0.63 + 0.25 = 0.4895 is wider than 0.47.
    EXPECT_GE(outcome.smallestRing, 4);
    EXPECT_GE(outcome.freedAtDeath, 1) << "a hit spawn swallowed on the way comes out at its death";
    EXPECT_EQ(outcome.musicModes, (std::vector<int>{2, 4}));
    // The same three seconds as in the five-ram test, here counted from the frame of the death
    // itself.
    EXPECT_NEAR(outcome.endTriggeredAfterDeath, 300, 2);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.avatarDied);
    EXPECT_TRUE(outcome.everyBulletBounced);
    EXPECT_GE(outcome.statesAimedAt.size(), 5u);
    EXPECT_TRUE(test.screen.Calls("PlayBanner").empty());
}

TEST_F(BossDrUrchinFightTest, ACheckpointHalfWayEndsTheSameWay)
{
    // The checkpoint falls right after the second hit. Hits are read from the urchin, so five at
    // the end show that the two before it were kept, and the spawns must still appear in turn.
    const Outcome outcome = Fight(true);
    EXPECT_EQ(outcome.hits, 5);
    EXPECT_TRUE(outcome.spawnsAppearedInTurn);
    EXPECT_EQ(outcome.musicModes, (std::vector<int>{2, 4}));
    EXPECT_NEAR(outcome.endTriggeredAfterDeath, 300, 2);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.avatarDied);
    EXPECT_GE(outcome.whirls, 5);
}

} // namespace BossDrUrchinTests
