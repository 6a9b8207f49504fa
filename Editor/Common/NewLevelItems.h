#pragma once
// The new things the placing tools put into a level: a game object of a registered class, and a
// level graphic by its name on the Additional graphic page. A graphic's file is named from the
// data folder ("Data\LandscapeElements\<name>") under the root base path, as the game reads it.

#include <memory>
#include <string>

namespace Qel {
class Graphic;
}

class GameObject;

// The folder of the level graphics that are pictures and scene files.
inline constexpr const char* LevelGraphicsFolder = "Data\\LandscapeElements";

// A new object of the class, set up as a new object is; null with the reason when the class is not
// registered ("Unregistered class: <name>") or is not a game object ("<name> is not a game object!").
std::unique_ptr<GameObject> CreateGameObject(const std::string& className, std::string& error);

// "GradientCircle", "OcclusionCircle", a scene file (its extension "scene" in any case) or a
// picture of the graphics folder; hit by its contents, its files loaded, drawn at its pixels' size
// among the level's game units, started at frame 0.
std::unique_ptr<Qel::Graphic> CreateLevelGraphic(const std::string& name);
