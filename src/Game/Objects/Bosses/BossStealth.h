#pragma once
// The stealth boss hides at six places of its level, the landmarks "StealthPosition1" to
// "StealthPosition6", one after the other. While hidden the train's bullets wear its hit points
// down; when they run out it shows itself and moves on to the next place. The sixth time it
// transforms, joins as the stealth helper and leaves the level, which goes on.

#include "src/Game/Creature.h"

#include <array>

class BossStealth : public SerializableClass<BossStealth, Creature> {
public:
    static constexpr std::string_view ClassName = "BossStealth";

    enum State : int32_t { Hidden = 0, Showing = 1, Hiding = 2, Transformed = 3 };
    static constexpr int32_t kPlaces = 6;

    BossStealth();

    int32_t GetStealthState() const { return m_state; }
    int32_t GetHitPoints() const { return m_hitPoints; }
    int32_t GetTimesShown() const { return m_timesShown; }
    float GetStateTime() const { return m_stateTime; }
    // The alpha and scale of the light that reveals it; alpha 0 when there is none.
    void GetRevealLight(float& alpha, float& scale) const;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    bool CanBeTailAttacked() const override;
    bool OnTailHit() override;
    void DoAI(float dt) override;
    bool CanBecomeFriend() const override { return false; }

private:
    // Finds the six places in the level; a missing one is fatal ("Object not found: ").
    void FindPlaces();
    // Takes the place after the times shown so far.
    void MoveToPlace();

    int32_t m_state = Hidden;
    int32_t m_hitPoints = 0;
    float m_stateTime = 0.0f;
    int32_t m_timesShown = 0;
    // The places' positions, found at spawn, or after a restore before the first move.
    std::array<Qel::Vector2, kPlaces> m_places{};
    bool m_placesFound = false;
};
