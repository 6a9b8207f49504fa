#pragma once
// A fruit that gives the speed burst.

#include "src/Game/Objects/PowerUps/Fruit.h"

class FruitSpeedBurst : public SerializableClass<FruitSpeedBurst, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitSpeedBurst";

    FruitSpeedBurst() : SerializableClass(PowerUpKind::SpeedBurst) {}

    void Fields(StateIo& /*io*/) {}
};
