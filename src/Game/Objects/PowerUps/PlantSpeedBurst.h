#pragma once
// A plant whose fruit gives the speed burst.

#include "src/Game/Objects/PowerUps/Plant.h"

class PlantSpeedBurst : public SerializableClass<PlantSpeedBurst, Plant> {
public:
    static constexpr std::string_view ClassName = "PlantSpeedBurst";

    PlantSpeedBurst() : SerializableClass(PowerUpKind::SpeedBurst) {}

    void Fields(StateIo& /*io*/) {}
};
