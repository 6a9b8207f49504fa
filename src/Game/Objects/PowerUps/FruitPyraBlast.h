#pragma once
// A fruit that gives the blast wave, which turns the enemies it reaches into friends.

#include "src/Game/Objects/PowerUps/Fruit.h"

class FruitPyraBlast : public SerializableClass<FruitPyraBlast, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitPyraBlast";

    FruitPyraBlast() : SerializableClass(PowerUpKind::PyraBlast) {}

    void Fields(StateIo& /*io*/) {}
};
