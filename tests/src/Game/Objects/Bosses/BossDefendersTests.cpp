// The turtle squad boss: its formation, its physics in fixed steps, the ring that knocks it down
// and the touch that hurts the avatar, and the whole fight in four phases to the surrender, the
// defenders joining and the end of the level, with a checkpoint taken half-way.

#include "Support/BossFight.h"
#include "Support/LogRecorder.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Bullet.h"
#include "src/Game/HelperState.h"
#include "src/Game/Objects/Bosses/BossDefenders.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace BossDefendersTests {

using GameTest::RestoreCheckpoint;
using GameTest::SaveCheckpoint;
using GameTest::TestLevel;
using Qel::Vector2;

// The parameter picks the kind of TestLevel: with a device for the tests that build walls with
// Corners, without one for the rest. A test calls Start first, which files the objects and starts
// the level, and then Ring and Trigger; until its trigger the squad stays where it was placed.
template <bool UsesDevice>
class SquadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_vars.BossDefendersMaxSpeed = {1.0f, 1.2f, 1.4f, 1.6f};
        g_vars.BossDefendersAttackAcceleration = {1.5f, 2.0f, 2.5f, 3.0f};
        g_vars.BossDefendersRepeatAttackRadius = 2.0f;
        // The narrow-ring test reads this pause back through GetAttackPause once the squad has
        // hurt the avatar.
        g_vars.BossDefendersDontAttackAfterDamageTime = 2.0f;
        g_vars.EnemyHitForces = {1.0f};
        g_vars.CreatureActivateDistance = 50.0f;
    }

    // Avatar and squad have to be filed before StartFight, which starts the level from them. The
    // pointer returned belongs to that level, so a test that goes through a checkpoint has to ask
    // Squad() again.
    BossDefenders* Start(Vector2 avatarAt, Vector2 squadAt = {10, 10})
    {
        test.PlaceAvatar(avatarAt);
        test.FileObject("BossDefenders", GameTest::Placed("squad", squadAt));
        return GameTest::StartFight<BossDefenders>(test, "squad");
    }
    // Looks the squad up by name on each call, which lets Fight go on after SaveAndRestore without
    // holding on to an old pointer. The result is null when the object is not there or is of
    // another class.
    BossDefenders* Squad() { return dynamic_cast<BossDefenders*>(test.level->FindObject("squad")); }

    // Stems join the avatar's train until it leads the count, in orbit when asked.
    void Ring(int count, bool orbit = true)
    {
        // Counting starts at the friends already in the train, so a later call adds just the
        // difference: Ring(6) after Ring(4) makes stem4 and stem5. A count at or below the present
        // one adds nothing.
        Train& train = test.Avatar().GetTrain();
        for (int i = train.GetFriendCount(); i < count; ++i) {
            auto* stem = test.Add<Stem>(test.Avatar().GetPosition() + Vector2(-0.3f, 0.0f), Qel::Sprintf("stem%d", i));
            test.Avatar().AttachFriend(stem);
        }
        // Orbit is a toggle, so the mode is checked first; without that, the second call in a
        // fight would turn the ring back into a chain.
        if (orbit && !train.IsOrbitMode())
            test.Avatar().ToggleOrbitMode();
    }

    // Built before SetUp runs, so the tuning in g_vars is written after this object exists but
    // before Start uses it.
    TestLevel test{UsesDevice ? TestLevel::WithDevice : TestLevel::NoDevice};
};

using BossDefendersTest = SquadFixture<false>;

TEST_F(BossDefendersTest, TheTurtlesTakeTheirLooksInTurnAndStandInTheFormation)
{
    // Number 1 goes to the first turtle alone: past the fifth the count goes back to 2, so index 5
    // gives 2 and index 8 gives 5.
    for (const auto& [index, number] : std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 2}, {8, 5}})
        EXPECT_EQ(BossDefenders::TurtleSceneNumber(index), number) << index;

    BossDefenders* squad = Start({2, 10});
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->GetRadius(), 0.48f);
    ASSERT_EQ(squad->GetTurtles().size(), 3u);
    // The turtles stand on a circle inside the squad's own: 0.48 less 0.22 puts each formation
    // point 0.26 from the middle.
    for (const BossDefenders::Turtle& turtle : squad->GetTurtles())
        EXPECT_NEAR((turtle.formationPoint - squad->GetPosition()).GetLength(), 0.48f - 0.22f, 1e-4f);
    EXPECT_EQ(squad->GetSquadState(), BossDefenders::Waiting);
    EXPECT_FALSE(squad->IsInTailAttackList());
    // A hundred frames of 10 ms, one second in all. The position is compared exactly, because a
    // waiting squad must not drift at all.
    test.Run(100);
    EXPECT_EQ(squad->GetPosition().x, 10.0f) << "it waits for its trigger";

    squad->Trigger(nullptr);
    EXPECT_EQ(squad->GetSquadState(), BossDefenders::Hunting);
    EXPECT_EQ(test.level->GetMusicMode(), 2);
    EXPECT_TRUE(squad->IsInTailAttackList());
    EXPECT_TRUE(squad->CanBeTailAttacked());
    EXPECT_FALSE(squad->OnTailHit()) << "the bullets bounce off";
    // Setting another mode first makes a repeated start visible: if the second trigger ran the
    // start again, the mode would be back at 2.
    test.level->SetMusicMode(1);
    squad->Trigger(nullptr);
    EXPECT_EQ(test.level->GetMusicMode(), 1) << "later triggers do nothing";
}

TEST_F(BossDefendersTest, ItMovesInWholeStepsAndInterpolatesBetweenThem)
{
    // The simulated centre and the drawn position are told apart by splitting 10 ms into two
    // frames. The first 4 ms do not fill a step, so the centre must be exactly equal while the
    // drawn position has moved; the other 6 ms complete one.
    BossDefenders* squad = Start({2, 10});
    squad->Trigger(nullptr);
    test.Run(50);
    const Vector2 centre = squad->GetCentre();
    const Vector2 drawn = squad->GetPosition();
    test.Frame(4);
    EXPECT_EQ(squad->GetCentre().x, centre.x) << "no whole step yet";
    EXPECT_NE(squad->GetPosition().x, drawn.x) << "the drawn position moved on";
    test.Frame(6);
    EXPECT_NE(squad->GetCentre().x, centre.x);
}

TEST_F(BossDefendersTest, ARingNoWiderThanTheFormationIsHitAndTheChasePauses)
{
    // Three friends in orbit make a ring of 0.474, under the first formation's 0.48.
    BossDefenders* squad = Start({6, 10});
    // The ring is formed before the trigger and gets two seconds to widen, so the radius asserted
    // below is the one the squad meets.
    Ring(3);
    test.Run(200);
    ASSERT_LT(test.Avatar().GetOrbitRadius(), 0.48f);
    ASSERT_TRUE(test.Avatar().HasFriends());
    squad->Trigger(nullptr);
    // Ends at the first touch, or after ten seconds without one, in which case the expectation
    // that follows fails instead of the test hanging.
    for (int i = 0; i < 1000 && test.Avatar().GetHurtTimer() <= 0.0f; ++i)
        test.Frame();
    EXPECT_GT(test.Avatar().GetHurtTimer(), 0.0f);
    // The unit vector from the squad to the avatar; the dot product of the velocity with it is the
    // speed straight away from the squad, whatever side the touch came from.
    Vector2 away = test.Avatar().GetPosition() - squad->GetPosition();
    away.Normalize();
    EXPECT_NEAR(test.Avatar().GetVelocity().Dot(away), 1.4f, 0.05f) << "knocked off with the force 1.4";
    EXPECT_EQ(squad->GetSquadState(), BossDefenders::Hunting);
    // The pause starts at the 2.0 set in SetUp; the tolerance leaves room for one frame of 10 ms
    // to have been counted off already.
    EXPECT_NEAR(squad->GetAttackPause(), 2.0f, 0.011f);
    EXPECT_FALSE(squad->IsAfraid());
}

TEST_F(BossDefendersTest, AnAvatarRightOnTheSquadIsKnockedOffAndPushedWithoutNaN)
{
    // With both centres on one point there is no direction to push in, and normalizing a vector of
    // length zero is where a NaN would come from. Four friends make the ring wider than 0.48, so
    // this touch knocks the squad down instead of hurting the avatar.
    BossDefenders* squad = Start({10, 10});
    Ring(4);
    test.Run(200);
    ASSERT_GT(test.Avatar().GetOrbitRadius(), 0.48f);
    test.Avatar().SetPosition(squad->GetPosition());
    // Clipping along both directions of both axes takes off the velocity whichever way it pointed,
    // so that the avatar is at rest on the squad's centre.
    test.Avatar().ClipVelocity(1.0f, 0.0f, 1.0f);
    test.Avatar().ClipVelocity(-1.0f, 0.0f, 1.0f);
    test.Avatar().ClipVelocity(0.0f, 1.0f, 1.0f);
    test.Avatar().ClipVelocity(0.0f, -1.0f, 1.0f);
    // Recording starts just before the trigger, so the search for NaN below covers the messages of
    // the knock-down and what follows it.
    GameTest::LogRecorder log;
    squad->Trigger(nullptr);
    test.Run(3);
    EXPECT_EQ(squad->GetSquadState(), BossDefenders::KnockedDown);
    test.Run(100);
    // isfinite is false for infinities as well as for NaN, so a push that overflows is caught too.
    EXPECT_TRUE(std::isfinite(test.Avatar().GetVelocity().x) && std::isfinite(test.Avatar().GetVelocity().y));
    for (const BossDefenders::Turtle& turtle : squad->GetTurtles())
        EXPECT_TRUE(std::isfinite(turtle.knockOffset.x) && std::isfinite(turtle.knockOffset.y));
    EXPECT_TRUE(std::isfinite(squad->GetPosition().x) && std::isfinite(squad->GetPosition().y));
    EXPECT_EQ(log.Text().find("NaN"), std::string::npos) << log.Text();
}

TEST_F(BossDefendersTest, ACheckpointRefusesAPhaseOrATurtleCountItCannotHold)
{
    BossDefenders* squad = Start({2, 10});
    squad->Trigger(nullptr);
    // Thirty frames of hunting give the squad a velocity and a moved position, so that the round
    // trip compares more than starting values.
    test.Run(30);
    const std::string text = SaveCheckpoint(*test.level);
    std::string error;
    std::unique_ptr<Level> restored = RestoreCheckpoint(text, error);
    ASSERT_NE(restored, nullptr) << error;
    auto* back = dynamic_cast<BossDefenders*>(restored->FindObject("squad"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsInTailAttackList());
    EXPECT_EQ(back->GetTurtles().size(), 3u);
    // Saving the restored level again must give the same text, which covers every field the
    // checkpoint writes without naming them one by one.
    EXPECT_EQ(SaveCheckpoint(*restored), text);
    restored.reset();

    // The squad's fields begin with its state (1) and its phase (0); the turtle count follows
    // the velocity.
    const size_t at = text.find("\tfld 1\n\tfld 0\n");
    ASSERT_NE(at, std::string::npos);
    struct Bad {
        int state;
        int phase;
        int count;
        const char* message;
    };
    // The phases run from 0 to 3, so 4 and -1 are the nearest values outside. The other rows keep
    // a phase in range and break the state or the turtle count, and each expected message names
    // the value that was refused.
    for (const Bad bad : {Bad{1, 4, 3, "a turtle squad in phase 4"}, Bad{1, -1, 3, "a turtle squad in phase -1"},
                          Bad{7, 0, 3, "a turtle squad in state 7"},
                          Bad{4, 3, 2, "a turtle squad of 2 turtles in state 4"},
                          Bad{5, 3, 2, "a turtle squad of 2 turtles in state 5"},
                          Bad{1, 0, 10, "a turtle squad of 10 turtles in state 1"},
                          // Fewer turtles than the phase fights with: its knock-down and regroup
                          // reach for turtles the squad does not have.
                          Bad{1, 3, 3, "a turtle squad of 3 turtles in state 1"},
                          Bad{3, 2, 3, "a turtle squad of 3 turtles in state 3"}}) {
        // Each row edits its own copy of the good text, so one bad value cannot hide behind
        // another row's.
        std::string edited = text;
        // The 14 characters are the two lines "\tfld 1\n" and "\tfld 0\n", seven each. The new
        // text may be longer, as with phase -1, so the line of the turtle count is searched for
        // after this edit.
        edited.replace(at, 14, Qel::Sprintf("\tfld %d\n\tfld %d\n", bad.state, bad.phase));
        // Past the state, the phase, four floats, the flag, the accumulator and three vectors.
        size_t line = at;
        for (int i = 0; i < 12; ++i)
            line = edited.find('\n', line) + 1;
        const size_t end = edited.find('\n', line);
        // Guards the counting of lines: if the squad's fields change their order or number, this
        // fails here rather than letting the edit land on another field.
        ASSERT_EQ(edited.substr(line, end - line), "\tfld 3") << edited.substr(line, 40);
        // Turtles beyond the count are left as they are, to be read as what follows.
        edited.replace(line, end - line, Qel::Sprintf("\tfld %d", bad.count));
        std::string problem;
        EXPECT_EQ(RestoreCheckpoint(edited, problem), nullptr) << bad.message;
        // A null level alone could come from any reading error; the message shows that it was
        // refused for the reason meant.
        EXPECT_NE(problem.find(bad.message), std::string::npos) << problem;
    }
}

// The whole fight, steered with the arrow keys on the demo data's tuning, in a closed cave of
// 40 x 24 units (the tiles' hit tests need the device), wide enough that the push waves do not
// throw the avatar's ring against the walls.
class BossDefendersFightGlTest : public SquadFixture<true> {
protected:
    // Does not call the base SetUp: the speeds and forces come from the demo data's Config.cfg in
    // place of the round test values.
    void SetUp() override
    {
        Qel::PlainBundle bundle(PELAMIRA_DATA_SOURCE_DIR);
        ASSERT_TRUE(g_vars.Load("Config.cfg", bundle));
        // Set after Load so that the file's value does not replace it. The longest way across the
        // cave, the root of 40 x 40 + 24 x 24, is about 46.6, so avatar and squad stay within it
        // wherever they are.
        g_vars.CreatureActivateDistance = 50.0f;
        // Twenty-six rows of 1 + 40 + 1 characters; with the first and last row solid, 24 rows of
        // 40 stay open.
        std::vector<std::string> corners(26, "#" + std::string(40, '.') + "#");
        corners.front() = corners.back() = std::string(42, '#');
        test.Corners(corners);
    }

    struct Outcome {
        int knockDowns = 0;
        bool joined = false;
        bool completed = false;
        int framesFromJoiningToEnd = 0;
        // One entry at the trigger, one at the surrender and one at the joining.
        std::vector<int> musicModes;
        bool stayedInTheCave = true;
        std::set<int> statesAimedAt;
        bool everyBulletBounced = true;
        // The friends orbiting at each knock-down.
        std::vector<int> rings;
    };

    // Plays one frame at a time: it reads the squad's state, steers and fires by it, runs the
    // frame, then compares the new state with the old to catch each change. A change is seen in
    // the frame that makes it, so knock-downs and music modes are recorded once each.
    Outcome Fight(bool checkpointHalfWay)
    {
        Outcome outcome;
        // Indexed by the squad's phase: four friends for phase 0, up to ten for phase 3.
        static constexpr int kRings[BossDefenders::PhaseCount] = {4, 6, 9, 10};
        Start({6, 6}, {30, 18});
        Ring(kRings[0]);
        test.Run(200);
        Squad()->Trigger(nullptr);
        outcome.musicModes.push_back(test.level->GetMusicMode());
        int joinedAt = -1;
        int lastState = -1;
        int bullets = 0;
        std::map<std::string, bool> flying;
        int frame = 0;
        // The bound is ten minutes of game time. The counter is declared outside the loop because
        // the time from joining to the end is worked out from it afterwards.
        for (; frame < 60000 && !test.level->IsFinished(); ++frame) {
            BossDefenders* squad = Squad();
            const int state = squad->GetSquadState();
            if (state == BossDefenders::Hunting && !test.Avatar().IsHurtOrDead()) {
                const Vector2 target = squad->GetPosition();
                keys.Steer(&target);
            } else {
                keys.Steer(nullptr);
            }
            // As the squad regroups the ring grows to what the next formation needs.
            if (state == BossDefenders::Regrouping && lastState == BossDefenders::KnockedDown)
                Ring(kRings[squad->GetPhase()]);
            // Read before the frame, so it is the phase in which a knock-down seen after the frame
            // took place.
            const int phase = squad->GetPhase();
            // A bullet at the squad in every state it is aimed at.
            if (state != lastState && test.level->GetTailAttackTargets().IndexOf(squad) >= 0) {
                outcome.statesAimedAt.insert(state);
                const std::string name = Qel::Sprintf("bullet%d", bullets++);
                // Starts 1.5 units above the squad, as y grows downwards, under a name of its own
                // by which it is found again after each frame.
                auto* bullet = test.Add<Bullet>(squad->GetPosition() + Vector2(0.0f, -1.5f), name);
                bullet->SetTarget(squad);
                flying[name] = true;
            }
            lastState = state;
            test.Frame();
            // A bullet is judged once, in the first frame that finds it without its target: by
            // then it must have bounced. Bullets are looked up by name, since pointers would not
            // outlast a restored checkpoint.
            for (auto& [name, open] : flying)
                if (open)
                    if (auto* bullet = dynamic_cast<Bullet*>(test.level->FindObject(name)); bullet && !bullet->GetTarget()) {
                        outcome.everyBulletBounced = outcome.everyBulletBounced && bullet->HasBounced();
                        open = false;
                    }
            squad = Squad();
            // The cave's water lies between 1 and 41 across and 1 and 25 down.
            const Vector2 centre = squad->GetCentre();
            // The squad's circle may reach 0.05 into the rock: with a radius of 0.48 the centre
            // has to stay between 1.43 and 40.57 across. The test is written as a negation so that
            // a NaN centre, which fails every comparison, counts as outside.
            if (!(centre.x > 1.0f + squad->GetRadius() - 0.05f && centre.x < 41.0f - squad->GetRadius() + 0.05f &&
                  centre.y > 1.0f + squad->GetRadius() - 0.05f && centre.y < 25.0f - squad->GetRadius() + 0.05f))
                outcome.stayedInTheCave = false;
            if (squad->GetSquadState() == BossDefenders::KnockedDown && state == BossDefenders::Hunting) {
                ++outcome.knockDowns;
                outcome.rings.push_back(test.Avatar().GetTrain().GetOrbitingFriendCount());
                // Phase 1 is the second of four, so the checkpoint is taken right at the second
                // knock-down.
                if (checkpointHalfWay && phase == 1)
                    SaveAndRestore();
            }
            // After SaveAndRestore the local pointer is out of date. Here and in the next check
            // the old state is compared first, and it is Hunting in that case, so the pointer is
            // not followed.
            if (state == BossDefenders::KnockedDown && squad->GetSquadState() == BossDefenders::Surrendered)
                outcome.musicModes.push_back(test.level->GetMusicMode());
            if (state == BossDefenders::Surrendered && squad->GetSquadState() == BossDefenders::Joined) {
                joinedAt = frame;
                outcome.joined = true;
                outcome.musicModes.push_back(test.level->GetMusicMode());
                EXPECT_EQ(squad->GetTurtles().size(), 3u);
            }
            if (test.Avatar().IsDead())
                break;
        }
        keys.Steer(nullptr);
        outcome.completed = test.level->IsFinished() && !test.level->IsFailed();
        // The counter has already gone one past the frame that finished the level, which the
        // tolerance of two frames in the test allows for.
        if (joinedAt >= 0)
            outcome.framesFromJoiningToEnd = frame - joinedAt;
        return outcome;
    }

    void SaveAndRestore()
    {
        // The keys are let go first, so that no steering from before the checkpoint is held into
        // the resumed fight.
        keys.Steer(nullptr);
        GameTest::ResumeFightFromCheckpoint<BossDefenders>(test, "squad");
    }

private:
    // Takes the fixture's level, which is a member of the base class and therefore built before
    // this one and destroyed after it.
    GameTest::ArrowKeys keys{test};
};

TEST_F(BossDefendersFightGlTest, FourKnockDownsMakeTheSquadSurrenderAndJoin)
{
    const Outcome outcome = Fight(false);
    EXPECT_EQ(outcome.knockDowns, 4);
    // Rings of 4, 6, 9 and 10 (0.4895, 0.5592, 0.6495, 0.6766) against formations of 0.48, 0.55,
    // 0.62 and 0.67.
    EXPECT_EQ(outcome.rings, (std::vector<int>{4, 6, 9, 10}));
    EXPECT_TRUE(outcome.joined);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.musicModes, (std::vector<int>{2, 4, 3}));
    EXPECT_EQ(test.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner DefendersJoined"});
    EXPECT_EQ(test.level->GetHelperState().GetHelperLevel(HelperState::Defenders), 0);
    // 600 frames of 10 ms: the level ends six seconds after the defenders join.
    EXPECT_NEAR(outcome.framesFromJoiningToEnd, 600, 2);
    EXPECT_TRUE(outcome.stayedInTheCave);
    EXPECT_TRUE(outcome.everyBulletBounced);
    EXPECT_EQ(outcome.statesAimedAt, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(BossDefendersFightGlTest, ACheckpointHalfWayEndsTheSameWay)
{
    // The outcome is counted by the test and runs on across the restore, so four knock-downs in
    // all show that the squad kept its phase; had it begun again, more would be needed.
    const Outcome outcome = Fight(true);
    EXPECT_EQ(outcome.knockDowns, 4);
    EXPECT_EQ(outcome.rings, (std::vector<int>{4, 6, 9, 10}));
    EXPECT_TRUE(outcome.joined);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.musicModes, (std::vector<int>{2, 4, 3}));
    EXPECT_EQ(test.screen.Calls("PlayBanner"), std::vector<std::string>{"PlayBanner DefendersJoined"});
}

using BossDefendersWallGlTest = SquadFixture<true>;

TEST_F(BossDefendersWallGlTest, AWallBetweenItAndTheAvatarHoldsTheSquadBack)
{
    // A closed cave cut in two by a wall at x = 13; the avatar waits on the far side.
    std::vector<std::string> corners(16, "#...........#............#");
    corners.front() = corners.back() = std::string(26, '#');
    test.Corners(corners);
    BossDefenders* squad = Start({8, 8}, {18, 8});
    squad->Trigger(nullptr);
    // Keeps the smallest x of the centre over five seconds, so a squad that dipped into the wall
    // and came back out is noticed as well.
    float nearest = 100.0f;
    for (int i = 0; i < 500; ++i) {
        test.Frame();
        nearest = std::min(nearest, squad->GetCentre().x);
    }
    // With the wall's near side at 14 and a radius of 0.48, the closest approach has to fall
    // between 14.43 and 14.68.
    EXPECT_LT(nearest, 14.0f + 0.48f + 0.2f) << "it came up to the wall";
    EXPECT_GE(nearest, 14.0f + 0.48f - 0.05f) << "and stayed out of it";
    EXPECT_LT(squad->GetVelocity().x, 0.01f);
    // The avatar is to the left, so the chase accelerates towards negative x; a squad pushing on
    // unchecked would go beyond -0.5 on its way to the 1.0 set as its first top speed.
    EXPECT_GT(squad->GetVelocity().x, -0.5f) << "its speed into the wall is taken off";
}

} // namespace BossDefendersTests
