/*
 * Turns key and mouse events into a pan state and per-motion offsets; KeyDown sets the one flag,
 * and KeyUp or CaptureLost clears it.
 */
#include "Editor/Common/SpacePan.h"

bool SpacePan::KeyDown(int32_t keyCode)
{
    if (panning || keyCode != SpaceKey)
        return false;
    panning = true;
    return true;
}

bool SpacePan::KeyUp(int32_t keyCode)
{
    if (!panning || keyCode != SpaceKey)
        return false;
    panning = false;
    return true;
}

std::optional<Qel::Vector2> SpacePan::Motion(Qel::IntVector2 position, bool leftDown)
{
    std::optional<Qel::Vector2> moved;
    if (panning && leftDown)
        moved = Qel::Vector2{float(position.x - lastMouse.x), float(position.y - lastMouse.y)};
    // Stored even when not panning, so a drag's first offset starts from the pointer's last place.
    lastMouse = position;
    return moved;
}

bool SpacePan::CaptureLost()
{
    if (!panning)
        return false;
    panning = false;
    return true;
}
