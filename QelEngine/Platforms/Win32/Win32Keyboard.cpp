/*
 * Turns host key and character events into queued input events. One table, indexed by virtual-key
 * code, serves both sides: the constructor registers a button for each name in it, and
 * HandleMessage looks up the name of the key that moved. Events gather in m_pending until Update
 * passes them on.
 */
#include "QelEngine/Platforms/Win32/Win32Keyboard.h"

namespace Qel::Win32 {

const std::array<std::string, 256>& Keyboard::KeyNames()
{
    // Built once, on the first call, and kept until the program ends, so the references handed out
    // stay valid. Entries not filled in stay empty, which marks a key without a button.
    static const std::array<std::string, 256> names = [] {
        std::array<std::string, 256> n;
        n[0x08] = "BACKSPACE";
        n[0x09] = "TAB";
        n[0x0D] = "RETURN";
        n[0x10] = "SHIFT";
        n[0x11] = "CONTROL";
        n[0x12] = "ALT";
        n[0x13] = "PAUSE";
        n[0x14] = "CAPITAL";
        n[0x1B] = "ESCAPE";
        n[0x20] = "SPACE";
        const char* nav[] = {"PAGE_UP", "PAGE_DOWN", "END", "HOME", "LEFT_ARROW", "UP_ARROW", "RIGHT_ARROW", "DOWN_ARROW"};
        // The codes run on from 0x21 in the order of the list: i = 4 gives 0x25, LEFT_ARROW.
        for (int i = 0; i < 8; ++i)
            n[0x21 + i] = nav[i];
        n[0x2C] = ",";
        n[0x2D] = "INSERT";
        n[0x2E] = "DELETE";
        for (int i = 0; i < 10; ++i)
            n[0x30 + i] = std::string(1, char('0' + i));
        n[0x3B] = ";";
        n[0x3D] = "=";
        for (int i = 0; i < 26; ++i)
            n[0x41 + i] = std::string(1, char('A' + i));
        for (int i = 0; i < 10; ++i)
            n[0x60 + i] = "NUMPAD_" + std::to_string(i);
        n[0x6A] = "NUMPAD_MULTIPLY";
        n[0x6B] = "NUMPAD_ADD";
        n[0x6D] = "NUMPAD_SUBTRACT";
        n[0x6E] = "NUMPAD_DECIMAL";
        n[0x6F] = "NUMPAD_DIVIDE";
        for (int i = 0; i < 12; ++i)
            n[0x70 + i] = "F" + std::to_string(i + 1);
        n[0x90] = "NUM_LOCK";
        n[0x91] = "SCROLL_LOCK";
        n[0xBB] = "PLUS";
        n[0xBC] = "COMMA";
        n[0xBD] = "MINUS";
        n[0xBE] = "PERIOD";
        n[0xBF] = "/";
        n[0xC0] = "`";
        n[0xDB] = "[";
        n[0xDC] = "\\";
        n[0xDD] = "]";
        return n;
    }();
    return names;
}

const std::string& Keyboard::KeyName(int virtualKey)
{
    // The mask keeps the index within the 256 entries whatever the code: 0x141 becomes 0x41, "A".
    return KeyNames()[virtualKey & 0xFF];
}

Keyboard::Keyboard() : InputDevice("KEYBOARD", 0)
{
    for (const std::string& name : KeyNames()) {
        if (!name.empty())
            AddButton(name);
    }
}

bool Keyboard::HandleMessage(const Host::Os::Event& event)
{
    using Host::Os::EventType;
    switch (event.type) {
    case EventType::KeyDown:
    case EventType::KeyUp: {
        const std::string& name = KeyName(event.key);
        // Only named keys have a button to set; others are left unconsumed.
        if (name.empty())
            return false;
        const bool down = event.type == EventType::KeyDown;
        SetButtonState(name, down);
        // The release is tested first, so the repeat flag counts only for a key going down.
        const int32_t type = !down ? ButtonReleased : event.repeat ? ButtonRepeated : ButtonPressed;
        InputEvent e(type, GetTypeName(), GetIndex(), name);
        // Key events carry no character; typed text comes from the Character events below, which
        // in turn name no button.
        e.SetCharacter(0);
        m_pending.push_back(e);
        return true;
    }
    case EventType::Character: {
        InputEvent e(Character, GetTypeName(), GetIndex(), "");
        e.SetCharacter(static_cast<uint16_t>(event.character));
        m_pending.push_back(e);
        return true;
    }
    default:
        return false;
    }
}

void Keyboard::Update(bool dispatch)
{
    TakePending(dispatch);
}

} // namespace Qel::Win32
