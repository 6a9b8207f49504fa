#pragma once
// Level files hold object positions in game units; the level window's world coordinates are
// editor units, 256 to a game unit.

#include "QelEngine/Common/Vector2.h"

namespace EditorUnits {

inline constexpr float PerGameUnit = 256.0f;
// A stored value is the world value multiplied by this per axis.
inline constexpr Qel::Vector2 GameUnitsPerEditorUnit{1.0f / PerGameUnit, 1.0f / PerGameUnit};

inline Qel::Vector2 ToWorld(const Qel::Vector2& game)
{
    return {game.x / GameUnitsPerEditorUnit.x, game.y / GameUnitsPerEditorUnit.y};
}

inline Qel::Vector2 ToGame(const Qel::Vector2& world)
{
    return {world.x * GameUnitsPerEditorUnit.x, world.y * GameUnitsPerEditorUnit.y};
}

} // namespace EditorUnits
