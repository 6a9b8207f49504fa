#pragma once
// A plant whose fruit gives a patch of glue that holds enemies.

#include "src/Game/Objects/PowerUps/Plant.h"

class PlantSticky : public SerializableClass<PlantSticky, Plant> {
public:
    static constexpr std::string_view ClassName = "PlantSticky";

    PlantSticky() : SerializableClass(PowerUpKind::Sticky) {}

    void Fields(StateIo& /*io*/) {}
};
