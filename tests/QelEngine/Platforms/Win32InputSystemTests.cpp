/*
 * Feeds host events through the Win32 input system one frame at a time and compares the resulting
 * event lists and button, axis and activation states with what is expected. Events are pushed into
 * the SDL queue, drained into the system by the fixture's frame helper, and read back as short
 * strings, physical devices first and virtual ones after them. The render window is shared by the
 * fixture's tests and the input system by the whole process, so buttons, bindings and test devices
 * left behind can show up in a later test. The last two tests need no window: they check the key
 * name table and the misuse that ends the process.
 */
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"
#include "QelEngine/Platforms/Win32/Win32Joystick.h"
#include "QelEngine/Platforms/Win32/Win32Keyboard.h"
#include "QelEngine/Platforms/Win32/Win32Mouse.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32GameRenderWindow.h"

#include "Host/Os/Events.h"
#include "Host/Os/Joystick.h"
#include "Host/Os/Window.h"

#include "Host/Os/SdlEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qel;

namespace {

// The size matters to the pointer test: 640 x 480 gives an X axis maximum of 639 and is exactly
// half the 1280 x 960 screen rectangle set below.
class SmallWindow : public Win32GameRenderWindow {
protected:
    RenderWindowSettings ReadSettings() const override { return {640, 480, false, "input"}; }
};

// One frame of the program as the message loop runs it: every waiting host event offered to the
// input system, then its update.
class InputFramesGlTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so a window that already exists is kept and its tests share
    // one host window id.
    static void SetUpTestSuite()
    {
        if (!GameRenderWindowSubsystem::GetIfExists()) {
            auto* window = new SmallWindow;
            window->Initialize();
            GameRenderWindowSubsystem::Set(window);
        }
        Application::Instance().screenRectangle = Aabb2(0.0f, 0.0f, 1280.0f, 960.0f);
    }

    static void TearDownTestSuite() { GameRenderWindowSubsystem::Destroy(); }

    // Leftover events go first, because discarding after the push would lose the focus event too.
    // Gaining focus makes the system active again even if the test before left it inactive, and
    // the frames use up that event before the test's own input.
    void SetUp() override
    {
        Host::Os::DiscardEvents();
        TestSdl::WindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_GAINED);
        Frame();
        Frame();
    }

    static Win32::InputSystem& System() { return static_cast<Win32::InputSystem&>(InputSystem::Instance()); }
    // Events are pushed with this id so that they name the render window; the window must
    // therefore be set before any test pushes one.
    static uint32_t Id() { return GameRenderWindowSubsystem::Get().GetHandle()->Id(); }

    // The frame's events as "DEVICE/COMPONENT type" (Character events as "DEVICE 'c'"), axis
    // events left out unless asked for.
    std::vector<std::string> Frame(bool axes = false)
    {
        Host::Os::Event e;
        // The queue is emptied before the single update, so everything pushed since the last call,
        // even a press and its release, lands in the same frame's list.
        while (Host::Os::Poll(e))
            System().HandleMessage(e);
        System().Update(true);
        std::vector<std::string> out;
        for (const InputEvent& ev : System().GetEvents()) {
            // Indexed by the numeric value of the event type, so the order must match the
            // enumeration and a value of 6 or more would read past the end.
            static const char* names[] = {"?", "pressed", "released", "repeated", "char", "moved"};
            if (ev.type == AxisMoved && !axes)
                continue;
            std::string s = ev.deviceType;
            // Index 0 is left out, so the first joystick prints as "JOYSTICK" and the one with
            // index 1 as "JOYSTICK1".
            if (ev.deviceIndex != 0)
                s += std::to_string(ev.deviceIndex);
            // Characters are written as their numeric code, not as a letter: 'a' gives "KEYBOARD
            // 97".
            if (ev.type == Character)
                s += " " + std::to_string(ev.GetCharacter());
            else
                s += "/" + ev.component + " " + names[ev.type];
            // Rounds to two decimals, then keeps the first four characters of the text: 1 becomes
            // "1.00", 50 becomes "50.0" and 100 becomes "100.", with the point at the end. Adding
            // 0.5 before the cut rounds correctly only for values that are not negative.
            if (ev.type == AxisMoved)
                s += " " + std::to_string(int(ev.GetValue() * 100 + 0.5f) / 100.0f).substr(0, 4);
            out.push_back(s);
        }
        return out;
    }

    using Events = std::vector<std::string>;
};

} // namespace

TEST_F(InputFramesGlTest, ClicksReachTheVirtualButtonAndThePointerItsAxes)
{
    TestSdl::Motion(Id(), 100, 50);
    EXPECT_EQ(Frame(true), (Events{"MOUSE/X moved 100.", "MOUSE/Y moved 50.0", "VIRTUAL/X moved 100.", "VIRTUAL/Y moved 50.0"}));
    VirtualInputDevice& pointer = System().GetVirtualDevice(0);
    EXPECT_FLOAT_EQ(pointer.GetAxis("X").maximum, 639.0f);
    const Vector2 p = pointer.GetPointerPosition(); // screen 1280 x 960 over a 640 x 480 window
    // 100 x 1280 / 640 = 200 and 50 x 960 / 480 = 100. The scale uses the full window size;
    // dividing by the axis maximum of 639 would give about 200.3 and fail.
    EXPECT_FLOAT_EQ(p.x, 200.0f);
    EXPECT_FLOAT_EQ(p.y, 100.0f);

    TestSdl::Button(Id(), SDL_BUTTON_LEFT, true, 100, 50);
    EXPECT_EQ(Frame(), (Events{"MOUSE/LEFT_BUTTON pressed", "VIRTUAL/BUTTON_A pressed"}));
    TestSdl::Button(Id(), SDL_BUTTON_LEFT, false, 100, 50);
    TestSdl::Button(Id(), SDL_BUTTON_RIGHT, true, 100, 50);
    TestSdl::Button(Id(), SDL_BUTTON_LEFT, true, 100, 50, 2); // double click: a second press
    TestSdl::Button(Id(), SDL_BUTTON_MIDDLE, true, 100, 50);  // not handled
    // The physical events keep the order in which they were pushed, and the virtual ones follow as
    // a block in the same order. The double click counts as an ordinary press, and the middle
    // button adds nothing.
    EXPECT_EQ(Frame(), (Events{"MOUSE/LEFT_BUTTON released", "MOUSE/RIGHT_BUTTON pressed", "MOUSE/LEFT_BUTTON pressed",
                               "VIRTUAL/BUTTON_A released", "VIRTUAL/BUTTON_B pressed", "VIRTUAL/BUTTON_A pressed"}));
    EXPECT_TRUE(System().GetDevice("MOUSE", 0).IsButtonDown("RIGHT_BUTTON"));
    EXPECT_TRUE(pointer.IsButtonDown("BUTTON_B"));
    // The joystick's "BUTTON1" is bound to "BUTTON_A" after the left button, so it decides its state.
    EXPECT_FALSE(pointer.IsButtonDown("BUTTON_A"));
    // Lets go of both buttons and runs a frame, since the input system outlives the test and would
    // carry them into the next one.
    TestSdl::Button(Id(), SDL_BUTTON_LEFT, false, 100, 50);
    TestSdl::Button(Id(), SDL_BUTTON_RIGHT, false, 100, 50);
    Frame();
}

TEST_F(InputFramesGlTest, WheelNotchesPressAndReleaseIncreaseOrDecreaseInOneFrame)
{
    TestSdl::Wheel(Id(), 0, 1);
    // A notch has no held state, so the press and its release both come out of one frame, and the
    // bound virtual button does the same.
    EXPECT_EQ(Frame(), (Events{"MOUSE/WHEEL_UP pressed", "MOUSE/WHEEL_UP released", "VIRTUAL/INCREASE pressed",
                               "VIRTUAL/INCREASE released"}));
    TestSdl::Wheel(Id(), 0, -1);
    TestSdl::Wheel(Id(), 2, 0); // sideways only: nothing
    EXPECT_EQ(Frame(), (Events{"MOUSE/WHEEL_DOWN pressed", "MOUSE/WHEEL_DOWN released", "VIRTUAL/DECREASE pressed",
                               "VIRTUAL/DECREASE released"}));
    EXPECT_FALSE(System().GetDevice("MOUSE", 0).IsButtonDown("WHEEL_DOWN"));

    // A zero delta that reaches the mouse anyway turns no notch either.
    Host::Os::Event zero;
    // Handed straight to the system instead of through the host queue, so that nothing on the way
    // can filter it out first.
    zero.type = Host::Os::EventType::MouseWheel;
    System().HandleMessage(zero);
    EXPECT_EQ(Frame(), Events{});
}

TEST_F(InputFramesGlTest, KeysRepeatTypeCharactersAndAreReleasedWhileAltIsHeld)
{
    TestSdl::Key(Id(), SDLK_a, true);
    TestSdl::Key(Id(), SDLK_a, true, true);
    // UTF-8 text is decoded to code points: 'a' is 97, and the bytes C3 A9 give 3 x 64 + 41 = 233,
    // so three bytes make two character events.
    TestSdl::Text(Id(), "a\xC3\xA9");
    TestSdl::Key(Id(), SDLK_LALT, true);
    TestSdl::Key(Id(), SDLK_a, false);
    TestSdl::Key(Id(), SDLK_LGUI, true); // a key without a name
    EXPECT_EQ(Frame(), (Events{"KEYBOARD/A pressed", "KEYBOARD/A repeated", "KEYBOARD 97", "KEYBOARD 233",
                               "KEYBOARD/ALT pressed", "KEYBOARD/A released"}));
    const InputDevice& keyboard = System().GetDevice("KEYBOARD", 0);
    EXPECT_FALSE(keyboard.IsButtonDown("A"));
    EXPECT_TRUE(keyboard.IsButtonDown("ALT"));

    // No text event is pushed here, yet character 8 is expected: the key press itself yields it,
    // right after the pressed event. Letters get their character from the text event instead.
    TestSdl::Key(Id(), SDLK_BACKSPACE, true);
    TestSdl::Key(Id(), SDLK_BACKSPACE, false);
    TestSdl::Key(Id(), SDLK_LALT, false);
    EXPECT_EQ(Frame(), (Events{"KEYBOARD/BACKSPACE pressed", "KEYBOARD 8", "KEYBOARD/BACKSPACE released",
                               "KEYBOARD/ALT released"}));
}

TEST_F(InputFramesGlTest, LosingActivationReleasesEverythingAndSilencesKeysButNotThePointer)
{
    TestSdl::Key(Id(), SDLK_RIGHT, true);
    TestSdl::Key(Id(), SDLK_LCTRL, true);
    TestSdl::Button(Id(), SDL_BUTTON_LEFT, true, 10, 10);
    Frame();
    const InputDevice& keyboard = System().GetDevice("KEYBOARD", 0);
    const InputDevice& mouse = System().GetDevice("MOUSE", 0);
    ASSERT_TRUE(keyboard.IsButtonDown("RIGHT_ARROW"));

    TestSdl::WindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_LOST);
    // The held keys and the button are let go without any released event, so code that only counts
    // presses and releases would still think them down. The state has to be asked for, as the
    // checks below do.
    EXPECT_EQ(Frame(), Events{});
    EXPECT_FALSE(System().IsActive());
    EXPECT_FALSE(keyboard.IsButtonDown("RIGHT_ARROW"));
    EXPECT_FALSE(keyboard.IsButtonDown("CONTROL"));
    EXPECT_FALSE(mouse.IsButtonDown("LEFT_BUTTON"));

    // While inactive keys change state silently; the pointer still reports its moves.
    TestSdl::Key(Id(), SDLK_SPACE, true);
    TestSdl::Motion(Id(), 20, 30);
    const Events inactive = Frame(true);
    EXPECT_TRUE(keyboard.IsButtonDown("SPACE"));
    // The space bar changed state above but left no event, and the pointer's moves reach only the
    // mouse: no virtual axis event follows while the system is inactive.
    EXPECT_EQ(inactive, (Events{"MOUSE/X moved 20.0", "MOUSE/Y moved 30.0"}));

    TestSdl::WindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_GAINED);
    // Focus comes back earlier in the same frame, so this release is reported although its press
    // never was.
    TestSdl::Key(Id(), SDLK_SPACE, false);
    EXPECT_EQ(Frame(), (Events{"KEYBOARD/SPACE released"}));
    EXPECT_TRUE(System().IsActive());
}

TEST_F(InputFramesGlTest, AControllerDrivesTheJoystickButtonsAxesAndBindings)
{
    auto& joystick = static_cast<Win32::Joystick&>(System().GetDevice("JOYSTICK", 0));
    EXPECT_FALSE(joystick.IsEnabled()); // the joystick type is never enabled, yet it is updated
    // A real controller may be plugged into the machine running the test, so the rest values are
    // checked only when none is connected.
    if (!joystick.IsConnected()) {
        // Without a controller every axis rests at 0.5 and nothing is pressed.
        for (const char* axis : {"X", "Y", "Z", "U", "V", "RUDDER"})
            EXPECT_FLOAT_EQ(joystick.GetAxis(axis).value, 0.5f) << axis;
    }
    const SDL_JoystickID instance = TestSdl::AttachVirtualController();
    if (instance < 0)
        GTEST_SKIP() << "no virtual controllers on this host";
    // The joystick notices the new controller during an update, so a frame has to pass before it
    // counts as connected.
    Frame();
    ASSERT_TRUE(joystick.IsConnected());

    TestSdl::ControllerButton(instance, SDL_CONTROLLER_BUTTON_A, true);
    TestSdl::ControllerButton(instance, SDL_CONTROLLER_BUTTON_START, true);
    TestSdl::ControllerAxis(instance, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    TestSdl::ControllerAxis(instance, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // Full right on the stick takes X to 1, while the fully pulled right trigger takes Z to 0.
    // Button events come before axis events, whatever was pushed.
    EXPECT_EQ(Frame(true), (Events{"JOYSTICK/BUTTON1 pressed", "JOYSTICK/START pressed", "JOYSTICK/X moved 1.00",
                                   "JOYSTICK/Z moved 0.00", "VIRTUAL/BUTTON_A pressed"}));
    EXPECT_TRUE(joystick.IsButtonDown("BUTTON1"));
    EXPECT_TRUE(System().GetVirtualDevice(0).IsButtonDown("BUTTON_A")); // follows the joystick
    EXPECT_FLOAT_EQ(joystick.GetAxis("X").value, 1.0f);
    // The signed range is shifted and scaled to 0..1: a centred stick gives (0 + 32768) / 65535,
    // just above 0.5, and 32767 gives exactly 1. The small excess is too large for the float
    // comparison to accept 0.5 here.
    EXPECT_FLOAT_EQ(joystick.GetAxis("Y").value, 32768.0f / 65535.0f);
    EXPECT_FLOAT_EQ(joystick.GetAxis("V").value, 0.5f); // no such axis

    TestSdl::ControllerButton(instance, SDL_CONTROLLER_BUTTON_A, false);
    TestSdl::ControllerButton(instance, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    TestSdl::ControllerButton(instance, SDL_CONTROLLER_BUTTON_Y, true);
    EXPECT_EQ(Frame(), (Events{"JOYSTICK/BUTTON1 released", "JOYSTICK/BUTTON4 pressed", "JOYSTICK/LEFT pressed",
                               "VIRTUAL/BUTTON_A released"}));

    // Unplugged while buttons are held: every one of them is released.
    SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    // START went down a frame before the other two but is released last, so the order does not
    // follow that of the presses.
    EXPECT_EQ(Frame(), (Events{"JOYSTICK/BUTTON4 released", "JOYSTICK/LEFT released", "JOYSTICK/START released"}));
    EXPECT_FALSE(joystick.IsConnected());
    // Disconnected axes go back to exactly 0.5, not to the last value read or to the slightly
    // higher centre of a connected stick.
    EXPECT_FLOAT_EQ(joystick.GetAxis("X").value, 0.5f);
}

TEST_F(InputFramesGlTest, VirtualDevicesIgnoreOtherIndicesAndStayQuietWhileDisabled)
{
    // Exactly one virtual device is enabled: the one whose pointer exists.
    EXPECT_TRUE(System().GetVirtualDevice(0).IsEnabled());
    EXPECT_FALSE(System().GetVirtualDevice(1).IsEnabled());
    EXPECT_EQ(System().GetConnectedVirtualDeviceCount(), 1);

    // Virtual devices bind by their own index; a device of index 1 never reaches index 0. The
    // input system keeps its devices for the process, so the pad stays: it is connected and
    // presses its first button in every frame of this test only, and lets go of it once the test
    // is over.
    static bool pressing = false;
    // A class inside a function cannot use its automatic variables, which is one reason the flag
    // is static. The other is that the device stays registered and goes on reading the flag after
    // the test has returned.
    class SecondPad : public InputDevice {
    public:
        SecondPad() : InputDevice("JOYSTICK", 1)
        {
            for (const char* button : {"BUTTON1", "BUTTON2", "BUTTON3", "BUTTON4", "LEFT", "RIGHT", "BACK", "START"})
                AddButton(button);
        }
        bool IsConnected() const override { return pressing; }
        void Update(bool) override
        {
            ClearEvents();
            // While the flag is set, every frame queues another press. Once it is cleared the
            // button is still down for one update, which queues a single release and clears the
            // state; after that the pad is silent.
            if (pressing || IsButtonDown("BUTTON1")) {
                SetButtonState("BUTTON1", pressing);
                QueueEvent(InputEvent(pressing ? ButtonPressed : ButtonReleased, "JOYSTICK", 1, "BUTTON1"));
            }
        }
    };
    // A destructor clears the flag, so it also happens when a failed ASSERT returns from the test
    // early.
    struct Pressing {
        Pressing() { pressing = true; }
        ~Pressing() { pressing = false; }
    } whileThisTestRuns;
    // The pad from an earlier run of this test in the same process is still registered, and adding
    // a second device of the same type and index ends the process.
    if (!System().FindDevice("JOYSTICK", 1))
        System().AddDevice(new SecondPad);
    const Events events = Frame();
    EXPECT_EQ(events, (Events{"JOYSTICK1/BUTTON1 pressed"})); // no virtual event: index 1 is disabled
    EXPECT_FALSE(System().GetVirtualDevice(1).IsButtonDown("BUTTON_A"));
    EXPECT_FALSE(System().GetVirtualDevice(0).IsButtonDown("BUTTON_A"));
    EXPECT_EQ(GetVirtualInputDevice(1), &System().GetVirtualDevice(1));
    InputEvent v(ButtonPressed, "VIRTUAL", 1, "OK");
    EXPECT_EQ(v.GetVirtualDevice(), &System().GetVirtualDevice(1));

    // Binding an action to a key makes the key's events come out under the action's name. The
    // bindings go again when the test ends.
    VirtualInputDevice& pointer = System().GetVirtualDevice(0);
    // Bindings left over from elsewhere would change both the events and which binding decides a
    // button's state, so the test stops here if the count is off.
    ASSERT_EQ(pointer.GetBindings().size(), 7u) << "only the default bindings";
    // Binds in the constructor and unbinds in the destructor, so the shared virtual device gets
    // its default bindings back however the test ends. Unbinding must succeed for each pair, which
    // shows that they were really bound.
    struct KeyBindings {
        explicit KeyBindings(VirtualInputDevice& device) : device(device)
        {
            for (auto [action, key] : keys)
                device.Bind(action, "KEYBOARD", key);
        }
        ~KeyBindings()
        {
            for (auto [action, key] : keys)
                EXPECT_TRUE(device.Unbind(action, "KEYBOARD", key)) << action;
        }
        VirtualInputDevice& device;
        // The order counts: the binding made last decides a button's state. With TAB after
        // RIGHT_ARROW, "NEXT" would read as up below although the arrow key is held.
        const std::pair<const char*, const char*> keys[3] = {{"OK", "RETURN"}, {"NEXT", "TAB"}, {"NEXT", "RIGHT_ARROW"}};
    } bindings(pointer);
    TestSdl::Key(Id(), SDLK_RETURN, true);
    TestSdl::Key(Id(), SDLK_RIGHT, true);
    EXPECT_EQ(Frame(), (Events{"KEYBOARD/RETURN pressed", "KEYBOARD 13", "KEYBOARD/RIGHT_ARROW pressed",
                               "JOYSTICK1/BUTTON1 pressed", "VIRTUAL/OK pressed", "VIRTUAL/NEXT pressed"}));
    EXPECT_TRUE(pointer.IsButtonDown("OK"));
    EXPECT_TRUE(pointer.IsButtonDown("NEXT")); // the last binding of "NEXT" is the right arrow
    TestSdl::Key(Id(), SDLK_RETURN, false);
    TestSdl::Key(Id(), SDLK_RIGHT, false);
    // Cleared before the frame, so the pad's one release is expected in this list; the empty frame
    // after it shows that the release is not repeated.
    pressing = false;
    EXPECT_EQ(Frame(), (Events{"KEYBOARD/RETURN released", "KEYBOARD/RIGHT_ARROW released", "JOYSTICK1/BUTTON1 released",
                               "VIRTUAL/OK released", "VIRTUAL/NEXT released"}));
    EXPECT_EQ(Frame(), Events{});
}

TEST_F(InputFramesGlTest, TheSystemStartsWithItsDevicesAndRecreatesMissingOnes)
{
    EXPECT_TRUE(System().HasDevice("MOUSE"));
    EXPECT_TRUE(System().HasDevice("KEYBOARD"));
    EXPECT_TRUE(System().HasDevice("JOYSTICK"));
    EXPECT_FALSE(System().HasDevice("FINGER"));
    EXPECT_TRUE(System().IsDeviceTypeEnabled("KEYBOARD"));
    // Being registered and being enabled are separate: the joystick exists above although its type
    // is not enabled.
    EXPECT_FALSE(System().IsDeviceTypeEnabled("JOYSTICK"));
    EXPECT_FALSE(System().GetDevicesChanged()); // cleared by the update
}

TEST(Win32Keyboard, KeyNameTable)
{
    // The codes sit largely at the ends of runs and just past them, such as 0x30 and 0x39 for the
    // digits with 0x3A after them. The last one, 0x141, must give the same name as its low byte,
    // 0x41.
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {0x08, "BACKSPACE"}, {0x0D, "RETURN"}, {0x14, "CAPITAL"}, {0x21, "PAGE_UP"}, {0x28, "DOWN_ARROW"},
        {0x2C, ","}, {0x2E, "DELETE"}, {0x30, "0"}, {0x39, "9"}, {0x3A, ""}, {0x3B, ";"}, {0x3D, "="},
        {0x41, "A"}, {0x5A, "Z"}, {0x60, "NUMPAD_0"}, {0x6C, ""}, {0x6E, "NUMPAD_DECIMAL"}, {0x70, "F1"},
        {0x7B, "F12"}, {0x7C, ""}, {0x91, "SCROLL_LOCK"}, {0xBA, ""}, {0xBB, "PLUS"}, {0xBC, "COMMA"},
        {0xBF, "/"}, {0xC0, "`"}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, ""}, {0x141, "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32::Keyboard::KeyName(c.code), c.name) << std::hex << c.code;
    Win32::Keyboard keyboard;
    // Pins the number of named keys, so adding or removing a name means changing this number too.
    EXPECT_EQ(keyboard.GetComponents().size(), 97u);
}

// Each statement runs in a child process that must exit with code 1 and print the message, so the
// parent's input system stays unchanged. GoogleTest runs suites whose names end in DeathTest ahead
// of the others, so nothing here may rely on the window made by the fixture above.
TEST(InputSystemDeathTest, MisuseIsFatal)
{
    // A default keyboard has the type and index of the one the system starts with, which makes it
    // a duplicate.
    EXPECT_EXIT(InputSystem::Instance().AddDevice(new Win32::Keyboard), ::testing::ExitedWithCode(1),
                "Qel::InputSystem.AddDevice\\(\\): physical device of this type and with this index is already registered");
    // The key is a valid one; it is the action "JUMP" that the virtual device does not have.
    EXPECT_EXIT(InputSystem::Instance().GetVirtualDevice(0).Bind("JUMP", "KEYBOARD", "SPACE"), ::testing::ExitedWithCode(1),
                "Qel::VirtualInputDevice.Bind\\(\\): unrecognized input component type");
    EXPECT_EXIT(VirtualInputDevice(InputSystem::Instance().GetVirtualDevice(0).GetIndex(), nullptr),
                ::testing::ExitedWithCode(1), "Assertion failed");
    EXPECT_EXIT(InputSystem::Instance().GetVirtualDevice(4), ::testing::ExitedWithCode(1), "Assertion failed");
}
