#pragma once
// The mouse: pointer position axes in window pixels, two buttons and the wheel as buttons.

#include "QelEngine/Platforms/Win32/Win32InputDevice.h"

namespace Qel {
class InputSystem;
}

namespace Qel::Win32 {

class Mouse : public InputDevice {
public:
    explicit Mouse(const Qel::InputSystem* system);

    void Update(bool dispatch) override;
    bool HandleMessage(const Host::Os::Event& event) override;

    // The stored position in the render window's pixels.
    int GetCursorX() const { return m_cursorX; }
    int GetCursorY() const { return m_cursorY; }
    // Sets the stored position (used where several pointers share the system's one).
    void SetCursorPosition(int x, int y)
    {
        m_cursorX = x;
        m_cursorY = y;
    }

private:
    void Button(const char* name, bool down);

    const Qel::InputSystem* m_system;
    int m_cursorX = 0;
    int m_cursorY = 0;
};

} // namespace Qel::Win32
