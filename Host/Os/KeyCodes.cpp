/*
 * Translates SDL key codes into Windows virtual-key codes, and a few virtual keys into the control
 * characters they type. Runs of consecutive codes are converted by arithmetic and the remaining
 * keys by a search of a table; 0 means no counterpart in both functions.
 */
#include "Host/Os/KeyCodes.h"

#include <SDL2/SDL_keycode.h>

namespace Host::Os {

namespace {

// Several SDL keys may share one vk, as both Shift keys share 0x10, so the table cannot be
// reversed without losing the side.
struct KeyPair {
    SDL_Keycode sdl;
    int vk;
};

// Keys outside the ranges handled by arithmetic below.
constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_CLEAR, 0x0C}, {SDLK_RETURN, 0x0D}, {SDLK_RETURN2, 0x0D},
    {SDLK_LSHIFT, 0x10}, {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11}, {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12}, {SDLK_RALT, 0x12}, {SDLK_MODE, 0x12}, {SDLK_PAUSE, 0x13}, {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22}, {SDLK_END, 0x23}, {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26}, {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28},
    {SDLK_SELECT, 0x29}, {SDLK_EXECUTE, 0x2B}, {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E}, {SDLK_HELP, 0x2F},
    {SDLK_LGUI, 0x5B}, {SDLK_RGUI, 0x5C}, {SDLK_APPLICATION, 0x5D}, {SDLK_SLEEP, 0x5F},
    {SDLK_KP_0, 0x60}, {SDLK_KP_1, 0x61}, {SDLK_KP_2, 0x62}, {SDLK_KP_3, 0x63}, {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65}, {SDLK_KP_6, 0x66}, {SDLK_KP_7, 0x67}, {SDLK_KP_8, 0x68}, {SDLK_KP_9, 0x69},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_ENTER, 0x0D}, {SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DECIMAL, 0x6E}, {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_PLUS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE}, {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
    {SDLK_AUDIOMUTE, 0xAD}, {SDLK_VOLUMEDOWN, 0xAE}, {SDLK_VOLUMEUP, 0xAF},
    {SDLK_AUDIONEXT, 0xB0}, {SDLK_AUDIOPREV, 0xB1}, {SDLK_AUDIOSTOP, 0xB2}, {SDLK_AUDIOPLAY, 0xB3},
};

} // namespace

int VirtualKeyFromSdl(int sdlKeycode)
{
    // SDL names letter keys by their lower-case characters, virtual keys by the capitals: 'c' is
    // two after 'a' and gives 0x43.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return 0x41 + (sdlKeycode - SDLK_a);
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9)
        return 0x30 + (sdlKeycode - SDLK_0);
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12)
        return 0x70 + (sdlKeycode - SDLK_F1);
    // SDL numbers F13 to F24 apart from F1 to F12, while the virtual keys run on from 0x7B to
    // 0x7C, hence two ranges.
    if (sdlKeycode >= SDLK_F13 && sdlKeycode <= SDLK_F24)
        return 0x7C + (sdlKeycode - SDLK_F13);
    for (const KeyPair& k : kKeys) {
        if (k.sdl == sdlKeycode)
            return k.vk;
    }
    return 0;
}

// Takes a virtual key, not an SDL code, so an SDL key must go through VirtualKeyFromSdl first.
char16_t ControlCharacterOfKey(int virtualKey)
{
    switch (virtualKey) {
    case Vk::Back: return 0x08;
    case Vk::Tab: return 0x09;
    case Vk::Return: return 0x0D;
    case Vk::Escape: return 0x1B;
    default: return 0;
    }
}

} // namespace Host::Os
