#pragma once
// A fruit that gives invincibility for a while.

#include "src/Game/Objects/PowerUps/Fruit.h"

class FruitFortune : public SerializableClass<FruitFortune, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitFortune";

    FruitFortune() : SerializableClass(PowerUpKind::Fortune) {}

    void Fields(StateIo& /*io*/) {}
};
