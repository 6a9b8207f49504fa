#pragma once
// Logical devices ("VIRTUAL", 0..3) whose actions ("BUTTON_A", "OK", "NEXT", ...) are bound to
// physical components.

#include "QelEngine/Common/InputDevice.h"

#include <string>
#include <vector>

namespace Qel {

class InputSystem;

struct InputBinding {
    int32_t kind = 0;       // 1: the action is a button, 0: an axis
    std::string action;     // the virtual device's component
    std::string deviceType; // the physical device's type name
    std::string component;  // the physical component
};

class VirtualInputDevice : public InputDevice {
public:
    // The index must be 0..3 and free; creates the ten components and the default bindings.
    VirtualInputDevice(int32_t index, InputSystem* system);
    ~VirtualInputDevice() override;

    // Whether a pointer of this index exists on the platform.
    bool IsConnected() const override;
    void Update(bool dispatch) override;

    // Appends a binding; an action this device lacks is fatal.
    void Bind(std::string_view action, std::string_view deviceType, std::string_view component);
    // Removes the last binding of the action to that component; false when there is none.
    bool Unbind(std::string_view action, std::string_view deviceType, std::string_view component);
    void BindDefaults();
    // Appends a "VIRTUAL" copy of the event for every binding of its device type and component.
    void TranslateEvent(const InputEvent& event);

    const std::vector<InputBinding>& GetBindings() const { return m_bindings; }

private:
    InputSystem* m_system;
    std::vector<InputBinding> m_bindings;
};

// The input system's virtual device of that index (0..3).
VirtualInputDevice* GetVirtualInputDevice(int32_t index);

} // namespace Qel
