#pragma once
// Translation of the host's key codes into the virtual-key numbering the engine names its keys by.

namespace Host::Os {

// Virtual-key numbers the layer itself refers to.
namespace Vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Alt = 0x12, Escape = 0x1B,
              Space = 0x20, A = 0x41, F1 = 0x70, F4 = 0x73;
}

// The virtual-key number (1..254) of an SDL key code, or 0 for a key without one. Letters and digits
// follow the keyboard layout (the key's symbol); both Shift, Control and Alt keys give the generic
// Shift, Control and Alt numbers.
int VirtualKeyFromSdl(int sdlKeycode);

// The character a key produces on its own on a press or repeat (Backspace, Tab, Return, Escape), as
// the text channel does not report these; 0 for any other key.
char16_t ControlCharacterOfKey(int virtualKey);

} // namespace Host::Os
