#pragma once
// The graphic that takes part in input: the focus navigator routes input events to the visible,
// non-transparent controls of the tree and moves the keyboard and pad focus among them. A control
// can be disabled, made transparent to input, or made modal.

#include "QelEngine/Common/Graphic.h"

namespace Qel {

class FocusNavigator;
class InputEvent;

class Control : public AnimableClass<Control, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::Control";
    static void Register();

    Control() = default;
    // The focus navigator forgets the control.
    ~Control() override;

    bool IsTransparent() const { return m_transparent; }
    // Drops the focus when the control has it, whether or not the value changes.
    void SetTransparent(bool transparent);
    bool IsEnabled() const { return m_enabled; }
    bool IsModal() const { return m_modal; }
    void SetModal(bool modal) { m_modal = modal; }
    bool IsDefaultFocus() const { return m_defaultFocus; }
    void SetDefaultFocus(bool defaultFocus) { m_defaultFocus = defaultFocus; }
    bool IsFocusable() const { return m_focusable; }
    // Buttons, sliders and edits take the focus by themselves; a screen makes another control
    // focusable so that the pointer can hover and choose it.
    void SetFocusable(bool focusable) { m_focusable = focusable; }
    // The navigator's stamp of the last time the control got the focus; 0 when never.
    int32_t GetFocusStamp() const { return m_focusStamp; }
    void SetFocusStamp(int32_t stamp) { m_focusStamp = stamp; }

    // Whether the application's focus navigator has this control as its focus.
    bool IsFocused() const;
    // Whether the navigator's control slot of the pointer holds this control.
    bool IsPointerControl(int pointer) const;
    void DropFocus();

    void SetVisible(bool visible) override;

    // For the focused control, when it is enabled in its hierarchy.
    virtual void OnFocusedInput(const InputEvent& /*event*/) {}
    // For the enabled candidates up to the first modal one.
    virtual void OnInput(const InputEvent& /*event*/) {}
    // For every enabled candidate, modal or not.
    virtual void OnAnyInput(const InputEvent& /*event*/) {}
    // Focusable, enabled and visible in the hierarchy.
    virtual bool CanFocus() const;
    // False when this control or a control above it is disabled; actors of other classes in
    // between are passed over.
    virtual bool IsEnabledInHierarchy() const;
    virtual void SetEnabled(bool enabled);
    virtual void OnFocus() {}
    virtual void OnBlur() {}

protected:
    // The application's focus navigator, or null when there is none.
    static FocusNavigator* GetNavigator();

private:
    bool m_transparent = false;
    bool m_enabled = true;
    bool m_defaultFocus = false;
    bool m_focusable = false;
    bool m_modal = false;
    int32_t m_focusStamp = 0;
};

} // namespace Qel
