#pragma once
// The helper that freezes enemies: it reloads, stops once an enemy comes close and sends out a
// ring that grows for a few seconds and freezes every enemy and swarm part it reaches, small
// enemies solid and larger ones by half.

#include "src/Game/Objects/Helpers/PulseHelper.h"

class Freezer : public PulseHelper<Freezer> {
public:
    static constexpr std::string_view ClassName = "Freezer";
    static constexpr int Kind = 6;
    static constexpr float StarFactor = 0.7f;
    // How long the ring grows, and how fast (units of freeze radius a second).
    static constexpr float RingTime = 4.0f;
    static constexpr float RingGrowth = 4.0f;

    Freezer();

    // The ring's radius before scaling by size; 0 while there is no ring.
    float GetFreezeRadius() const { return m_freezeRadius; }

    int GetHelperKind() const override { return Kind; }
    void PlayEmotion(bool cycle) override;
    void Fields(StateIo& io);

    float SizeForLevel() const;
    float ReloadTime() const;
    float AlertRadius() const;
    float ActionRadius() const;
    bool IsCounted(Creature& enemy) const;
    void BeginPulse();
    bool Pulse(float dt);
    float DrawnActionRadius() const { return m_freezeRadius * GetScale(); }

private:
    float m_freezeRadius = 0.0f;
};
