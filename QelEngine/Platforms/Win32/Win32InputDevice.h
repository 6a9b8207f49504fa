#pragma once
// A physical device fed by the host's event pump.

#include "QelEngine/Common/InputDevice.h"

#include "Host/Os/Events.h"

#include <vector>

namespace Qel::Win32 {

class InputDevice : public Qel::InputDevice {
public:
    using Qel::InputDevice::InputDevice;

    // True when the device consumed the event.
    virtual bool HandleMessage(const Host::Os::Event& event) = 0;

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
