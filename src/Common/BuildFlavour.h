#pragma once
// The shared code is built twice: once into the game and once into the editor, whose world
// coordinates are level pixels, 256 to the game's world unit. The few places where the two
// differ ask this header.

namespace BuildFlavour {

#ifdef PELAMIRA_EDITOR_BUILD
inline constexpr bool IsEditor = true;
#else
inline constexpr bool IsEditor = false;
#endif

// Level pixels per world unit of the game.
inline constexpr float PixelsPerGameUnit = 256.0f;
// World units of this build per world unit of the game.
inline constexpr float WorldPerGameUnit = IsEditor ? PixelsPerGameUnit : 1.0f;

} // namespace BuildFlavour
