/*
 * Keeps a number and its skin in step: stepping and dragging change the value, and each update
 * turns the value into a time on the skin's timeline. Both kinds of input go through SetValue,
 * which stores first and notifies second, so the parent scene reads the new value in its handler.
 * That handler may delete the slider, so the drag code asks a DeletionWatch before it goes on.
 */
#include "QelEngine/Common/Slider.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/VirtualInputDevice.h"
#include "QelEngine/Common/Visual.h"

#include <cmath>

namespace Qel {

void Slider::Register()
{
    AddAnimatableProperty<Slider, float>("RangeMin", &Slider::GetRangeMin, &Slider::SetRangeMin);
    AddAnimatableProperty<Slider, float>("RangeMax", &Slider::GetRangeMax, &Slider::SetRangeMax);
    AddAnimatableProperty<Slider, float>("Value", &Slider::GetValue, &Slider::SetValue);
    AddAnimatableProperty<Slider, float>("Step", &Slider::GetStep, &Slider::SetStep);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Float", "RangeMin")
            .Property("Float", "RangeMax")
            .Property("Float", "Value")
            .Property("Float", "Step")
            .Text();
    });
}

Slider::Slider()
{
    SetFocusable(true);
}

void Slider::SetValue(float value)
{
    m_value = value;
    NotifyChanged();
}

void Slider::NotifyChanged()
{
    if (Scene* parent = GetParentScene())
        parent->OnSliderChanged(this);
}

// A NaN fails both comparisons and is returned unchanged; Update deals with it when it places the
// skin.
float Slider::ClampValue(float value) const
{
    if (value < m_rangeMin)
        return m_rangeMin;
    if (value > m_rangeMax)
        return m_rangeMax;
    return value;
}

Actor* Slider::GetThumb() const
{
    // Uses only a skin that already exists, so looking for the thumb never clones one.
    const Visual* skin = GetSkinInstance();
    return skin ? skin->FindChild("SliderThumb", false) : nullptr;
}

void Slider::StepValue(float delta)
{
    // With a range of 0 to 100, a value of 98 and a delta of 5, the candidate 103 is stored as
    // 100.
    const float candidate = m_value + delta;
    if (m_rangeMin > candidate)
        SetValue(m_rangeMin);
    else if (m_rangeMax < candidate)
        SetValue(m_rangeMax);
    else
        SetValue(candidate);
}

void Slider::SetValueFromPointer(const Vector2& point)
{
    const Visual* skin = GetSkinInstance();
    const Spline* rail = skin ? DynamicCast<Spline>(skin->FindChild("Rail", false)) : nullptr;
    if (!rail)
        return;
    const float length = rail->GetLength();
    // The negated comparisons also turn away a NaN length or bound, and an empty or reversed range
    // has nothing to map to.
    if (!(length > 0.0f) || !(m_rangeMin < m_rangeMax))
        return;
    // Into the space of the rail's points: the skin lies over the control, the rail in the skin.
    const Vector2 local = (rail->GetWorldTransform() * GetWorldTransform()).GetInverse().TransformPoint(point);
    // A rail or control scaled to nothing maps the point nowhere.
    if (!std::isfinite(local.x) || !std::isfinite(local.y))
        return;
    // On a rail 200 long, a nearest point at distance 50 gives 0.25, which is the value 25 in a
    // range of 0 to 100.
    const float fraction = rail->GetNearestDistance(local) / length;
    SetValue((m_rangeMax - m_rangeMin) * fraction + m_rangeMin);
}

void Slider::Update(int32_t timeMs)
{
    DeletionWatch watch(*this);
    SkinnedControl::Update(timeMs);
    Visual* skin = GetSkinInstance();
    if (watch.IsDeleted() || !skin)
        return;
    skin->SetSize(GetSize());
    skin->InvalidateTransform();

    const char* state = IsFocused() ? "Focus" : IsEnabled() ? "Normal" : "Disable";
    const Marker* low = skin->GetMarkers().Find(std::string(state) + "Low");
    const Marker* high = skin->GetMarkers().Find(std::string(state) + "High");
    if (low && high && m_rangeMax > m_rangeMin) {
        const int32_t lowTime = Actor::TimeOfFrame(low->frame);
        const int32_t highTime = Actor::TimeOfFrame(high->frame);
        // With the low marker at 1000 ms and the high one at 3000 ms, the value 25 in a range of 0
        // to 100 gives 0.25 and the time 1500.
        const double fraction = (double(ClampValue(m_value)) - m_rangeMin) / (double(m_rangeMax) - m_rangeMin);
        double t = fraction * (double(highTime) - lowTime) + lowTime;
        // A value that is no number stands at the low marker.
        if (!(t >= std::min(lowTime, highTime)))
            t = std::min(lowTime, highTime);
        // The limits are ordered by min and max because the high marker may stand before the low
        // one; the skin then runs backwards as the value grows.
        t = std::min(t, double(std::max(lowTime, highTime)));
        skin->SetTime(static_cast<int32_t>(t));
        // Passes no elapsed time, since the value and not the clock decides where the timeline
        // stands.
        skin->Update(0);
    }
    if (Actor* thumb = GetThumb())
        thumb->Update(timeMs);
}

void Slider::RefreshSkin()
{
    Visual* skin = GetSkinInstance();
    if (!skin)
        return;
    // Focus outranks the enabled state, as in Update, so both pick markers of the same state.
    const char* marker = IsFocused() ? "Focus" : IsEnabled() ? "Normal" : "Disable";
    skin->PlayMarker(marker);
    if (Actor* thumb = GetThumb())
        thumb->PlayMarker(marker);
}

void Slider::OnFocus()
{
    if (!GetSkin())
        return;
    if (Actor* thumb = GetThumb())
        thumb->PlayMarker("Focus");
}

void Slider::OnBlur()
{
    if (GetSkin())
        if (Actor* thumb = GetThumb())
            thumb->PlayMarker("Normal");
    // Ends the drag with or without a skin, and without waiting for the button's release.
    m_dragging = false;
}

void Slider::OnFocusedInput(const InputEvent& event)
{
    if (!GetSkin())
        return;
    // The press records which pointer drags. From then on each event, whichever device sent it,
    // reads that pointer's position again, and the press itself already moves the value.
    if (!m_dragging && event.IsVirtualButtonPressed("BUTTON_A") && IsPointerControl(event.deviceIndex)) {
        m_dragging = true;
        m_draggingPointer = event.deviceIndex;
    }
    if (m_dragging && event.IsVirtualButtonReleased("BUTTON_A"))
        m_dragging = false;
    if (m_dragging) {
        DeletionWatch watch(*this);
        SetValueFromPointer(GetVirtualInputDevice(m_draggingPointer)->GetPointerPosition());
        // The step handling below reads m_step, which is gone with a deleted slider.
        if (watch.IsDeleted())
            return;
    }
    if (event.IsVirtualButtonPressedOrRepeated("INCREASE"))
        StepValue(m_step);
    else if (event.IsVirtualButtonPressedOrRepeated("DECREASE"))
        StepValue(-m_step);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Slider);
