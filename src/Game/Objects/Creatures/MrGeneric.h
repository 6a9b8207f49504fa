#pragma once
// The plain steering enemy: a generic creature with its own look and the creature sounds.

#include "src/Game/Objects/Creatures/GenericCreature.h"

class MrGeneric : public SerializableClass<MrGeneric, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "MrGeneric";

    MrGeneric();

    void Fields(StateIo& /*io*/) {}

    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;
};
