#pragma once
// Places a sibling graphic (or point) on a sibling spline, at a fraction of the spline's length:
// animating that one number moves the widget along the curve. It acts after every update.

#include "QelEngine/Common/Actor.h"

#include <string>

namespace Qel {

class Gear : public AnimableClass<Gear, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::Gear";
    static void Register();

    Gear() = default;

    const std::string& GetWidgetName() const { return m_widgetName; }
    void SetWidgetName(const std::string& name) { m_widgetName = name; }
    const std::string& GetSplineName() const { return m_splineName; }
    void SetSplineName(const std::string& name) { m_splineName = name; }
    // A fraction of the spline's length.
    float GetSplineOffset() const { return m_splineOffset; }
    void SetSplineOffset(float offset) { m_splineOffset = offset; }

    // The actor's update, then the placement of the widget.
    void Update(int32_t timeMs) override;
    // Moves the widget to its place on the spline; nothing when either is not a fitting sibling.
    void PlaceWidget();

private:
    std::string m_widgetName;
    std::string m_splineName;
    float m_splineOffset = 0.0f;
};

} // namespace Qel
