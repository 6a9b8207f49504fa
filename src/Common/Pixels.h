#pragma once
// Level files and the scene libraries hold positions and sizes in level pixels, 256 to a game
// unit; the code, the game's and the editor's, holds game units. A value changes units once, where
// it enters or leaves: where a level file is read or written, where a scene drawn in pixels is
// loaded or given its scale, and in the editor's view and Properties pane.

#include "QelEngine/Common/Vector2.h"

namespace Pixels {

inline constexpr float PerGameUnit = 256.0f;

// A power of two: both ways scale without rounding (short of the float's range).
constexpr float ToGameUnits(float pixels)
{
    return pixels / PerGameUnit;
}
constexpr Qel::Vector2 ToGameUnits(const Qel::Vector2& pixels)
{
    return {ToGameUnits(pixels.x), ToGameUnits(pixels.y)};
}
constexpr float FromGameUnits(float units)
{
    return units * PerGameUnit;
}
constexpr Qel::Vector2 FromGameUnits(const Qel::Vector2& units)
{
    return {FromGameUnits(units.x), FromGameUnits(units.y)};
}

// The scale that shows a scene drawn in pixels at factor times its drawn size among game units.
constexpr Qel::Vector2 SceneScale(float factor)
{
    return {ToGameUnits(factor), ToGameUnits(factor)};
}

} // namespace Pixels
