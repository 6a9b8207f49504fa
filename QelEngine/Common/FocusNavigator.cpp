#include "QelEngine/Common/FocusNavigator.h"

#include "QelEngine/Common/Control.h"

namespace Qel {

int32_t FocusNavigator::s_focusStampCounter = 0;

void FocusNavigator::SetFocus(Control* control)
{
    if (control && (control == m_focus || !control->CanFocus()))
        return;
    if (control == m_focus)
        return;
    if (m_focus)
        m_focus->OnBlur();
    m_focus = control;
    if (control) {
        control->SetFocusStamp(s_focusStampCounter++);
        control->OnFocus();
    }
}

Control* FocusNavigator::GetPointerControl(int pointer) const
{
    return pointer >= 0 && pointer < PointerCount ? m_pointerControls[size_t(pointer)] : nullptr;
}

void FocusNavigator::SetPointerControl(int pointer, Control* control)
{
    if (pointer >= 0 && pointer < PointerCount)
        m_pointerControls[size_t(pointer)] = control;
}

void FocusNavigator::ForgetControl(const Control* control)
{
    if (m_focus == control)
        m_focus = nullptr;
    for (Control*& slot : m_pointerControls)
        if (slot == control)
            slot = nullptr;
}

void FocusNavigator::Update(int32_t milliseconds)
{
    if (!m_root)
        return;
    if (m_inputSuspension >= 1)
        m_inputSuspension -= milliseconds;
}

void FocusNavigator::ProcessEvents()
{
}

} // namespace Qel
