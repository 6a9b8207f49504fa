#pragma once
// A physical device fed by the host's event pump.

#include "QelEngine/Common/InputDevice.h"

#include "Host/Os/Events.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qel::Win32 {

class InputDevice : public Qel::InputDevice {
public:
    using Qel::InputDevice::InputDevice;

    // True when the device consumed the event.
    virtual bool HandleMessage(const Host::Os::Event& event) = 0;
    // HandleMessage, the events it made numbered with the message's arrival.
    bool TakeMessage(const Host::Os::Event& event, uint64_t arrival)
    {
        const size_t before = m_pending.size();
        const bool consumed = HandleMessage(event);
        for (size_t i = before; i < m_pending.size(); ++i)
            m_pending[i].arrival = arrival;
        return consumed;
    }

protected:
    // Moves the pending events into this frame's list (or drops them) and empties the pending list.
    void TakePending(bool keep)
    {
        ClearEvents();
        if (keep) {
            for (const InputEvent& e : m_pending)
                QueueEvent(e);
        }
        m_pending.clear();
    }

    std::vector<InputEvent> m_pending;
};

} // namespace Qel::Win32
