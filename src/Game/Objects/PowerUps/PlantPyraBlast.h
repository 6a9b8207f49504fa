#pragma once
// A plant whose fruit gives the blast wave, which turns the enemies it reaches into friends.

#include "src/Game/Objects/PowerUps/Plant.h"

class PlantPyraBlast : public SerializableClass<PlantPyraBlast, Plant> {
public:
    static constexpr std::string_view ClassName = "PlantPyraBlast";

    PlantPyraBlast() : SerializableClass(PowerUpKind::PyraBlast) {}

    void Fields(StateIo& /*io*/) {}
};
