/*
 * The event helpers fill in the fields for one kind of input and hand the event to Push, which
 * queues it for the code that reads SDL's events. They post reports only: SDL's own record of held
 * keys and mouse position does not follow them. A test for controllers first calls
 * AttachVirtualController and passes the id it returns on to ControllerButton and ControllerAxis.
 */
#pragma once
// Builds synthetic host events and pushes them into the queue, as a user's keyboard, mouse and
// window manager would.

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>

namespace TestSdl {

inline void Push(SDL_Event e)
{
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

inline void Key(uint32_t window, SDL_Keycode sym, bool down, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    // The scancode follows the current keyboard layout. Held modifiers are not added: a pushed
    // Shift does not mark the keys after it.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    Push(e);
}

inline void Text(uint32_t window, const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window;
    // At most 31 of the field's 32 bytes are copied, so longer text is cut, possibly inside a
    // UTF-8 character.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    Push(e);
}

inline void Motion(uint32_t window, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
}

// clicks is passed on as given: two quick presses still say 1 each, so a double click needs clicks
// = 2.
inline void Button(uint32_t window, uint8_t button, bool down, int x, int y, uint8_t clicks = 1)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    Push(e);
}

inline void Wheel(uint32_t window, int x, int y, bool flipped = false)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.preciseX = float(x);
    e.wheel.preciseY = float(y);
    // Only the direction changes, not the signs: y = 1 flipped arrives as 1, and the reader must
    // negate it.
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Push(e);
}

// What data1 and data2 hold depends on id: width and height for SDL_WINDOWEVENT_RESIZED, for
// example. The window itself is not changed.
inline void WindowEvent(uint32_t window, SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = static_cast<uint8_t>(id);
    e.window.data1 = data1;
    e.window.data2 = data2;
    Push(e);
}

inline void ControllerButton(SDL_JoystickID which, SDL_GameControllerButton button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<uint8_t>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
}

inline void ControllerAxis(SDL_JoystickID which, SDL_GameControllerAxis axis, int16_t value)
{
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = static_cast<uint8_t>(axis);
    e.caxis.value = value;
    Push(e);
}

// Attaches a virtual game controller; returns its instance id, or -1.
inline SDL_JoystickID AttachVirtualController()
{
    SDL_VirtualJoystickDesc desc;
    // Zeroing leaves the optional callbacks null, which SDL takes as not provided.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // A device index shifts as devices come and go, while events carry the instance id, so the
    // index is converted here.
    return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

} // namespace TestSdl
