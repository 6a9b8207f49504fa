#pragma once
// A plant whose fruit gives invincibility for a while.

#include "src/Game/Objects/PowerUps/Plant.h"

class PlantFortune : public SerializableClass<PlantFortune, Plant> {
public:
    static constexpr std::string_view ClassName = "PlantFortune";

    PlantFortune() : SerializableClass(PowerUpKind::Fortune) {}

    void Fields(StateIo& /*io*/) {}
};
