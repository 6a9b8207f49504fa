#pragma once
// Panning a view by dragging with the left button while Space is held. It only decides; the
// window captures and releases the mouse, changes the cursor and scrolls as told.

#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <optional>

class SpacePan {
public:
    static constexpr int32_t SpaceKey = 32;

    bool IsPanning() const { return panning; }
    // True when panning starts: capture the mouse and show the hand.
    bool KeyDown(int32_t keyCode);
    // True when panning ends: release the mouse and show the arrow.
    bool KeyUp(int32_t keyCode);
    // The mouse's move in client pixels since the last motion, when it pans the view.
    std::optional<Qel::Vector2> Motion(Qel::IntVector2 position, bool leftDown);
    // True when the mouse must be released; the cursor stays as it is.
    bool CaptureLost();

private:
    bool panning = false;
    Qel::IntVector2 lastMouse;
};
