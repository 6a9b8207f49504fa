#pragma once
// A steering creature that, while it flees from a stronger avatar, seeks another merger and fuses
// with it: the larger of the two survives with the area of both and the smaller goes. Its scene
// grows a step ("Morph1", "Morph2"...) for each merger it is made of.

#include "src/Game/Objects/Creatures/GenericCreature.h"

class Merger : public SerializableClass<Merger, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "Merger";

    Merger();

    // Seconds before it may merge again; ready while below 0.
    float GetMergeTimer() const { return m_mergeTimer; }
    void SetMergeTimer(float seconds) { m_mergeTimer = seconds; }
    // How many mergers it is made of.
    int GetMergeCount() const { return m_mergeCount; }
    void SetMergeCount(int count) { m_mergeCount = count; }
    // Merge steps the scene has shown.
    int GetShownCount() const { return m_shownCount; }

    void Fields(StateIo& io);
    // The scene shows the size read at once.
    void StateLoaded() override;

    void Update(float dt) override;
    void DoAI(float dt) override;
    void PlayAttackSound() override;
    void PlayGetAwaySound() override;
    void PlayIdleSound() override;
    void AddNeighbourForce(Qel::Vector2& acceleration, const Avatar& avatar, int attitude) override;

private:
    // The nearest other merger ready to merge within the search radius, or null.
    Merger* FindPartner() const;
    // The two touch: the larger takes the other's area and count, the other goes.
    void MergeWith(Merger& partner);

    float m_mergeTimer = -1.0f;
    int32_t m_mergeCount = 1;
    int32_t m_shownCount = 1;
};
