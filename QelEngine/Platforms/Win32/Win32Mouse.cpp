/*
 * Turns host mouse events into queued button events and the pointer position into two axes.
 * HandleMessage fills m_pending as events arrive; Update passes those on first, then refreshes the
 * position and queues the axis events.
 */
#include "QelEngine/Platforms/Win32/Win32Mouse.h"

#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include "Host/Os/Window.h"

namespace Qel::Win32 {

Mouse::Mouse(const Qel::InputSystem* system) : InputDevice("MOUSE", 0), m_system(system)
{
    AddAxis("X", 0.0f, 0.0f, 0.0f);
    AddAxis("Y", 0.0f, 0.0f, 0.0f);
    AddButton("LEFT_BUTTON");
    AddButton("RIGHT_BUTTON");
    AddButton("WHEEL_UP");
    AddButton("WHEEL_DOWN");
    // Starts at the window's centre, 400, 300 for 800 by 600; without a window it stays at 0, 0.
    if (const GameRenderWindow* window = GameRenderWindowSubsystem::GetIfExists()) {
        m_cursorX = window->GetWidth() / 2;
        m_cursorY = window->GetHeight() / 2;
    }
}

void Mouse::Button(const char* name, bool down)
{
    // Unlike the joystick's Change, this queues an event even when the state is the same as
    // before.
    SetButtonState(name, down);
    m_pending.emplace_back(down ? ButtonPressed : ButtonReleased, GetTypeName(), GetIndex(), name);
}

bool Mouse::HandleMessage(const Host::Os::Event& event)
{
    using Host::Os::EventType;
    using Host::Os::MouseButton;
    switch (event.type) {
    case EventType::MouseDown:
    case EventType::MouseUp: {
        const bool down = event.type == EventType::MouseDown;
        if (event.button == MouseButton::Left)
            Button("LEFT_BUTTON", down);
        else if (event.button == MouseButton::Right)
            Button("RIGHT_BUTTON", down);
        else
            return false;
        return true;
    }
    case EventType::MouseWheel: {
        if (event.wheel == 0)
            return true; // no notch turned: nothing happened
        const char* name = event.wheel > 0 ? "WHEEL_UP" : "WHEEL_DOWN";
        // A wheel turn has no held state, so press and release are queued together and the stored
        // button state is left alone. One event gives one pair, however large its wheel value.
        m_pending.emplace_back(ButtonPressed, GetTypeName(), GetIndex(), name);
        m_pending.emplace_back(ButtonReleased, GetTypeName(), GetIndex(), name);
        return true;
    }
    default:
        return false;
    }
}

void Mouse::Update(bool dispatch)
{
    TakePending(dispatch);
    const GameRenderWindow* window = GameRenderWindowSubsystem::GetIfExists();
    // With more than one virtual device connected the host's pointer is not read, so a position
    // set through SetCursorPosition stays in force.
    if (window && window->GetHandle() && (!m_system || m_system->GetConnectedVirtualDeviceCount() <= 1))
        window->GetHandle()->PointerPosition(m_cursorX, m_cursorY);
    SetAxisValue("X", float(m_cursorX));
    SetAxisValue("Y", float(m_cursorY));
    if (window) {
        // Ranges end at the last pixel: a width of 800 gives 0 to 799.
        SetAxisRange("X", 0.0f, float(window->GetWidth() - 1));
        SetAxisRange("Y", 0.0f, float(window->GetHeight() - 1));
    }
    QueueAxisEvents();
}

} // namespace Qel::Win32
