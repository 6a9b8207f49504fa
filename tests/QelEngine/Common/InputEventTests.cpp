/*
 * Checks how input events answer queries about themselves and how a device turns changed state
 * into queued events. The event tests build events by hand and probe name matching and the value
 * slot. The device tests run a minimal subclass through adding components, setting states,
 * queueing axis events and clearing the queue; components must exist before their state is set.
 * Misuse ends the process with exit code 1, so those cases run as death tests.
 */
#include "QelEngine/Common/InputDevice.h"
#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

using namespace Qel;

TEST(InputEvent, QueriesMatchTypeDeviceAndComponentExactly)
{
    const InputEvent press(ButtonPressed, "MOUSE", 0, "LEFT_BUTTON");
    const InputEvent repeat(ButtonRepeated, "KEYBOARD", 0, "A");
    const InputEvent release(ButtonReleased, "VIRTUAL", 1, "OK");
    InputEvent axis(AxisMoved, "VIRTUAL", 0, "Y");
    axis.SetValue(0.25f);

    EXPECT_TRUE(press.IsButtonPressed("MOUSE", "LEFT_BUTTON"));
    // Names are compared byte by byte, so a difference in case is a mismatch.
    EXPECT_FALSE(press.IsButtonPressed("mouse", "LEFT_BUTTON"));
    EXPECT_FALSE(press.IsButtonReleased("MOUSE", "LEFT_BUTTON"));
    EXPECT_TRUE(press.IsButtonPressedOrRepeated("MOUSE", "LEFT_BUTTON"));
    EXPECT_FALSE(press.IsVirtualButtonPressed("LEFT_BUTTON"));
    EXPECT_TRUE(repeat.IsButtonPressedOrRepeated("KEYBOARD", "A"));
    EXPECT_FALSE(repeat.IsButtonPressed("KEYBOARD", "A"));
    // The event has device index 1 and still matches, because these queries take no index.
    EXPECT_TRUE(release.IsVirtualButtonReleased("OK"));
    EXPECT_FALSE(release.IsVirtualButtonPressedOrRepeated("OK"));
    // The axis queries accept either of two component names: "Y" matches here as the second and on
    // the next line as the first.
    EXPECT_TRUE(axis.IsVirtualAxisMoved("X", "Y"));
    EXPECT_TRUE(axis.IsAxisMoved("VIRTUAL", "Y", "Z"));
    EXPECT_FALSE(axis.IsAxisMoved("MOUSE", "X", "Y"));
    EXPECT_FLOAT_EQ(axis.GetValue(), 0.25f);
    EXPECT_EQ(press.GetVirtualDevice(), nullptr);
}

TEST(InputEvent, ValueSlotHoldsOneForPressesAndSixteenBitCharacters)
{
    const InputEvent none;
    EXPECT_EQ(none.type, 0);
    EXPECT_EQ(none.deviceIndex, 0);
    EXPECT_TRUE(none.deviceType.empty());

    const InputEvent press(ButtonPressed, "KEYBOARD", 0, "A");
    EXPECT_EQ(press.value, 1u);
    EXPECT_EQ(press.GetCharacter(), 0); // not a Character event

    InputEvent typed(Character, "KEYBOARD", 0, "");
    // The upper half is filled beforehand so that a full 32-bit write would show up as 0x000020AC.
    typed.value = 0xABCD0000u;
    typed.SetCharacter(0x20AC);
    EXPECT_EQ(typed.value, 0xABCD20ACu); // only the low half is written
    EXPECT_EQ(typed.GetCharacter(), 0x20AC);
    EXPECT_TRUE(typed.IsCharacter("KEYBOARD"));
    EXPECT_FALSE(typed.IsCharacter("VIRTUAL"));
}

namespace {

// Update does nothing, so state changes come only from the calls in a test. Type "TEST" and index
// 2 are what the queued events must carry.
class PlainDevice : public InputDevice {
public:
    PlainDevice() : InputDevice("TEST", 2) {}
    void Update(bool) override {}
};

} // namespace

TEST(InputDevice, ComponentsAreKeptInByteOrderAndAxesReportMovesOfAtLeastAThousandth)
{
    PlainDevice device;
    EXPECT_FALSE(device.IsEnabled());
    EXPECT_FALSE(device.IsActive());
    device.AddButton("b");
    device.AddAxis("Z", 0.0f, 0.0f, 1.0f);
    device.AddAxis("A", 0.5f, 0.0f, 1.0f);
    device.AddAxis("_", 0.0f, 0.0f, 1.0f);
    std::string order;
    for (const auto& [name, component] : device.GetComponents())
        order += name;
    // Added as b, Z, A, _ but listed by byte value: 0x41, 0x5A, 0x5F, 0x62. An order that ignores
    // case would put b before Z.
    EXPECT_EQ(order, "AZ_b");
    EXPECT_EQ(device.FindButton("A"), nullptr); // an axis, not a button
    EXPECT_EQ(device.FindComponent("missing"), nullptr);
    EXPECT_FLOAT_EQ(device.GetAxis("A").previousValue, 0.5f);

    device.SetAxisValue("Z", 0.001f);   // exactly a thousandth
    device.SetAxisValue("A", 0.5005f);  // less
    // A move downwards counts by its size, so this axis is queued as well.
    device.SetAxisValue("_", -1.0f);
    device.QueueAxisEvents();
    ASSERT_EQ(device.GetEvents().size(), 2u);
    EXPECT_EQ(device.GetEvents()[0].component, "Z");
    EXPECT_EQ(device.GetEvents()[0].deviceType, "TEST");
    EXPECT_EQ(device.GetEvents()[0].deviceIndex, 2);
    EXPECT_FLOAT_EQ(device.GetEvents()[0].GetValue(), 0.001f);
    EXPECT_EQ(device.GetEvents()[1].component, "_");

    device.SetButtonState("b", true);
    device.SetButtonState("b", true);
    EXPECT_TRUE(device.IsButtonDown("b"));
    EXPECT_TRUE(device.FindButton("b")->previouslyDown);
    device.ClearEvents();
    EXPECT_TRUE(device.GetEvents().empty());
}

TEST(InputDeviceDeathTest, MisuseIsFatal)
{
    // The block runs in a child process, so the exit does not end the test run. Buttons and axes
    // share one set of names.
    EXPECT_EXIT(
        {
            PlainDevice d;
            d.AddButton("X");
            d.AddAxis("X", 0, 0, 0);
        },
        ::testing::ExitedWithCode(1), "Device \"TEST\" already contains component \"X\"");
    EXPECT_EXIT(
        {
            PlainDevice d;
            d.AddButton("");
        },
        ::testing::ExitedWithCode(1), "Assertion failed");
    EXPECT_EXIT(
        {
            PlainDevice d;
            d.AddButton("B");
            d.SetAxisValue("B", 1.0f);
        },
        ::testing::ExitedWithCode(1), "Assertion failed");
    // Reading the state of a missing button is fatal, whereas FindComponent returns null for a
    // missing name.
    EXPECT_EXIT(
        {
            PlainDevice d;
            d.IsButtonDown("missing");
        },
        ::testing::ExitedWithCode(1), "Assertion failed");
}
