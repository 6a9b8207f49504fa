// Area triggers: the avatar swimming in fires them once; enabled ones mark secret areas; the
// orbit tutorial's and the level end's triggers; geysers and lights switched by one in a running
// level.

#include "Support/FriendScene.h"
#include "Support/TestLevel.h"

#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/Geyser.h"
#include "src/Game/Objects/Props/Light.h"

#include <gtest/gtest.h>

#include <string>

namespace AreaTriggerTests {

using GameTest::TestLevel;
using Qel::Vector2;

// Every property is set before AddObject, so the level receives a finished trigger. The size is
// fixed at 2 x 2 around the position: a trigger at {4, 4} covers 3 to 5 on both axes. The default
// score of 0 gives one that fires without a secret area banner. Don't use the returned pointer
// once the trigger has fired, since firing takes it out of the level.
AreaTrigger* AddTrigger(TestLevel& test, const Vector2& at, const std::string& name = {}, int score = 0)
{
    auto* trigger = new AreaTrigger;
    trigger->SetPosition(at);
    trigger->SetName(name);
    trigger->SetSize({2, 2});
    trigger->SetSecretAreaScore(score);
    test.level->AddObject(trigger);
    return trigger;
}

// Attaching to the avatar's train comes last, when the creature already has its scene, its friend
// flag and its place in the level. The train is what the orbit tutorial's trigger looks at, so a
// friend merely added to the level would not do here.
Creature* Friend(TestLevel& test, const Vector2& at)
{
    auto* creature = new Creature;
    creature->SetScene(GameTest::FriendScene());
    creature->SetFriend(true);
    creature->SetPosition(at);
    test.level->AddObject(creature);
    test.Avatar().GetTrain().AttachFriend(creature);
    return creature;
}

// The rectangle is centred on the position and its edges count as inside. Position {4, 2} with
// size {2, 1} spans 3 to 5 by 1.5 to 2.5, so the corner {3, 1.5} is in while {2.99, 2} is out.
TEST(AreaTriggerTest, TheRectangleHoldsItsEdges)
{
    AreaTrigger trigger;
    trigger.SetPosition({4, 2});
    trigger.SetSize({2, 1});
    struct Case {
        Vector2 point;
        bool inside;
    };
    const Case cases[] = {
        {{4, 2}, true},       {{3, 1.5f}, true},     {{5, 2.5f}, true},      {{3, 2.5f}, true},
        {{2.99f, 2}, false},  {{5.01f, 2}, false},   {{4, 1.49f}, false},    {{4, 2.51f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trigger.Contains(c.point), c.inside) << c.point.x << " " << c.point.y;
}

// The trigger at {4, 4} reaches to {3, 3}, exactly where the avatar stands, so touching the corner
// is enough. A single frame pays the score, shows the goal text and takes the trigger out of the
// level.
TEST(AreaTriggerTest, TheAvatarOnTheEdgeFiresItOnceWithItsBonus)
{
    TestLevel test;
    test.PlaceAvatar({3, 3});
    Level& level = test.Start();
    AreaTrigger* trigger = AddTrigger(test, {4, 4}, "pocket", 250);
    trigger->SetGoal("A secret!");
    test.Frame();
    EXPECT_EQ(test.screen.Calls("ShowSecretAreaFound"), std::vector<std::string>{"ShowSecretAreaFound 250"});
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage A secret!");
    EXPECT_EQ(level.FindObject("pocket"), nullptr) << "gone";
    // The avatar has not been moved off the spot, so a trigger still alive would pay again during
    // these ten frames.
    test.Run(10);
    EXPECT_EQ(test.screen.Calls("ShowSecretAreaFound").size(), 1u);

    // Without a score it fires without a banner.
    AddTrigger(test, test.Avatar().GetPosition(), "plain")->SetGoal("Plain");
    // The second trigger lies on the avatar itself and fires in the next frame. The banner count
    // staying at 1 while the goal text changes shows that the score decides about the banner
    // alone.
    test.Frame();
    EXPECT_EQ(test.screen.Calls("ShowSecretAreaFound").size(), 1u);
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Plain");
}

// The trigger's name gives it an extra condition: the avatar is inside from the first frame, yet
// the trigger neither fires nor leaves until the train holds four friends.
TEST(AreaTriggerTest, TheOrbitTutorialWaitsForTheFourthFriend)
{
    TestLevel test;
    test.PlaceAvatar({3, 3});
    Level& level = test.Start();
    for (int i = 0; i < 3; ++i)
        Friend(test, {2.0f, 2.0f + float(i)});
    AreaTrigger* trigger = AddTrigger(test, {3, 3}, "Orbit_tutorial_special");
    trigger->SetGoal("Circle them!");
    test.Run(20);
    EXPECT_NE(level.FindObject("Orbit_tutorial_special"), nullptr) << "three friends are not enough";
    // The recorder's Last gives an empty text when no such call was made, so this checks that no
    // goal message has appeared at all.
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "");
    Friend(test, {2.0f, 5.0f});
    // One frame after the fourth friend joins is enough, although the avatar has been inside all
    // along: the waiting trigger keeps testing its condition and does not need the avatar to enter
    // anew.
    test.Frame();
    EXPECT_EQ(level.FindObject("Orbit_tutorial_special"), nullptr);
    EXPECT_EQ(test.screen.Last("ShowGoalMessage"), "ShowGoalMessage Circle them!");
}

TEST(AreaTriggerTest, TheLevelEndPaysItsBonusAndEndsTheLevelThreeSecondsLater)
{
    TestLevel test;
    test.PlaceAvatar({3, 3});
    Level& level = test.Start();
    AddTrigger(test, {3, 3}, "Level_end_special", 1000);
    test.Frame();
    EXPECT_EQ(test.screen.Last("ShowSecretAreaFound"), "ShowSecretAreaFound 1000");
    test.Run(290);
    EXPECT_FALSE(level.IsFinished());
    test.Run(20);
    EXPECT_TRUE(level.IsFinished());
    EXPECT_TRUE(test.Avatar().IsFinished());
}

// Trigger flips the enabled flag, and the object's state follows it between Active and Inactive.
// An inactive trigger can still be found by name and triggered again, which is how it gets back.
TEST(AreaTriggerTest, TriggeringTogglesItAndADisabledOneMarksNoSecrets)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    test.FileObject("AreaTrigger", "\t\tPosition [ 4.00000 4.00000 ]\n\t\tName \"pocket\"\n\t\tEnabled false\n"
                                   "\t\tSecretAreaScore 100\n");
    // A creature named in a Target list fires that list when it is converted.
    test.FileObject("GameTest::TestCreature", "\t\tPosition [ 20.00000 20.00000 ]\n\t\tName \"switch\"\n"
                                              "\t\tTarget \"pocket\"\n");
    Level& level = test.Start();
    auto* trigger = dynamic_cast<AreaTrigger*>(level.FindObject("pocket"));
    ASSERT_NE(trigger, nullptr);
    auto* toggler = level.FindObject("switch");
    EXPECT_EQ(trigger->GetState(), GameObject::Inactive);
    EXPECT_FALSE(IsInsideEnabledAreaTrigger(level, {4, 4}));
    EXPECT_FALSE(IsEnabledAreaTrigger(trigger));

    trigger->Trigger(toggler);
    // The change of state is settled when the level maintains its object lists. No frame is run
    // here, so the test asks for that step itself before it looks at the state and the secret area
    // lookup.
    level.MaintainObjectLists();
    EXPECT_TRUE(trigger->GetEnabled());
    EXPECT_EQ(trigger->GetState(), GameObject::Active);
    EXPECT_TRUE(IsInsideEnabledAreaTrigger(level, {4, 4}));
    EXPECT_TRUE(IsEnabledAreaTrigger(trigger));

    trigger->Trigger(toggler);
    level.MaintainObjectLists();
    EXPECT_FALSE(trigger->GetEnabled());
    EXPECT_EQ(trigger->GetState(), GameObject::Inactive);
    // The avatar swims through the disabled trigger: nothing.
    test.Avatar().SetPosition({4, 4});
    test.Run(5);
    EXPECT_TRUE(test.screen.Calls("ShowSecretAreaFound").empty());
}

// Neither trigger in the file gives a size, so the default applies: 3 x 3, or 1.5 to each side.
// The one at {4, 4} therefore has a corner at {5.5, 2.5}, where "hidden" stands, while "open" at x
// = 8 lies beyond its right edge at 5.5.
TEST(AreaTriggerTest, ACreatureAppearingInsideAnEnabledTriggerIsSecret)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    test.FileObject("AreaTrigger", "\t\tPosition [ 4.00000 4.00000 ]\n\t\tSecretAreaScore 100\n");
    test.FileObject("AreaTrigger", "\t\tPosition [ 14.00000 4.00000 ]\n\t\tEnabled false\n");
    test.FileObject("GameTest::TestCreature", "\t\tPosition [ 5.50000 2.50000 ]\n\t\tName \"hidden\"\n");
    test.FileObject("GameTest::TestCreature", "\t\tPosition [ 14.00000 4.00000 ]\n\t\tName \"disabled\"\n");
    test.FileObject("GameTest::TestCreature", "\t\tPosition [ 8.00000 4.00000 ]\n\t\tName \"open\"\n");
    Level& level = test.Start();
    // The name must belong to a Creature in the level, because the result of the cast is used
    // without a check.
    auto secret = [&level](const char* name) { return dynamic_cast<Creature*>(level.FindObject(name))->IsInSecretArea(); };
    EXPECT_TRUE(secret("hidden")) << "the trigger's corner is inside";
    EXPECT_FALSE(secret("disabled"));
    EXPECT_FALSE(secret("open"));
    test.Avatar().SetPosition({4, 4});
    test.Frame();
    EXPECT_EQ(test.screen.Calls("ShowSecretAreaFound"), std::vector<std::string>{"ShowSecretAreaFound 100"});
}

// The secret areas are the enabled triggers in the level as it is: one later in the file than
// the creature counts at its spawn, one added in play counts at once, one that fired and went
// counts no more, and one deactivated comes back with its level.
TEST(AreaTriggerTest, TheSecretAreasAreTheTriggersInTheLevelNow)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    test.FileObject("GameTest::TestCreature", "\t\tPosition [ 4.00000 4.00000 ]\n\t\tName \"early\"\n");
    test.FileObject("AreaTrigger", "\t\tPosition [ 4.00000 4.00000 ]\n\t\tName \"pocket\"\n");
    Level& level = test.Start();
    auto secret = [&level](const char* name) { return dynamic_cast<Creature*>(level.FindObject(name))->IsInSecretArea(); };
    EXPECT_TRUE(secret("early"));
    ASSERT_EQ(level.GetAreaTriggers().GetCount(), 1u);

    AreaTrigger* added = AddTrigger(test, {20, 4}, "added");
    EXPECT_EQ(level.GetAreaTriggers().GetCount(), 2u);
    EXPECT_TRUE(IsInsideEnabledAreaTrigger(level, {20, 4}));
    // Trigger takes a null activator. This call switches the trigger off, and the one below, with
    // another object as the activator, switches it on again.
    added->Trigger(nullptr);
    level.MaintainObjectLists();
    EXPECT_EQ(level.GetAreaTriggers().GetCount(), 1u) << "deactivated";
    EXPECT_FALSE(IsInsideEnabledAreaTrigger(level, {20, 4}));
    added->Trigger(level.FindObject("pocket"));
    level.MaintainObjectLists();
    EXPECT_EQ(level.GetAreaTriggers().GetCount(), 2u) << "back";
    EXPECT_TRUE(IsInsideEnabledAreaTrigger(level, {20, 4}));

    test.Avatar().SetPosition({4, 4});
    test.Frame();
    EXPECT_EQ(level.FindObject("pocket"), nullptr) << "fired and gone";
    // The one left is "added"; the fired "pocket" is out of the list as well as out of the level.
    EXPECT_EQ(level.GetAreaTriggers().GetCount(), 1u);
    EXPECT_FALSE(IsInsideEnabledAreaTrigger(level, {4, 4}));
    auto* late = new GameTest::TestCreature;
    late->SetName("late");
    late->SetPosition({4, 4});
    level.AddObject(late);
    // The late creature stands where "early" stood, but the trigger there has gone. No frame runs
    // between AddObject and this check, so the answer is settled as the creature is added.
    EXPECT_FALSE(secret("late"));
}

// A level file's trigger switches what it names as the avatar swims in: a geyser erupting then
// finishes its eruption and stays down, a lit lamp fades out and a dark one fades in, over their
// EnableTime, also one far out of view.
TEST(AreaTriggerTest, TheAvatarSwitchesGeysersAndLightsInARunningLevel)
{
    TestLevel test;
    test.PlaceAvatar({-10, -10});
    test.FileObject("AreaTrigger", "\t\tPosition [ 0.00000 0.00000 ]\n\t\tSize [ 2.00000 2.00000 ]\n"
                                   "\t\tTarget \"vent,lit,dark,far\"\n");
    test.FileObject("Geyser", "\t\tPosition [ 4.00000 0.00000 ]\n\t\tName \"vent\"\n\t\tDirection 270.00000\n"
                              "\t\tInitialDelay 0.00000\n\t\tEruptionTime 1.00000\n\t\tIdleTime 0.50000\n");
    test.FileObject("Light", "\t\tPosition [ 1.00000 1.00000 ]\n\t\tName \"lit\"\n\t\tEnableTime 1.00000\n");
    test.FileObject("Light", "\t\tPosition [ -1.00000 1.00000 ]\n\t\tName \"dark\"\n\t\tEnabled false\n"
                             "\t\tEnableTime 0.50000\n");
    test.FileObject("Light", "\t\tPosition [ 90.00000 90.00000 ]\n\t\tName \"far\"\n\t\tEnabled false\n"
                             "\t\tEnableTime 0.50000\n");
    Level& level = test.Start();
    auto* vent = dynamic_cast<Geyser*>(level.FindObject("vent"));
    auto* lit = dynamic_cast<Light*>(level.FindObject("lit"));
    auto* dark = dynamic_cast<Light*>(level.FindObject("dark"));
    auto* far = dynamic_cast<Light*>(level.FindObject("far"));
    ASSERT_TRUE(vent && lit && dark && far);
    // After 0.2 seconds the geyser, which has no initial delay, is well inside its one second
    // eruption. The lamps already stand at full and at zero: a lamp takes its starting intensity
    // from its enabled flag without a fade.
    test.Run(20);
    ASSERT_EQ(vent->GetPhase(), Geyser::Erupting);
    EXPECT_EQ(lit->GetIntensity(), 1.0f);
    EXPECT_EQ(dark->GetIntensity(), 0.0f);

    test.Avatar().SetPosition({0, 0});
    test.Run(1);
    EXPECT_FALSE(vent->GetEnabled());
    EXPECT_FALSE(lit->GetEnabled());
    EXPECT_TRUE(dark->GetEnabled());
    EXPECT_TRUE(far->GetEnabled());
    // Half way through the lamps' fades.
    test.Run(24);
    // About 25 frames, or 0.25 seconds, have passed since the switch. The lit lamp has lost 0.25 /
    // 1.0 of its light and is at 0.75; the dark one has gained 0.25 / 0.5 and is at 0.5. The
    // tolerances allow for a frame or two either way.
    EXPECT_NEAR(lit->GetIntensity(), 0.75f, 0.02f);
    EXPECT_NEAR(dark->GetIntensity(), 0.5f, 0.03f);
    EXPECT_EQ(vent->GetPhase(), Geyser::Erupting) << "the eruption runs to its end";
    // By now 125 frames have passed since the switch, more than the longer fade of 100, so the
    // intensities must sit exactly at their ends, and the eruption begun before the switch has
    // used up its second.
    test.Run(100);
    EXPECT_EQ(lit->GetIntensity(), 0.0f);
    EXPECT_EQ(dark->GetIntensity(), 1.0f);
    EXPECT_EQ(far->GetIntensity(), 1.0f);
    EXPECT_EQ(vent->GetPhase(), Geyser::Resting);
    test.Run(300);
    EXPECT_EQ(vent->GetPhase(), Geyser::Resting) << "and stays down";
    EXPECT_TRUE(vent->GetJetBox().IsEmpty());
}

} // namespace AreaTriggerTests
