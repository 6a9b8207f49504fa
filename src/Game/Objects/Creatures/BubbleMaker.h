#pragma once
// The bubble maker: a steering creature that keeps its distance from the avatar and shoots
// bubbles at it. It inflates, and once the avatar is in sight and in range it stops, turns to face
// it and spits a BubbleProjectile when it faces it within 15 degrees; after a pause it swims on
// and inflates again. Frozen solid it keeps aiming without shooting.

#include "src/Game/Objects/Creatures/GenericCreature.h"

class BubbleMaker : public SerializableClass<BubbleMaker, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "BubbleMaker";

    // It shoots when it faces the avatar within this many degrees.
    static constexpr float AimTolerance = 15.0f;
    // Seconds it keeps still after the shot's animation.
    static constexpr float PauseAfterShot = 0.5f;

    BubbleMaker();

    float GetShotTimer() const { return m_shotTimer; }
    void SetShotTimer(float seconds) { m_shotTimer = seconds; }
    bool HasFired() const { return m_fired; }

    void Fields(StateIo& io);

    void DoAI(float dt) override;
    void OnAvatarProximity(Avatar& avatar, bool weaker) override;
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;

private:
    void Shoot();

    float m_shotTimer = 0.1f;
    bool m_fired = false;
};
