#pragma once
// An invisible rectangle that fires once when the avatar swims into it: it pays its secret-area
// bonus, runs its trigger actions and goes. Enabled triggers also mark the level's secret areas:
// coins and creatures that appear inside one are secret. Two names are special:
// "Orbit_tutorial_special" waits until the avatar leads more than three friends, and
// "Level_end_special" ends the level.

#include "src/Common/ObjectKeys/AreaTriggerKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"
#include "src/Game/StatisticsHooks.h"

#include "QelEngine/Common/Aabb2.h"

class AreaTrigger : public SerializableClass<AreaTrigger, GameObject>, public AreaTriggerHooks {
public:
    static constexpr std::string_view ClassName = "AreaTrigger";
    static void Register();

    // The friends the avatar must lead, more than this, for the orbit tutorial's trigger.
    static constexpr int OrbitTutorialFriends = 3;
    // Seconds from entering the level's end trigger to the end of the level.
    static constexpr float LevelEndDelay = 3.0f;

    AreaTrigger() = default;

    // Level-file properties.
    // A disabled trigger is inactive and marks no secret area.
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // Width and height, centred on the position.
    const Qel::Vector2& GetSize() const { return m_size; }
    void SetSize(const Qel::Vector2& size) { m_size = size; }
    // The bonus paid when the avatar enters; 0: none.
    int GetSecretAreaScore() const { return m_secretAreaScore; }
    void SetSecretAreaScore(int score) { m_secretAreaScore = score; }

    // The rectangle; its edges belong to it.
    Qel::Aabb2 GetBounds() const;
    bool Contains(const Qel::Vector2& point) const;
    // Whether the avatar inside may fire it now.
    bool CanFire(const Avatar& avatar) const;

    // Area trigger hooks.
    bool IsEnabled() const override { return m_enabled; }

    void Fields(StateIo& io);

    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;
    void Spawn() override;
    void Update(float dt) override;
    void DebugDraw() override;
    // Toggles Enabled, and with it whether the trigger is active.
    void Trigger(GameObject* trigger) override;

private:
    bool m_enabled = AreaTriggerKeys::Enabled;
    Qel::Vector2 m_size = AreaTriggerKeys::Size;
    int32_t m_secretAreaScore = AreaTriggerKeys::SecretAreaScore;
};

// Whether the object is an enabled area trigger.
bool IsEnabledAreaTrigger(const GameObject* object);
// Whether the point lies in an enabled area trigger of the level: a secret area.
bool IsInsideEnabledAreaTrigger(const Level& level, const Qel::Vector2& point);
