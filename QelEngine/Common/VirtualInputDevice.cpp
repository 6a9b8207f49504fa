/*
 * Feeds logical actions from physical devices of the same index through an ordered list of
 * bindings. Update first copies axis and button state, then, when dispatching, turns the bound
 * devices' events into events of its own through TranslateEvent. State has a single source per
 * action, while an event passes through every binding that matches it. A device claims its index
 * in a shared table when constructed and gives it back when destroyed.
 */
#include "QelEngine/Common/VirtualInputDevice.h"

#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Log.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>

namespace Qel {

namespace {

// Which virtual indices are taken: one device per index at a time.
std::array<bool, 4>& TakenIndices()
{
    // A function-local static is built on first use, so a device constructed during static
    // initialisation still finds the table ready.
    static std::array<bool, 4> taken{};
    return taken;
}

// The platform these bindings are chosen for: the PC.
constexpr int kPlatform = 1;

} // namespace

VirtualInputDevice::VirtualInputDevice(int32_t index, InputSystem* system)
    : InputDevice("VIRTUAL", index), m_system(system)
{
    QEL_ASSERT_MSG(index >= 0 && index < 4, "Virtual input device index must be 0..3");
    // The range check above has to come first, because the index goes straight into the array
    // here.
    QEL_ASSERT_MSG(!TakenIndices()[index], "Virtual input device index is already taken");
    TakenIndices()[index] = true;
    AddAxis("X", 0.0f, 0.0f, 0.0f);
    AddAxis("Y", 0.0f, 0.0f, 0.0f);
    for (const char* button : {"BUTTON_A", "BUTTON_B", "OK", "CANCEL", "NEXT", "PREVIOUS", "INCREASE", "DECREASE"})
        AddButton(button);
    // The components must exist by now: Bind looks each action up to learn whether it is a button
    // or an axis.
    BindDefaults();
}

VirtualInputDevice::~VirtualInputDevice()
{
    TakenIndices()[GetIndex()] = false;
}

bool VirtualInputDevice::IsConnected() const
{
    // Only the pointer device counts. With a joystick but no mouse of this index the result is
    // false, although BUTTON_A has a joystick binding.
    switch (kPlatform) {
    case 1:
    case 2: return m_system && m_system->FindDevice("MOUSE", GetIndex());
    case 4: return m_system && m_system->FindDevice("WII_REMOTE", GetIndex());
    case 8: return m_system && m_system->FindDevice("FINGER", GetIndex());
    default: return false;
    }
}

void VirtualInputDevice::Bind(std::string_view action, std::string_view deviceType, std::string_view component)
{
    // An unknown action gives a null pointer, both casts then fail, and the call ends in the
    // panic.
    InputComponent* own = FindComponent(action);
    int32_t kind;
    if (dynamic_cast<InputButton*>(own))
        kind = 1;
    else if (dynamic_cast<InputAxis*>(own))
        kind = 0;
    else
        QEL_PANIC("Qel::VirtualInputDevice.Bind(): unrecognized input component type");
    m_bindings.push_back({kind, std::string(action), std::string(deviceType), std::string(component)});
}

bool VirtualInputDevice::Unbind(std::string_view action, std::string_view deviceType, std::string_view component)
{
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
        if (it->action == action && it->deviceType == deviceType && it->component == component) {
            // A reverse iterator's base() lies one past its element, so stepping on once first
            // yields the element itself. The erase invalidates the iterators, hence the immediate
            // return.
            m_bindings.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

void VirtualInputDevice::BindDefaults()
{
    switch (kPlatform) {
    case 1:
    case 2:
        Bind("X", "MOUSE", "X");
        Bind("Y", "MOUSE", "Y");
        Bind("BUTTON_A", "MOUSE", "LEFT_BUTTON");
        Bind("BUTTON_B", "MOUSE", "RIGHT_BUTTON");
        // Order matters: being later than the mouse binding, this one supplies BUTTON_A's state
        // when a joystick exists. Without one, Update skips it and the mouse remains the source.
        Bind("BUTTON_A", "JOYSTICK", "BUTTON1");
        Bind("INCREASE", "MOUSE", "WHEEL_UP");
        Bind("DECREASE", "MOUSE", "WHEEL_DOWN");
        break;
    case 4:
        Bind("X", "WII_REMOTE", "X");
        Bind("Y", "WII_REMOTE", "Y");
        Bind("BUTTON_A", "WII_REMOTE", "BUTTON_A");
        Bind("BUTTON_B", "WII_REMOTE", "BUTTON_B");
        break;
    case 8:
        Bind("X", "FINGER", "X");
        Bind("Y", "FINGER", "Y");
        Bind("BUTTON_A", "FINGER", "TOUCH");
        break;
    default:
        break;
    }
}

void VirtualInputDevice::Update(bool dispatch)
{
    // Cleared before the enabled test, so a disabled device does not keep events from an earlier
    // update.
    ClearEvents();
    if (!IsEnabled())
        return;

    // The last binding of an action whose device exists is its source.
    struct Source {
        InputDevice* device;
        const InputBinding* binding;
    };
    // Keys and binding pointers refer into m_bindings, which must not change while this map is in
    // use.
    std::map<std::string_view, Source> sources;
    std::vector<InputDevice*> bound;
    for (const InputBinding& b : m_bindings) {
        InputDevice* device = m_system ? m_system->FindDevice(b.deviceType, GetIndex()) : nullptr;
        if (!device)
            continue;
        // Each device is listed once however many bindings name it. TranslateEvent already walks
        // all bindings, so listing the mouse for each of its six defaults would queue every event
        // six times.
        if (std::find(bound.begin(), bound.end(), device) == bound.end())
            bound.push_back(device);
        sources[b.action] = {device, &b};
    }

    for (const auto& [action, source] : sources) {
        if (source.binding->kind == 0) {
            const InputAxis& physical = source.device->GetAxis(source.binding->component);
            InputAxis& axis = GetAxis(action);
            // The old value has to be saved before the next line overwrites it.
            axis.previousValue = axis.value;
            axis.value = axis.offset + physical.value;
            axis.minimum = physical.minimum;
            axis.maximum = physical.maximum;
        } else {
            const InputButton* physical = source.device->FindButton(source.binding->component);
            QEL_ASSERT_MSG(physical, "Bound physical component is not a button");
            SetButtonState(action, physical->down);
        }
    }

    // State is refreshed either way; without dispatch only the events are left out.
    if (!dispatch)
        return;
    for (InputDevice* device : bound) {
        for (const InputEvent& e : device->GetEvents())
            TranslateEvent(e);
    }
}

void VirtualInputDevice::TranslateEvent(const InputEvent& event)
{
    QEL_ASSERT(event.deviceIndex == GetIndex());
    for (const InputBinding& b : m_bindings) {
        if (b.deviceType != event.deviceType || b.component != event.component)
            continue;
        // The copy keeps the remaining fields, including the device index, which the assertion has
        // shown to equal this device's own.
        InputEvent copy = event;
        copy.deviceType = "VIRTUAL";
        copy.component = b.action;
        QueueEvent(copy);
    }
}

VirtualInputDevice* GetVirtualInputDevice(int32_t index)
{
    QEL_ASSERT(index >= 0 && index < 4);
    return &InputSystem::Instance().GetVirtualDevice(index);
}

} // namespace Qel
