#pragma once
// A crystal shark in the look of its scene "CrystalShark2".

#include "src/Game/Objects/Creatures/CrystalSharkBase.h"

class CrystalShark2 : public SerializableClass<CrystalShark2, CrystalSharkBase> {
public:
    static constexpr std::string_view ClassName = "CrystalShark2";

    CrystalShark2() : SerializableClass("CrystalShark2") {}

    void Fields(StateIo& /*io*/) {}
};
