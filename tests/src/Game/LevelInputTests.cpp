// The level's input: events injected as the focus navigator hands them over, the pointer moved
// between frames, a stick of the test's own, and what the avatar is told.

#include "Support/TestLevel.h"

#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/GameStartup.h"

#include "QelEngine/Common/InputDevice.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace LevelInputTests {

using GameTest::TestLevel;
using Qel::InputEvent;
using Qel::Vector2;

InputEvent Pressed(const char* device, const char* component)
{
    return InputEvent(Qel::ButtonPressed, device, 0, component);
}

InputEvent Released(const char* device, const char* component)
{
    return InputEvent(Qel::ButtonReleased, device, 0, component);
}

// A joystick with the five axes the level reads, all at rest.
class TestStick : public Qel::InputDevice {
public:
    TestStick() : InputDevice("JOYSTICK", 0)
    {
        for (const char* axis : {"X", "Y", "Z", "RUDDER", "U"})
            AddAxis(axis, 0.5f, 0.0f, 1.0f);
    }
    void Update(bool) override {}
    void Set(const char* axis, float value) { SetAxisValue(axis, value); }
};

class LevelInputTest : public ::testing::Test {
protected:
    LevelInputTest()
    {
        g_vars.ZoomFactorMin = 0.5f;
        g_vars.ZoomFactorMax = 2.0f;
        g_vars.MouseWheelZoomStep = 0.25f;
        g_vars.JoystickZoomStep = 0.5f;
        test.Start();
        // The first frame ignores the mouse.
        test.Frame();
    }
    ~LevelInputTest() override { SetCheatKeysEnabled(false); }

    Level& level() { return *test.level; }
    Avatar& avatar() { return test.Avatar(); }
    void Input(const InputEvent& event) { test.Input(event); }
    // A friend in the avatar's train, so that the orbit order has something to do.
    Creature* Friend()
    {
        auto* creature = new Creature;
        auto* scene = new Qel::Scene;
        creature->SetScene(scene);
        creature->SetFriend(true);
        level().AddObject(creature);
        avatar().GetTrain().AttachFriend(creature);
        return creature;
    }

    TestLevel test;
};

TEST_F(LevelInputTest, ArrowKeysSteerAndAReleasedKeyFallsBackToItsOpposite)
{
    const struct {
        InputEvent event;
        int x, y;
        float angle;
        float speed;
    } table[] = {
        {Pressed("KEYBOARD", "LEFT_ARROW"), -1, 0, 180.0f, 1.0f},
        {Pressed("KEYBOARD", "D"), 1, 0, 0.0f, 1.0f},
        {Released("KEYBOARD", "D"), -1, 0, 180.0f, 1.0f},
        {Pressed("KEYBOARD", "W"), -1, -1, -135.0f, 1.0f},
        {Pressed("KEYBOARD", "DOWN_ARROW"), -1, 1, 135.0f, 1.0f},
        {Released("KEYBOARD", "DOWN_ARROW"), -1, -1, -135.0f, 1.0f},
        {Released("KEYBOARD", "W"), -1, 0, 180.0f, 1.0f},
        {Released("KEYBOARD", "LEFT_ARROW"), 0, 0, 180.0f, 0.0f},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.event.component + (row.event.type == Qel::ButtonPressed ? " pressed" : " released"));
        Input(row.event);
        test.Frame();
        EXPECT_EQ(level().GetKeyDirectionX(), row.x);
        EXPECT_EQ(level().GetKeyDirectionY(), row.y);
        EXPECT_FLOAT_EQ(avatar().GetDesiredAngle(), row.angle);
        EXPECT_EQ(avatar().GetDesiredSpeed(), row.speed);
    }
}

TEST_F(LevelInputTest, TheMouseSteersByItsMovementUnlessAnArrowIsHeld)
{
    // The mouse's travel counts once its tenth of a second is over. With an arrow held, 30 pixels
    // do not take the steering over.
    Input(Pressed("KEYBOARD", "UP_ARROW"));
    test.pointer = TestLevel::WindowCentre + Vector2(30.0f, 0.0f);
    test.Run(11);
    EXPECT_FALSE(level().IsMouseSteering());
    EXPECT_EQ(level().GetPointerDirection(), Vector2(30.0f, 0.0f));
    EXPECT_FLOAT_EQ(avatar().GetDesiredAngle(), -90.0f);
    Input(Released("KEYBOARD", "UP_ARROW"));

    // Without, they do; the speed is the square of the share of MaxMouseRadius (100 pixels).
    test.pointer = TestLevel::WindowCentre + Vector2(0.0f, 20.0f);
    test.Run(11);
    EXPECT_TRUE(level().IsMouseSteering());
    EXPECT_FLOAT_EQ(avatar().GetDesiredAngle(), float(std::atan2(20.0, 30.0) * 180.0 / 3.14159265358979));
    EXPECT_FLOAT_EQ(avatar().GetDesiredSpeed(), (std::sqrt(1300.0f) / 100.0f) * (std::sqrt(1300.0f) / 100.0f));
    // The direction stays within the radius however far the mouse goes.
    test.pointer = TestLevel::WindowCentre + Vector2(-500.0f, -20.0f);
    test.Frame();
    EXPECT_NEAR(level().GetPointerDirection().GetLength(), 100.0f, 1e-3f);
    EXPECT_EQ(avatar().GetDesiredSpeed(), 1.0f);
    EXPECT_FALSE(IsSystemCursorVisible()) << "the steering mouse hides the system cursor";

    // An arrow key hands the steering back to the keys.
    Input(Pressed("KEYBOARD", "S"));
    EXPECT_FALSE(level().IsMouseSteering());
    test.Frame();
    EXPECT_FLOAT_EQ(avatar().GetDesiredAngle(), 90.0f);
}

TEST_F(LevelInputTest, SticksSteerAndTheThrottleTogglesTheOrbitOnce)
{
    Friend();
    TestStick stick;
    const Vector2 centre = TestLevel::WindowCentre;
    // A stick pushed beyond 0.3 takes over; the next frame it steers, twice its travel as speed.
    stick.Set("X", 0.8f);
    level().SteerWith(0.01f, &stick, centre);
    EXPECT_EQ(level().GetJoystickMode(), 0) << "0.3 is not beyond 0.3";
    stick.Set("X", 0.85f);
    level().SteerWith(0.01f, &stick, centre);
    EXPECT_EQ(level().GetJoystickMode(), 1);
    level().SteerWith(0.01f, &stick, centre);
    EXPECT_FLOAT_EQ(avatar().GetDesiredAngle(), 0.0f);
    EXPECT_FLOAT_EQ(avatar().GetDesiredSpeed(), 0.7f);
    // Within 0.05 of the centre it stops.
    stick.Set("X", 0.54f);
    level().SteerWith(0.01f, &stick, centre);
    EXPECT_EQ(avatar().GetDesiredSpeed(), 0.0f);

    stick.Set("U", 0.1f);
    level().SteerWith(0.01f, &stick, centre);
    EXPECT_EQ(level().GetJoystickMode(), 2);
    level().SteerWith(0.01f, &stick, centre);
    EXPECT_FLOAT_EQ(avatar().GetDesiredAngle(), -90.0f);
    EXPECT_FLOAT_EQ(avatar().GetDesiredSpeed(), 0.8f);

    // The throttle pushed and held toggles once; pushed again, once more.
    for (int i = 0; i < 3; ++i) {
        stick.Set("Z", 0.9f);
        level().SteerWith(0.01f, &stick, centre);
        EXPECT_TRUE(avatar().GetTrain().IsOrbitMode()) << i;
    }
    stick.Set("Z", 0.5f);
    level().SteerWith(0.01f, &stick, centre);
    stick.Set("Z", 0.1f);
    level().SteerWith(0.01f, &stick, centre);
    EXPECT_FALSE(avatar().GetTrain().IsOrbitMode());

    // Without a joystick the keys steer again.
    level().SteerWith(0.01f, nullptr, centre);
    EXPECT_EQ(level().GetJoystickMode(), 0);
}

TEST_F(LevelInputTest, ShakingHardEmptiesTheShakeSums)
{
    // 410 pixels a frame: the first full tenth of a second brings the mouse's sum past 4000.
    float highest = 0.0f;
    for (int i = 0; i < 12; ++i) {
        test.pointer = TestLevel::WindowCentre + Vector2(i % 2 ? 410.0f : -410.0f, 0.0f);
        test.Frame();
        highest = std::max(highest, level().GetShakeWindow(0).GetSum());
    }
    EXPECT_EQ(highest, 0.0f) << "the sum is emptied as soon as it passes the mark";
    EXPECT_LT(level().GetShakeWindow(0).GetSum(), 4000.0f);

    // Less stays in the sum.
    for (int i = 0; i < 12; ++i) {
        test.pointer = TestLevel::WindowCentre + Vector2(100.0f, 0.0f);
        test.Frame();
    }
    EXPECT_GT(level().GetShakeWindow(0).GetSum(), 900.0f);

    // Keys: each change of direction counts its length as its key comes: the first press from
    // rest 1, each turn from left to right or back 2. Seven turns make 15, which is kept.
    test.Run(110);
    Input(Pressed("KEYBOARD", "A"));
    for (int i = 0; i < 7; ++i) {
        Input(Pressed("KEYBOARD", i % 2 ? "A" : "D"));
        test.Frame();
    }
    test.Run(10);
    EXPECT_FLOAT_EQ(level().GetShakeWindow(2).GetSum(), 15.0f) << "not above 15, kept";
    Input(Pressed("KEYBOARD", "A"));
    test.Run(10);
    EXPECT_EQ(level().GetShakeWindow(2).GetSum(), 0.0f);
}

TEST_F(LevelInputTest, ButtonsBoostAndTheWheelAndStickZoomWithinTheirLimits)
{
    // Boost buttons; the right mouse button also keeps the mouse in the window meanwhile.
    for (const char* device : {"MOUSE", "KEYBOARD", "JOYSTICK"}) {
        const char* button = device == std::string("MOUSE") ? "RIGHT_BUTTON"
                             : device == std::string("KEYBOARD") ? "CONTROL"
                                                                 : "BUTTON1";
        SCOPED_TRACE(device);
        Input(Pressed(device, button));
        EXPECT_TRUE(avatar().IsBoostRequested());
        EXPECT_EQ(level().IsMouseCaptured(), device == std::string("MOUSE"));
        Input(Released(device, button));
        EXPECT_FALSE(avatar().IsBoostRequested());
        EXPECT_FALSE(level().IsMouseCaptured());
    }

    const struct {
        InputEvent event;
        float zoom;
    } table[] = {
        {Released("VIRTUAL", "INCREASE"), 0.75f}, {Released("VIRTUAL", "INCREASE"), 0.5f},
        {Released("VIRTUAL", "INCREASE"), 0.5f},  {Pressed("JOYSTICK", "BUTTON3"), 1.0f},
        {Pressed("JOYSTICK", "BUTTON3"), 1.5f},   {Pressed("JOYSTICK", "BUTTON3"), 2.0f},
        {Released("VIRTUAL", "DECREASE"), 2.0f},  {Pressed("JOYSTICK", "BUTTON2"), 1.5f},
        {Pressed("VIRTUAL", "INCREASE"), 1.5f},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.event.component);
        Input(row.event);
        EXPECT_FLOAT_EQ(level().GetTargetZoom(), row.zoom);
    }
}

TEST_F(LevelInputTest, ShiftWithTheWheelIsACheatOnlyWithCheatKeys)
{
    Qel::InputDevice* keyboard = Qel::InputSystem::Instance().FindDevice("KEYBOARD", 0);
    if (!keyboard || !keyboard->FindButton("SHIFT"))
        GTEST_SKIP() << "no keyboard with SHIFT";
    Creature* friendly = Friend();
    struct ShiftHeld {
        explicit ShiftHeld(Qel::InputDevice& device) : keyboard(device) { keyboard.SetButtonState("SHIFT", true); }
        ~ShiftHeld() { keyboard.SetButtonState("SHIFT", false); }
        Qel::InputDevice& keyboard;
    } shift(*keyboard);
    Input(Released("VIRTUAL", "INCREASE"));
    EXPECT_FLOAT_EQ(level().GetTargetZoom(), 0.75f) << "without cheat keys SHIFT changes nothing";
    Input(Released("VIRTUAL", "DECREASE"));
    EXPECT_FLOAT_EQ(level().GetTargetZoom(), 1.0f);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 1);

    SetCheatKeysEnabled(true);
    Input(Released("VIRTUAL", "DECREASE"));
    EXPECT_FLOAT_EQ(level().GetTargetZoom(), 1.0f);
    EXPECT_EQ(avatar().GetTrain().GetFriendCount(), 0);
    EXPECT_EQ(friendly->GetState(), GameObject::Dead) << "the discarded friend leaves play";

    // SHIFT with INCREASE grows a stem at the avatar that is in the train in the same frame.
    Input(Released("VIRTUAL", "INCREASE"));
    EXPECT_FLOAT_EQ(level().GetTargetZoom(), 1.0f) << "the cheat does not zoom";
    ASSERT_EQ(avatar().GetTrain().GetFriendCount(), 1);
    const Creature* stem = avatar().GetTrain().GetChain().back().creature;
    EXPECT_EQ(stem->GetClassInfo()->GetName(), "Stem");
    EXPECT_EQ(stem->GetPosition(), avatar().GetPosition());
    EXPECT_NE(level().GetObjects().IndexOf(stem), -1);
}

TEST_F(LevelInputTest, AtAHelperStationTheOrbitOrdersOpenTheHelperChoice)
{
    Friend();
    avatar().SetHelperStationCount(1);
    for (const InputEvent& event : {Pressed("KEYBOARD", "SPACE"), Pressed("MOUSE", "LEFT_BUTTON"),
                                    Pressed("JOYSTICK", "BUTTON2"), Pressed("JOYSTICK", "LEFT")}) {
        test.screen.calls.clear();
        Input(event);
        EXPECT_EQ(test.screen.Calls("ShowChooseHelperDialog").size(), 1u) << event.component;
    }
    EXPECT_FALSE(avatar().GetTrain().IsOrbitMode());
    EXPECT_EQ(level().GetTargetZoom(), 1.0f) << "the stick's zoom button chose instead";

    avatar().SetHelperStationCount(0);
    Input(Pressed("JOYSTICK", "RIGHT"));
    EXPECT_TRUE(avatar().GetTrain().IsOrbitMode());
}

TEST_F(LevelInputTest, BlockedOrDisabledInputStopsTheAvatar)
{
    Input(Pressed("KEYBOARD", "RIGHT_ARROW"));
    Input(Pressed("MOUSE", "RIGHT_BUTTON"));
    test.Frame();
    ASSERT_EQ(avatar().GetDesiredSpeed(), 1.0f);

    // A cut-scene stops the avatar and ignores events, but keeps the mouse.
    level().SetCutsceneInput(true);
    EXPECT_FALSE(avatar().IsBoostRequested());
    EXPECT_EQ(avatar().GetDesiredSpeed(), 0.0f);
    EXPECT_EQ(level().GetKeyDirectionX(), 0);
    EXPECT_TRUE(level().IsMouseCaptured());
    Input(Pressed("KEYBOARD", "LEFT_ARROW"));
    test.Frame();
    EXPECT_EQ(level().GetKeyDirectionX(), 0);
    EXPECT_EQ(avatar().GetDesiredSpeed(), 0.0f);
    level().SetCutsceneInput(false);

    // Disabled input lets the mouse go and shows the system cursor.
    Input(Pressed("KEYBOARD", "UP_ARROW"));
    level().SetInputEnabled(false);
    EXPECT_FALSE(level().IsMouseCaptured());
    EXPECT_EQ(level().GetKeyDirectionY(), 0);
    EXPECT_TRUE(IsSystemCursorVisible());
    Input(Pressed("KEYBOARD", "DOWN_ARROW"));
    test.Frame();
    EXPECT_EQ(avatar().GetDesiredSpeed(), 0.0f);
    level().SetInputEnabled(true);
}

TEST_F(LevelInputTest, CheatKeys)
{
    Qel::TextureManager& textures = Qel::TextureManager::Instance();
    const unsigned budget = textures.GetMemoryBudget();
    Input(Pressed("KEYBOARD", "M"));
    EXPECT_FALSE(level().IsOverview()) << "cheat keys are off";

    SetCheatKeysEnabled(true);
    Input(Pressed("KEYBOARD", "M"));
    EXPECT_TRUE(level().IsOverview());
    EXPECT_EQ(textures.GetMemoryBudget(), 0x20000000u);
    Input(Released("KEYBOARD", "M"));
    EXPECT_FALSE(level().IsOverview());
    textures.SetMemoryBudget(budget);

    // The debug overlay: the pointer points where it stands, and a click starts a drag.
    Input(Pressed("KEYBOARD", "G"));
    EXPECT_TRUE(level().IsDebugOverlay());
    test.pointer = TestLevel::WindowCentre + Vector2(10.0f, 10.0f);
    test.Frame();
    test.pointer = TestLevel::WindowCentre + Vector2(10.0f, 10.0f);
    test.Frame();
    EXPECT_EQ(level().GetPointerDirection(), Vector2(10.0f, 10.0f)) << "absolute, not added up";
    Input(Pressed("MOUSE", "LEFT_BUTTON"));
    EXPECT_TRUE(level().IsDebugDrag());
    Input(Released("KEYBOARD", "G"));
    EXPECT_FALSE(level().IsDebugOverlay());
    EXPECT_FALSE(level().IsDebugDrag());

    Input(Pressed("KEYBOARD", "F4"));
    EXPECT_TRUE(level().IsFinished());
    EXPECT_FALSE(level().IsFailed());
}

} // namespace LevelInputTests
