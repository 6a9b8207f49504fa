/*
 * Stores an event's payload in one 32-bit slot and answers questions about its type, device and
 * component. What the slot means depends on the type, so the reader has to know the type before
 * taking a value out. The virtual queries are the plain ones with the device type fixed. No query
 * looks at deviceIndex, so a caller that tells devices of one type apart must compare it itself.
 */
#include "QelEngine/Common/InputEvent.h"

#include "QelEngine/Common/InputSystem.h"

#include <bit>

namespace Qel {

namespace {
constexpr std::string_view kVirtual = "VIRTUAL";
}

InputEvent::InputEvent(int32_t type, std::string deviceType, int32_t deviceIndex, std::string component)
    : type(type), deviceType(std::move(deviceType)), deviceIndex(deviceIndex), component(std::move(component))
{
    // This is the integer 1, not the bits of 1.0f, so GetValue does not return 1 for a press.
    if (type == ButtonPressed)
        value = 1;
}

void InputEvent::SetValue(float v)
{
    // The bits are kept, not converted: 1.0f is stored as 0x3F800000.
    value = std::bit_cast<uint32_t>(v);
}

float InputEvent::GetValue() const
{
    return std::bit_cast<float>(value);
}

void InputEvent::SetCharacter(uint16_t code)
{
    // The upper half survives: 0x12340041 with code 0x42 becomes 0x12340042.
    value = (value & 0xFFFF0000u) | code;
}

uint16_t InputEvent::GetCharacter() const
{
    return type == Character ? static_cast<uint16_t>(value & 0xFFFFu) : 0;
}

bool InputEvent::IsCharacter(std::string_view device) const
{
    return type == Character && deviceType == device;
}

bool InputEvent::IsButtonPressed(std::string_view device, std::string_view button) const
{
    return type == ButtonPressed && deviceType == device && component == button;
}

bool InputEvent::IsButtonReleased(std::string_view device, std::string_view button) const
{
    return type == ButtonReleased && deviceType == device && component == button;
}

bool InputEvent::IsButtonPressedOrRepeated(std::string_view device, std::string_view button) const
{
    return (type == ButtonPressed || type == ButtonRepeated) && deviceType == device && component == button;
}

bool InputEvent::IsAxisMoved(std::string_view device, std::string_view axis1, std::string_view axis2) const
{
    // Either axis is enough; pass one name twice to ask about a single axis.
    return type == AxisMoved && deviceType == device && (component == axis1 || component == axis2);
}

bool InputEvent::IsVirtualButtonPressed(std::string_view action) const
{
    return IsButtonPressed(kVirtual, action);
}

bool InputEvent::IsVirtualButtonReleased(std::string_view action) const
{
    return IsButtonReleased(kVirtual, action);
}

bool InputEvent::IsVirtualButtonPressedOrRepeated(std::string_view action) const
{
    return IsButtonPressedOrRepeated(kVirtual, action);
}

bool InputEvent::IsVirtualAxisMoved(std::string_view axis1, std::string_view axis2) const
{
    return IsAxisMoved(kVirtual, axis1, axis2);
}

VirtualInputDevice* InputEvent::GetVirtualDevice() const
{
    // The type is checked first because GetVirtualDevice asserts an index from 0 to 3, which a
    // physical device's index need not meet.
    if (deviceType != kVirtual)
        return nullptr;
    return &InputSystem::Instance().GetVirtualDevice(deviceIndex);
}

} // namespace Qel
