#pragma once
// The joystick numbers of open controllers, kept up to date by the event pump (internal to Host::Os).

#include "Host/Os/Joystick.h"

namespace Host::Os::Detail {

constexpr int kJoystickSlots = 16;

// A controller appeared (host device index): opens it and returns its joystick number, or -1.
int ControllerAdded(int deviceIndex);
// A controller went away (host instance id): closes it and returns its former number, or -1.
int ControllerRemoved(int instanceId);
// A button or axis changed; returns the joystick number, or -1 for a controller that is not open.
int ControllerButtonChanged(int instanceId, int button, bool down);
int ControllerAxisMoved(int instanceId, int axis, int value);
bool IsJoystickCaptured(int id);
// The joystick number of an open controller (host instance id), or -1.
int ControllerSlotOf(int instanceId);
// The current reading of an open controller.
bool ControllerReadingOf(int id, ControllerReading& reading);

} // namespace Host::Os::Detail
