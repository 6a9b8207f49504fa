#pragma once
// A crystal shark in the look of its scene "CrystalShark3".

#include "src/Game/Objects/Creatures/CrystalSharkBase.h"

class CrystalShark3 : public SerializableClass<CrystalShark3, CrystalSharkBase> {
public:
    static constexpr std::string_view ClassName = "CrystalShark3";

    CrystalShark3() : SerializableClass("CrystalShark3") {}

    void Fields(StateIo& /*io*/) {}
};
