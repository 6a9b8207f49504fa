/*
 * Keeps a device's buttons and axes in one map ordered by name, and its events of the frame in a
 * list. The setters move the current state into the previous one before storing the new, and
 * QueueAxisEvents turns the difference between an axis's two values into events. Events are queued
 * with arrival 0 unless they already carry a number, and NumberEvents fills in the rest. The Find
 * methods return null for an unknown name, while the Get methods assert.
 */
#include "QelEngine/Common/InputDevice.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include <cmath>

namespace Qel {

InputDevice::InputDevice(std::string typeName, int32_t index) : m_typeName(std::move(typeName)), m_index(index) {}

InputDevice::~InputDevice() = default;

void InputDevice::AddComponent(InputComponent* component)
{
    QEL_ASSERT(component);
    // Ownership is taken before the name checks, so the caller gives the component up from here
    // on.
    std::unique_ptr<InputComponent> owned(component);
    QEL_ASSERT(!owned->GetName().empty());
    if (m_components.count(owned->GetName()))
        QEL_PANIC(Sprintf("Device \"%s\" already contains component \"%s\"", m_typeName.c_str(), owned->GetName().c_str()));
    // The key is copied out first, because the name lives inside the component whose ownership
    // moves in the next step.
    const std::string name = owned->GetName();
    m_components.emplace(name, std::move(owned));
}

InputAxis* InputDevice::AddAxis(std::string_view name, float initial, float minimum, float maximum)
{
    QEL_ASSERT(!name.empty());
    auto* axis = new InputAxis(std::string(name), initial, minimum, maximum);
    AddComponent(axis);
    // The pointer is borrowed: the map owns the axis, and it lives as long as the device.
    return axis;
}

InputButton* InputDevice::AddButton(std::string_view name)
{
    QEL_ASSERT(!name.empty());
    auto* button = new InputButton(std::string(name));
    AddComponent(button);
    return button;
}

InputComponent* InputDevice::FindComponent(std::string_view name) const
{
    auto it = m_components.find(name);
    return it == m_components.end() ? nullptr : it->second.get();
}

InputAxis& InputDevice::GetAxis(std::string_view name) const
{
    // The cast gives null both for an unknown name and for a component that is not an axis, so one
    // assertion covers the two cases.
    auto* axis = dynamic_cast<InputAxis*>(FindComponent(name));
    QEL_ASSERT_MSG(axis, Sprintf("Device \"%s\" has no axis \"%.*s\"", m_typeName.c_str(), int(name.size()), name.data()));
    return *axis;
}

InputButton* InputDevice::FindButton(std::string_view name) const
{
    return dynamic_cast<InputButton*>(FindComponent(name));
}

InputButton& InputDevice::GetButton(std::string_view name) const
{
    InputButton* button = FindButton(name);
    QEL_ASSERT_MSG(button, Sprintf("Device \"%s\" has no button \"%.*s\"", m_typeName.c_str(), int(name.size()), name.data()));
    return *button;
}

bool InputDevice::IsButtonDown(std::string_view name) const
{
    return GetButton(name).down;
}

void InputDevice::SetAxisRange(std::string_view name, float minimum, float maximum)
{
    InputAxis& axis = GetAxis(name);
    axis.minimum = minimum;
    axis.maximum = maximum;
}

void InputDevice::SetAxisValue(std::string_view name, float raw)
{
    InputAxis& axis = GetAxis(name);
    // Going from 0.2 to 0.5 leaves previous 0.2 and value 0.5. Writing 0.5 again makes both 0.5,
    // which is how a movement ends for QueueAxisEvents; an axis not written again would still
    // count as moved.
    axis.previousValue = axis.value;
    axis.value = axis.offset + raw;
}

void InputDevice::SetButtonState(std::string_view name, bool down)
{
    InputButton& button = GetButton(name);
    button.previouslyDown = button.down;
    button.down = down;
}

Vector2 InputDevice::GetPointerPosition() const
{
    // Window pixels are scaled to the screen rectangle: with a window 800 wide and a rectangle
    // from 0 to 1600, an "X" of 200 becomes 0 + 200 * (1600 / 800) = 400.
    const float ax = GetAxis("X").value;
    const float ay = GetAxis("Y").value;
    const Aabb2& r = Application::Instance().screenRectangle;
    const GameRenderWindow& window = GameRenderWindowSubsystem::Get();
    const float w = float(window.GetWidth()), h = float(window.GetHeight());
    return {r.min.x + ax * ((r.max.x - r.min.x) / w), r.min.y + ay * ((r.max.y - r.min.y) / h)};
}

void InputDevice::NumberEvents(uint64_t arrival)
{
    for (InputEvent& event : m_events)
        if (event.arrival == 0)
            event.arrival = arrival;
}

void InputDevice::QueueAxisEvents()
{
    for (const auto& [name, component] : m_components) {
        // The negated >= also skips an axis whose difference is NaN. A step from 0.5 to 0.5005
        // makes no event, one from 0.5 to 0.502 does.
        const auto* axis = dynamic_cast<const InputAxis*>(component.get());
        if (!axis || !(std::fabs(axis->value - axis->previousValue) >= 0.001f))
            continue;
        InputEvent e(AxisMoved, m_typeName, m_index, name);
        e.SetValue(axis->value);
        QueueEvent(e);
    }
}

} // namespace Qel
