#pragma once
// A value in a range. The skin shows it by standing its timeline between the low and high markers
// of the current state ("FocusLow"/"FocusHigh", "NormalLow"/"NormalHigh", "DisableLow"/
// "DisableHigh"); "INCREASE" and "DECREASE" step it, and the hovering pointer drags it along the
// skin's "Rail" spline.

#include "QelEngine/Common/SkinnedControl.h"

namespace Qel {

class Slider : public AnimableClass<Slider, SkinnedControl> {
public:
    static constexpr std::string_view ClassName = "Qel::Slider";
    static void Register();

    Slider();

    float GetRangeMin() const { return m_rangeMin; }
    void SetRangeMin(float value) { m_rangeMin = value; }
    float GetRangeMax() const { return m_rangeMax; }
    void SetRangeMax(float value) { m_rangeMax = value; }
    float GetValue() const { return m_value; }
    // Stores the value, unclamped, and tells the parent scene.
    void SetValue(float value);
    float GetStep() const { return m_step; }
    void SetStep(float step) { m_step = step; }
    bool IsDragging() const { return m_dragging; }
    int32_t GetDraggingPointer() const { return m_draggingPointer; }

    // The value limited to [RangeMin, RangeMax].
    float ClampValue(float value) const;
    // The skin's direct child "SliderThumb", or null.
    Actor* GetThumb() const;
    // The value of the rail point nearest to a point of the screen.
    void SetValueFromPointer(const Vector2& point);
    // Sends the change to the parent scene.
    virtual void NotifyChanged();

    void Update(int32_t timeMs) override;
    void OnFocusedInput(const InputEvent& event) override;
    void OnFocus() override;
    void OnBlur() override;
    void RefreshSkin() override;

private:
    // Moves the value by a step, kept inside the range, and notifies even at a bound.
    void StepValue(float delta);

    float m_rangeMin = 0.0f;
    float m_rangeMax = 100.0f;
    float m_value = 0.0f;
    float m_step = 1.0f;
    bool m_dragging = false;
    int32_t m_draggingPointer = -1;
};

} // namespace Qel
