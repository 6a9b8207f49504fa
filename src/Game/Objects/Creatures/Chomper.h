#pragma once
// An ambush biter. It roams slowly while hidden and harmless, slows to a stop when the avatar
// comes near, turns to face it and lunges; a lunge that reaches the avatar latches on, and the
// chomper rides along, slowing the avatar, until the avatar shakes it off. The avatar decides the
// latch (Avatar::HitByEnemy) and the letting go (Avatar::ShakeOffEnemies).

#include "src/Game/Creature.h"

class Chomper : public SerializableClass<Chomper, Creature> {
public:
    static constexpr std::string_view ClassName = "Chomper";

    enum Phase : int32_t { Hidden = 0, Alert = 1, Attack = 2, Calm = 3, Latched = 4, Befriended = 5 };

    Chomper();

    Phase GetPhase() const { return Phase(m_phase); }
    // While hidden: the share of ChomperRoamSpeed it roams at; in the lunge: its speed.
    float GetPace() const { return m_pace; }
    // While not below 0 a hidden chomper does not notice the avatar.
    float GetAlertCooldown() const { return m_alertCooldown; }

    // The avatar touched it: only a lunging chomper latches on (true).
    bool Attach();
    // The avatar shook it off: it hides and flees. Only for a latched chomper.
    void Detach();

    void Fields(StateIo& io);
    void StateLoaded() override;

    bool OnTailHit() override;
    void DoAI(float dt) override;
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;
    void ResetSize() override;
    void OnAvatarProximity(Avatar& avatar, bool weaker) override;
    bool IsHarmless() const override { return m_phase == Hidden; }
    // Turning to the avatar or lunging at it.
    bool IsCharging(const Avatar& /*avatar*/) const override { return m_phase == Alert || m_phase == Attack; }

private:
    void Roam(float dt);
    void TurnToAvatar(float dt);
    void Lunge(float dt);

    int32_t m_phase = Hidden;
    float m_pace = 1.0f;
    float m_alertCooldown = 0.0f;
};
