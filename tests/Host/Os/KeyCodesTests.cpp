/*
 * Checks, key by key, the translation of SDL key codes into Windows virtual-key numbers.
 */
#include "Host/Os/KeyCodes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

TEST(HostKeyCodes, TranslateIntoVirtualKeyNumbers)
{
    // Several SDL keys may share one number: left and right Shift both give 0x10, and Return and
    // keypad Enter both give 0x0D. Keypad digits stay apart from the top row, 0x60 against 0x30
    // for zero. Letters take their capital's code, so a (0x61) becomes 0x41. Keys without a
    // counterpart give 0.
    struct Case {
        SDL_Keycode sdl;
        int vk;
    } cases[] = {
        {SDLK_a, 0x41}, {SDLK_z, 0x5A}, {SDLK_0, 0x30}, {SDLK_9, 0x39}, {SDLK_F1, 0x70}, {SDLK_F12, 0x7B},
        {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D},
        {SDLK_LSHIFT, 0x10}, {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11}, {SDLK_RCTRL, 0x11},
        {SDLK_LALT, 0x12}, {SDLK_RALT, 0x12}, {SDLK_PAUSE, 0x13}, {SDLK_CAPSLOCK, 0x14},
        {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20}, {SDLK_PAGEUP, 0x21}, {SDLK_DOWN, 0x28},
        {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D}, {SDLK_DELETE, 0x2E},
        {SDLK_KP_0, 0x60}, {SDLK_KP_9, 0x69}, {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},
        {SDLK_KP_MINUS, 0x6D}, {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F},
        {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
        {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
        {SDLK_PERIOD, 0xBE}, {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0},
        {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD},
        {SDLK_UNKNOWN, 0}, {SDLK_BRIGHTNESSUP, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Host::Os::VirtualKeyFromSdl(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}
