#pragma once
// A crystal shark in the look of its scene "CrystalShark".

#include "src/Game/Objects/Creatures/CrystalSharkBase.h"

class CrystalShark : public SerializableClass<CrystalShark, CrystalSharkBase> {
public:
    static constexpr std::string_view ClassName = "CrystalShark";

    CrystalShark() : SerializableClass("CrystalShark") {}

    void Fields(StateIo& /*io*/) {}
};
