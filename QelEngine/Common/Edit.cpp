/*
 * Keeps a UTF-8 text that the keyboard edits at its end, and shows it through the skin. OnInput
 * and OnFocusedInput both receive events, but m_exclusiveMode lets only one of them reach
 * HandleKey, so a key that arrives both ways is handled once. HandleKey removes the last character
 * or passes a typed UTF-16 unit to AppendChar. Both work on a UTF-16 copy and store it through
 * SetText, which tells the parent scene.
 */
#include "QelEngine/Common/Edit.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Visual.h"

#include <algorithm>

namespace Qel {

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

void Edit::Register()
{
    AddAnimatableProperty<Edit, std::string>("Text", &Edit::GetText, &Edit::SetText);
    AddProperty<Edit, int>("MaxLength", &Edit::GetMaxLength, &Edit::SetMaxLength);
    AddProperty<Edit, bool>("ExclusiveMode", &Edit::GetExclusiveMode, &Edit::SetExclusiveMode);
    AddProperty<Edit, std::string>("CaretChar", &Edit::GetCaretChar, &Edit::SetCaretChar);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("String", "Text")
            .Property("Int", "MaxLength")
            .Property("Bool", "ExclusiveMode")
            .Property("String", "CaretChar")
            .Text();
    });
}

Edit::Edit()
{
    SetFocusable(true);
}

void Edit::SetText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The text is stored before the scene hears of it, so the handler reads the new value, and
    // nothing here touches the edit after the call.
    if (Scene* parent = GetParentScene())
        parent->OnEditCommitted(this);
}

std::string Edit::GetDisplayedText() const
{
    // The whole first character: a caret of several bytes must not be cut into a broken one.
    std::string displayed = m_text;
    if (!m_caretChar.empty()) {
        const char* it = m_caretChar.data();
        Utf8Next(it, m_caretChar.data() + m_caretChar.size());
        displayed.append(m_caretChar.data(), it);
    }
    return displayed;
}

void Edit::AppendChar(uint16_t code)
{
    // Control characters (Escape, Return, Tab, Backspace...) are no text.
    if (code < 0x20)
        return;
    const char16_t unit = char16_t(code);
    // A first half is held back without changing the text: U+1F600 arrives as 0xD83D, then 0xDE00,
    // and only the second call appends.
    if (IsHighSurrogate(unit)) {
        m_pendingHighSurrogate = code;
        return;
    }
    WideString added;
    if (IsLowSurrogate(unit)) {
        if (m_pendingHighSurrogate == 0)
            return;
        added = {char16_t(m_pendingHighSurrogate), unit};
    } else {
        added = unit;
    }
    // Any other unit ends the wait, so a later second half cannot join a stale first one.
    m_pendingHighSurrogate = 0;

    const WideString proposed = Utf8ToUtf16(m_text) + added;
    // Counts UTF-16 units: with MaxLength 50 and 49 units held, a pair is refused whole.
    if (proposed.size() > size_t(std::max(m_maxLength, 0)))
        return;
    if (Scene* parent = GetParentScene()) {
        DeletionWatch watch(*this);
        const bool accepted = parent->OnEditCharTyped(this, proposed);
        // The scene's handler may delete this edit, so the watch is asked before any member is
        // used again.
        if (watch.IsDeleted() || !accepted)
            return;
    }
    SetText(Utf16ToUtf8(proposed));
}

void Edit::RemoveLastChar()
{
    WideString text = Utf8ToUtf16(m_text);
    if (text.empty())
        return;
    // A character of two units goes as a whole.
    const bool pair = text.size() >= 2 && IsLowSurrogate(text.back()) && IsHighSurrogate(text[text.size() - 2]);
    // An "a" followed by a pair is three units and shrinks to one.
    text.resize(text.size() - (pair ? 2 : 1));
    SetText(Utf16ToUtf8(text));
}

void Edit::HandleKey(const InputEvent& event)
{
    if (!GetSkin())
        return;
    if (event.IsButtonPressedOrRepeated("KEYBOARD", "BACKSPACE")) {
        RemoveLastChar();
        return;
    }
    if (int64_t(m_text.size()) < m_maxLength && event.IsCharacter("KEYBOARD"))
        AppendChar(event.GetCharacter());
}

void Edit::Update(int32_t timeMs)
{
    SetSkinText(GetDisplayedText());
    SkinnedControl::Update(timeMs);
}

void Edit::OnFocusedInput(const InputEvent& event)
{
    if (!m_exclusiveMode)
        HandleKey(event);
}

void Edit::OnInput(const InputEvent& event)
{
    if (m_exclusiveMode)
        HandleKey(event);
}

void Edit::OnFocus()
{
    if (Visual* skin = GetSkin())
        skin->PlayMarker("Focus");
}

void Edit::OnBlur()
{
    if (Visual* skin = GetSkin())
        skin->PlayMarker(IsEnabled() ? "Normal" : "Disable");
}

void Edit::RefreshSkin()
{
    // Focus wins over the disabled look.
    if (Visual* skin = GetSkinInstance())
        skin->PlayMarker(IsFocused() ? "Focus" : IsEnabled() ? "Normal" : "Disable");
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Edit);
