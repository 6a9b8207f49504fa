#pragma once
// The crystal sharks' behaviour: a glassy generic steering creature that snaps at the avatar
// ("Attack") and, beaten, does not join the avatar but plays its conversion and vanishes. The
// sharks differ only in their scene; the base itself has none.

#include "src/Game/Objects/Creatures/GenericCreature.h"

class CrystalSharkBase : public SerializableClass<CrystalSharkBase, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "CrystalSharkBase";

    CrystalSharkBase();

    void Fields(StateIo& /*io*/) {}
    bool IsPersistent() const override { return !IsFriend(); }

    void Update(float dt) override;
    void ResetSize() override;
    void HurtAvatar(Avatar& avatar) override;
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;
    void PlayBecomeFriendSound() override {}

protected:
    // A shark shows the scene of that name, starting on "EnemyIdle".
    explicit CrystalSharkBase(const char* scene);
};
