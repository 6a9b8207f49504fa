#pragma once
// A one-line text entry fed from the keyboard: typed characters are appended up to MaxLength,
// "BACKSPACE" removes the last one. The skin's text presenter shows the text with CaretChar
// after it. An exclusive edit takes the keys whenever the navigator routes events to it, focused
// or not; otherwise only while it has the focus.

#include "QelEngine/Common/SkinnedControl.h"

#include <string>

namespace Qel {

class Edit : public AnimableClass<Edit, SkinnedControl> {
public:
    static constexpr std::string_view ClassName = "Qel::Edit";
    static void Register();

    Edit();

    const std::string& GetText() const { return m_text; }
    // Stores a text that differs byte for byte and tells the parent scene.
    void SetText(const std::string& text);
    int32_t GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int32_t length) { m_maxLength = length; }
    bool GetExclusiveMode() const { return m_exclusiveMode; }
    void SetExclusiveMode(bool exclusive) { m_exclusiveMode = exclusive; }
    const std::string& GetCaretChar() const { return m_caretChar; }
    void SetCaretChar(const std::string& caret) { m_caretChar = caret; }

    // The text as shown: Text followed by the first character of CaretChar.
    std::string GetDisplayedText() const;

    // Appends one UTF-16 unit typed on the keyboard, when the parent scene accepts the result
    // and it holds at most MaxLength units. Control characters (below 0x20) are refused. The
    // two halves of a surrogate pair arrive one by one and are appended together.
    void AppendChar(uint16_t code);
    // Removes the last character.
    void RemoveLastChar();
    // "BACKSPACE" and typed characters of the keyboard.
    void HandleKey(const InputEvent& event);

    void Update(int32_t timeMs) override;
    void OnFocusedInput(const InputEvent& event) override;
    void OnInput(const InputEvent& event) override;
    void OnFocus() override;
    void OnBlur() override;
    void RefreshSkin() override;

private:
    std::string m_text;
    int32_t m_maxLength = 50;
    bool m_exclusiveMode = true;
    std::string m_caretChar = "_";
    // The first half of a surrogate pair, waiting for its second.
    uint16_t m_pendingHighSurrogate = 0;
};

} // namespace Qel
