#pragma once
// The helper that throws enemies away: it reloads, stops once an enemy comes close and sends out
// a blast that pushes the enemies and swarm parts round it away, the nearest the hardest.

#include "src/Game/Objects/Helpers/PulseHelper.h"

class Sonar : public PulseHelper<Sonar> {
public:
    static constexpr std::string_view ClassName = "Sonar";
    static constexpr int Kind = 2;
    static constexpr float StarFactor = 0.4f;
    // Seconds after "Attack" at which the blast goes off, and at which the pulse is over.
    static constexpr float BlastTime = 1.1f;
    static constexpr float EndTime = 3.0f;

    Sonar();

    int GetHelperKind() const override { return Kind; }
    void PlayEmotion(bool cycle) override;
    void Fields(StateIo& io);

    // The blast at the helper's position: enemies and swarm parts within the push radius.
    void Blast();

    float SizeForLevel() const;
    float ReloadTime() const;
    float AlertRadius() const;
    float ActionRadius() const;
    bool IsCounted(Creature& enemy) const;
    void BeginPulse();
    bool Pulse(float dt);
    float DrawnActionRadius() const { return GetActionRadius(); }
};
