/*
 * Ties a control's own state to the application's focus navigator. Changes of transparency,
 * visibility or enabled state store the new value first and then give up the focus if this control
 * holds it. Questions about focus and pointers go to the navigator, which is looked up anew for
 * each call. With no application or no navigator they answer false, so a control can be used and
 * destroyed without one.
 */
#include "QelEngine/Common/Control.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/FocusNavigator.h"

namespace Qel {

void Control::Register()
{
    AddAnimatableProperty<Control, bool>("Transparent", &Control::IsTransparent, &Control::SetTransparent);
    AddAnimatableProperty<Control, bool>("Enabled", &Control::IsEnabled,
                                         [](Control& c, bool v) { c.SetEnabled(v); });
    AddProperty<Control, bool>("DefaultFocus", &Control::IsDefaultFocus, &Control::SetDefaultFocus);
    AddProperty<Control, bool>("Modal", &Control::IsModal, &Control::SetModal);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Bool", "Transparent")
            .Property("Bool", "Enabled")
            .Property("Bool", "DefaultFocus")
            .Property("Bool", "Modal")
            .Text();
    });
}

Control::~Control()
{
    if (FocusNavigator* navigator = GetNavigator())
        navigator->ForgetControl(this);
}

FocusNavigator* Control::GetNavigator()
{
    // InstanceIfExists creates nothing, so a control destroyed after the application simply finds
    // no navigator.
    Application* application = Application::InstanceIfExists();
    return application ? application->focusNavigator.get() : nullptr;
}

bool Control::IsFocused() const
{
    const FocusNavigator* navigator = GetNavigator();
    return navigator && navigator->GetFocus() == this;
}

bool Control::IsPointerControl(int pointer) const
{
    const FocusNavigator* navigator = GetNavigator();
    return navigator && navigator->GetPointerControl(pointer) == this;
}

void Control::DropFocus()
{
    // IsFocused is true only when a navigator exists, which is why the second lookup needs no null
    // check.
    if (IsFocused())
        GetNavigator()->SetFocus(nullptr);
}

// The new value is stored before the focus is dropped: the blur handler sees the control as it
// now is, and may even delete it, so nothing of the control is touched afterwards.
void Control::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    DropFocus();
}

void Control::SetVisible(bool visible)
{
    // Compared before the base class stores the new value; afterwards the old one could no longer
    // be read.
    const bool changed = visible != GetVisible();
    Graphic::SetVisible(visible);
    if (changed)
        DropFocus();
}

void Control::SetEnabled(bool enabled)
{
    const bool changed = enabled != m_enabled;
    m_enabled = enabled;
    // Setting the same value again leaves the focus alone, unlike SetTransparent.
    if (changed)
        DropFocus();
}

bool Control::CanFocus() const
{
    return m_focusable && IsEnabledInHierarchy() && IsVisibleInHierarchy();
}

bool Control::IsEnabledInHierarchy() const
{
    // The walk starts at the control itself, so its own flag counts as well.
    for (const Actor* actor = this; actor; actor = actor->GetParent())
        if (const Control* control = DynamicCast<Control>(actor); control && !control->m_enabled)
            return false;
    return true;
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Control);
