/*
 * Turns a polled game controller into axis values and button events. The constructor registers the
 * names and picks a slot, Update polls that slot, and both Update and HandleMessage send button
 * states through Change, which fills m_pending. For slots 0 and 1 the numbered buttons come from
 * host events, for other slots from the poll.
 */
#include "QelEngine/Platforms/Win32/Win32Joystick.h"

#include "Host/Os/Joystick.h"

namespace Qel::Win32 {

namespace {
const char* const kAxes[] = {"X", "Y", "Z", "U", "V", "RUDDER"};
const char* const kNumbered[] = {"BUTTON1", "BUTTON2", "BUTTON3", "BUTTON4"};
const char* const kNamed[] = {"LEFT", "RIGHT", "BACK", "START"};
} // namespace

Joystick::Joystick() : InputDevice("JOYSTICK", 0)
{
    for (const char* axis : kAxes)
        AddAxis(axis, 0.0f, 0.0f, 0.0f);
    for (const char* b : kNumbered)
        AddButton(b);
    for (const char* b : kNamed)
        AddButton(b);
    const int count = Host::Os::JoystickSlotCount();
    Host::Os::JoystickState state;
    // The first slot that answers is kept; when none does the id stays 0, so Update goes on
    // polling slot 0.
    for (int id = 0; id < count; ++id) {
        if (Host::Os::QueryJoystick(id, state)) {
            m_joystickId = id;
            break;
        }
    }
}

void Joystick::Change(const char* name, bool down)
{
    // The name must be one the constructor registered, since the result is used without a null
    // test. An unchanged state queues nothing, so a button held over many polls gives one press.
    InputButton* button = FindButton(name);
    if (button->down == down)
        return;
    SetButtonState(name, down);
    m_pending.emplace_back(down ? ButtonPressed : ButtonReleased, GetTypeName(), GetIndex(), name);
}

void Joystick::Update(bool /*dispatch*/)
{
    Host::Os::JoystickState state;
    const bool connected = Host::Os::QueryJoystick(m_joystickId, state);
    if (connected != m_connected)
        Host::Os::CaptureJoystick(m_joystickId, connected);
    m_connected = connected;

    const uint32_t buttons = connected ? state.buttons : 0u;
    // Bits 4 to 7 are the named buttons: 0x20 means RIGHT. A lost controller reads as 0, which
    // releases them.
    for (int i = 0; i < 4; ++i)
        Change(kNamed[i], (buttons >> (4 + i)) & 1u);
    if (m_joystickId != 0 && m_joystickId != 1) {
        for (int i = 0; i < 4; ++i)
            Change(kNumbered[i], (buttons >> i) & 1u);
    }

    Host::Os::JoystickAxis none;
    const Host::Os::JoystickAxis* axes[6] = {&none, &none, &none, &none, &none, &none};
    if (connected) {
        const Host::Os::JoystickAxis* all[6] = {&state.x, &state.y, &state.z, &state.u, &state.v, &state.r};
        for (int i = 0; i < 6; ++i) {
            if (all[i]->present)
                axes[i] = all[i];
        }
    }
    for (int i = 0; i < 6; ++i) {
        const Host::Os::JoystickAxis& a = *axes[i];
        // An axis without a span reads as centred, which also avoids dividing by zero; raw 50 in 0
        // to 200 gives 0.25.
        const float v = a.minimum == a.maximum ? 0.5f : float(a.raw - a.minimum) / float(a.maximum - a.minimum);
        SetAxisValue(kAxes[i], v);
        SetAxisRange(kAxes[i], 0.0f, 1.0f);
    }

    TakePending(true);
    QueueAxisEvents();
}

bool Joystick::HandleMessage(const Host::Os::Event& event)
{
    if (event.type != Host::Os::EventType::JoystickButtons || (event.joystick != 0 && event.joystick != 1))
        return false;
    // An event of the other slot of the pair is consumed without effect.
    if (event.joystick != m_joystickId)
        return true;
    for (int i = 0; i < 4; ++i)
        Change(kNumbered[i], (event.buttons >> i) & 1u);
    return true;
}

} // namespace Qel::Win32
