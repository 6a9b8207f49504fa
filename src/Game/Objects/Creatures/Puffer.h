#pragma once
// A puffer fish that hangs where it was placed. When the avatar comes near it puffs up and stays
// puffed while the avatar is close, and at least a while, then deflates. It hurts on contact, but
// cannot find an avatar hidden from enemies; freezing and shrinking work on it only while puffed.

#include "src/Game/Creature.h"

class Puffer : public SerializableClass<Puffer, Creature> {
public:
    static constexpr std::string_view ClassName = "Puffer";

    enum Phase : int32_t { Idle = 0, Puffed = 1, Befriended = 2 };

    Puffer();

    Phase GetPhase() const { return Phase(m_phase); }
    // Seconds spent puffed up.
    float GetAlertTime() const { return m_alertTime; }

    void Fields(StateIo& io);
    void StateLoaded() override;

    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool IsVulnerable(int effectKind) override;
    void ResetSize() override;

private:
    void PuffUp();
    // Whether the avatar is closer than the distance beyond both rims.
    bool AvatarWithin(const Avatar& avatar, float distance) const;

    int32_t m_phase = Idle;
    float m_alertTime = 0.0f;
};
