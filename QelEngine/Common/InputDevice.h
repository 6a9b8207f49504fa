#pragma once
// Input devices and their named components (buttons and axes).

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Vector2.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {

class InputComponent {
public:
    explicit InputComponent(std::string name) : m_name(std::move(name)) {}
    virtual ~InputComponent() = default;
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

class InputButton : public InputComponent {
public:
    using InputComponent::InputComponent;
    bool down = false;
    bool previouslyDown = false;
};

class InputAxis : public InputComponent {
public:
    InputAxis(std::string name, float initial, float minimum, float maximum)
        : InputComponent(std::move(name)), value(initial), previousValue(initial), minimum(minimum), maximum(maximum)
    {
    }
    float value;
    float previousValue;
    float offset = 0.0f; // added to every raw value written through SetAxisValue
    float minimum;
    float maximum;
};

class InputDevice {
public:
    using ComponentMap = std::map<std::string, std::unique_ptr<InputComponent>, std::less<>>;

    InputDevice(std::string typeName, int32_t index);
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    virtual bool IsConnected() const { return true; }
    // Replaces this frame's events; with dispatch false the device keeps its state but may drop events.
    virtual void Update(bool dispatch) = 0;

    // Enabled and connected.
    bool IsActive() const { return m_enabled && IsConnected(); }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    const std::string& GetTypeName() const { return m_typeName; }
    int32_t GetIndex() const { return m_index; }

    // Takes ownership. A duplicate name is fatal.
    void AddComponent(InputComponent* component);
    InputAxis* AddAxis(std::string_view name, float initial, float minimum, float maximum);
    InputButton* AddButton(std::string_view name);

    InputComponent* FindComponent(std::string_view name) const;
    InputAxis& GetAxis(std::string_view name) const;
    InputButton* FindButton(std::string_view name) const;
    bool IsButtonDown(std::string_view name) const;
    const ComponentMap& GetComponents() const { return m_components; }

    void SetAxisRange(std::string_view name, float minimum, float maximum);
    // previous value = value, value = offset + raw.
    void SetAxisValue(std::string_view name, float raw);
    // previously down = down, down = the new state.
    void SetButtonState(std::string_view name, bool down);

    // The "X" and "Y" axes (window pixels) in the application's screen coordinates.
    Vector2 GetPointerPosition() const;

    void ClearEvents() { m_events.clear(); }
    // Gives this frame's events that carry no arrival yet (those the device made at its update
    // rather than from a message) the arrival of the update.
    void NumberEvents(uint64_t arrival);
    void QueueEvent(const InputEvent& event) { m_events.push_back(event); }
    const std::vector<InputEvent>& GetEvents() const { return m_events; }
    // An AxisMoved event for every axis, in name order, that moved by 0.001 or more.
    void QueueAxisEvents();

private:
    InputButton& GetButton(std::string_view name) const;

    std::string m_typeName;
    int32_t m_index;
    bool m_enabled = false;
    ComponentMap m_components;
    std::vector<InputEvent> m_events;
};

} // namespace Qel
