/*
 * Keeps a fixed table of open SDL game controllers and presents each as a classic joystick. The
 * Detail functions change the table as controllers are added, removed, pressed or moved, finding
 * the slot by SDL instance id and returning its joystick number, or -1. QueryJoystick copies a
 * slot's reading and passes it through MapController, so a query uses the stored values and does
 * not ask SDL. A controller has to be added before its changes have any effect.
 */
#include "Host/Os/Joystick.h"

#include "Host/Os/ControllerSlots.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace Host::Os {

// Button and axis numbers are cast straight between the two enumerations, so their order must stay
// equal to SDL's; these lines check points along both.
static_assert(int(ControllerButton::A) == SDL_CONTROLLER_BUTTON_A);
static_assert(int(ControllerButton::Start) == SDL_CONTROLLER_BUTTON_START);
static_assert(int(ControllerButton::RightShoulder) == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
static_assert(int(ControllerButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(int(ControllerAxis::LeftX) == SDL_CONTROLLER_AXIS_LEFTX);
static_assert(int(ControllerAxis::TriggerRight) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

namespace {

// A null controller marks the slot as free. The slot's index is the joystick number, which stays
// the same while the controller is connected.
struct Slot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    bool captured = false;
    ControllerReading reading;
};

Slot* Slots()
{
    static Slot slots[Detail::kJoystickSlots];
    return slots;
}

// Sets id to the slot's number, or to -1 on a miss. The controller test keeps free slots, whose
// instance is -1, from matching an id of -1.
Slot* FindInstance(int instanceId, int& id)
{
    for (id = 0; id < Detail::kJoystickSlots; ++id) {
        if (Slots()[id].controller && Slots()[id].instance == instanceId)
            return &Slots()[id];
    }
    id = -1;
    return nullptr;
}

bool Has(const ControllerReading& r, ControllerButton b)
{
    return (r.buttons >> int(b)) & 1u;
}

// Shifts the signed range to start at zero: -32768 becomes 0, the centre 32768, and 32767 becomes
// 65535.
JoystickAxis Stick(int value)
{
    return {true, value + 32768, 0, 65535};
}

} // namespace

JoystickState MapController(const ControllerReading& reading)
{
    JoystickState s;
    // The position in this list is the bit in the result, so Start moves from bit 6 to bit 7 and
    // RightShoulder from bit 10 to bit 5. Buttons not listed are dropped.
    const ControllerButton order[] = {ControllerButton::A, ControllerButton::B, ControllerButton::X,
                                      ControllerButton::Y, ControllerButton::LeftShoulder,
                                      ControllerButton::RightShoulder, ControllerButton::Back, ControllerButton::Start};
    for (int bit = 0; bit < 8; ++bit) {
        if (Has(reading, order[bit]))
            s.buttons |= 1u << bit;
    }
    const auto axis = [&](ControllerAxis a) { return int(reading.axes[int(a)]); };
    s.x = Stick(axis(ControllerAxis::LeftX));
    s.y = Stick(axis(ControllerAxis::LeftY));
    s.u = Stick(axis(ControllerAxis::RightX));
    s.r = Stick(axis(ControllerAxis::RightY));
    const int left = std::clamp(axis(ControllerAxis::TriggerLeft), 0, 32767);
    const int right = std::clamp(axis(ControllerAxis::TriggerRight), 0, 32767);
    // Both triggers share one axis: left fully pressed gives 65535, right alone gives 1, and both
    // together cancel out to 32768.
    s.z = {true, std::clamp(32768 + left - right, 0, 65535), 0, 65535};
    return s;
}

int JoystickSlotCount()
{
    return Detail::kJoystickSlots;
}

bool QueryJoystick(int id, JoystickState& state)
{
    ControllerReading reading;
    if (!Detail::ControllerReadingOf(id, reading))
        return false;
    state = MapController(reading);
    return true;
}

// Works on a free slot too, so a number can be captured before a controller takes it.
void CaptureJoystick(int id, bool capture)
{
    if (id >= 0 && id < Detail::kJoystickSlots)
        Slots()[id].captured = capture;
}

namespace Detail {

int ControllerAdded(int deviceIndex)
{
    // The device index serves only to open the controller; later events are matched by instance
    // id.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    int id = -1;
    if (instance >= 0 && FindInstance(instance, id))
        return id; // already open (the pump reports controllers present at start once more)
    Slot* slots = Slots();
    // The lowest free number is taken, so a number freed by a removal is used again.
    for (id = 0; id < kJoystickSlots; ++id) {
        if (!slots[id].controller)
            break;
    }
    if (id == kJoystickSlots)
        return -1;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return -1;
    Slot& slot = slots[id];
    slot.controller = controller;
    slot.instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    slot.reading = {};
    // Starts from the current state, so a button already held down is known without a change
    // event.
    for (int b = 0; b < int(ControllerButton::Count); ++b) {
        if (SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b)))
            slot.reading.buttons |= 1u << b;
    }
    for (int a = 0; a < int(ControllerAxis::Count); ++a)
        slot.reading.axes[a] = SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(a));
    return id;
}

int ControllerRemoved(int instanceId)
{
    int id = -1;
    Slot* slot = FindInstance(instanceId, id);
    if (!slot)
        return -1;
    SDL_GameControllerClose(slot->controller);
    const bool captured = slot->captured;
    *slot = Slot{};
    slot->captured = captured; // the capture belongs to the number, as it does for the device that asked
    return id;
}

int ControllerButtonChanged(int instanceId, int button, bool down)
{
    int id = -1;
    Slot* slot = FindInstance(instanceId, id);
    // The range check also keeps the shift below within the word.
    if (!slot || button < 0 || button >= int(ControllerButton::Count))
        return -1;
    if (down)
        slot->reading.buttons |= 1u << button;
    else
        slot->reading.buttons &= ~(1u << button);
    return id;
}

int ControllerAxisMoved(int instanceId, int axis, int value)
{
    int id = -1;
    Slot* slot = FindInstance(instanceId, id);
    if (!slot || axis < 0 || axis >= int(ControllerAxis::Count))
        return -1;
    // Clamped before narrowing: 40000 becomes 32767 instead of wrapping to -25536.
    slot->reading.axes[axis] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    return id;
}

int ControllerSlotOf(int instanceId)
{
    int id = -1;
    // The returned slot is not needed, as id is already -1 on a miss.
    FindInstance(instanceId, id);
    return id;
}

bool IsJoystickCaptured(int id)
{
    return id >= 0 && id < kJoystickSlots && Slots()[id].captured;
}

bool ControllerReadingOf(int id, ControllerReading& reading)
{
    if (id < 0 || id >= kJoystickSlots || !Slots()[id].controller)
        return false;
    reading = Slots()[id].reading;
    return true;
}

} // namespace Detail

} // namespace Host::Os
