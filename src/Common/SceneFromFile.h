#pragma once
// The scene of the character, item and effect libraries: read from its file, with every audio
// actor made positional, and with the avatar's eyes, the coin and the exit made to keep their
// colours under tinted parents.

#include "QelEngine/Common/Scene.h"

#include <string>

class SceneFromFile : public Qel::Scene {
public:
    // A missing or broken file is fatal, as for every scene file.
    explicit SceneFromFile(const std::string& path);
};
