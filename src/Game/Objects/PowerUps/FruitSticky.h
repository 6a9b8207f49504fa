#pragma once
// A fruit that gives a patch of glue that holds enemies.

#include "src/Game/Objects/PowerUps/Fruit.h"

class FruitSticky : public SerializableClass<FruitSticky, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitSticky";

    FruitSticky() : SerializableClass(PowerUpKind::Sticky) {}

    void Fields(StateIo& /*io*/) {}
};
