#pragma once
// A fruit that gives SuperGlow, which lights the way for friends to be summoned.

#include "src/Game/Objects/PowerUps/Fruit.h"

class FruitSuperGlow : public SerializableClass<FruitSuperGlow, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitSuperGlow";

    FruitSuperGlow() : SerializableClass(PowerUpKind::SuperGlow) {}

    void Fields(StateIo& /*io*/) {}
};
