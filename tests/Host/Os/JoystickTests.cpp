/*
 * Checks the mapping of a controller reading onto joystick buttons and axes, first as a pure
 * function on hand-made readings, then through SDL with a virtual controller. In the second test
 * the controller is attached, learnt of through a polled event, queried, captured and detached.
 * SDL's instance id drives the simulated input, while the number from the JoystickAdded event
 * serves every query and capture.
 */
#include "Host/Os/Events.h"
#include "Host/Os/Joystick.h"
#include "Host/Os/Window.h"

#include "Host/Os/SdlEvents.h"

#include <gtest/gtest.h>

using namespace Host::Os;

TEST(HostJoystickGlTest, ControllerMapsOntoTheJoystickButtonsAndAxes)
{
    ControllerReading r;
    // The enum value is the bit position in the reading; the joystick bit it maps to is a separate
    // matter, listed in the table below.
    const auto press = [&](ControllerButton b) { r.buttons |= 1u << int(b); };
    const auto axis = [&](ControllerAxis a, int v) { r.axes[int(a)] = static_cast<int16_t>(v); };

    JoystickState rest = MapController(r);
    EXPECT_EQ(rest.buttons, 0u);
    EXPECT_EQ(rest.x.raw, 32768);
    EXPECT_EQ(rest.z.raw, 32768);
    EXPECT_FALSE(rest.v.present);

    struct Case {
        ControllerButton button;
        uint32_t bit;
    } buttons[] = {
        {ControllerButton::A, 1u << 0}, {ControllerButton::B, 1u << 1}, {ControllerButton::X, 1u << 2},
        {ControllerButton::Y, 1u << 3}, {ControllerButton::LeftShoulder, 1u << 4},
        {ControllerButton::RightShoulder, 1u << 5}, {ControllerButton::Back, 1u << 6},
        {ControllerButton::Start, 1u << 7}, {ControllerButton::Guide, 0}, {ControllerButton::DpadUp, 0},
    };
    // Guide and DpadUp expect 0: they set no joystick button. The reading is reset each time so
    // that one press is tested alone.
    for (const Case& c : buttons) {
        r = {};
        press(c.button);
        EXPECT_EQ(MapController(r).buttons, c.bit) << int(c.button);
    }

    r = {};
    axis(ControllerAxis::LeftX, -32768);
    axis(ControllerAxis::LeftY, 32767);
    axis(ControllerAxis::RightX, 100);
    axis(ControllerAxis::RightY, -100);
    axis(ControllerAxis::TriggerLeft, 32767);
    const JoystickState s = MapController(r);
    // Signed values shift up by 32768: -32768 gives 0, 100 gives 32868 and -100 gives 32668.
    EXPECT_EQ(s.x.raw, 0);
    EXPECT_EQ(s.y.raw, 65535);
    EXPECT_EQ(s.u.raw, 32868);
    EXPECT_EQ(s.r.raw, 32668);
    EXPECT_EQ(s.z.raw, 65535);
    EXPECT_EQ(s.x.maximum, 65535);
    // Both triggers share z, pulling opposite ways from the centre: left alone gives 32768 + 32767
    // = 65535, right alone 32768 - 32767 = 1. The left one is let go first so that only the right
    // counts.
    axis(ControllerAxis::TriggerLeft, 0);
    axis(ControllerAxis::TriggerRight, 32767);
    EXPECT_EQ(MapController(r).z.raw, 1);
}

TEST(HostJoystickGlTest, AConnectedControllerIsNumberedQueriedAndReportsCapturedButtons)
{
    std::unique_ptr<Window> window = Window::Create({"pad", {0, 0, 64, 64}, true, false});
    ASSERT_TRUE(window);
    DiscardEvents();
    const SDL_JoystickID instance = TestSdl::AttachVirtualController();
    if (instance < 0)
        GTEST_SKIP() << "no virtual controllers on this host: " << SDL_GetError();

    int number = -1;
    Event e;
    // Should several controllers be announced, the last one's number stands.
    while (Poll(e)) {
        if (e.type == EventType::JoystickAdded)
            number = e.joystick;
    }
    ASSERT_GE(number, 0);
    JoystickState state;
    ASSERT_TRUE(QueryJoystick(number, state));
    EXPECT_EQ(state.buttons, 0u);

    CaptureJoystick(number, true);
    TestSdl::ControllerButton(instance, SDL_CONTROLLER_BUTTON_B, true);
    TestSdl::ControllerButton(instance, SDL_CONTROLLER_BUTTON_START, true); // not reported: not one of 0..3
    TestSdl::ControllerAxis(instance, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    std::vector<uint32_t> reported;
    while (Poll(e)) {
        if (e.type == EventType::JoystickButtons) {
            EXPECT_EQ(e.joystick, number);
            reported.push_back(e.buttons);
        }
    }
    EXPECT_EQ(reported, (std::vector<uint32_t>{0x2u}));
    ASSERT_TRUE(QueryJoystick(number, state));
    // The query shows both held buttons, B as 0x02 and Start as 0x80, although only B was reported
    // as an event.
    EXPECT_EQ(state.buttons, 0x82u);
    EXPECT_EQ(state.x.raw, 65535);
    CaptureJoystick(number, false);

    // SDL detaches by device index, not by instance id; the virtual controller is taken to be the
    // last in the list.
    SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    bool removed = false;
    while (Poll(e))
        removed |= e.type == EventType::JoystickRemoved && e.joystick == number;
    EXPECT_TRUE(removed);
    EXPECT_FALSE(QueryJoystick(number, state));
    EXPECT_FALSE(QueryJoystick(-1, state));
}
