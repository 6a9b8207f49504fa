/*
 * Turns focus changes and input into skin states and reports a click once the press has played
 * out. OnFocusedInput starts the "Press" segment and sets m_pressed; a later Update sees the skin
 * stopped, clears the flag, notifies the parent scene and returns the skin to its resting state.
 * Skin and scene calls may delete the button, so a DeletionWatch is checked after them before
 * members are used again.
 */
#include "QelEngine/Common/Button.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Visual.h"

namespace Qel {

void Button::Register()
{
    AddAnimatableProperty<Button, std::string>("Text", &Button::GetText, &Button::SetText);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor().Property("String", "Text", "Localizable true").Text();
    });
}

std::string Button::GetStateName(int state)
{
    switch (state) {
    case StateNormal: return "Normal";
    case StateFocus: return "Focus";
    case StatePress: return "Press";
    case StateDisable: return "Disable";
    default: return {};
    }
}

Button::Button()
{
    SetFocusable(true);
}

int Button::GetRestingState() const
{
    if (IsFocused())
        return StateFocus;
    return IsEnabled() ? StateNormal : StateDisable;
}

int32_t Button::GetPressDuration(const std::string& markerName) const
{
    const Visual* skin = GetSkinInstance();
    if (!skin)
        return 0;
    const MarkerCollection& markers = skin->GetMarkers();
    // Stopping one short of the end guarantees a following marker, and i + 1 avoids the unsigned
    // wrap that a count of 0 minus 1 would give. "Press" at frame 10 with a Stop marker at 25
    // yields 15; the first marker of the name decides.
    for (uint32_t i = 0; i + 1 < markers.GetCount(); ++i) {
        const Marker* marker = markers.Get(i);
        if (!marker || marker->name != markerName)
            continue;
        const Marker* next = markers.Get(i + 1);
        const bool stops = next && (next->command == MarkerCommand::Stop || next->command == MarkerCommand::StopAndDelete);
        return stops ? next->frame - marker->frame : 0;
    }
    return 0;
}

void Button::SetSkinState(int state)
{
    std::string name = GetStateName(state);
    if (Scene* parent = GetParentScene()) {
        DeletionWatch watch(*this);
        parent->OnControlNotify(this, state, name);
        if (watch.IsDeleted())
            return;
    }
    Visual* skin = GetSkinInstance();
    if (!skin)
        return;
    skin->PlayMarker(name);
    if (state != StatePress)
        return;
    const int32_t frames = GetPressDuration(name);
    if (FocusNavigator* navigator = GetNavigator())
        navigator->SetInputSuspension(frames * 1000 / Actor::FramesPerSecond);
}

void Button::NotifyClicked()
{
    if (Scene* parent = GetParentScene())
        parent->OnButtonClicked(this);
}

void Button::OnFocus()
{
    DeletionWatch watch(*this);
    if (!GetSkin() || watch.IsDeleted())
        return;
    SetSkinState(StateFocus);
    if (!watch.IsDeleted())
        m_focusedThisFrame = true;
}

void Button::OnBlur()
{
    DeletionWatch watch(*this);
    // The state is chosen from IsEnabled alone, so it does not depend on whether IsFocused has
    // already changed when this runs.
    if (GetSkin() && !watch.IsDeleted())
        SetSkinState(IsEnabled() ? StateNormal : StateDisable);
}

void Button::RefreshSkin()
{
    if (GetSkinInstance())
        SetSkinState(GetRestingState());
}

void Button::OnFocusedInput(const InputEvent& event)
{
    DeletionWatch watch(*this);
    // While a press is pending, further activations are ignored, so one press gives one click.
    if (!GetSkin() || watch.IsDeleted() || m_pressed)
        return;
    const bool activated = event.IsVirtualButtonPressed("OK") ||
                           (event.IsVirtualButtonPressed("BUTTON_A") && IsPointerControl(event.deviceIndex));
    if (!activated)
        return;
    SetSkinState(StatePress);
    if (!watch.IsDeleted())
        m_pressed = true;
}

void Button::Update(int32_t timeMs)
{
    DeletionWatch watch(*this);
    SetSkinText(m_text);
    if (watch.IsDeleted())
        return;
    SkinnedControl::Update(timeMs);
    if (watch.IsDeleted())
        return;
    const Visual* skin = GetSkinInstance();
    if (m_pressed && skin && !skin->IsPlaying()) {
        // Cleared before the notification, so the scene's handler sees the button as released and
        // the next Update does not report the click again.
        m_pressed = false;
        NotifyClicked();
        if (watch.IsDeleted())
            return;
        // Runs after the click so that a change of focus or enabled state made by the handler
        // shows at once.
        RefreshSkin();
        if (watch.IsDeleted())
            return;
    }
    m_focusedThisFrame = false;
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Button);
