#pragma once
// A plant whose fruit gives SuperGlow, which lights the way for friends to be summoned.

#include "src/Game/Objects/PowerUps/Plant.h"

class PlantSuperGlow : public SerializableClass<PlantSuperGlow, Plant> {
public:
    static constexpr std::string_view ClassName = "PlantSuperGlow";

    PlantSuperGlow() : SerializableClass(PowerUpKind::SuperGlow) {}

    void Fields(StateIo& /*io*/) {}
};
