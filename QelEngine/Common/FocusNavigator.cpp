#include "QelEngine/Common/FocusNavigator.h"

#include "QelEngine/Common/Control.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/VirtualInputDevice.h"

#include <algorithm>

namespace Qel {

int32_t FocusNavigator::s_focusStampCounter = 0;

namespace {

constexpr size_t ReservedCandidates = 256;

} // namespace

// Registers a candidate list for the time it is walked, so that controls deleted meanwhile are
// taken out of it.
class FocusNavigator::WalkGuard {
public:
    WalkGuard(FocusNavigator& navigator, Candidates& candidates) : m_navigator(navigator), m_candidates(candidates)
    {
        navigator.m_walks.push_back(&candidates);
    }
    ~WalkGuard()
    {
        auto& walks = m_navigator.m_walks;
        walks.erase(std::find(walks.begin(), walks.end(), &m_candidates));
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

private:
    FocusNavigator& m_navigator;
    Candidates& m_candidates;
};

// Focus ---------------------------------------------------------------------------------------

void FocusNavigator::SetFocus(Control* control)
{
    if (control && (control == m_focus || !control->CanFocus()))
        return;
    if (control == m_focus)
        return;
    if (m_focus) {
        // The blur handler may delete the control that is to take the focus.
        Candidates next{control};
        WalkGuard guard(*this, next);
        m_focus->OnBlur();
        control = next.front();
    }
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
    for (Candidates* walk : m_walks)
        std::replace(walk->begin(), walk->end(), const_cast<Control*>(control), static_cast<Control*>(nullptr));
}

// Candidates ----------------------------------------------------------------------------------

void FocusNavigator::CollectControls(Candidates& candidates) const
{
    candidates.clear();
    candidates.reserve(ReservedCandidates);
    const ActorCollection& children = m_root->GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (Actor* child = children.Get(i))
            CollectControl(candidates, child);
}

void FocusNavigator::CollectControl(Candidates& candidates, Actor* actor)
{
    if (!actor->IsVisible())
        return;
    Control* control = DynamicCast<Control>(actor);
    if (!control || control->IsTransparent())
        return;
    const ActorCollection& children = actor->GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        Actor* child = children.Get(i);
        if (child && children.GetTag(i) == 0)
            CollectControl(candidates, child);
    }
    candidates.push_back(control);
}

size_t FocusNavigator::CountedEnd(const Candidates& candidates)
{
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i] && candidates[i]->IsModal())
            return i + 1;
    return candidates.size();
}

int FocusNavigator::IndexOf(const Candidates& candidates, const Control* control)
{
    if (!control)
        return -1;
    const auto found = std::find(candidates.begin(), candidates.end(), control);
    return found != candidates.end() ? int(found - candidates.begin()) : -1;
}

Control* FocusNavigator::FindDefaultFocus(const Candidates& candidates)
{
    // A control focused later outranks one focused earlier; DefaultFocus counts as one more
    // stamp, and ties go to the earlier candidate.
    Control* best = nullptr;
    int64_t bestScore = -1;
    const size_t end = CountedEnd(candidates);
    for (size_t i = 0; i < end; ++i) {
        Control* control = candidates[i];
        if (!control || !control->CanFocus())
            continue;
        const int64_t score = int64_t{control->GetFocusStamp()} + (control->IsDefaultFocus() ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = control;
        }
    }
    return best;
}

Control* FocusNavigator::FindNextFocus(const Candidates& candidates, const Control* current, bool forward)
{
    const size_t n = CountedEnd(candidates);
    const int b = IndexOf(candidates, current);
    if (n == 0 || b < 0)
        return nullptr;
    // Around the counted candidates from the one after (or before) the current one, ending on
    // the current one itself.
    for (size_t i = 0; i < n; ++i) {
        const size_t index = forward ? (size_t(b) + i + 1) % n : (size_t(b) + n - 1 - i) % n;
        Control* control = candidates[index];
        if (control && control->CanFocus())
            return control;
    }
    return nullptr;
}

int FocusNavigator::FindControlAt(const Candidates& candidates, const Vector2& point)
{
    const size_t end = CountedEnd(candidates);
    for (size_t i = 0; i < end; ++i) {
        // A hit test may make a control's skin, which may tell the program, which may delete
        // the control: its entry is read again.
        Control* control = candidates[i];
        if (control && control->CanFocus() && control->HitTest(point) && candidates[i])
            return int(i);
    }
    return -1;
}

bool FocusNavigator::ContainsFocusable(const Candidates& candidates, const Control* control)
{
    const int index = IndexOf(candidates, control);
    return index >= 0 && size_t(index) < CountedEnd(candidates) && control->CanFocus();
}

// Routing -------------------------------------------------------------------------------------

void FocusNavigator::HandleNavigation(Candidates& candidates, const InputEvent& event)
{
    if (event.IsVirtualButtonPressedOrRepeated("NEXT") || event.IsVirtualButtonPressedOrRepeated("PREVIOUS")) {
        if (!m_focus)
            SetFocus(FindDefaultFocus(candidates));
        else
            SetFocus(FindNextFocus(candidates, m_focus, event.IsVirtualButtonPressedOrRepeated("NEXT")));
        return;
    }
    const VirtualInputDevice* device = event.GetVirtualDevice();
    if (!device)
        return;
    const bool pointerIndex = event.deviceIndex >= 0 && event.deviceIndex < PointerCount;
    if (event.IsVirtualButtonPressed("BUTTON_A")) {
        const int index = FindControlAt(candidates, device->GetPointerPosition());
        if (index >= 0 && candidates[size_t(index)])
            SetFocus(candidates[size_t(index)]);
        // A press tells where the pointer is as surely as a motion does: a screen that came in
        // under a pointer at rest, or controls that moved under it, are hovered from the press on,
        // and the click lands on what it is over. The focus handlers may have deleted the target.
        if (pointerIndex)
            m_pointerControls[size_t(event.deviceIndex)] = index >= 0 ? candidates[size_t(index)] : nullptr;
        return;
    }
    if (!event.IsVirtualAxisMoved("X", "Y") || !pointerIndex)
        return;
    const int index = FindControlAt(candidates, device->GetPointerPosition());
    Control* target = index >= 0 ? candidates[size_t(index)] : nullptr;
    Control*& slot = m_pointerControls[size_t(event.deviceIndex)];
    if (target == slot)
        return;
    if (m_focusFollowsPointer) {
        SetFocus(target);
        // The focus handlers may have deleted the target.
        target = index >= 0 ? candidates[size_t(index)] : nullptr;
    }
    slot = target;
}

void FocusNavigator::HandleEvent(const InputEvent& event)
{
    if (!m_root)
        return;
    Candidates candidates;
    WalkGuard guard(*this, candidates);
    CollectControls(candidates);

    for (Control*& slot : m_pointerControls)
        if (slot && IndexOf(candidates, slot) < 0)
            slot = nullptr;

    HandleNavigation(candidates, event);

    if (m_focus && m_focus->IsEnabledInHierarchy())
        m_focus->OnFocusedInput(event);

    // OnInput up to the first enabled modal control, which still gets it; OnAnyInput to all.
    bool cut = false;
    for (size_t i = 0; i < candidates.size(); ++i) {
        Control* control = candidates[i];
        if (!control || !control->IsEnabledInHierarchy())
            continue;
        const bool modal = control->IsModal();
        if (!cut)
            control->OnInput(event);
        if (Control* still = candidates[i])
            still->OnAnyInput(event);
        cut = cut || modal;
    }
}

void FocusNavigator::SetInputSuspension(int32_t milliseconds)
{
    m_inputSuspension = milliseconds;
    if (milliseconds > 0)
        m_holdingKeys = true;
}

void FocusNavigator::ProcessEvents()
{
    if (!m_root || !InputSystem::InstanceIfExists())
        return;
    // Keys held back by a press come before this frame's events, in the order they were typed.
    // One of them may press a button again, which holds back the rest anew.
    std::vector<InputEvent> held;
    if (m_heldKeysDue) {
        held.swap(m_heldKeys);
        m_heldKeysDue = false;
        m_holdingKeys = false;
    }
    for (const InputEvent& event : held)
        Route(event);
    // The input system gathers device by device; the routing takes the events as they came. (A
    // copy: the routing may change the input system's list.)
    std::vector<InputEvent> events = InputSystem::Instance().GetEvents();
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.arrival < b.arrival; });
    for (const InputEvent& event : events)
        Route(event);
}

void FocusNavigator::Route(const InputEvent& event)
{
    // A button pressed by an earlier event holds back the rest while its press animation plays.
    // Clicks then go unheard, but the keyboard waits: every key and character typed from the press
    // until the screen its click opens has come in arrives afterwards in the order typed, as it
    // would have come a moment later, so that a name typed, corrected and confirmed just after a
    // click reaches the field the click opened.
    if (event.deviceType == "KEYBOARD" && (m_inputSuspension > 0 || m_holdingKeys)) {
        if (m_heldKeys.size() < MaxHeldKeys)
            m_heldKeys.push_back(event);
        return;
    }
    if (m_inputSuspension > 0)
        return;
    HandleEvent(event);
}

void FocusNavigator::Update(int32_t milliseconds)
{
    if (!m_root)
        return;
    const bool suspended = m_inputSuspension > 0;
    if (m_inputSuspension >= 1)
        m_inputSuspension -= milliseconds;
    // Held keys go out after a whole update without suspension: a screen the press's click opened,
    // which comes in at the end of the update in which the press ends, has been laid out by then
    // and can take them. Until then every key typed is held, whether or not one was typed during
    // the press.
    if (!suspended && m_holdingKeys)
        m_heldKeysDue = true;
    if (!m_focus)
        return;
    Candidates candidates;
    WalkGuard guard(*this, candidates);
    CollectControls(candidates);
    if (ContainsFocusable(candidates, m_focus))
        return;
    // Hidden, disabled, made transparent or gone from the tree: the focus is dropped without a
    // new stamp.
    Control* old = m_focus;
    old->OnBlur();
    if (m_focus == old)
        m_focus = nullptr;
}

} // namespace Qel
