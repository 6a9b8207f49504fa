#pragma once
// A floating bubble that swallows free friends. A lost friend that drifts into it is caught and
// floats inside, drifting and turning slowly, crowded apart from the others, until the bubble is
// converted: then it lets them all go and bursts. Otherwise it steers like any generic creature,
// and its own scene shows its mood instead of an enemy light.

#include "src/Game/Objects/Creatures/GenericCreature.h"

#include <vector>

class Bubble : public SerializableClass<Bubble, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "Bubble";
    static void Register();

    // A friend floating inside.
    struct Held {
        Creature* creature = nullptr;
        // Its place relative to the bubble, and where it was when caught.
        Qel::Vector2 offset{0.0f, 0.0f};
        Qel::Vector2 startOffset{0.0f, 0.0f};
        Qel::Vector2 drift{0.0f, 0.0f};
        // While above 0 the friend glides in from where it was caught.
        float glideTimer = 0.0f;
        float targetAngle = 0.0f;
        // Seconds until a new drift and target angle.
        float driftTimer = 0.0f;
    };

    // Seconds a caught friend takes to glide into place.
    static constexpr float GlideTime = 0.5f;

    Bubble();

    // Level-file key: the most friends held at once; 0 (or less) means BubbleMaxFriends.
    int GetMaxFriends() const { return m_maxFriends; }
    void SetMaxFriends(int count) { m_maxFriends = count; }

    const std::vector<Held>& GetHeld() const { return m_held; }
    // The disc round the bubble's centre that the held friends keep within.
    float GetHoldingRadius() const;

    bool IsPersistent() const override { return !IsFriend(); }
    void Fields(StateIo& io);

    void Spawn() override;
    void Update(float dt) override;
    void DebugDraw() override;
    void ForgetObject(GameObject* object) override;
    bool SetLightState(bool weaker, bool animate) override;
    void ResetSize() override;
    void PlayBecomeFriendSound() override {}

private:
    void CatchFriend();
    void MoveHeld(float dt);

    int32_t m_maxFriends = 0;
    std::vector<Held> m_held;
};
