#pragma once
// A named point of the level with no behaviour of its own: what a goal arrow points at, or a name
// in a Target list, where nothing else stands.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

class Landmark : public SerializableClass<Landmark, GameObject> {
public:
    static constexpr std::string_view ClassName = "Landmark";

    void Fields(StateIo& /*io*/) {}
};
